/*  qrv-simulated-unit: a stand-in for a Velmora unit on the network, for tests and demos.

    What it does, seen from the plug-in:
    - UDP discovery port 4029: answers the 17-byte datagram "Ciao Mac ist hier" with
      {"SNR": "<serial>", "NAME": "VELMOR"} to the sender's address and port.
    - HTTP (default port 80): "/dinfo" (a page with SNR: "<serial>" and the name VELMOR, at
      least 200 characters), "/info" ({"port": <data port>}), "/knob?n/v/n/v..." (sets the
      controls) and "/balance?x" (stores the balance); anything else gives 404.
    - Data stream: {"knobs":[[v,f],...23 pairs...], "comp":[m0,m1]} at --rate per second to the
      data port of the host that sent the latest HTTP request (or --controller).
    - A control channel on 127.0.0.1 (--control-port) takes one text command per line and
      answers with lines ending in "ok ..." or "error ...": turn knobs, flag overrides, go
      silent, refuse or delay or trickle HTTP, answer with broken data, change serial or data
      port, dump and clear the record of every received request, quit.
    - It exits after --max-seconds, on "quit", SIGINT or SIGTERM.
    - Datagrams only ever go to loopback or a unicast address on a directly connected subnet;
      anything else (broadcasts included) is refused and logged on stderr.

    options:
      --address A  --http-port P  --discovery-bind A  --discovery-port P  --control-port P
      --serial S  --data-port P  --controller A  --pin-controller  --rate HZ
      --max-datagrams N  --max-seconds N  --no-stream  --help
    control commands:
      ping  status  knobs  set N V  turn N FROM TO MS  override N on|off  balance  serial S
      data-port P  controller A|auto|none  rate HZ  meters auto|M0 M1  stream on|off
      silent stream|all|off  refuse on|off  delay MS  trickle MS
      malformed info|dinfo|stream|discovery|off  answer TARGET [TEXT]|off
      datagram [TEXT]  send TEXT  discovery-reply [TEXT]  discovery-copies N
      discovery-delay MS  dump  clear  quit
    The details are in --help (UnitOptions::usage).
*/

#include "SimulatedUnit.h"
#include "UnitOptions.h"

#include <chrono>
#include <csignal>
#include <cstdio>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{
/** Blocks the termination signals in every thread and returns a descriptor that reports them. */
int openSignalDescriptor()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGHUP);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    return signalfd (-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

/** Waits for quit, a signal or the end of the lifetime. */
void waitForEnd (const SimUnit::SimulatedUnit& unit, int signalFd, int maxSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds (maxSeconds);

    while (! unit.isStopRequested())
    {
        if (Clock::now() >= deadline)
        {
            std::fprintf (stderr, "qrv-simulated-unit: lifetime of %d s is over\n", maxSeconds);
            return;
        }
        pollfd entry { signalFd, POLLIN, 0 };
        if (signalFd >= 0 && ::poll (&entry, 1, 100) > 0)
            return;
        if (signalFd < 0)
            unit.stopSignal().waitFor (std::chrono::milliseconds (100));
    }
}
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);

    SimUnit::UnitOptions options;
    std::string error;
    if (! SimUnit::UnitOptions::parse (argc, argv, options, error))
    {
        std::fprintf (stderr, "qrv-simulated-unit: %s\n\n%s", error.c_str(), SimUnit::UnitOptions::usage().c_str());
        return 2;
    }
    if (options.helpWanted)
    {
        std::fputs (SimUnit::UnitOptions::usage().c_str(), stdout);
        return 0;
    }

    const int signalFd = openSignalDescriptor();

    SimUnit::SimulatedUnit unit (options);
    if (! unit.start (error))
    {
        std::fprintf (stderr, "qrv-simulated-unit: %s\n", error.c_str());
        return 1;
    }

    std::printf ("%s\n", unit.readyLine().c_str());
    std::fflush (stdout);

    waitForEnd (unit, signalFd, options.maxSeconds);
    unit.stop();
    if (signalFd >= 0)
        ::close (signalFd);
    return 0;
}
