#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace Service
{
// Checks the values a preset file brings before they reach the parameters.
// A file is outside input: its values may be out of range, not numbers at
// all, or "nan" and "inf".
class PresetParameterCheck
{
public:
    // Sets the "value" of every "PARAM" child of `preset` that names one of the
    // parameters to a number inside that parameter's range: out-of-range and
    // infinite values go to the nearer end, a missing value, a NaN or a text
    // that is not a number becomes the parameter's default.
    static void clampValues (juce::ValueTree& preset, const juce::AudioProcessorValueTreeState& parameters);

    // The number a property holds: a number as it stands; a text only when the
    // whole text (blanks aside) is a decimal number, "nan" or "inf".
    static std::optional<double> readNumber (const juce::var& value);

    // True when a value of the preset that would reach the state is no
    // finite number: the "value" of a "PARAM" child that names one of the
    // parameters (missing, empty, words, "nan", "inf", too large for a
    // double), or BALANCE. Such a file is damaged: its values must not be
    // taken, not even brought into range.
    static bool holdsValuesThatAreNoNumbers (const juce::ValueTree& preset,
                                             const juce::AudioProcessorValueTreeState& parameters);

    // The value inside the parameter's range that `value` stands for.
    static float valueInRange (std::optional<double> value, const juce::RangedAudioParameter& parameter);

private:
    static bool isFiniteNumber (const juce::var& value);
};
} // namespace Service
