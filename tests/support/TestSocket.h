#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QrvTest
{
// A raw IPv4 socket for the tests' own peers (the far end of what the code
// under test talks to), apart from the code under test's socket layer. Each
// platform's calls are in a source file of their own.
class TestSocket
{
public:
    enum class Kind
    {
        udp,
        tcp
    };

    // What a receive or a send got: bytes moved (> 0), or one of these.
    static constexpr long closed = 0;      // receive: the peer closed
    static constexpr long wouldBlock = -1; // non-blocking and nothing to do yet
    static constexpr long failed = -2;

    explicit TestSocket (Kind kind);
    TestSocket() = default; // not open
    ~TestSocket();

    TestSocket (TestSocket&& other) noexcept;
    TestSocket& operator= (TestSocket&& other) noexcept;
    TestSocket (const TestSocket&) = delete;
    TestSocket& operator= (const TestSocket&) = delete;

    bool isOpen() const { return handle != invalid; }
    void close();

    bool bind (const char* ip, int port);
    bool listen (int backlog);
    bool connect (const char* ip, int port);
    bool setNonBlocking();
    // A close then resets the connection instead of ending it in order.
    void resetOnClose();
    void shutdownSending();

    // The waiting connection, or a socket that is not open when none waits
    // (on a non-blocking listener) or accepting failed.
    TestSocket accept();

    int localPort() const;

    long sendTo (const char* ip, int port, const void* data, std::size_t size) const;
    long send (const void* data, std::size_t size) const; // never raises a signal
    long receive (void* data, std::size_t size) const;

    // The system's error number for a refused connection (ECONNREFUSED,
    // WSAECONNREFUSED on Windows).
    static int refusedErrorNumber();

    // Waits up to `timeoutMs` for one of the sockets to be readable.
    static void waitUntilReadable (const std::vector<const TestSocket*>& sockets, int timeoutMs);

private:
    static constexpr std::intptr_t invalid = -1;
    explicit TestSocket (std::intptr_t accepted) : handle (accepted) {}

    std::intptr_t handle = invalid;
};
} // namespace QrvTest
