#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
// The order preset names are shown in: runs of digits compare by their
// numeric value, letters without regard to case ("Take 2" before "take 10").
// Names that differ only in case or in leading zeros are then ordered by
// their exact text, so the order is total and never depends on the order in
// which the folder happened to list its files.
class NaturalOrder
{
public:
    // Negative, zero or positive; zero only for identical texts.
    static int compare (const juce::String& a, const juce::String& b);

    static void sort (juce::StringArray& names);

private:
    static int compareIgnoringCase (const juce::String& a, const juce::String& b);
    static int compareDigitRuns (juce::String::CharPointerType& a, juce::String::CharPointerType& b);
    static juce::String::CharPointerType skipZeros (juce::String::CharPointerType p);
    static bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
};
} // namespace Service
