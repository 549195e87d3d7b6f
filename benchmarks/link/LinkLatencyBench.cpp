// How long a parameter change takes to reach a unit on loopback through the
// knob sender, next to the floor a bare TCP exchange sets. Talks only to
// 127.0.0.1 and refuses to run outside a network namespace of its own:
//   scripts/in-netns.sh build/tools/qrv_link_latency_bench
#include "BenchUnit.h"

#include "link/KnobBatchProcessor.h"
#include "platform/TcpConnection.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include <ifaddrs.h>
#include <net/if.h>

namespace
{
using Clock = BenchUnit::Clock;

constexpr int floorSamples = 300;
constexpr int singleSamples = 200;
constexpr int burstChanges = 1000; // 1 kHz for one second
constexpr int waitMs = 3000;       // per sample; only a broken link reaches it
constexpr int wholeRunLimitMs = 60000;

double msBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

// Any interface besides loopback that is up means this is not a private namespace.
bool onlyLoopbackIsUp()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs (&list) != 0)
        return false;

    auto onlyLoopback = true;
    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
        if ((entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0)
            onlyLoopback = false;

    ::freeifaddrs (list);
    return onlyLoopback;
}

struct Summary
{
    double median = 0;
    double p99 = 0;
    double worst = 0;
    std::size_t samples = 0;
};

Summary summarise (std::vector<double> values)
{
    Summary summary;
    summary.samples = values.size();
    if (values.empty())
        return summary;

    std::sort (values.begin(), values.end());
    const auto at = [&] (double fraction) {
        const auto index = static_cast<std::size_t> (fraction * static_cast<double> (values.size() - 1) + 0.5);
        return values[std::min (index, values.size() - 1)];
    };
    summary.median = at (0.5);
    summary.p99 = at (0.99);
    summary.worst = values.back();
    return summary;
}

void print (const char* what, const Summary& summary, const std::string& note = {})
{
    std::printf ("%-58s median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu samples%s)\n", what, summary.median,
                 summary.p99, summary.worst, summary.samples, note.c_str());
}

std::string requestFor (const std::string& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

//==============================================================================
// The physical floor: one connect, one request, the unit's empty answer.
void measureFloor (BenchUnit& unit)
{
    using QRV::Platform::TcpConnection;
    std::vector<double> toArrival;
    std::vector<double> roundTrip;

    for (int i = 0; i < floorSamples; ++i)
    {
        unit.clear();
        const auto start = Clock::now();
        TcpConnection connection;
        if (connection.connect ("127.0.0.1", unit.port(), waitMs) != TcpConnection::Result::ok
            || connection.send (requestFor ("/knob?3/" + std::to_string (i)), waitMs) != TcpConnection::Result::ok)
            continue;

        std::string reply;
        connection.readUntilClosed (reply, { waitMs, waitMs, 4096 });
        connection.close();
        const auto end = Clock::now();

        if (unit.waitFor (1, waitMs))
        {
            toArrival.push_back (msBetween (start, unit.arrivals()[0].at));
            roundTrip.push_back (msBetween (start, end));
        }
    }

    print ("floor: bare connect + request, to arrival", summarise (toArrival));
    print ("floor: bare connect + request + reply + close", summarise (roundTrip));
}

// Runs the message loop (where the sender's timer ticks) until `done` holds.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (Clock::now() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

// Single changes from a host thread, each once the previous request is over,
// at a random phase against the sender's 5 ms tick.
void measureSingleChanges (BenchUnit& unit)
{
    KnobBatchProcessor sender;
    std::vector<double> latencies;
    std::atomic<bool> producerDone { false };
    std::vector<Clock::time_point> queuedAt (singleSamples);

    unit.clear();
    const auto finishedBefore = unit.finishedCount();
    std::thread host ([&] {
        std::mt19937 random (12345);
        std::uniform_int_distribution<int> phaseUs (0, 5000);
        for (int i = 0; i < singleSamples; ++i)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (2000 + phaseUs (random)));
            queuedAt[(std::size_t) i] = Clock::now();
            sender.queueKnobValue ("3", static_cast<float> (i), "127.0.0.1", unit.port());

            // Wait until the unit closed this request's connection.
            const auto deadline = Clock::now() + std::chrono::milliseconds (waitMs);
            while (unit.finishedCount() < finishedBefore + (std::size_t) i + 1 && Clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        producerDone = true;
    });

    pumpUntil ([&] { return producerDone.load(); }, wholeRunLimitMs / 2);
    host.join();

    const auto arrivals = unit.arrivals();
    for (std::size_t i = 0; i < arrivals.size() && i < queuedAt.size(); ++i)
        latencies.push_back (msBetween (queuedAt[i], arrivals[i].at));

    print ("single change: queueKnobValue to arrival", summarise (latencies));
}

// One parameter changed every millisecond for a second, as automation does.
// A change counts as arrived with the first request carrying it or a later value.
void measureBurst (BenchUnit& unit)
{
    KnobBatchProcessor sender;
    std::vector<Clock::time_point> queuedAt (burstChanges);
    std::atomic<bool> producerDone { false };

    unit.clear();
    std::thread host ([&] {
        const auto start = Clock::now();
        for (int i = 0; i < burstChanges; ++i)
        {
            std::this_thread::sleep_until (start + std::chrono::milliseconds (i));
            queuedAt[(std::size_t) i] = Clock::now();
            sender.queueKnobValue ("3", static_cast<float> (i), "127.0.0.1", unit.port());
        }
        producerDone = true;
    });

    const auto lastPath = "/knob?3/" + std::to_string (burstChanges - 1);
    pumpUntil ([&] {
        if (! producerDone.load())
            return false;
        const auto arrivals = unit.arrivals();
        return ! arrivals.empty() && arrivals.back().path == lastPath;
    }, wholeRunLimitMs / 2);
    host.join();

    const auto arrivals = unit.arrivals();
    std::vector<double> latencies;
    std::size_t next = 0;
    for (const auto& arrival : arrivals)
    {
        const auto value = std::atoi (arrival.path.substr (arrival.path.rfind ('/') + 1).c_str());
        for (; next < queuedAt.size() && static_cast<int> (next) <= value; ++next)
            latencies.push_back (msBetween (queuedAt[next], arrival.at));
    }

    print ("1 kHz burst of one parameter: change to arrival", summarise (latencies),
           ", " + std::to_string (burstChanges) + " changes gave " + std::to_string (arrivals.size()) + " requests");
}
} // namespace

int main()
{
    if (! onlyLoopbackIsUp())
    {
        std::fprintf (stderr, "qrv_link_latency_bench: run it inside a network namespace of its own "
                              "(scripts/in-netns.sh)\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    BenchUnit unit;
    if (! unit.isListening())
    {
        std::fprintf (stderr, "qrv_link_latency_bench: no listening socket on 127.0.0.1\n");
        return 1;
    }

    std::printf ("Link latency on loopback (knob sender tick %d ms, one request in flight)\n",
                 KnobBatchProcessor::tickPeriodMs);
    measureFloor (unit);
    measureSingleChanges (unit);
    measureBurst (unit);
    return 0;
}
