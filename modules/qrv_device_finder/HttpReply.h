#pragma once

#include <juce_core/juce_core.h>

namespace QRV
{
// A unit's whole HTTP response as the client returns it, split into its
// status line and its body. The finder's markers are looked for there and
// never in the headers, whose text (dates, lengths, server names) the unit
// doesn't choose. Text that doesn't start with "HTTP/" is all body.
class HttpReply
{
public:
    explicit HttpReply (const juce::String& wholeText);

    const juce::String& text() const { return whole; }
    juce::String statusLine() const { return whole.substring (0, statusEnd); }
    juce::String body() const { return whole.substring (bodyStart); }

    // The status code of the status line, 0 when there is none.
    int statusCode() const;

    // Length of the whole text in code points.
    int length() const { return whole.length(); }

    // True when `marker` occurs in the status line or in the body, other than
    // at the very first character of the whole text.
    bool mentions (const juce::String& marker) const;

private:
    juce::String whole;
    int statusEnd = 0;
    int bodyStart = 0;
};
} // namespace QRV
