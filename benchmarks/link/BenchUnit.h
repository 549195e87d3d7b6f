#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A minimal stand-in for the unit's HTTP port on 127.0.0.1 that stamps the
// moment each request has fully arrived, on the clock the benchmark reads.
// It answers each request with an empty 200 and closes, one connection at a
// time, as the unit does.
class BenchUnit
{
public:
    using Clock = std::chrono::steady_clock;

    struct Arrival
    {
        Clock::time_point at;
        std::string path;
    };

    BenchUnit();
    ~BenchUnit();

    BenchUnit (const BenchUnit&) = delete;
    BenchUnit& operator= (const BenchUnit&) = delete;

    bool isListening() const { return listener >= 0; }
    int port() const { return boundPort; }

    std::vector<Arrival> arrivals() const;
    std::size_t count() const;
    void clear();

    // Waits for this many arrivals; false on time-out.
    bool waitFor (std::size_t arrivalsWanted, int timeoutMs) const;

    // Connections that have been answered and closed.
    std::size_t finishedCount() const { return finished.load(); }

private:
    void run();
    void serve (int connection);

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<std::size_t> finished { 0 };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Arrival> list;
    std::thread thread;
};
