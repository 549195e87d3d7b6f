/*
 * Turns a text from the unit into a Report in three stages: a byte scan that refuses texts the
 * parser cannot take, juce::JSON::parse, then typed reading of the "knobs" and "comp" members.
 * read() stops at the first stage that fails and records why in report.check. PreParseScan keeps
 * its open-quote and depth state for a single pass over the bytes. Knobs are read pair by pair in
 * text order, and every number passes through finiteNumber, so NaN and infinities never reach a
 * KnobReport or the meters.
 */
#include "core/DeviceJson.h"

#include "base/UnitParameters.h"

#include <cmath>
#include <limits>

namespace QRV
{
namespace
{
    // Each key is checked with hasProperty before getProperty, so an absent member is told apart
    // from a void one.
    const juce::Identifier knobsKey { "knobs" };
    const juce::Identifier compKey { "comp" };

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    // A digit run that follows 'e', 'E', or a sign right after one of them,
    // is an exponent; the parser adds those up in an int.
    bool startsExponent (const char* text, int position) noexcept
    {
        // A run at position 0 has nothing before it, so it is read as a mantissa.
        if (position < 1)
            return false;

        auto before = text[position - 1];
        // Example: in "1e-12" the run "12" starts at 3, text[2] is '-', text[1] is 'e', so the
        // exponent limit applies; in "-5" the run starts at 1, the guard keeps text[-1] unread and
        // the run counts as a mantissa.
        if ((before == '+' || before == '-') && position >= 2)
            before = text[position - 2];

        return before == 'e' || before == 'E';
    }

    // Mirrors how juce::JSON::parse delimits strings (both quote characters,
    // a backslash escapes the next character), so that brackets and digits
    // inside strings are not counted. Up to the point where the parser stops,
    // it sees the same strings, so it never nests deeper than counted here.
    class PreParseScan
    {
    public:
        PreParseScan (const char* utf8, int numBytes) : text (utf8), size (numBytes) {}

        DeviceJson::TextCheck run()
        {
            for (int i = 0; i < size; ++i)
            {
                const auto c = text[i];

                // Inside a string, a backslash skips the next character, so an escaped quote does
                // not close the string; a skip past the last byte just ends the loop.
                if (quote != 0)
                {
                    if (c == '\\')
                        ++i;
                    else if (c == quote)
                        quote = 0;
                    continue;
                }

                // The first refusal ends the scan, so the reported check is the earliest problem
                // in the text.
                if (const auto check = scanOutsideString (i); check != DeviceJson::TextCheck::accepted)
                    return check;
            }
            return DeviceJson::TextCheck::accepted;
        }

    private:
        DeviceJson::TextCheck scanOutsideString (int& i)
        {
            const auto c = text[i];

            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                // Example: {"knobs":[[1,0]]} reaches depth 3 and passes; one more bracket level is
                // refused.
                if (++depth > DeviceJson::maxNestingDepth)
                    return DeviceJson::TextCheck::tooDeep;
            }
            else if (c == ']' || c == '}')
                depth = juce::jmax (0, depth - 1);
            else if (c == '-')
            {
                // The parser reads the character after a '-' as a digit
                // without looking: at the end of the text, past the end.
                if (i + 1 >= size || ! isDigit (text[i + 1]))
                    return DeviceJson::TextCheck::badNumber;
            }
            else if (isDigit (c))
                return scanDigitRun (i);

            return DeviceJson::TextCheck::accepted;
        }

        DeviceJson::TextCheck scanDigitRun (int& i)
        {
            const auto limit = startsExponent (text, i) ? DeviceJson::maxExponentDigits
                                                        : DeviceJson::maxMantissaDigits;
            int end = i;
            // Example: a mantissa of 18 digits passes, one of 19 is refused; an exponent of 5
            // digits is refused.
            while (end < size && isDigit (text[end]))
                ++end;

            if (end - i > limit)
                return DeviceJson::TextCheck::badNumber;

            // Points at the run's last digit, so the loop's ++i moves past the whole run and no
            // digit inside it is scanned twice.
            i = end - 1;
            return DeviceJson::TextCheck::accepted;
        }

        const char* text;
        const int size;
        char quote = 0;
        int depth = 0;
    };
} // namespace

//==============================================================================
DeviceJson::Report DeviceJson::read (const juce::String& jsonText)
{
    Report report;
    report.check = checkBeforeParsing (jsonText);
    if (report.check != TextCheck::accepted)
        return report;

    juce::var parsed;
    if (juce::JSON::parse (jsonText, parsed).failed())
    {
        report.check = TextCheck::notJson;
        return report;
    }

    // var::isObject() is true for arrays too; only a DynamicObject is an object.
    const auto* object = parsed.getDynamicObject();
    if (object == nullptr)
    {
        // A parsed scalar at the top counts as notJson; only an array gets notAnObject.
        report.check = parsed.isArray() ? TextCheck::notAnObject : TextCheck::notJson;
        return report;
    }

    if (object->hasProperty (knobsKey))
        readKnobs (object->getProperty (knobsKey), report);

    // Meters are still read when the knobs are absent, not an array, empty or complete.
    if (report.knobsOutcome != KnobsOutcome::stopped && object->hasProperty (compKey))
        report.meters = readMeters (object->getProperty (compKey));

    return report;
}

