#include "service/NaturalOrder.h"

#include <algorithm>

namespace Service
{
int NaturalOrder::compare (const juce::String& a, const juce::String& b)
{
    if (const auto loose = compareIgnoringCase (a, b); loose != 0)
        return loose;

    return a.compare (b);
}

void NaturalOrder::sort (juce::StringArray& names)
{
    std::sort (names.begin(), names.end(),
               [] (const juce::String& a, const juce::String& b) { return compare (a, b) < 0; });
}

// Both texts are read as a sequence of tokens: single characters, folded to
// lower case, and maximal runs of ASCII digits. A digit run ranks where the
// character '0' would, so the order is a plain lexicographic one over tokens.
int NaturalOrder::compareIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        if (p.isEmpty() || q.isEmpty())
            return p.isEmpty() ? (q.isEmpty() ? 0 : -1) : 1;

        if (isDigit (*p) && isDigit (*q))
        {
            if (const auto result = compareDigitRuns (p, q); result != 0)
                return result;
            continue;
        }

        const auto c1 = isDigit (*p) ? juce::juce_wchar ('0') : juce::CharacterFunctions::toLowerCase (*p);
        const auto c2 = isDigit (*q) ? juce::juce_wchar ('0') : juce::CharacterFunctions::toLowerCase (*q);

        if (c1 != c2)
            return c1 < c2 ? -1 : 1;

        ++p;
        ++q;
    }
}

juce::String::CharPointerType NaturalOrder::skipZeros (juce::String::CharPointerType p)
{
    while (*p == '0')
        ++p;
    return p;
}

// Compares two digit runs by value and moves both pointers past them.
int NaturalOrder::compareDigitRuns (juce::String::CharPointerType& a, juce::String::CharPointerType& b)
{
    auto p = skipZeros (a);
    auto q = skipZeros (b);

    auto endP = p;
    auto endQ = q;
    int lengthP = 0, lengthQ = 0;
    while (isDigit (*endP)) { ++endP; ++lengthP; }
    while (isDigit (*endQ)) { ++endQ; ++lengthQ; }

    int result = lengthP == lengthQ ? 0 : (lengthP < lengthQ ? -1 : 1);

    for (; result == 0 && p != endP; ++p, ++q)
        if (*p != *q)
            result = *p < *q ? -1 : 1;

    a = endP;
    b = endQ;
    return result;
}
} // namespace Service
