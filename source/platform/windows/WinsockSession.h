#pragma once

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

private:
    bool started = false;
};
} // namespace QRV::Platform
