#include "DatagramSender.h"

#include "support/TestSocket.h"

#include <chrono>

namespace QrvTest
{
DatagramSender::DatagramSender (int port, std::function<std::string (int)> generator, int pauseMicros, int maxCount,
                                int maxMs)
    : datagramAt (std::move (generator))
{
    // The thread is started last in the constructor body, after datagramAt and every atomic member
    // are initialised, because run reads them from the first iteration on.
    thread = std::thread ([=] { run (port, pauseMicros, maxCount, maxMs); });
}

DatagramSender::~DatagramSender()
{
    stop();
    if (thread.joinable())
        thread.join();
}

void DatagramSender::stop() { stopRequested.store (true); }

void DatagramSender::run (int port, int pauseMicros, int maxCount, int maxMs)
{
    const TestSocket socket (TestSocket::Kind::udp);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMs);
    for (int i = 0; socket.isOpen() && i < maxCount && ! stopRequested.load() && std::chrono::steady_clock::now() < end; ++i)
    {
        const auto bytes = datagramAt (i);
        socket.sendTo ("127.0.0.1", port, bytes.data(), bytes.size());
        // sent is counted after every sendTo call, whatever that call achieved.
        sent.fetch_add (1);
        std::this_thread::sleep_for (std::chrono::microseconds (pauseMicros));
    }

    finished.store (true);
}
} // namespace QrvTest
