/*
 * Turns control lines into calls on the simulated unit's services and formats the reply text.
 * execute splits off the first word, looks it up in a map from command word to member handler, and
 * passes the rest of the line to that handler. Each handler parses its arguments with the small
 * helpers here. On any parse failure it returns a one-line "error" with the usage, and otherwise
 * "ok" with an optional detail. All state lives in the referenced services, so these commands only
 * read or change it.
 */
#include "ControlCommands.h"

#include "Ipv4.h"
#include "TextEscaping.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace SimUnit
{
namespace
{
// With no detail the reply is "ok\n"; otherwise, for example, "ok pong\n".
std::string ok (const std::string& detail = {}) { return detail.empty() ? "ok\n" : "ok " + detail + "\n"; }
std::string error (const std::string& detail) { return "error " + detail + "\n"; }

// Splits on any run of whitespace. Leading, trailing and doubled spaces produce no empty words.
std::vector<std::string> words (const std::string& text)
{
    std::istringstream stream (text);
    std::vector<std::string> list;
    for (std::string word; stream >> word;)
        list.push_back (word);
    return list;
}

// Accepts only a whole base-10 number within [minimum, maximum]. A leading sign is allowed, but
// trailing text such as "12x", an empty string or an out-of-range value all return false and leave
// value untouched.
bool parseInt (const std::string& text, long long minimum, long long maximum, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll (text.c_str(), &end, 10);
    // errno catches strtoll overflow, and the end pointer catches leftover characters. The range
    // check comes before narrowing to int, so the cast never truncates.
    if (errno != 0 || end != text.c_str() + text.size() || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<int> (parsed);
    return true;
}

// Takes exactly "on"/"1" or "off"/"0". Anything else fails and leaves on unchanged.
bool parseOnOff (const std::string& text, bool& on)
{
    if (text == "on" || text == "1")
        on = true;
    else if (text == "off" || text == "0")
        on = false;
    else
        return false;
    return true;
}

/** Splits "first rest of line" at the first single space; the rest keeps its spaces. */
std::pair<std::string, std::string> splitFirst (const std::string& text)
{
    const auto space = text.find (' ');
    if (space == std::string::npos)
        return { text, {} };
    return { text.substr (0, space), text.substr (space + 1) };
}

const char* silenceName (FaultSettings::Silence silence)
{
    switch (silence)
    {
        case FaultSettings::Silence::none: return "off";
        case FaultSettings::Silence::stream: return "stream";
        case FaultSettings::Silence::all: return "all";
    }
    // Reached only if silence holds a value outside the three listed.
    return "?";
}

// 600000 ms is ten minutes, the cap for both the HTTP delay and the discovery delay.
constexpr int maxDelayMs = 600000;
} // namespace

// Each command word maps to its member handler. Adding a command takes an entry here and a
// declaration in the header.
ControlCommands::ControlCommands (Services serviceSet)
    : services (std::move (serviceSet)),
      handlers {
          { "ping", &ControlCommands::ping },
          { "status", &ControlCommands::status },
          { "knobs", &ControlCommands::knobs },
          { "set", &ControlCommands::set },
          { "turn", &ControlCommands::turn },
          { "override", &ControlCommands::overrideControl },
          { "balance", &ControlCommands::balance },
          { "serial", &ControlCommands::serial },
          { "data-port", &ControlCommands::dataPort },
          { "controller", &ControlCommands::controller },
          { "rate", &ControlCommands::rate },
          { "meters", &ControlCommands::meters },
          { "stream", &ControlCommands::stream },
          { "silent", &ControlCommands::silent },
          { "refuse", &ControlCommands::refuse },
          { "delay", &ControlCommands::delay },
          { "trickle", &ControlCommands::trickle },
          { "malformed", &ControlCommands::malformed },
          { "answer", &ControlCommands::answer },
          { "datagram", &ControlCommands::datagram },
          { "send", &ControlCommands::send },
          { "discovery-reply", &ControlCommands::discoveryReply },
          { "discovery-copies", &ControlCommands::discoveryCopies },
          { "discovery-delay", &ControlCommands::discoveryDelay },
          { "dump", &ControlCommands::dump },
          { "clear", &ControlCommands::clear },
          { "quit", &ControlCommands::quit },
      }
{
}

std::string ControlCommands::execute (const std::string& line)
{
    auto text = line;
    // Drops one trailing carriage return, so clients that send CRLF line endings are understood.
    if (! text.empty() && text.back() == '\r')
        text.pop_back();

    // A line that starts with a space yields an empty command word, which falls through to
    // "unknown command".
    const auto [command, rest] = splitFirst (text);
    const auto handler = handlers.find (command);
    if (handler == handlers.end())
        return error ("unknown command '" + TextEscaping::escape (command) + "'");
    // Calls the handler found for the word on this object through the member-function pointer.
    return (this->*(handler->second)) (rest);
}

std::string ControlCommands::ping (const std::string&) { return ok ("pong"); }

// Builds a single line of space-separated key=value pairs, starting with whatever describePorts
// returns.
std::string ControlCommands::status (const std::string&)
{
    const auto controllerAddress = services.state.controller();
    std::string text = services.describePorts();
    text += " serial=" + TextEscaping::escape (services.state.serial());
    text += " data-port=" + std::to_string (services.state.dataPort());
    // A controller address of 0 means none is set, so it is shown as "none" rather than formatted
    // as an address.
    text += " controller=" + (controllerAddress != 0 ? Ipv4::format (controllerAddress) : std::string ("none"));
    text += std::string (" pinned=") + (services.state.isControllerPinned() ? "1" : "0");
    text += " rate=" + std::to_string (services.streamer.rate());
    text += std::string (" silent=") + silenceName (services.faults.silence());
    text += std::string (" refusing=") + (services.faults.isRefusing() ? "1" : "0");
    text += " delay=" + std::to_string (services.faults.httpDelayMs());
    text += " trickle=" + std::to_string (services.faults.trickleMs());
    text += std::string (" turning=") + (services.turner.isTurning() ? "1" : "0");
    text += " sent=" + std::to_string (services.streamer.sentCount());
    text += " refused=" + std::to_string (services.guard.refusedCount());
    text += " http=" + std::to_string (services.record.count (RequestRecord::Kind::http));
    text += " discovery=" + std::to_string (services.record.count (RequestRecord::Kind::discovery));
    return ok (text);
}

// One pair per knob, "number=value:overridden". For example, knob 2 at 40 with its override on
// reads "2=40:1".
std::string ControlCommands::knobs (const std::string&)
{
    const auto knobState = services.state.knobs();
    std::string text;
    for (int number = 0; number < UnitState::knobCount; ++number)
    {
        const auto index = static_cast<std::size_t> (number);
        if (number > 0)
            text += " ";
        text += std::to_string (number) + "=" + std::to_string (knobState.values[index]) + ":"
                + (knobState.overridden[index] ? "1" : "0");
    }
    return ok (text);
}

std::string ControlCommands::set (const std::string& rest)
{
    const auto list = words (rest);
    int number = 0;
    int value = 0;
    // The knob number must lie in 0 to knobCount - 1. The value range of ±1000000 is checked here,
    // before UnitState sees it.
    if (list.size() != 2 || ! parseInt (list[0], 0, UnitState::knobCount - 1, number)
        || ! parseInt (list[1], -1000000, 1000000, value))
        return error ("usage: set N V (N 0-22)");
    services.state.setKnob (number, value);
    return ok();
}

std::string ControlCommands::turn (const std::string& rest)
{
    const auto list = words (rest);
    int number = 0;
    int from = 0;
    int to = 0;
    int periodMs = 0;
    // A refusal from turner.start is reported with the same usage line as a parse error. The error
    // doesn't say which limit was broken.
    if (list.size() != 4 || ! parseInt (list[0], 0, UnitState::knobCount - 1, number)
        || ! parseInt (list[1], -1000000, 1000000, from) || ! parseInt (list[2], -1000000, 1000000, to)
        || ! parseInt (list[3], 1, KnobTurner::maxPeriodMs, periodMs) || ! services.turner.start (number, from, to, periodMs))
        return error ("usage: turn N FROM TO MS (N 0-22, at most " + std::to_string (KnobTurner::maxSteps)
                      + " steps, MS 1-" + std::to_string (KnobTurner::maxPeriodMs) + ")");
    return ok();
}

std::string ControlCommands::overrideControl (const std::string& rest)
{
    const auto list = words (rest);
    int number = 0;
    bool on = false;
    if (list.size() != 2 || ! parseInt (list[0], 0, UnitState::knobCount - 1, number) || ! parseOnOff (list[1], on))
        return error ("usage: override N on|off (N 0-22)");
    services.state.setOverride (number, on);
    return ok();
}

std::string ControlCommands::balance (const std::string&)
{
    std::ostringstream text;
    text << services.state.balance();
    return ok (text.str());
}

std::string ControlCommands::serial (const std::string& rest)
{
    std::string serialNumber;
    // The serial is taken as escaped text, so it may hold spaces. An empty argument or a bad
    // escape is rejected.
    if (rest.empty() || ! TextEscaping::unescape (rest, serialNumber))
        return error ("usage: serial S");
    services.state.setSerial (serialNumber);
    return ok();
}

std::string ControlCommands::dataPort (const std::string& rest)
{
    int port = 0;
    // Port 0 passes the check, because the range starts at 0.
    if (! parseInt (rest, 0, 65535, port))
        return error ("usage: data-port P (0-65535)");
    services.state.setDataPort (port);
    return ok();
}

std::string ControlCommands::controller (const std::string& rest)
{
    // "auto" and "none" must match exactly. Any other text is parsed as an IPv4 address.
    if (rest == "auto")
    {
        services.state.followHttpPeers();
        return ok();
    }
    if (rest == "none")
    {
        services.state.clearController();
        return ok();
    }
    std::uint32_t address = 0;
    // Address 0 is refused because the unit uses 0 for "no controller".
    if (! Ipv4::parse (rest, address) || address == 0)
        return error ("usage: controller A|auto|none");
    services.state.pinController (address);
    return ok();
}

std::string ControlCommands::rate (const std::string& rest)
{
    int hz = 0;
    if (! parseInt (rest, 1, 1000, hz))
        return error ("usage: rate HZ (1-1000)");
    services.streamer.setRate (hz);
    return ok();
}

std::string ControlCommands::meters (const std::string& rest)
{
    // "auto" switches the meters to moving values. Otherwise two fixed entries must follow, for
    // example "meters 3 -7".
    if (rest == "auto")
    {
        services.state.setMovingMeters();
        return ok();
    }
    const auto list = words (rest);
    int entry0 = 0;
    int entry1 = 0;
    if (list.size() != 2 || ! parseInt (list[0], -1000000, 1000000, entry0) || ! parseInt (list[1], -1000000, 1000000, entry1))
        return error ("usage: meters auto | meters M0 M1");
    services.state.setFixedMeters (entry0, entry1);
    return ok();
}

std::string ControlCommands::stream (const std::string& rest)
{
    bool on = false;
    if (! parseOnOff (rest, on))
        return error ("usage: stream on|off");
    // "stream off" silences only the data stream. Silencing everything takes "silent all".
    services.faults.setSilence (on ? FaultSettings::Silence::none : FaultSettings::Silence::stream);
    return ok();
}

std::string ControlCommands::silent (const std::string& rest)
{
    if (rest == "stream")
        services.faults.setSilence (FaultSettings::Silence::stream);
    else if (rest == "all")
        services.faults.setSilence (FaultSettings::Silence::all);
    else if (rest == "off")
        services.faults.setSilence (FaultSettings::Silence::none);
    else
        return error ("usage: silent stream|all|off");
    return ok();
}

std::string ControlCommands::refuse (const std::string& rest)
{
    bool on = false;
    if (! parseOnOff (rest, on))
        return error ("usage: refuse on|off");
    std::string problem;
    // The server reports why it couldn't switch. On success the reply carries the HTTP port, for
    // example "ok http=8080".
    if (! services.http.setRefusing (on, problem))
        return error (problem);
    return ok ("http=" + std::to_string (services.http.port()));
}

std::string ControlCommands::delay (const std::string& rest)
{
    int milliseconds = 0;
    if (! parseInt (rest, 0, maxDelayMs, milliseconds))
        return error ("usage: delay MS");
    services.faults.setHttpDelayMs (milliseconds);
    return ok();
}

std::string ControlCommands::trickle (const std::string& rest)
{
    int milliseconds = 0;
    // Trickle is capped at 10000 ms, much lower than the delay cap.
    if (! parseInt (rest, 0, 10000, milliseconds))
        return error ("usage: trickle MS");
    services.faults.setTrickleMs (milliseconds);
    return ok();
}

std::string ControlCommands::malformed (const std::string& rest)
{
    static const std::map<std::string, FaultSettings::Malformed> kinds {
        { "info", FaultSettings::Malformed::info },
        { "dinfo", FaultSettings::Malformed::dinfo },
        { "stream", FaultSettings::Malformed::stream },
        { "discovery", FaultSettings::Malformed::discovery },
    };
    if (rest == "off")
    {
        services.faults.clearMalformed();
        return ok();
    }
    // The on/off word is optional and defaults to on. For example, "malformed stream" turns stream
    // faults on, while "malformed stream off" turns just that one off.
    const auto [kind, state] = splitFirst (rest);
    const auto found = kinds.find (kind);
    bool on = true;
    if (found == kinds.end() || (! state.empty() && ! parseOnOff (state, on)))
        return error ("usage: malformed info|dinfo|stream|discovery [on|off] | malformed off");
    services.faults.setMalformed (found->second, on);
    return ok();
}

std::string ControlCommands::answer (const std::string& rest)
{
    if (rest == "off")
    {
        services.faults.clearAnswers();
        return ok();
    }
    const auto [target, escaped] = splitFirst (rest);
    std::string response;
    // The target must start with '/'. A target given alone passes an empty escaped text to
    // unescape, which the usage line allows as "answer TARGET".
    if (target.empty() || target[0] != '/' || ! TextEscaping::unescape (escaped, response))
        return error ("usage: answer TARGET TEXT | answer TARGET | answer off");
    services.faults.setAnswer (target, response);
    return ok();
}

std::string ControlCommands::datagram (const std::string& rest)
{
    // An empty argument removes the custom datagram; any other text replaces it.
    if (rest.empty())
    {
        services.faults.setCustomDatagram (std::nullopt);
        return ok();
    }
    std::string text;
    if (! TextEscaping::unescape (rest, text))
        return error ("bad escape in datagram text");
    services.faults.setCustomDatagram (text);
    return ok();
}

std::string ControlCommands::send (const std::string& rest)
{
    std::string text;
    if (! TextEscaping::unescape (rest, text))
        return error ("bad escape in datagram text");
    // sendOnce reports false when there is no controller address to send to, and that case is
    // returned as an error.
    if (! services.streamer.sendOnce (text))
        return error ("no controller to send to");
    return ok();
}

std::string ControlCommands::discoveryReply (const std::string& rest)
{
    if (rest.empty())
    {
        services.faults.setDiscoveryReply (std::nullopt);
        return ok();
    }
    std::string text;
    if (! TextEscaping::unescape (rest, text))
        return error ("bad escape in reply text");
    services.faults.setDiscoveryReply (text);
    return ok();
}

std::string ControlCommands::discoveryCopies (const std::string& rest)
{
    int copies = 0;
    // At most 100 copies of each discovery reply. 0 is accepted.
    if (! parseInt (rest, 0, 100, copies))
        return error ("usage: discovery-copies N (0-100)");
    services.faults.setDiscoveryCopies (copies);
    return ok();
}

std::string ControlCommands::discoveryDelay (const std::string& rest)
{
    int milliseconds = 0;
    if (! parseInt (rest, 0, maxDelayMs, milliseconds))
        return error ("usage: discovery-delay MS");
    services.faults.setDiscoveryDelayMs (milliseconds);
    return ok();
}

std::string ControlCommands::dump (const std::string&)
{
    // Writes one data line per recorded request ("kind sequence peer bytes", with the bytes
    // escaped), then a final ok line that carries the count.
    const auto entries = services.record.entries();
    std::string text;
    for (const auto& entry : entries)
        text += std::string (RequestRecord::nameOf (entry.kind)) + " " + std::to_string (entry.sequence) + " " + entry.peer
                + " " + TextEscaping::escape (entry.bytes) + "\n";
    return text + ok (std::to_string (entries.size()));
}

std::string ControlCommands::clear (const std::string&)
{
    services.record.clear();
    return ok();
}

std::string ControlCommands::quit (const std::string&)
{
    // services.quit is called before the reply is built, so the "ok bye" goes out after shutdown
    // has been asked for.
    services.quit();
    return ok ("bye");
}

} // namespace SimUnit
