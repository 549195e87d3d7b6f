/*
 * Starts Winsock 2.2 in the constructor and cleans it up in the destructor only if the start
 * succeeded. acquire shares one session through a static holder and gives nullptr when the start
 * failed. openNonBlocking acquires the session, creates a non-inheritable IPv4 socket, and makes
 * that socket non-blocking.
 */
#include "platform/windows/WinsockSession.h"

#include "platform/SpinLockHolder.h"
#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
WinsockSession::WinsockSession()
{
    WSADATA data {};
    started = ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
}

WinsockSession::~WinsockSession()
{
    if (started)
        ::WSACleanup();
}

std::shared_ptr<WinsockSession> WinsockSession::acquire()
{
    static SpinLockHolder<WinsockSession> holder;
    auto session = holder.getOrCreate();
    return session->isStarted() ? session : nullptr;
}

WinsockSession::Socket WinsockSession::openNonBlocking (int type, int protocol)
{
    Socket opened;
    opened.session = acquire();
    if (opened.session == nullptr)
    {
        opened.error = WSASYSNOTREADY;
        return opened;
    }

    auto handle = ::WSASocketW (AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    // WSAEINVAL is taken to mean the system does not know WSA_FLAG_NO_HANDLE_INHERIT, so the
    // socket is made again without that flag.
    if (handle == INVALID_SOCKET && ::WSAGetLastError() == WSAEINVAL)
        handle = ::WSASocketW (AF_INET, type, protocol, nullptr, 0, 0);

    u_long nonBlocking = 1;
    if (handle == INVALID_SOCKET || ::ioctlsocket (handle, FIONBIO, &nonBlocking) != 0)
    {
        opened.error = ::WSAGetLastError();
        if (handle != INVALID_SOCKET)
            ::closesocket (handle);
        // The session is dropped on failure, so a socket that was never opened does not keep
        // Winsock started.
        opened.session.reset();
        return opened;
    }

    opened.handle = static_cast<std::intptr_t> (handle);
    return opened;
}
} // namespace QRV::Platform
