#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace QRV
{
// Numbers written as text in our files and in a host's state blob. A value
// there is outside input: only a whole decimal number is one; "nan", "inf",
// a number too large for a double, "12abc", words and empty text are not,
// where JUCE's reading would make something of each.
class NumberText
{
public:
    // The number the whole text (blanks aside) is written as, when it is a
    // decimal number (an optional sign, digits with an optional point, an
    // optional exponent) that is finite as a double.
    static std::optional<double> finite (const juce::String& text);

    // True when the text (blanks and sign aside) is a decimal number as
    // above, or "nan" or "inf" in any case; whether it is finite aside.
    static bool isNumber (const juce::String& text);

private:
    static bool isDecimalNumber (juce::String::CharPointerType p);
    static int skipDigits (juce::String::CharPointerType& p);
};
} // namespace QRV
