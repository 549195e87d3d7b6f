/*
 * Tests for DeviceJson::read, which turns one text from the unit into a Report, and for the
 * UnitDatagram helpers that split a datagram and compare sender addresses. A Report carries a
 * TextCheck verdict for the whole text, a KnobsOutcome and stoppedAt for the "knobs" array, the
 * knob reports in order, and optional comp and compR meter values. The tests check that only an
 * accepted text yields knobs or meters, and that position numbers with no parameter are dropped.
 * The helpers in the anonymous namespace build texts of known shape and size, so a case can state
 * its expected report exactly.
 */
#include <gtest/gtest.h>

#include "core/DeviceJson.h"
#include "link/UnitDatagram.h"

#include <limits>
#include <string>
#include <vector>

using QRV::DeviceJson;
using QRV::UnitDatagram;
using Check = DeviceJson::TextCheck;
using Knobs = DeviceJson::KnobsOutcome;

namespace
{
// Returns piece joined count times, so a count of zero or less gives an empty string.
std::string repeated (const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A full knobs text as the unit sends it: value 10 + number, flag set on 2.
std::string fullKnobsText()
{
    // Builds the 23 pairs for positions 0..22: position n carries value 10 + n, so the last pair
    // is [32,0], and only position 2 has flag 1.
    std::string text = "{\"knobs\":[";
    for (int number = 0; number <= 22; ++number)
        text += (number > 0 ? "," : "") + std::string ("[") + std::to_string (10 + number) + (number == 2 ? ",1]" : ",0]");
    return text + "]}";
}

// {"knobs":[[1,0]], "pad":"xxx..."} of exactly `size` bytes.
std::string paddedTo (size_t size)
{
    // The prefix is 25 bytes long, and the closing quote and brace add 2 more, so the x padding is
    // size - 27 and the result is exactly size bytes; size must be at least 27 or the unsigned
    // subtraction wraps.
    std::string text = "{\"knobs\":[[1,0]], \"pad\":\"";
    return text + std::string (size - text.size() - 2, 'x') + "\"}";
}

// Takes the byte length explicitly, so embedded control bytes and exact sizes reach read
// unchanged.
juce::String jsonOf (const std::string& text) { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }

// Lists the knob numbers in report order, so a test can compare which positions were kept in one
// check.
std::vector<int> numbersOf (const DeviceJson::Report& report)
{
    std::vector<int> numbers;
    for (const auto& knob : report.knobs)
        numbers.push_back (knob.number);
    return numbers;
}
} // namespace

//==============================================================================
TEST (DeviceJson, TwoPairsGiveValuesAndFlagsInOrder)
{
    // The first pair is position 0 and the second is position 1; flag 0 or 1 becomes overridden, a
    // complete knobs array ends start-up, and with no comp key no meter is set.
    const auto report = DeviceJson::read ("{\"knobs\":[[100,0],[50,1]]}");

    ASSERT_EQ (report.check, Check::accepted);
    EXPECT_EQ (report.knobsOutcome, Knobs::complete);
    EXPECT_TRUE (report.endsStartUp());
    ASSERT_EQ (report.knobs.size(), 2u);
    EXPECT_EQ (report.knobs[0].number, 0);
    EXPECT_FLOAT_EQ (report.knobs[0].unitValue, 100.0f);
    EXPECT_FALSE (report.knobs[0].overridden);
    EXPECT_EQ (report.knobs[1].number, 1);
    EXPECT_FLOAT_EQ (report.knobs[1].unitValue, 50.0f);
    EXPECT_TRUE (report.knobs[1].overridden);
    EXPECT_FALSE (report.meters.comp.has_value());
}

TEST (DeviceJson, PositionsWithoutParameterAreCheckedButNotReported)
{
    // There are 26 pairs, for positions 0..25. Positions 23..25 are still checked, so the outcome
    // is complete, but only 0..22 without 4, 9 and 13 are reported.
    std::string text = "{\"knobs\":[" + repeated ("[1,0],", 25) + "[1,0]]}"; // positions 0..25
    const auto report = DeviceJson::read (jsonOf (text));

    ASSERT_EQ (report.knobsOutcome, Knobs::complete);
    std::vector<int> expected;
    for (int number = 0; number <= 22; ++number)
        if (number != 4 && number != 9 && number != 13)
            expected.push_back (number);
    EXPECT_EQ (numbersOf (report), expected);
}

TEST (DeviceJson, DecimalValuesKeepTheirFraction)
{
    // The restore filter compares reports with pushed values to within 0.5.
    const auto report = DeviceJson::read ("{\"knobs\":[[120.3,0]]}");
    // The value must keep its fraction, because rounding 120.3 to 120 could still pass the 0.5
    // comparison and hide a loss.
    ASSERT_EQ (report.knobs.size(), 1u);
    EXPECT_FLOAT_EQ (report.knobs[0].unitValue, 120.3f);
}

TEST (DeviceJson, FlagIsTrueForTrueAndNonZeroNumbers)
{
    // Position 4 names no parameter and is left out of the reports.
    const auto report = DeviceJson::read ("{\"knobs\":[[1,true],[1,false],[1,2],[1,0],[1,1],[1,0.5],[1,-1]]}");
    ASSERT_EQ (numbersOf (report), (std::vector<int> { 0, 1, 2, 3, 5, 6 }));
    const std::vector<bool> expected { true, false, true, false, true, true };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (report.knobs[i].overridden, expected[i]) << "report " << i;
}

TEST (DeviceJson, MeterValuesFollowTheCompRules)
{
    struct Case
    {
        const char* text;
        std::optional<int> comp, compR;
    };
    // With two or more entries, comp takes the second and compR the first, and entries beyond two
    // are ignored. A one-entry array or a bare integer sets comp only. A bare 5.0 or 5.5 sets
    // nothing, but array entries are cut toward zero: [3.9,-2.7] gives comp -2 and compR 3. Finite
    // values beyond int saturate, while an infinite entry such as 1e9999 leaves both empty.
    const Case cases[] {
        { "{\"comp\":[12,34]}", 34, 12 },
        { "{\"comp\":[12,34,56]}", 34, 12 },
        { "{\"comp\":[7]}", 7, std::nullopt },
        { "{\"comp\":5}", 5, std::nullopt },
        { "{\"comp\":-800}", -800, std::nullopt },
        { "{\"comp\":5.5}", std::nullopt, std::nullopt },
        { "{\"comp\":5.0}", std::nullopt, std::nullopt },
        { "{\"comp\":\"5\"}", std::nullopt, std::nullopt },
        { "{\"comp\":{\"a\":5}}", std::nullopt, std::nullopt },
        { "{\"comp\":[]}", std::nullopt, std::nullopt },
        { "{\"comp\":true}", std::nullopt, std::nullopt },
        { "{\"comp\":null}", std::nullopt, std::nullopt },
        { "{\"comp\":[3.9,-2.7]}", -2, 3 },
        { "{\"comp\":[\"1\",2]}", std::nullopt, std::nullopt },
        { "{\"comp\":[1,[2]]}", std::nullopt, std::nullopt },
        { "{\"comp\":[1e300,-1e300]}", std::numeric_limits<int>::min(), std::numeric_limits<int>::max() },
        { "{\"comp\":[1e9999,2]}", std::nullopt, std::nullopt },
        { "{\"comp\":[2147483648,-2147483649]}", std::numeric_limits<int>::min(), std::numeric_limits<int>::max() },
        { "{\"comp\":999999999999}", std::numeric_limits<int>::max(), std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto report = DeviceJson::read (c.text);
        EXPECT_EQ (report.check, Check::accepted) << c.text;
        EXPECT_EQ (report.meters.comp, c.comp) << c.text;
        EXPECT_EQ (report.meters.compR, c.compR) << c.text;
        // A text with only meters still reports Knobs::absent.
        EXPECT_EQ (report.knobsOutcome, Knobs::absent) << c.text;
    }
}

TEST (DeviceJson, KnobsOutcomesAndWhetherCompIsRead)
{
    struct Case
    {
        const char* text;
        Knobs outcome;
        int stoppedAt;
        std::vector<int> numbers;
        bool compRead;
    };
    // stoppedAt is the index of the first element that is not a [number, flag] pair, or -1 when
    // there is none. Pairs before it are still reported, but comp is left unread. In the
    // 24-element case, "x" sits at index 23, after all 23 good pairs, so all 20 reported positions
    // survive.
    const Case cases[] {
        { "{\"knobs\":[[1,0],[2,0]], \"comp\":[3,4]}", Knobs::complete, -1, { 0, 1 }, true },
        { "{\"knobs\":[], \"comp\":[3,4]}", Knobs::empty, -1, {}, true },
        { "{\"knobs\":7, \"comp\":[3,4]}", Knobs::notAnArray, -1, {}, true },
        { "{\"knobs\":{\"0\":[1,0]}, \"comp\":[3,4]}", Knobs::notAnArray, -1, {}, true },
        // An element that is no [value, flag] pair ends the intake there.
        { "{\"knobs\":[[1,0],[2,0],7,[4,0]], \"comp\":[3,4]}", Knobs::stopped, 2, { 0, 1 }, false },
        { "{\"knobs\":[7,[20,0]], \"comp\":[-100,-200]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[1,0],[2]]}", Knobs::stopped, 1, { 0 }, false },
        { "{\"knobs\":[[1,0],[]]}", Knobs::stopped, 1, { 0 }, false },
        { "{\"knobs\":[[\"1\",0]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[true,0]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[null,0]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[1,\"yes\"]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[1,null]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[1e9999,0]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[-1e9999,0]]}", Knobs::stopped, 0, {}, false },
        { "{\"knobs\":[[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],"
          "[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],[1,0],\"x\"]}",
          Knobs::stopped, 23, { 0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22 }, false },
        { "{\"comp\":[3,4]}", Knobs::absent, -1, {}, true },
        // Extra entries after the flag are ignored.
        { "{\"knobs\":[[1,0,\"x\",9]]}", Knobs::complete, -1, { 0 }, false },
    };

    for (const auto& c : cases)
    {
        const auto report = DeviceJson::read (c.text);
        ASSERT_EQ (report.check, Check::accepted) << c.text;
        EXPECT_EQ (report.knobsOutcome, c.outcome) << c.text;
        EXPECT_EQ (report.stoppedAt, c.stoppedAt) << c.text;
        EXPECT_EQ (numbersOf (report), c.numbers) << c.text;
        // compRead is checked only for texts that contain "comp", so a false compRead on a text
        // without comp asks for nothing more.
        EXPECT_EQ (report.meters.comp.has_value(), c.compRead && std::string (c.text).find ("comp") != std::string::npos)
            << c.text;
    }
}

TEST (DeviceJson, HugeFiniteValuesAreClampedToTheUnitRange)
{
    // 999999999999999999 and 3000000000 are finite, like 1e300, and are clamped in the same way;
    // the flag plays no part in the clamp.
    const auto report = DeviceJson::read ("{\"knobs\":[[1e300,0],[-1e300,0],[999999999999999999,0],[3000000000,1]]}");
    ASSERT_EQ (report.knobsOutcome, Knobs::complete);
    ASSERT_EQ (report.knobs.size(), 4u);
    EXPECT_FLOAT_EQ (report.knobs[0].unitValue, static_cast<float> (DeviceJson::maxUnitValue));
    EXPECT_FLOAT_EQ (report.knobs[1].unitValue, static_cast<float> (-DeviceJson::maxUnitValue));
    EXPECT_FLOAT_EQ (report.knobs[2].unitValue, static_cast<float> (DeviceJson::maxUnitValue));
    EXPECT_FLOAT_EQ (report.knobs[3].unitValue, static_cast<float> (DeviceJson::maxUnitValue));
}

//==============================================================================
// Texts the intake must refuse or survive. None of them may report anything
// it shouldn't; a crash fails the whole program.
TEST (DeviceJson, HostileTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        Check check;
    };
    // 40000 brackets exceed the size cap and are refused as tooLong before depth counts, while
    // 9000 fit and are refused as tooDeep. An object holding a pair inside an array, three levels,
    // is accepted, but a fourth level is refused. Brackets inside double-quoted, single-quoted or
    // escaped-quote strings are not counted, so only the trailing brackets trip the depth check. A
    // 20-digit integer is a badNumber, though an 18-digit one is clamped. Control bytes after the
    // closing brace are accepted.
    const std::vector<Case> cases {
        { "empty", "", Check::empty },
        { "40000 open brackets", repeated ("[", 40000), Check::tooLong },
        { "deep within the size cap", repeated ("[", 9000), Check::tooDeep },
        { "one level too deep", "{\"knobs\":[[[1],0]]}", Check::tooDeep },
        { "deep objects", "{\"a\":{\"b\":{\"c\":{}}}}", Check::tooDeep },
        { "deep after a string full of closers", "{\"k\":\"" + repeated ("]", 50) + "\",\"x\":" + repeated ("[", 50) + "}", Check::tooDeep },
        { "deep after a single-quoted string", "{\"k\":'" + repeated ("}", 50) + "',\"x\":" + repeated ("[", 50) + "}", Check::tooDeep },
        { "escaped quote keeps the string open", "{\"k\":\"\\\"]]]]\",\"x\":[[[[1]]]]}", Check::tooDeep },
        { "65535 bytes", paddedTo (65535), Check::tooLong },
        { "huge integer", "{\"knobs\":[[99999999999999999999,0]]}", Check::badNumber },
        { "huge integer before a fraction", "{\"comp\":[123456789012345678901234.5,1]}", Check::badNumber },
        { "huge exponent", "{\"comp\":[1e99999999999,1]}", Check::badNumber },
        { "minus at the end", "{\"comp\":[-", Check::badNumber },
        { "minus alone", "-", Check::badNumber },
        { "minus before a letter", "{\"comp\":-x}", Check::badNumber },
        { "not json", "hello ]], world", Check::notJson },
        { "truncated", "{\"knobs\":[[1,0],[2,", Check::notJson },
        { "truncated meter text", "{\"comp\":[-100,", Check::notJson },
        { "unterminated string", "{\"knobs\":\"abc", Check::notJson },
        { "backslash at the end", "{\"knobs\":\"abc\\", Check::notJson },
        { "bad unicode escape", "{\"knobs\":\"\\u12", Check::notJson },
        { "single-quoted key", "{'knobs':[[1,0]]}", Check::notJson },
        { "bare word", "{\"knobs\":nope}", Check::notJson },
        { "only white space", "   ", Check::notJson },
        { "lost first character", "{comp\":[-100,-200]}", Check::notJson },
        { "top-level array", "[[1,0],[2,0]]", Check::notAnObject },
        { "control bytes inside", std::string ("{\"knobs\":[[1,0]]\x01\x02}", 19), Check::notJson },
        { "control bytes after the end", std::string ("{\"knobs\":[[1,0]]}\x01\x02", 19), Check::accepted },
    };

    for (const auto& c : cases)
    {
        const auto report = DeviceJson::read (jsonOf (c.text));
        EXPECT_EQ (report.check, c.check) << c.name;
        // Whatever the reason for a refusal, a refused text must leave the report empty, with no
        // knobs, no start-up end and no meters.
        if (report.check != Check::accepted)
        {
            EXPECT_TRUE (report.knobs.empty()) << c.name;
            EXPECT_FALSE (report.endsStartUp()) << c.name;
            EXPECT_FALSE (report.meters.comp.has_value()) << c.name;
            EXPECT_FALSE (report.meters.compR.has_value()) << c.name;
        }
    }
}

TEST (DeviceJson, BracketsAndDigitsInsideStringsAreNotCounted)
{
    // The 30-digit run and the brackets inside the note string are part of a string, so they count
    // neither as a bad number nor as depth.
    const auto text = "{\"note\":\"[[[[[[ 123456789012345678901234567890 {{{{\",\"knobs\":[[5,0]], \"comp\":[1,2]}";
    const auto report = DeviceJson::read (text);
    ASSERT_EQ (report.check, Check::accepted);
    EXPECT_EQ (numbersOf (report), std::vector<int> { 0 });
    EXPECT_EQ (report.meters.comp, 2);
}

TEST (DeviceJson, LatinOneTextIsReadLikeAnyOther)
{
    // The key and the value hold characters above ASCII, encoded in UTF-8, and they must not
    // affect the knobs read after them.
    const juce::String text (juce::CharPointer_UTF8 ("{\"n\xc3\xa9\":\"\xc3\xbf\",\"knobs\":[[5,1]]}"));
    const auto report = DeviceJson::read (text);
    ASSERT_EQ (report.check, Check::accepted);
    EXPECT_EQ (numbersOf (report), std::vector<int> { 0 });
}

TEST (DeviceJson, TextAtTheSizeCapIsStillRead)
{
    // A text of exactly maxTextBytes is read, and one more byte makes it tooLong, so the cap is
    // inclusive.
    const auto text = paddedTo (static_cast<size_t> (DeviceJson::maxTextBytes));
    ASSERT_EQ (text.size(), static_cast<size_t> (DeviceJson::maxTextBytes));
    EXPECT_EQ (DeviceJson::read (jsonOf (text)).check, Check::accepted);
    EXPECT_EQ (DeviceJson::read (jsonOf (text + " ")).check, Check::tooLong);
}

//==============================================================================
TEST (DeviceJson, SplitCutsAtTheFirstCloserComma)
{
    struct Case
    {
        const char* datagram;
        bool cut;
        const char* knobs;
        const char* meter;
    };
    // split cuts at the first "]],": knobsText is everything up to and including "]]" plus "}",
    // and meterText is "{" plus what follows after dropping the comma and one more character. For
    // "a]],b]], c" that gives "a]]}" and "{]], c", because the "b" is the character dropped. A
    // datagram with no "]]," gives no parts.
    const Case cases[] {
        { "{\"knobs\":[[120,0],[64,1]], \"comp\":[3,5]}", true, "{\"knobs\":[[120,0],[64,1]]}", "{\"comp\":[3,5]}" },
        // Without the space the meter text loses its first character.
        { "{\"knobs\":[[10,0],[20,0]],\"comp\":[-100,-200]}", true, "{\"knobs\":[[10,0],[20,0]]}", "{comp\":[-100,-200]}" },
        { "{\"knobs\":[], \"comp\":[-100,-200]}", false, "", "" },
        { "", false, "", "" },
        { "]],", true, "]]}", "{" },
        { "]], ", true, "]]}", "{" },
        { "a]],b]], c", true, "a]]}", "{]], c" },
    };

    for (const auto& c : cases)
    {
        const auto parts = UnitDatagram::split (c.datagram);
        ASSERT_EQ (parts.has_value(), c.cut) << c.datagram;
        if (c.cut)
        {
            EXPECT_EQ (parts->knobsText, juce::String (c.knobs)) << c.datagram;
            EXPECT_EQ (parts->meterText, juce::String (c.meter)) << c.datagram;
        }
    }
}

TEST (DeviceJson, AFullDatagramSplitsIntoTwoReadableTexts)
{
    auto datagram = fullKnobsText();
    // Drops the closing brace of the knobs text and appends the meter part, just as the unit joins
    // them into one datagram.
    datagram = datagram.substr (0, datagram.size() - 1) + ", \"comp\":[-800,-3200]}";

    const auto parts = UnitDatagram::split (jsonOf (datagram));
    ASSERT_TRUE (parts.has_value());

    const auto knobs = DeviceJson::read (parts->knobsText);
    ASSERT_EQ (knobs.knobsOutcome, Knobs::complete);
    // The 23 positions, less 4, 9 and 13, leave 20 reports. Index 2 is still position 2 because
    // the first dropped position is 4, and the last report is position 22 with value 10 + 22.
    ASSERT_EQ (knobs.knobs.size(), 20u);
    EXPECT_EQ (knobs.knobs[2].number, 2);
    EXPECT_TRUE (knobs.knobs[2].overridden);
    EXPECT_FLOAT_EQ (knobs.knobs.back().unitValue, 32.0f);
    EXPECT_FALSE (knobs.meters.comp.has_value());

    const auto meters = DeviceJson::read (parts->meterText);
    EXPECT_EQ (meters.knobsOutcome, Knobs::absent);
    // The meter array is [-800,-3200], so comp takes the second entry and compR the first.
    EXPECT_EQ (meters.meters.comp, -3200);
    EXPECT_EQ (meters.meters.compR, -800);
}

//==============================================================================
TEST (DeviceJson, AddressesCompareAsParsedIpv4)
{
    struct Case
    {
        const char* sender;
        const char* device;
        bool same;
    };
    // Both sides must parse as four dotted decimal parts, each at most 255, with no leading zeros,
    // spaces or extra text. A side that does not parse never matches, not even an identical one
    // such as "" with "" or "0" with "0".
    const Case cases[] {
        { "127.0.0.1", "127.0.0.1", true },
        { "192.168.1.20", "192.168.1.20", true },
        { "192.168.1.20", "192.168.1.2", false },
        { "", "", false },
        { "", "127.0.0.1", false },
        { "127.0.0.1", "", false },
        { "127.0.0.1", " 127.0.0.1", false },
        { "127.0.0.1", "127.0.0.1 ", false },
        { "127.0.0.1", "127.0.0.01", false },
        { "127.0.0.1", "127.0.0.1\r\nX: y", false },
        { "127.0.0.1", "127.0.1", false },
        { "127.0.0.1", "127.0.0.1.1", false },
        { "127.0.0.1", "127.0.0.256", false },
        { "127.0.0.1", "2130706433", false },
        { "0", "0", false },
        { "255.255.255.255", "255.255.255.255", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UnitDatagram::isSameAddress (c.sender, c.device), c.same) << c.sender << " / " << c.device;
}

TEST (DeviceJson, Ipv4ParsesToItsNumber)
{
    // The first part becomes the highest byte: 10, 20, 30 and 40 are 0x0a, 0x14, 0x1e and 0x28,
    // which packs to 0x0a141e28.
    EXPECT_EQ (UnitDatagram::parseIpv4 ("127.0.0.1"), std::optional<std::uint32_t> (0x7f000001u));
    EXPECT_EQ (UnitDatagram::parseIpv4 ("10.20.30.40"), std::optional<std::uint32_t> (0x0a141e28u));
    EXPECT_EQ (UnitDatagram::parseIpv4 ("0.0.0.0"), std::optional<std::uint32_t> (0u));
    EXPECT_FALSE (UnitDatagram::parseIpv4 ("1.2.3.").has_value());
    EXPECT_FALSE (UnitDatagram::parseIpv4 ("1..2.3").has_value());
    EXPECT_FALSE (UnitDatagram::parseIpv4 ("1.2.3.4x").has_value());
    EXPECT_FALSE (UnitDatagram::parseIpv4 ("1.2.3.1000").has_value());
}
