#pragma once

#include "FaultSettings.h"
#include "MeterMotion.h"
#include "SendGuard.h"
#include "SocketHandle.h"
#include "StopFlag.h"
#include "UnitState.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace SimUnit
{

/** Sends the knobs-and-meters datagram to the controlling host's data port at a steady rate,
    from a socket bound to the unit's address (receivers accept only the unit as sender). Also
    sends single datagrams on request. Every destination passes the send guard first. */
class DataStreamer
{
public:
    struct Services
    {
        UnitState& state;
        const FaultSettings& faults;
        SendGuard& guard;
        const StopFlag& stop;
    };

    /** `maxDatagrams` 0 means no limit on the stream (single sends don't count). */
    DataStreamer (std::uint32_t unitAddress, int rateHz, std::uint64_t maxDatagrams, Services services);
    ~DataStreamer();

    bool start (std::string& error);
    void stop();

    void setRate (int hz);
    int rate() const { return rateHz.load(); }

    /** Queues one datagram for the current controller; false when there is none. */
    bool sendOnce (const std::string& text);

    std::uint64_t sentCount() const { return sent.load(); }

private:
    void run();
    void sendQueued();
    void sendStreamDatagram();
    bool sendText (const std::string& text);
    std::string nextDatagram();

    std::uint32_t unitAddress;
    std::atomic<int> rateHz;
    std::uint64_t maxDatagrams;
    Services services;
    SocketHandle socket;
    std::thread thread;

    MeterMotion meters; // streaming thread only
    unsigned malformedIndex = 0;
    std::uint64_t streamed = 0;
    std::atomic<std::uint64_t> sent { 0 };

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::string> queue;
};

} // namespace SimUnit
