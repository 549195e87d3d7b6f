// Windows has no posix-fd-support: a plug-in registers no descriptors, so a
// wait for them is only the wait.
#include "TestHost.h"

#include <chrono>
#include <thread>

namespace QrvClapTest
{
void TestHost::waitForFds (int timeoutMs)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs > 0 ? timeoutMs : 0));
}
} // namespace QrvClapTest
