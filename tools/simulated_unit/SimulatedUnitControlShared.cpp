// What the unit's control does alike wherever the unit runs: its arguments,
// its ready line's values, the replies and the record list it reads. Each platform side starts
// the unit, sends a request and reads its reply lines.
#include "SimulatedUnitControl.h"

#include "TextEscaping.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace SimUnit
{
namespace
{
using Clock = std::chrono::steady_clock;

// Empty text gives 0, and atoi also gives 0 for text that is not a number, so a key missing from
// the ready line reads as port 0.
int toInt (const std::string& text) { return text.empty() ? 0 : std::atoi (text.c_str()); }
} // namespace

SimulatedUnitControl::SimulatedUnitControl (std::vector<std::string> unitArguments, std::string unitExecutable)
    : arguments (std::move (unitArguments)), executable (std::move (unitExecutable))
{
    // "--control-port 0" is added only when the caller gave no such option, so by default the unit
    // picks any free control port; any value the caller gave is kept as it is.
    if (std::find (arguments.begin(), arguments.end(), "--control-port") == arguments.end())
    {
        arguments.push_back ("--control-port");
        arguments.push_back ("0");
    }
}

std::string SimulatedUnitControl::defaultExecutable()
{
#ifdef QRV_SIMULATED_UNIT_EXECUTABLE
    // Comes from the build; without the macro the default executable is empty.
    return QRV_SIMULATED_UNIT_EXECUTABLE;
#else
    return {};
#endif
}

std::string SimulatedUnitControl::escape (const std::string& bytes) { return TextEscaping::escape (bytes); }

std::string SimulatedUnitControl::readyValue (const std::string& key) const
{
    // A key the ready line did not carry gives an empty string.
    const auto found = readyValues.find (key);
    return found != readyValues.end() ? found->second : std::string();
}

int SimulatedUnitControl::httpPort() const { return toInt (readyValue ("http")); }
int SimulatedUnitControl::discoveryPort() const { return toInt (readyValue ("discovery")); }
int SimulatedUnitControl::controlPort() const { return toInt (readyValue ("control")); }
int SimulatedUnitControl::dataPort() const { return toInt (readyValue ("data-port")); }
std::string SimulatedUnitControl::serial() const { return readyValue ("serial"); }

int SimulatedUnitControl::knob (int number)
{
    // Each call sends a full "knobs" request; a number outside 0 to the count, or one the reply
    // did not report, gives -1.
    const auto all = knobs();
    return number >= 0 && number < static_cast<int> (all.size()) ? all[static_cast<std::size_t> (number)] : -1;
}

std::vector<int> SimulatedUnitControl::knobs()
{
    // "ok 0=V:F 1=V:F ..."
    std::vector<int> values (knobCount, -1);
    // The leading "ok" word has no '=' and is skipped, as is any word starting with '='.
    std::istringstream words (command ("knobs"));
    for (std::string word; words >> word;)
    {
        const auto equals = word.find ('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const auto number = std::atoi (word.substr (0, equals).c_str());
        // The characters before '=' must all be digits: the first non-digit in the word has to be
        // the '=' itself, so "x=5" or "1a=5" are dropped. atoi on the rest stops at ':', so
        // "3=128:0" sets entry 3 to 128 and the override flag is not kept.
        if (number >= 0 && number < knobCount && word.find_first_not_of ("0123456789") == equals)
            values[static_cast<std::size_t> (number)] = std::atoi (word.c_str() + equals + 1);
    }
    return values;
}

std::string SimulatedUnitControl::command (const std::string& line, int timeoutMs)
{
    const auto lines = request (line, timeoutMs);
    // The last reply line holds the "ok" or "error" status; no lines gives an empty string.
    return lines.empty() ? std::string() : lines.back();
}

bool SimulatedUnitControl::ok (const std::string& line, int timeoutMs)
{
    const auto reply = command (line, timeoutMs);
    // Accepts "ok" alone or "ok " followed by more, so "okay" does not count.
    return reply == "ok" || reply.rfind ("ok ", 0) == 0;
}

std::vector<SimulatedUnitControl::Record> SimulatedUnitControl::records()
{
    auto lines = request ("dump");
    std::vector<Record> list;
    if (lines.empty())
        return list;
    // The final line is the status, not a record, and is dropped before parsing.
    lines.pop_back(); // "ok COUNT"

    for (const auto& line : lines)
    {
        // KIND SEQ ADDRESS:PORT BYTES - the bytes may be empty but the space before them is there.
        const auto first = line.find (' ');
        // Each search starts only if the one before found a space, so a missing space carries npos
        // through to `third` and the line is skipped.
        const auto second = first == std::string::npos ? first : line.find (' ', first + 1);
        const auto third = second == std::string::npos ? second : line.find (' ', second + 1);
        if (third == std::string::npos)
            continue;

        Record record;
        record.kind = line.substr (0, first);
        record.sequence = std::strtoull (line.substr (first + 1, second - first - 1).c_str(), nullptr, 10);
        const auto peer = line.substr (second + 1, third - second - 1);
        // The last colon splits off the port; with no colon the whole peer text is the address and
        // the port is 0.
        const auto colon = peer.rfind (':');
        record.peerAddress = peer.substr (0, colon);
        record.peerPort = colon == std::string::npos ? 0 : toInt (peer.substr (colon + 1));
        // A record whose bytes fail to unescape is dropped whole, not kept with partial bytes.
        if (! TextEscaping::unescape (line.substr (third + 1), record.bytes))
            continue;
        list.push_back (std::move (record));
    }
    return list;
}

std::vector<SimulatedUnitControl::Record> SimulatedUnitControl::records (const std::string& kind)
{
    auto list = records();
    // Keeps only the records whose kind equals `kind` exactly, in dump order.
    list.erase (std::remove_if (list.begin(), list.end(), [&kind] (const Record& record) { return record.kind != kind; }),
                list.end());
    return list;
}

bool SimulatedUnitControl::clearRecords() { return ok ("clear"); }

bool SimulatedUnitControl::waitForRecords (const std::string& kind, std::size_t count, int timeoutMs)
{
    // Even with a zero timeout the records are checked once before giving up.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        if (records (kind).size() >= count)
            return true;
        // Polls a full dump every 20 ms, and stops early once controlFd is negative instead of
        // waiting out the deadline.
        if (Clock::now() >= deadline || controlFd < 0)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

} // namespace SimUnit
