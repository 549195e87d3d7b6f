#pragma once

// The texts a host may hand a plug-in, one table for every format: valid
// ASCII and accented UTF-8, the plug-in's own display text, and what a host
// may pass that is not UTF-8 (overlong forms, cut-off sequences, surrogates
// and code points beyond U+10FFFF written in UTF-8, stray continuation
// bytes, Latin-1 from a Windows code page). The char formats (CLAP, VST2)
// get the bytes; VST3 gets UTF-16: the same text, or for bytes that are no
// UTF-8 what a host reading them as Latin-1 would pass, plus unpaired
// surrogates. Each text begins with the number that "Attack" (0 to 255)
// must read from it, different in each row, so a value left from the row
// before can't pass.
#include <string>
#include <vector>

namespace QrvTest
{
struct HostText
{
    const char* name;
    std::string bytes;
    std::u16string utf16;
    double attack; // the plain value "Attack" reads from the text
};

inline std::u16string utf16Units (std::initializer_list<char16_t> units) { return units; }

inline const std::vector<HostText>& hostTexts()
{
    static const std::vector<HostText> texts {
        { "ascii", "8 ms", u"8 ms", 8 },
        { "accented", "12 ms \xE2\x80\x93 sehr schnell \xC3\xA9", u"12 ms \u2013 sehr schnell \u00E9", 12 },
        { "display text", "127.50", u"127.50", 127.5 },
        { "four-byte character", "21 \xF0\x9F\x8E\x9B", u"21 \U0001F39B", 21 },
        { "overlong two bytes", "7\xC1\xA4", u"7\u00C1\u00A4", 7 },
        { "overlong three bytes", "9\xE0\x80\xAF ms", u"9\u00E0\u0080\u00AF ms", 9 },
        { "cut off at the end", "33\xE2\x82", u"33\u00E2\u0082", 33 },
        { "cut off before a space", "44\xE2\x82 ms", u"44\u00E2\u0082 ms", 44 },
        { "surrogate in UTF-8", "55\xED\xA0\x80", utf16Units ({ u'5', u'5', 0xD800 }), 55 },
        { "beyond U+10FFFF", "77\xF4\x90\x80\x80", u"77\u00F4\u0090\u0080\u0080", 77 },
        { "stray continuation bytes", "88\x80\xBF", u"88\u0080\u00BF", 88 },
        { "Latin-1", "5\xB5s", u"5\u00B5s", 5 },
        { "lone trail surrogate", "66\xED\xB0\x80 ms", utf16Units ({ u'6', u'6', 0xDC00, u' ', u'm', u's' }), 66 },
        { "reversed surrogate pair", "99\xED\xB0\x80\xED\xA0\x80",
          utf16Units ({ u'9', u'9', 0xDC00, 0xD800 }), 99 },
        { "lead surrogate before text", "101\xED\xA0\x80x", utf16Units ({ u'1', u'0', u'1', 0xD800, u'x' }), 101 },
    };
    return texts;
}

// The text repeated to at least 4 KiB (4096 UTF-16 units): past any buffer a
// host keeps for a value's text. Its number stays the first thing in it.
inline std::string longRun (const std::string& text)
{
    std::string run;
    while (run.size() < 4096)
        run += text;
    return run;
}

inline std::u16string longRun (const std::u16string& text)
{
    std::u16string run;
    while (run.size() < 4096)
        run += text;
    return run;
}
} // namespace QrvTest
