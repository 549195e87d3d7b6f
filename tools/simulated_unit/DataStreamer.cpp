/*
 * Streams data datagrams to the controller's data port from one worker thread and interleaves
 * single datagrams that other threads queue through sendOnce. On each round the worker flushes the
 * queue and sends a stream datagram if its tick is due. It then sleeps on the condition variable
 * until the next tick, a queued item, or at most 50 ms, so a stop is noticed. Each send reads the
 * controller and port from UnitState at that moment and passes the send guard first.
 */
#include "DataStreamer.h"

#include "Ipv4.h"
#include "StreamDatagram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <sys/socket.h>

namespace SimUnit
{
namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto stopCheckInterval = std::chrono::milliseconds (50);
constexpr std::size_t maxQueued = 1000;

// Rates stay between 1 and 1000 Hz, so the period division in run never divides by zero.
int clampRate (int hz) { return std::clamp (hz, 1, 1000); }
} // namespace

DataStreamer::DataStreamer (std::uint32_t address, int hz, std::uint64_t maximum, Services serviceSet)
    : unitAddress (address), rateHz (clampRate (hz)), maxDatagrams (maximum), services (serviceSet)
{
}

DataStreamer::~DataStreamer() { stop(); }

bool DataStreamer::start (std::string& error)
{
    socket.reset (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (! socket.isValid())
    {
        error = std::string ("stream socket: ") + std::strerror (errno);
        return false;
    }

    // Port 0 leaves the source port to the system; only the source address is fixed to the unit.
    const auto local = Ipv4::makeSocketAddress (unitAddress, 0);
    if (::bind (socket.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
    {
        error = "stream bind to " + Ipv4::format (local) + ": " + std::strerror (errno);
        return false;
    }

    thread = std::thread ([this] { run(); });
    return true;
}

void DataStreamer::stop()
{
    // Wakes a worker sleeping in wait_until so that its predicate sees the stop request at once.
    queueChanged.notify_all();
    if (thread.joinable())
        thread.join();
    socket.reset();
}

void DataStreamer::setRate (int hz) { rateHz = clampRate (hz); }

bool DataStreamer::sendOnce (const std::string& text)
{
    if (services.state.controller() == 0)
        return false;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        if (queue.size() >= maxQueued)
            return false;
        queue.push_back (text);
    }
    queueChanged.notify_all();
    return true;
}

void DataStreamer::run()
{
    auto nextTick = Clock::now();

    while (! services.stop.isRequested())
    {
        sendQueued();

        const auto now = Clock::now();
        if (now >= nextTick)
        {
            sendStreamDatagram();
            // Example: at 30 Hz the period is 1000000 / 30 = 33333 µs; the rate is read anew on
            // each tick, so setRate applies from the next one.
            const auto period = std::chrono::microseconds (1000000 / rateHz.load());
            nextTick += period;
            if (nextTick < now)
                nextTick = now + period; // after a stall, don't burst to catch up
        }

        std::unique_lock<std::mutex> lock (queueMutex);
        queueChanged.wait_until (lock, std::min (nextTick, Clock::now() + stopCheckInterval),
                                 [this] { return ! queue.empty() || services.stop.isRequested(); });
    }
}

void DataStreamer::sendQueued()
{
    std::deque<std::string> pending;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Swapping empties the shared queue under the lock, so sendto runs without holding it and
        // sendOnce never waits on the network.
        pending.swap (queue);
    }
    for (const auto& text : pending)
        sendText (text);
}

void DataStreamer::sendStreamDatagram()
{
    const auto rate = rateHz.load();
    // The meters advance on every tick, even while the stream is silenced or has reached its
    // limit.
    meters.advance (1.0 / rate);

    // Both Silence::stream and Silence::all suppress stream datagrams; queued single sends still
    // go out.
    if (services.faults.silence() != FaultSettings::Silence::none)
        return;
    // Streamed counts only successful stream sends, so datagrams that fail for lack of a
    // controller do not use up the limit.
    if (maxDatagrams != 0 && streamed >= maxDatagrams)
        return;

    if (sendText (nextDatagram()))
        ++streamed;
}

std::string DataStreamer::nextDatagram()
{
    if (auto custom = services.faults.customDatagram())
        return *custom;
    if (services.faults.isMalformed (FaultSettings::Malformed::stream))
        return StreamDatagram::malformed (malformedIndex++);

    int entry0 = meters.entry0();
    int entry1 = meters.entry1();
    int fixed0 = 0;
    int fixed1 = 0;
    // Fixed meter values from the state, when set, replace the simulated motion.
    if (services.state.fixedMeters (fixed0, fixed1))
    {
        entry0 = fixed0;
        entry1 = fixed1;
    }
    return StreamDatagram::build (services.state.knobs(), entry0, entry1);
}

bool DataStreamer::sendText (const std::string& text)
{
    const auto controller = services.state.controller();
    const auto port = services.state.dataPort();
    // Without a controller, or with a port outside 1..65535, nothing is sent and the sent counter
    // stays unchanged.
    if (controller == 0 || port <= 0 || port > 65535)
        return false;

    const auto destination = Ipv4::makeSocketAddress (controller, port);
    if (! services.guard.permit (destination, "a data datagram"))
        return false;

    const auto result = ::sendto (socket.get(), text.data(), text.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*> (&destination), sizeof (destination));
    if (result < 0)
        return false;
    ++sent;
    return true;
}

} // namespace SimUnit
