/*
 * Builds the whole unit, passing each component references to shared members through its Services
 * struct. Members are constructed in header declaration order, so everything handed to pages,
 * http, discovery, streamer and commands is already built. start opens the servers in a fixed
 * order and undoes a partial start; stop sets the stop flag and then stops each part.
 */
#include "SimulatedUnit.h"

#include "Ipv4.h"

#include <unistd.h>

namespace SimUnit
{
namespace
{
std::uint32_t addressOf (const std::string& text)
{
    std::uint32_t value = 0;
    // A failed parse leaves 0; an empty controller never reaches here, because the state
    // initializer maps it to 0 first.
    Ipv4::parse (text, value); // the options were checked when parsed
    return value;
}
} // namespace

SimulatedUnit::SimulatedUnit (const UnitOptions& unitOptions)
    : options (unitOptions),
      unitAddress (addressOf (unitOptions.address)),
      state (unitOptions.serial, unitOptions.dataPort, unitOptions.controller.empty() ? 0 : addressOf (unitOptions.controller)),
      pages (state, faults),
      http (unitAddress, unitOptions.httpPort, HttpConnection::Services { pages, state, faults, record, stopFlag }, faults),
      discovery (addressOf (unitOptions.discoveryBind), unitOptions.discoveryPort, unitAddress,
                 DiscoveryResponder::Services { state, faults, record, guard, stopFlag }),
      streamer (unitAddress, unitOptions.rateHz, unitOptions.maxDatagrams, DataStreamer::Services { state, faults, guard, stopFlag }),
      commands (ControlCommands::Services { state, faults, record, guard, http, streamer, turner,
                                            [this] { return describePorts(); }, [this] { stopFlag.request(); } })
{
    if (options.pinController)
        state.pinController (addressOf (options.controller));
    // Unless streaming is asked for at start, the unit begins with its data stream silenced.
    if (! options.streamAtStart)
        faults.setSilence (FaultSettings::Silence::stream);
    // A negative control port leaves `control` null, and describePorts then reports "none".
    if (options.controlPort >= 0)
        control = std::make_unique<ControlServer> (options.controlPort, commands, stopFlag);
}

SimulatedUnit::~SimulatedUnit() { stop(); }

bool SimulatedUnit::start (std::string& error)
{
    // Short-circuiting stops at the first failure, so `error` holds that part's message and the
    // later parts are never started.
    const bool started = http.start (error) && discovery.start (error) && streamer.start (error)
                         && (control == nullptr || control->start (error));
    if (! started)
        stop();
    return started;
}

void SimulatedUnit::stop()
{
    // Control goes first, since its commands reach the turner, streamer and HTTP server that are
    // stopped after it.
    stopFlag.request();
    if (control != nullptr)
        control->stop();
    turner.stop();
    streamer.stop();
    discovery.stop();
    http.stop();
}

std::string SimulatedUnit::describePorts() const
{
    // port() reports the bound port, so a request for port 0 shows the port actually chosen.
    return "address=" + options.address + " http=" + std::to_string (http.port()) + " discovery="
           + std::to_string (discovery.port()) + " control=" + (control != nullptr ? std::to_string (control->port()) : "none");
}

std::string SimulatedUnit::readyLine() const
{
    // Every field is one whitespace-free word, because the reader splits this line on whitespace
    // and then on '='.
    return "ready " + describePorts() + " data-port=" + std::to_string (state.dataPort()) + " serial=" + state.serial()
           + " pid=" + std::to_string (::getpid());
}

} // namespace SimUnit
