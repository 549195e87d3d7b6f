/*
 * Connects over TCP to a service on the loopback address whose port comes from
 * QRV_TEST_NETWORK_PORT, sends each request as tab-joined words ended by a newline, and reads the
 * replies as newline-ended lines. When the port is missing or the connect fails, handle stays
 * INVALID_SOCKET; send and readLine then return false and finish returns at once. readLine keeps
 * unread bytes in buffer between calls, so a reply split over several receives, or several replies
 * in one receive, still come out one line per call. finish stops sending and reads lines until the
 * service closes.
 */
#include "support/windows/TestNetworkClient.h"

#include <chrono>
#include <cstdlib>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace QrvTest
{
namespace
{
    void startWinsock()
    {
        // The static's initialiser runs once per process, on the first call from any thread; the
        // result is kept only so that it runs.
        static const bool started = []
        {
            WSADATA data {};
            return ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
        }();
        (void) started;
    }

    int servicePort()
    {
        const char* port = std::getenv ("QRV_TEST_NETWORK_PORT");
        // An unset variable and text atoi can't read both give 0, and the constructor then opens
        // nothing.
        return port != nullptr ? std::atoi (port) : 0;
    }
}

TestNetworkClient::TestNetworkClient() : handle (INVALID_SOCKET)
{
    startWinsock();
    const int port = servicePort();
    if (port <= 0)
        return;

    const SOCKET socket = ::socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<u_short> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // On failure the socket is closed here, so handle stays INVALID_SOCKET and isOpen is false.
    if (::connect (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::closesocket (socket);
        return;
    }
    // The header holds the SOCKET as std::uintptr_t, which carries it without the Winsock types.
    handle = static_cast<std::uintptr_t> (socket);
}

TestNetworkClient::~TestNetworkClient()
{
    if (isOpen())
        ::closesocket (static_cast<SOCKET> (handle));
}

bool TestNetworkClient::isOpen() const { return handle != static_cast<std::uintptr_t> (INVALID_SOCKET); }

bool TestNetworkClient::send (const std::vector<std::string>& words)
{
    if (! isOpen())
        return false;
    std::string text;
    for (const auto& word : words)
    {
        // A tab or newline inside a word would make other words or end the request early, so the
        // whole request is refused before anything is sent: {"add", "a\tb"} gives false.
        if (word.find_first_of ("\t\n") != std::string::npos)
            return false;
        // No tab before the first word: {"add", "far"} becomes "add\tfar\n".
        text += (text.empty() ? "" : "\t") + word;
    }
    text += "\n";

    std::size_t done = 0;
    // send may take fewer bytes than asked, so this loops until all are out; a result of 0 or an
    // error gives false, possibly with part of the request already sent.
    while (done < text.size())
    {
        const int sent = ::send (static_cast<SOCKET> (handle), text.data() + done, static_cast<int> (text.size() - done), 0);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t> (sent);
    }
    return true;
}

bool TestNetworkClient::readLine (std::string& line, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        // A line already buffered is returned first, even when no time is left or the socket has
        // closed.
        const auto newline = buffer.find ('\n');
        if (newline != std::string::npos)
        {
            line = buffer.substr (0, newline);
            buffer.erase (0, newline + 1);
            return true;
        }
        if (! isOpen())
            return false;

        // The time left is worked out again each round, so several receives share one deadline:
        // with 1500 ms given and 600 ms gone, left is 900000 µs and the wait is { 0, 900000 }.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (static_cast<SOCKET> (handle), &readable);
        timeval wait { static_cast<long> (left / 1000000), static_cast<long> (left % 1000000) };
        // Winsock ignores select's first argument. A time-out or error gives false; bytes already
        // received stay in buffer for the next call.
        if (::select (0, &readable, nullptr, nullptr, &wait) <= 0)
            return false;

        char bytes[65536];
        const int got = ::recv (static_cast<SOCKET> (handle), bytes, sizeof (bytes), 0);
        // 0 means the service closed its end; handle is not closed here.
        if (got <= 0)
            return false;
        buffer.append (bytes, static_cast<std::size_t> (got));
    }
}

void TestNetworkClient::finish (int timeoutMs)
{
    if (! isOpen())
        return;
    ::shutdown (static_cast<SOCKET> (handle), SD_SEND);
    std::string line;
    while (readLine (line, timeoutMs))
        ;
}

std::string& TestNetworkClient::currentNamespace()
{
    // thread_local gives each thread its own name, empty until set through the returned reference.
    thread_local std::string name;
    return name;
}
} // namespace QrvTest
