#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace QRV
{
// Reads the unit's data datagram. The datagram comes from the network and is
// untrusted: every text is checked before juce::JSON::parse sees it (the
// parser recurses without limit, overflows on long digit runs and reads past
// the end of a text ending in '-'), and every value is checked for type, size
// and range before it is used. Nothing here touches the state tree; the
// processor applies what comes out.
//
// The receiver cuts the unit's datagram into a knobs text {"knobs":[...]} and
// a meter text {"comp":...} (UnitDatagram); read() takes either text, or one
// holding both.
class DeviceJson
{
public:
    // Why a text was or wasn't read as JSON.
    enum class TextCheck
    {
        accepted,     // a JSON object; the members below say what it held
        empty,        // no text
        tooLong,      // more than maxTextBytes of UTF-8
        tooDeep,      // brackets nested deeper than maxNestingDepth
        badNumber,    // a number the parser can't read safely (see read())
        notJson,      // the parser rejected it
        notAnObject   // valid JSON, but an array at the top
    };

    // What became of the "knobs" member.
    enum class KnobsOutcome
    {
        absent,       // no "knobs" (or the text wasn't accepted)
        notAnArray,   // "knobs" is not an array: ignored, "comp" still read
        empty,        // an empty array: nothing reported, start-up not ended
        complete,     // every element was a valid pair: ends the start-up phase
        stopped       // element stoppedAt was not a valid pair: the reports
                      // before it stand, the rest of the text is not read
    };

    // One control's report. Positions of "knobs" are the unit's parameter
    // numbers; positions 4, 9, 13 and above 22 name no parameter and give no
    // report (they are still checked).
    struct KnobReport
    {
        int number = 0;          // the unit's parameter number, 0..22
        float unitValue = 0.0f;  // in the unit's scale, not the parameter's
                                 // (finite, clamped to +-maxUnitValue)
        bool overridden = false; // the unit reports the control as manually overridden
    };

    // The meters from "comp": an array of two or more numbers gives COMP from
    // entry 1 and COMP_R from entry 0; one entry, or a plain integer, gives
    // COMP only. Entries are cut towards zero and clamped to the int range;
    // a "comp" that is anything else, or has an entry that isn't a finite
    // number, gives neither.
    struct Meters
    {
        std::optional<int> comp;
        std::optional<int> compR;
    };

    struct Report
    {
        TextCheck check = TextCheck::empty;
        KnobsOutcome knobsOutcome = KnobsOutcome::absent;
        int stoppedAt = -1;                 // the element that stopped the knobs, else -1
        std::vector<KnobReport> knobs;      // in the order of the text
        Meters meters;                      // not read when the knobs stopped

        // The first knobs text read to its end ends the start-up phase.
        bool endsStartUp() const noexcept { return knobsOutcome == KnobsOutcome::complete; }
    };

    static constexpr int maxTextBytes = 16384;   // a full report is well under 1 KiB
    static constexpr int maxNestingDepth = 3;    // object, knobs array, pair
    static constexpr int maxMantissaDigits = 18; // below int64 overflow in the parser
    static constexpr int maxExponentDigits = 4;  // below int overflow in the parser
    static constexpr double maxUnitValue = 65535.0;

    // Reads a knobs text, a meter text or a text holding both.
    // Refused before parsing: an empty text, one over maxTextBytes, one nested
    // deeper than maxNestingDepth (strings are skipped when counting), a digit
    // run longer than the parser can add up without overflow, and a '-' not
    // followed by a digit.
    static Report read (const juce::String& jsonText);

private:
    static TextCheck checkBeforeParsing (const juce::String& text);
    static void readKnobs (const juce::var& knobs, Report& report);
    static std::optional<KnobReport> readPair (const juce::var& element, int position);
    static Meters readMeters (const juce::var& comp);
    static std::optional<double> finiteNumber (const juce::var& value);
    static std::optional<bool> flagOf (const juce::var& value);
    static int clampToInt (double value) noexcept;
};
} // namespace QRV
