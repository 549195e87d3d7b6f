/*
 * Checks parameter values read from a preset. readNumber turns a property into a double when it is
 * a number or numeric text. clampValues writes each known parameter's value back through
 * valueInRange. holdsValuesThatAreNoNumbers flags a preset whose BALANCE or known parameter values
 * are not finite.
 */
#include "service/PresetParameterCheck.h"

#include "base/Identifiers.h"
#include "base/NumberText.h"

#include <cmath>

namespace Service
{
void PresetParameterCheck::clampValues (juce::ValueTree& preset, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : preset)
    {
        if (! child.hasType (QRV::PARAM))
            continue;

        if (auto* parameter = parameters.getParameter (child[QRV::PARAM_ID].toString()))
        {
            // A missing "value" gives no number, so valueInRange puts the default in its place.
            const auto number = child.hasProperty (QRV::PARAM_VALUE) ? readNumber (child[QRV::PARAM_VALUE])
                                                                     : std::nullopt;
            child.setProperty (QRV::PARAM_VALUE, valueInRange (number, *parameter), nullptr);
        }
    }
}

float PresetParameterCheck::valueInRange (std::optional<double> value, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();

    // getDefaultValue is normalised 0..1, so convertFrom0to1 brings it into the parameter's own
    // units.
    if (! value.has_value() || std::isnan (*value))
        return parameter.convertFrom0to1 (parameter.getDefaultValue());

    // Clamping as a double before the float cast keeps huge values from overflowing; 1e300 in a
    // 0..1 range gives 1, -inf gives 0.
    return juce::jlimit (range.start, range.end, (float) juce::jlimit<double> (range.start, range.end, *value));
}

std::optional<double> PresetParameterCheck::readNumber (const juce::var& value)
{
    // A bool counts as a number: true reads as 1.
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;

    if (value.isString() && QRV::NumberText::isNumber (value.toString()))
        return value.toString().getDoubleValue();

    return std::nullopt;
}

bool PresetParameterCheck::isFiniteNumber (const juce::var& value)
{
    const auto number = readNumber (value);
    return number.has_value() && std::isfinite (*number);
}

bool PresetParameterCheck::holdsValuesThatAreNoNumbers (const juce::ValueTree& preset,
                                                        const juce::AudioProcessorValueTreeState& parameters)
{
    if (preset.hasProperty (QRV::BALANCE) && ! isFiniteNumber (preset[QRV::BALANCE]))
        return true;

    // Children naming unknown parameters are skipped, as clampValues skips them.
    for (const auto& child : preset)
        if (child.hasType (QRV::PARAM) && parameters.getParameter (child[QRV::PARAM_ID].toString()) != nullptr
            && ! (child.hasProperty (QRV::PARAM_VALUE) && isFiniteNumber (child[QRV::PARAM_VALUE])))
            return true;

    return false;
}
} // namespace Service
