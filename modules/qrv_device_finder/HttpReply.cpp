#include "qrv_device_finder/HttpReply.h"

namespace QRV
{
namespace
{
    // The index just past the blank line that ends the head, -1 without one.
    int headEnd (const juce::String& text)
    {
        const auto crlf = text.indexOf ("\r\n\r\n");
        const auto lf = text.indexOf ("\n\n");
        if (crlf >= 0 && (lf < 0 || crlf < lf))
            return crlf + 4;
        return lf >= 0 ? lf + 2 : -1;
    }
}

HttpReply::HttpReply (const juce::String& wholeText) : whole (wholeText)
{
    if (! whole.startsWith ("HTTP/"))
        return;

    const auto lineEnd = whole.indexOfChar ('\n');
    statusEnd = lineEnd < 0 ? whole.length() : (lineEnd > 0 && whole[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd);

    // A head that never ends (a cut-off response) leaves no body.
    const auto end = headEnd (whole);
    bodyStart = end < 0 ? whole.length() : end;
}

int HttpReply::statusCode() const
{
    if (statusEnd == 0)
        return 0;

    const auto code = statusLine().fromFirstOccurrenceOf (" ", false, false).substring (0, 3);
    return code.length() == 3 && code.containsOnly ("0123456789") ? code.getIntValue() : 0;
}

bool HttpReply::mentions (const juce::String& marker) const
{
    if (statusLine().indexOf (marker) > 0)
        return true;

    const auto inBody = body().indexOf (marker);
    return inBody >= 0 && bodyStart + inBody > 0;
}
} // namespace QRV
