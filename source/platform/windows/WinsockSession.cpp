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
} // namespace QRV::Platform
