#include "platform/DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QRV::Platform
{
namespace
{
    constexpr unsigned char openedWord = 0;
    constexpr unsigned char failedWord = 1;

    // A forked copy of this process holds every descriptor it had (sockets
    // bound to the unit's ports among them) for as long as it lives: keep
    // only the standard streams and the report pipe.
    void keepOnlyStandardStreamsAnd (int descriptor)
    {
        const bool below = descriptor <= 3 || ::close_range (3, (unsigned int) descriptor - 1, 0) == 0;
        const bool above = ::close_range ((unsigned int) descriptor + 1, ~0U, 0) == 0;
        if (below && above)
            return;

        // Kernels before 5.9 have no close_range.
        for (int other = 3; other < 65536; ++other)
            if (other != descriptor)
                ::close (other);
    }

    void setSignalAction (int signal, void (*handler) (int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        ::sigaction (signal, &action, nullptr);
    }

    // The watcher: runs xdg-open, waits for it and writes one word saying
    // whether it opened the target. Only async-signal-safe calls: it is a
    // fork of a process that may have many threads.
    [[noreturn]] void watch (char* const* arguments, int reportEnd)
    {
        keepOnlyStandardStreamsAnd (reportEnd);
        // A host that ignores SIGCHLD would have its children reaped unseen.
        setSignalAction (SIGCHLD, SIG_DFL);

        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);

        const auto opener = ::fork();
        if (opener == 0)
        {
            // The report pipe is close-on-exec: xdg-open and what it starts
            // don't hold it.
            ::execvp (arguments[0], arguments);
            ::_exit (127);
        }

        // The owner may be gone by the time the word is written.
        setSignalAction (SIGPIPE, SIG_IGN);

        auto word = failedWord;
        int status = 0;
        if (opener > 0)
        {
            pid_t waited = -1;
            do
                waited = ::waitpid (opener, &status, 0);
            while (waited < 0 && errno == EINTR);
            if (waited == opener && WIFEXITED (status) && WEXITSTATUS (status) == 0)
                word = openedWord;
        }
        [[maybe_unused]] const auto written = ::write (reportEnd, &word, 1);
        ::_exit (0);
    }
} // namespace

DesktopOpener::DesktopOpener (const juce::String& target)
{
    // Everything the forked processes use is made before the fork.
    std::string program ("xdg-open");
    std::string argument (target.toStdString());
    char* const arguments[] { program.data(), argument.data(), nullptr };

    int pipeEnds[2] { -1, -1 };
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    // The middle process starts the watcher and exits at once: it is reaped
    // here straight away, and the watcher, orphaned, is nobody's child here.
    const auto middle = ::fork();
    if (middle == 0)
    {
        ::close (pipeEnds[0]);
        ::setsid();
        if (::fork() == 0)
            watch (arguments, pipeEnds[1]);
        ::_exit (0);
    }

    ::close (pipeEnds[1]);
    if (middle < 0)
    {
        ::close (pipeEnds[0]);
        return;
    }

    pid_t waited = -1;
    do
        waited = ::waitpid (middle, nullptr, 0);
    while (waited < 0 && errno == EINTR);

    report = pipeEnds[0];
    outcome = Outcome::pending;
}

DesktopOpener::~DesktopOpener()
{
    // A watcher still running finishes on its own; its word goes nowhere.
    if (report >= 0)
        ::close (report);
}

DesktopOpener::Outcome DesktopOpener::poll()
{
    if (outcome != Outcome::pending)
        return outcome;

    unsigned char word = failedWord;
    const auto got = ::read (report, &word, 1);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return outcome;

    // The end of the pipe without a word: the watcher died before it knew.
    outcome = got == 1 && word == openedWord ? Outcome::opened : Outcome::failed;
    ::close (report);
    report = -1;
    return outcome;
}
} // namespace QRV::Platform
