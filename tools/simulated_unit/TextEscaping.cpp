/*
 * Converts any byte string to one line of text and back. escape writes backslash sequences for the
 * backslash, CR, LF, tab and every byte outside printable ASCII, and unescape turns those
 * sequences back into bytes, stopping with false at the first one it cannot read.
 */
#include "TextEscaping.h"

namespace SimUnit
{
namespace
{
int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string TextEscaping::escape (const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Reserves room for a quarter of the bytes needing escapes; the string still grows past that
    // if needed.
    text.reserve (bytes.size() + bytes.size() / 4);

    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char> (c);
        switch (c)
        {
            case '\\': text += "\\\\"; break;
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\t': text += "\\t"; break;
            default:
                // The printable test uses the unsigned byte, so bytes from 0x80 up are escaped as
                // well, e.g. 0xff becomes "\xff".
                if (byte >= 0x20 && byte < 0x7f)
                {
                    text += c;
                }
                else
                {
                    text += "\\x";
                    text += digits[byte >> 4];
                    text += digits[byte & 0x0f];
                }
        }
    }
    return text;
}

bool TextEscaping::unescape (const std::string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve (text.size());

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            bytes += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape and fails.
        if (++i >= text.size())
            return false;

        switch (text[i])
        {
            case '\\': bytes += '\\'; break;
            case 'r': bytes += '\r'; break;
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case 'x':
            {
                // Both hex digits must be inside the text: for "\x41" the 'x' is at 1, and 1+2 is
                // less than 4, giving 'A'. Upper- and lower-case digits are both accepted.
                if (i + 2 >= text.size())
                    return false;
                const int high = hexValue (text[i + 1]);
                const int low = hexValue (text[i + 2]);
                if (high < 0 || low < 0)
                    return false;
                bytes += static_cast<char> ((high << 4) | low);
                // Skips the two digits; the loop's own increment then moves past the second one.
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

} // namespace SimUnit
