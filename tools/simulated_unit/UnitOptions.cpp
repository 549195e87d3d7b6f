/*
 * Turns the simulated unit's command line into UnitOptions and holds its usage text. Options that
 * take a value are looked up in a table that maps each name to a setter, which checks the value
 * and stores it into the options; three flags take no value. The first unknown option, missing
 * value or rejected value stops parsing with a message in `error`. After all arguments,
 * --pin-controller is checked against --controller.
 */
#include "UnitOptions.h"

#include "Ipv4.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

namespace SimUnit
{
namespace
{
// The whole text must be one base-10 integer within minimum and maximum. errno catches overflow
// from strtoll and the end check catches trailing characters, so "12x" fails. strtoll skips
// leading white space and takes a sign, so " 12" and "+5" pass. `value` is written even when the
// result is false.
bool parseInteger (const std::string& text, long long minimum, long long maximum, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll (text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size() && value >= minimum && value <= maximum;
}

// True when Ipv4::parse accepts the text; the parsed number is not used.
bool isAddress (const std::string& text)
{
    std::uint32_t ignored = 0;
    return Ipv4::parse (text, ignored);
}
} // namespace

bool UnitOptions::parse (int argc, const char* const* argv, UnitOptions& options, std::string& error)
{
    using Setter = std::function<bool (const std::string&)>;

    // The generic lambda takes the target by reference, so each setter writes straight into
    // `options`. The cast converts to the target's own type, int for ports or std::uint64_t for
    // maxDatagrams, and the range limits keep every value within that type.
    auto integer = [] (auto& target, long long minimum, long long maximum) {
        return Setter ([&target, minimum, maximum] (const std::string& text) {
            long long value = 0;
            if (! parseInteger (text, minimum, maximum, value))
                return false;
            target = static_cast<std::remove_reference_t<decltype (target)>> (value);
            return true;
        });
    };
    auto address = [] (std::string& target) {
        return Setter ([&target] (const std::string& text) {
            // The text is stored before it is checked, so a rejected address still ends up in the
            // target.
            target = text;
            return isAddress (text);
        });
    };

    // The setters hold references into `options` and `options` outlives this local map.
    // "--control-port" alone takes -1, which means no control channel.
    const std::map<std::string, Setter> valued {
        { "--address", address (options.address) },
        { "--http-port", integer (options.httpPort, 0, 65535) },
        { "--discovery-bind", address (options.discoveryBind) },
        { "--discovery-port", integer (options.discoveryPort, 0, 65535) },
        { "--control-port", integer (options.controlPort, -1, 65535) },
        { "--serial", Setter ([&options] (const std::string& text) { options.serial = text; return ! text.empty(); }) },
        { "--data-port", integer (options.dataPort, 0, 65535) },
        { "--controller", address (options.controller) },
        { "--rate", integer (options.rateHz, 1, 1000) },
        { "--max-seconds", integer (options.maxSeconds, 1, 86400) },
        { "--max-datagrams", integer (options.maxDatagrams, 0, 1000000000) },
    };

    // argv[0] is skipped. An option given twice keeps its last value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            // Help only sets the flag; parsing goes on, so a later bad argument still returns
            // false.
            options.helpWanted = true;
            continue;
        }
        if (option == "--no-stream")
        {
            options.streamAtStart = false;
            continue;
        }
        if (option == "--pin-controller")
        {
            options.pinController = true;
            continue;
        }

        const auto found = valued.find (option);
        if (found == valued.end())
        {
            error = "unknown option " + option;
            return false;
        }
        // The next argument is always taken as the value, even when it starts with "--": "--serial
        // --rate" sets the serial to "--rate".
        if (i + 1 >= argc)
        {
            error = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        // Options set before this argument keep their values when parsing fails here.
        if (! found->second (value))
        {
            error = "bad value for " + option + ": " + value;
            return false;
        }
    }

    // Checked after the loop, so the two options can come in either order.
    if (options.pinController && options.controller.empty())
    {
        error = "--pin-controller needs --controller";
        return false;
    }
    return true;
}

std::string UnitOptions::usage()
{
    // A raw string with the USAGE delimiter, so its backslashes and quotes are printed as written.
    return R"USAGE(usage: qrv-simulated-unit [options]

A simulated Velmora unit: answers discovery on UDP, serves /dinfo, /info, /knob? and /balance?
over HTTP and streams its knobs and meters as JSON datagrams to the controlling host.
It only ever sends datagrams to loopback or directly connected unicast addresses.

options:
  --address A          unit address: HTTP and stream source (default 127.0.0.1)
  --http-port P        HTTP port (default 80; 0 = any free port)
  --discovery-bind A   address of the discovery socket (default 0.0.0.0, hears broadcasts)
  --discovery-port P   discovery port (default 4029; 0 = any free port)
  --control-port P     control channel on 127.0.0.1 (default 0 = any free port; -1 = none)
  --serial S           serial number (default VM20250001)
  --data-port P        data port reported by /info and streamed to (default 50001)
  --controller A       stream to A before any HTTP request arrives
  --pin-controller     keep streaming to --controller whoever sends HTTP requests
  --rate HZ            datagrams per second (default 20)
  --max-datagrams N    stop the stream after N datagrams (default 0 = no limit)
  --max-seconds N      exit after N seconds (default 600)
  --no-stream          start silent (as "silent stream")
  --help               this text

When ready it prints one line to stdout:
  ready address=A http=P discovery=P control=P data-port=P serial=S pid=N

control commands (one per line; every reply ends with a line "ok ..." or "error ..."):
  ping                         ok pong
  status                       ports, serial, controller, faults and counters
  knobs                        ok 0=V:F 1=V:F ... (value and override flag per control)
  set N V                      turn control N (0-22) of the unit itself to V
  turn N FROM TO MS            turn control N by hand: FROM to TO in steps of 1, one every
                               MS (the first at once); "status" shows turning=1 meanwhile
  override N on|off            report control N as manually overridden (HTTP can't move it)
  balance                      ok <last balance received>
  serial S                     use another serial number
  data-port P                  report and stream to another data port
  controller A|auto|none       stream to A (pinned), follow HTTP peers again, or stop
  rate HZ                      datagrams per second
  meters auto | meters M0 M1   moving meters, or fixed "comp" entries 0 and 1
  stream on|off                same as "silent off" / "silent stream"
  silent stream|all|off        stop streaming / also ignore discovery and HTTP / come back
  refuse on|off                close the HTTP listener (connects refused) / open it again
  delay MS                     delay every HTTP answer by MS
  trickle MS                   send HTTP answers one byte per MS (0 = off)
  malformed info|dinfo|stream|discovery|off
                               garbage /info, /dinfo without serial, broken datagrams,
                               discovery reply without the whole word; off clears all
  answer TARGET TEXT           answer TARGET (or every target starting with it when it
                               ends in '?') with exactly TEXT; "answer TARGET" removes it,
                               "answer off" removes all
  datagram TEXT | datagram     stream TEXT instead of the real datagram / back to normal
  send TEXT                    send TEXT once as a datagram to the controller's data port
  discovery-reply TEXT | discovery-reply
                               answer discovery with TEXT / back to normal
  discovery-copies N           send each discovery reply N times
  discovery-delay MS           delay discovery replies by MS
  dump                         one line per received request: KIND SEQ PEER BYTES, then
                               "ok COUNT"; KIND is http or discovery, BYTES escaped
  clear                        forget the recorded requests
  quit                         exit
  TEXT arguments and dumped BYTES are escaped: \\ \r \n \t \xHH, other bytes as they are.

)USAGE";
}

} // namespace SimUnit
