#pragma once

namespace QRV::Platform
{
// The requests to end a program that arrive as signals: Ctrl+C in a
// terminal (SIGINT), the session or a service manager ending it (SIGTERM,
// SIGHUP). Without this they end the standalone program at once, or through
// a quit that skips saving its state. A handler can only set a flag; the
// program's message loop asks for it and ends as its close button would.
class QuitSignals
{
public:
    // Installs the handlers. Each handler gives way to the default action
    // after its first signal, so a second Ctrl+C still ends a program that
    // hangs while quitting.
    static void install();

    // True once after a signal arrived.
    static bool takeRequest();
};
} // namespace QRV::Platform
