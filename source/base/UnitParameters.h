#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <utility>

namespace QRV
{
// What the code relies on about the unit's parameter numbers (0 to 22), in
// one place. A parameter's ID is its number in decimal, but for the style.
struct UnitParameters
{
    static constexpr int count = 23; // the unit's numbers 0 to 22
    static constexpr int lastNumber = count - 1;

    static constexpr int autogain = 5;
    static constexpr int meterImage = 6;
    static constexpr int brightness = 7;
    static constexpr int mode = 10;
    static constexpr int bypass = 14;
    static constexpr int dualMono = 22;

    // In Dual Mono the unit takes Mode this much higher.
    static constexpr int dualMonoModeOffset = 12;

    // The front panel's style: a parameter of the plug-in, never sent.
    static constexpr const char* styleParameterId = "vlm_style_green";

    // Channel one's knobs and their channel-two twins (Dual Mono copies them).
    static constexpr std::pair<int, int> channelLinks[] { { 0, 15 }, { 1, 16 }, { 2, 17 }, { 3, 18 },
                                                          { 8, 19 }, { 11, 20 }, { 12, 21 } };

    // Balance as the unit takes it: -3 to 3, in steps of 0.5.
    static constexpr float balanceLimit = 3.0f;

    // Numbers 4, 9 and 13 name no parameter.
    static constexpr bool exists (int number) noexcept
    {
        return number >= 0 && number <= lastNumber && number != 4 && number != 9 && number != 13;
    }

    static constexpr bool isSwitch (int number) noexcept
    {
        return number == autogain || number == bypass || number == dualMono;
    }

    static juce::String idOf (int number) { return juce::String (number); }

    // Clamped to the limits (NaN as the lower one), rounded to the nearest
    // step with halves away from zero, never "-0".
    static float snapBalance (float balance) noexcept
    {
        const auto clamped = ! (balance >= -balanceLimit) ? -balanceLimit : juce::jmin (balance, balanceLimit);
        const auto steps = std::round (clamped * 2.0f);
        return (steps == 0.0f ? 0.0f : steps) / 2.0f;
    }
};
} // namespace QRV
