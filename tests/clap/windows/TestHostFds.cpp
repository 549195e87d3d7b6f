// Windows has no posix-fd-support: a plug-in registers no descriptors. The
// wait is the main thread's message loop instead, as a Windows host runs it:
// what a plug-in posts to its windows on this thread is dispatched here.
#include "TestHost.h"

#include <windows.h>

#include <chrono>

namespace QrvClapTest
{
bool TestHost::loopIsHandedToTheHost() { return false; }

void TestHost::waitForFds (int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs > 0 ? timeoutMs : 0);
    for (;;)
    {
        MSG message;
        while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage (&message);
            ::DispatchMessageW (&message);
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
            return;

        ::MsgWaitForMultipleObjects (0, nullptr, FALSE, static_cast<DWORD> (left), QS_ALLINPUT);
    }
}
} // namespace QrvClapTest
