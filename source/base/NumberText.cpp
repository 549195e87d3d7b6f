/*
 * Checks a number's text by hand before JUCE reads it. withoutSign drops the blanks and one sign,
 * isDecimalNumber walks the digits, point and exponent to the end, and only then does
 * getDoubleValue read the value, whose finiteness is checked last.
 */
#include "base/NumberText.h"

#include <cmath>

namespace QRV
{
namespace
{
    juce::String withoutSign (const juce::String& text)
    {
        auto trimmed = text.trim();
        // Only one sign is dropped, so "--5" and "+-5" fail the check.
        if (trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-'))
            trimmed = trimmed.substring (1);
        return trimmed;
    }
} // namespace

std::optional<double> NumberText::finite (const juce::String& text)
{
    if (! isDecimalNumber (withoutSign (text).getCharPointer()))
        return std::nullopt;

    const auto value = text.trim().getDoubleValue();
    // A well-formed text can still overflow: "1e999" reads as infinity and is refused.
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

bool NumberText::isNumber (const juce::String& text)
{
    const auto trimmed = withoutSign (text);
    return trimmed.equalsIgnoreCase ("nan") || trimmed.equalsIgnoreCase ("inf")
           || isDecimalNumber (trimmed.getCharPointer());
}

// digits [ "." digits ] or "." digits, then an optional exponent, and nothing else.
bool NumberText::isDecimalNumber (juce::String::CharPointerType p)
{
    int digits = skipDigits (p);

    if (*p == '.')
    {
        ++p;
        digits += skipDigits (p);
    }

    // Digits on both sides of the point count together, so "5." and ".5" pass and a lone "."
    // fails.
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

    // Anything left over, such as the "abc" of "12abc" or a blank inside the text, leaves p short
    // of the end.
    return p.isEmpty();
}

int NumberText::skipDigits (juce::String::CharPointerType& p)
{
    int count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++count;
    return count;
}
} // namespace QRV
