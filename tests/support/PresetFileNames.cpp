/*
 * Lists preset file names that are not plain text, or that don't lead back to their file when
 * taken as text. Each row gives the path to write on POSIX and on Windows, plus the name the
 * preset list shows. A missing Windows spelling carries the reason Windows can't hold it. The list
 * is built once and handed out by reference.
 */
#include "support/PresetFileNames.h"

namespace QrvTest
{
namespace
{
    // Builds the shown name by reading the literal's bytes as UTF-8, for names holding non-ASCII
    // bytes.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // Reasons for rows that have no Windows spelling. Each one is used by two rows.
    const char* const backslash = "a backslash separates folders on Windows";
    const char* const noBytes = "Windows names are UTF-16 units, not bytes";
} // namespace

// Windows has no byte names; its spelling of a row is lone surrogates where
// POSIX has bytes that are no UTF-8, so both show the same.
const std::vector<PresetFileName>& presetFileNames()
{
    // A function-local static, made once on the first call. Shown names drop the ".fxb" extension,
    // so "Plain.fxb" shows as "Plain" and "..fxb" as ".". The three 'alike' rows are distinct
    // files that all show the same name. The two folder rows give a folder and then the file,
    // shown joined by '/'.
    static const std::vector<PresetFileName> names {
        { "plain text", { { "Plain.fxb", u"Plain.fxb" } }, "Plain" },
        { "bytes that are no UTF-8 (lone surrogates)",
          { { "bad\xff\xfeutf.fxb", u"bad\xD800\xDBFFutf.fxb" } },
          utf8 ("bad\xEF\xBF\xBD\xEF\xBF\xBDutf") },
        { "a backslash", { { "back\\slash.fxb", {}, backslash } }, "back\\slash" },
        { "an overlong slash", { { "over\xc0\xaflong.fxb", {}, noBytes } }, utf8 ("over\xEF\xBF\xBD\xEF\xBF\xBDlong") },
        { "a character cut off before the extension",
          { { "cut\xe2\x82.fxb", u"cut\xD83D\xD83D.fxb" } },
          utf8 ("cut\xEF\xBF\xBD\xEF\xBF\xBD") },
        { "a Latin-1 byte (a lone low surrogate)", { { "caf\xe9.fxb", u"caf\xDC00.fxb" } }, utf8 ("caf\xEF\xBF\xBD") },
        { "a surrogate in UTF-8",
          { { "sur\xed\xa0\x80.fxb", {}, noBytes } },
          utf8 ("sur\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") },
        { "a leading tilde", { { "~tilde.fxb", u"~tilde.fxb" } }, "~tilde" },
        { "a dot", { { "..fxb", u"..fxb" } }, "." },
        { "two dots", { { "...fxb", u"...fxb" } }, ".." },
        { "accents and a symbol",
          { { "Gr\xc3\xbc\xc3\x9f"
              "e \xe2\x99\xaa.fxb",
              u"Gr\u00fc\u00dfe \u266a.fxb" } },
          utf8 ("Gr\xc3\xbc\xc3\x9f"
                "e \xe2\x99\xaa") },
        { "a character beyond 16 bits",
          { { "\xf0\x9f\x8e\x9b Drums.fxb", u"\U0001F39B Drums.fxb" } },
          utf8 ("\xf0\x9f\x8e\x9b Drums") },
        { "alike, one", { { "Twin\xff.fxb", u"Twin\xD800.fxb" } }, utf8 ("Twin\xEF\xBF\xBD") },
        { "alike, two", { { "Twin\xfe.fxb", u"Twin\xDBFF.fxb" } }, utf8 ("Twin\xEF\xBF\xBD") },
        { "alike, the replacement character itself",
          { { "Twin\xef\xbf\xbd.fxb", u"Twin\uFFFD.fxb" } },
          utf8 ("Twin\xEF\xBF\xBD") },
        { "a line break", { { "new\nline.fxb", {}, "Windows allows no control characters in names" } }, "new\nline" },
        { "a colon", { { "a:b.fxb", {}, "a colon names a stream on Windows" } }, "a:b" },
        { "wildcards", { { "star*?.fxb", {}, "Windows allows no * or ? in names" } }, "star*?" },
        { "spaces at either end", { { " lead trail .fxb", u" lead trail .fxb" } }, " lead trail " },
        { "in a folder whose name is no text",
          { { "bad\xff dir", u"bad\xD800 dir" }, { "inner.fxb", u"inner.fxb" } },
          utf8 ("bad\xEF\xBF\xBD dir/inner") },
        { "a backslash, in a folder", { { "Sub", u"Sub" }, { "back\\slash.fxb", {}, backslash } }, "Sub/back\\slash" },
    };
    return names;
}
} // namespace QrvTest
