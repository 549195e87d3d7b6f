#pragma once

#include <cstdint>
#include <memory>

namespace QRV::Platform
{
// Winsock 2.2 for the process: WSAStartup when the first socket of the
// platform layer opens, WSACleanup when the last one has closed. Every
// socket holds the session for as long as it is open.
class WinsockSession
{
public:
    WinsockSession();
    ~WinsockSession();

    WinsockSession (const WinsockSession&) = delete;
    WinsockSession& operator= (const WinsockSession&) = delete;

    // The live session, started when none is; nullptr when Winsock can't start.
    static std::shared_ptr<WinsockSession> acquire();

    bool isStarted() const { return started; }

    // A non-blocking IPv4 socket that child processes don't inherit (where
    // the system knows the flag: Windows 7 SP1 and later), with the session
    // that keeps Winsock up while it is open. On failure `handle` is -1 and
    // `error` holds the system's code.
    struct Socket
    {
        std::intptr_t handle = -1;
        std::shared_ptr<WinsockSession> session;
        int error = 0;
    };
    static Socket openNonBlocking (int type, int protocol);

private:
    bool started = false;
};
} // namespace QRV::Platform
