#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace QrvTest
{
// Sends datagrams from a thread of its own to a port of 127.0.0.1, the way
// an answering unit on this host would: datagramAt(i) is the i-th one. Ends
// after maxCount datagrams or maxMs, whichever comes first, or when stopped.
class DatagramSender
{
public:
    DatagramSender (int port, std::function<std::string (int index)> datagramAt, int pauseMicros, int maxCount, int maxMs);
    ~DatagramSender();

    DatagramSender (const DatagramSender&) = delete;
    DatagramSender& operator= (const DatagramSender&) = delete;

    void stop();
    bool hasFinished() const { return finished.load(); }
    int sentCount() const { return sent.load(); }

private:
    void run (int port, int pauseMicros, int maxCount, int maxMs);

    const std::function<std::string (int)> datagramAt;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> finished { false };
    std::atomic<int> sent { 0 };
    std::thread thread;
};
} // namespace QrvTest