DeviceJson::TextCheck DeviceJson::checkBeforeParsing (const juce::String& text)
{
    if (text.isEmpty())
        return TextCheck::empty;

    const auto numBytes = text.getNumBytesAsUTF8();
    // The limit counts UTF-8 bytes, not characters, so multi-byte characters use it up faster.
    if (numBytes > static_cast<size_t> (maxTextBytes))
        return TextCheck::tooLong;

    // The cast to int holds because numBytes is at most maxTextBytes here.
    return PreParseScan (text.toRawUTF8(), static_cast<int> (numBytes)).run();
}

void DeviceJson::readKnobs (const juce::var& knobs, Report& report)
{
    const auto* elements = knobs.getArray();
    if (elements == nullptr)
    {
        report.knobsOutcome = KnobsOutcome::notAnArray;
        return;
    }

    if (elements->isEmpty())
    {
        report.knobsOutcome = KnobsOutcome::empty;
        return;
    }

    // The element's index is the parameter number it reports.
    for (int position = 0; position < elements->size(); ++position)
    {
        const auto pair = readPair (elements->getReference (position), position);
        if (! pair.has_value())
        {
            report.knobsOutcome = KnobsOutcome::stopped;
            report.stoppedAt = position;
            return;
        }

        // The pair is checked before the position is looked up, so a malformed pair at a position
        // that names no parameter still stops the knobs.
        if (UnitParameters::exists (position))
            report.knobs.push_back (*pair);
    }

    report.knobsOutcome = KnobsOutcome::complete;
}

std::optional<DeviceJson::KnobReport> DeviceJson::readPair (const juce::var& element, int position)
{
    const auto* entries = element.getArray();
    // Entries beyond the first two are ignored.
    if (entries == nullptr || entries->size() < 2)
        return std::nullopt;

    const auto value = finiteNumber (entries->getReference (0));
    const auto flag = flagOf (entries->getReference (1));
    if (! value.has_value() || ! flag.has_value())
        return std::nullopt;

    // Clamped while still a double: a double beyond the float range has no
    // defined conversion.
    const auto clamped = juce::jlimit (-maxUnitValue, maxUnitValue, *value);
    // Example: 70000.0 becomes 65535.0f, and -1e300 becomes -65535.0f.
    return KnobReport { position, static_cast<float> (clamped), *flag };
}

DeviceJson::Meters DeviceJson::readMeters (const juce::var& comp)
{
    Meters meters;

    if (const auto* entries = comp.getArray())
    {
        if (entries->size() >= 2)
        {
            const auto first = finiteNumber (entries->getReference (0));
            const auto second = finiteNumber (entries->getReference (1));
            if (first.has_value() && second.has_value())
            {
                // The order is reversed on purpose: entry 1 gives comp and entry 0 gives compR.
                meters.comp = clampToInt (*second);
                meters.compR = clampToInt (*first);
            }
        }
        else if (entries->size() == 1)
        {
            if (const auto only = finiteNumber (entries->getReference (0)))
                meters.comp = clampToInt (*only);
        }
        return meters;
    }

    // A plain integer only; a decimal, a string or an object is ignored.
    if (comp.isInt() || comp.isInt64())
        meters.comp = clampToInt (static_cast<double> (static_cast<juce::int64> (comp)));

    return meters;
}

std::optional<double> DeviceJson::finiteNumber (const juce::var& value)
{
    // Int64 values above 2^53 lose precision in the double; clampToInt or the unit clamp then
    // bounds them.
    if (value.isInt())
        return static_cast<double> (static_cast<int> (value));

    if (value.isInt64())
        return static_cast<double> (static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        if (std::isfinite (number))
            return number;
    }

    return std::nullopt;
}

std::optional<bool> DeviceJson::flagOf (const juce::var& value)
{
    // A string, array or object gives no flag, which makes the whole pair invalid.
    if (value.isBool())
        return static_cast<bool> (value);

    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value) != 0;

    // Any non-zero double counts as overridden, so 0.5 gives true.
    if (value.isDouble())
        return static_cast<double> (value) != 0.0;

    return std::nullopt;
}

int DeviceJson::clampToInt (double value) noexcept
{
    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    // Example: -3.7 gives -3, and 3e10 gives the int maximum.
    return static_cast<int> (juce::jlimit (lowest, highest, value)); // cuts towards zero
}
} // namespace QRV
