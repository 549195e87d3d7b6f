/*
 * Turns SIGINT, SIGTERM and, outside Windows, SIGHUP into one process-wide flag. install arms the
 * handlers, and takeRequest reads and clears the flag from the message loop.
 */
#include "platform/QuitSignals.h"

#include <csignal>

#if ! defined(_WIN32)
 #include <signal.h>
#endif

namespace QRV::Platform
{
namespace
{
    // A signal handler can reach nothing but a flag of the process.
    volatile std::sig_atomic_t quitRequested = 0;

    extern "C" void noteQuitRequest (int)
    {
        quitRequested = 1;
    }

#if defined(_WIN32)
    void handle (int signalNumber)
    {
        std::signal (signalNumber, noteQuitRequest);
    }
#else
    void handle (int signalNumber)
    {
        struct sigaction action {};
        action.sa_handler = noteQuitRequest;
        sigemptyset (&action.sa_mask);
        // SA_RESETHAND restores the default action once the handler has run, which is what lets a
        // second signal end the program. SA_RESTART makes interrupted system calls resume instead
        // of failing with EINTR.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction (signalNumber, &action, nullptr);
    }
#endif
} // namespace

void QuitSignals::install()
{
    handle (SIGINT);
    handle (SIGTERM);
#if ! defined(_WIN32)
    handle (SIGHUP);
#endif
}

bool QuitSignals::takeRequest()
{
    if (quitRequested == 0)
        return false;
    quitRequested = 0;
    return true;
}
} // namespace QRV::Platform
