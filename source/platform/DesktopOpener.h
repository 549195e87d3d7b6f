#pragma once

#include <juce_core/juce_core.h>

namespace QRV::Platform
{
// Hands a web address or a folder to the desktop, which opens it with the
// program the user chose for it (a web browser, a file browser). The text is
// passed as one argument, never through a shell, so no character in it can
// change what runs (JUCE's launchInDefaultBrowser and revealToUser run a
// shell command line on Linux). The caller decides what may be opened.
//
// Linux: xdg-open, run and waited for by a watcher process that is not this
// process's child, so nothing is left for this process to reap; the watcher
// reports how xdg-open ended through a pipe. Windows: the shell, at once.
class DesktopOpener
{
public:
    enum class Outcome
    {
        pending, // still running
        opened,
        failed   // nothing could open it (no opener, or it gave up)
    };

    // Starts opening at once; never waits for the program that opens it.
    explicit DesktopOpener (const juce::String& target);
    ~DesktopOpener();

    DesktopOpener (const DesktopOpener&) = delete;
    DesktopOpener& operator= (const DesktopOpener&) = delete;

    // How it went so far; never waits.
    Outcome poll();

private:
    Outcome outcome = Outcome::failed;
    int report = -1; // POSIX: the read end of the watcher's pipe
};
} // namespace QRV::Platform
