#include "service/PresetParameterCheck.h"

#include "base/Identifiers.h"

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
            const auto number = child.hasProperty (QRV::PARAM_VALUE) ? readNumber (child[QRV::PARAM_VALUE])
                                                                     : std::nullopt;
            child.setProperty (QRV::PARAM_VALUE, valueInRange (number, *parameter), nullptr);
        }
    }
}

float PresetParameterCheck::valueInRange (std::optional<double> value, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();

    if (! value.has_value() || std::isnan (*value))
        return parameter.convertFrom0to1 (parameter.getDefaultValue());

    return juce::jlimit (range.start, range.end, (float) juce::jlimit<double> (range.start, range.end, *value));
}

std::optional<double> PresetParameterCheck::readNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;

    if (value.isString() && isNumberText (value.toString()))
        return value.toString().getDoubleValue();

    return std::nullopt;
}

bool PresetParameterCheck::isNumberText (const juce::String& text)
{
    auto trimmed = text.trim();
    if (trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-'))
        trimmed = trimmed.substring (1);

    if (trimmed.equalsIgnoreCase ("nan") || trimmed.equalsIgnoreCase ("inf"))
        return true;

    return isDecimalNumber (trimmed.getCharPointer());
}

// digits [ "." digits ] or "." digits, then an optional exponent, and nothing else.
bool PresetParameterCheck::isDecimalNumber (juce::String::CharPointerType p)
{
    int digits = skipDigits (p);

    if (*p == '.')
    {
        ++p;
        digits += skipDigits (p);
    }

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (skipDigits (p) == 0)
            return false;
    }

    return p.isEmpty();
}

int PresetParameterCheck::skipDigits (juce::String::CharPointerType& p)
{
    int count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++count;
    return count;
}
} // namespace Service
