#include "DatagramSender.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QrvTest
{
DatagramSender::DatagramSender (int port, std::function<std::string (int)> generator, int pauseMicros, int maxCount,
                                int maxMs)
    : datagramAt (std::move (generator))
{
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
    const int descriptor = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons (static_cast<uint16_t> (port));
    target.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (maxMs);
    for (int i = 0; descriptor >= 0 && i < maxCount && ! stopRequested.load() && std::chrono::steady_clock::now() < end; ++i)
    {
        const auto bytes = datagramAt (i);
        ::sendto (descriptor, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*> (&target), sizeof (target));
        sent.fetch_add (1);
        std::this_thread::sleep_for (std::chrono::microseconds (pauseMicros));
    }

    if (descriptor >= 0)
        ::close (descriptor);
    finished.store (true);
}
} // namespace QrvTest
