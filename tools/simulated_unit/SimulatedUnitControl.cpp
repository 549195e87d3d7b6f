/*
 * Test-side handle on the unit. spawn forks and execs it with stdout on a pipe. readReadyLine
 * reads the single "ready" line into key/value pairs, and connectControl opens the control port on
 * loopback and checks it with ping. request sends one line and gathers reply lines until one
 * starting "ok" or "error"; bytes beyond a newline wait in controlBuffer for the next read. stop
 * asks for quit, falls back to SIGTERM, and reap sends SIGKILL after the timeout; exit statuses
 * follow the shell rule of 128 plus the signal number.
 */
#include "SimulatedUnitControl.h"

#include "TextEscaping.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SimUnit
{
namespace
{
using Clock = std::chrono::steady_clock;

int remainingMs (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    // Clamping at 0 turns a passed deadline into a non-blocking poll, since a negative timeout
    // would make poll wait forever.
    return static_cast<int> (std::max<long long> (0, left));
}

bool isFinalLine (const std::string& line)
{
    // The match is exact or needs a following space, so "okay" is not a final line.
    return line == "ok" || line.rfind ("ok ", 0) == 0 || line == "error" || line.rfind ("error ", 0) == 0;
}

void closeDescriptor (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    // Resetting to -1 makes repeated closes harmless.
    fd = -1;
}
} // namespace

SimulatedUnitControl::~SimulatedUnitControl() { stop(); }

bool SimulatedUnitControl::start (int readyTimeoutMs)
{
    // A second start while a child exists, or a start with no executable, is refused.
    if (childPid > 0 || executable.empty())
        return false;
    if (! spawn())
        return false;
    if (readReadyLine (readyTimeoutMs) && connectControl())
        return true;

    // The child is asked to quit or killed, waiting at most 1 s.
    stop (1000);
    return false;
}

bool SimulatedUnitControl::spawn()
{
    int pipeFds[2];
    // Both ends are close-on-exec; dup2 in the child clears that flag on the new stdout.
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return false;

    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    argv.push_back (const_cast<char*> (executable.c_str()));
    for (auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    // Taken before fork, so the child can tell whether its parent died before prctl took effect.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0)
    {
        ::close (pipeFds[0]);
        ::close (pipeFds[1]);
        return false;
    }
    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL); // never outlive the test
        // If the parent was already gone, the death signal would never come, so the child exits
        // with 126 instead.
        if (::getppid() != parent)
            ::_exit (126);
        // The signal mask survives exec, so the parent thread's blocked signals are cleared.
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::dup2 (pipeFds[1], STDOUT_FILENO);
        ::execv (executable.c_str(), argv.data());
        ::_exit (127);
    }

    ::close (pipeFds[1]);
    stdoutFd = pipeFds[0];
    childPid = pid;
    return true;
}

bool SimulatedUnitControl::readReadyLine (int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string text;

    // Bytes after the first newline are read but discarded.
    while (text.find ('\n') == std::string::npos)
    {
        pollfd entry { stdoutFd, POLLIN, 0 };
        const int waited = ::poll (&entry, 1, remainingMs (deadline));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return false;

        char buffer[512];
        const auto got = ::read (stdoutFd, buffer, sizeof (buffer));
        if (got <= 0)
            return false; // the unit ended before it was ready
        text.append (buffer, static_cast<std::size_t> (got));
    }
    closeDescriptor (stdoutFd); // the unit writes nothing more there

    // "ready http=40123 control=none" yields http→"40123" and control→"none"; words without '='
    // are skipped, and a repeated key keeps its last value.
    ready = text.substr (0, text.find ('\n'));
    std::istringstream words (ready);
    std::string word;
    if (! (words >> word) || word != "ready")
        return false;
    while (words >> word)
    {
        const auto equals = word.find ('=');
        if (equals != std::string::npos)
            readyValues[word.substr (0, equals)] = word.substr (equals + 1);
    }
    return true;
}

bool SimulatedUnitControl::connectControl()
{
    const int port = controlPort();
    // A port of 0 or below succeeds only when it is 0 and the ready line says the unit has no
    // control server.
    if (port <= 0)
        return port == 0 && readyValue ("control") == "none";

    controlFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (controlFd < 0)
        return false;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<std::uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (::connect (controlFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        closeDescriptor (controlFd);
        return false;
    }
    // The channel counts as working only when ping's final reply line is exactly "ok pong".
    return command ("ping") == "ok pong";
}

bool SimulatedUnitControl::isRunning()
{
    if (childPid <= 0)
        return false;
    int status = 0;
    // With WNOHANG the result is 0 while the child runs and childPid once it has ended; on -1 the
    // pid is kept and false is returned.
    const pid_t result = ::waitpid (childPid, &status, WNOHANG);
    if (result == childPid)
    {
        // For example, a SIGKILL (9) gives 137.
        exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        childPid = -1;
        return false;
    }
    return result == 0;
}

std::vector<std::string> SimulatedUnitControl::request (const std::string& line, int timeoutMs)
{
    // An embedded newline would be read as two commands.
    if (controlFd < 0 || line.find ('\n') != std::string::npos)
        return {};

    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size())
    {
        // MSG_NOSIGNAL turns a closed channel into an error instead of SIGPIPE; short sends
        // continue from `done`.
        const auto sent = ::send (controlFd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return {};
        done += static_cast<std::size_t> (sent);
    }

    // One deadline covers all the reply lines together.
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::vector<std::string> lines;
    std::string reply;
    while (readLine (reply, remainingMs (deadline)))
    {
        lines.push_back (reply);
        if (isFinalLine (reply))
            return lines;
    }
    // A reply cut short would leave the channel out of step: give it up.
    closeDescriptor (controlFd);
    return {};
}

bool SimulatedUnitControl::readLine (std::string& line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        // Lines left over from an earlier recv are returned without polling.
        const auto newline = controlBuffer.find ('\n');
        if (newline != std::string::npos)
        {
            line = controlBuffer.substr (0, newline);
            controlBuffer.erase (0, newline + 1);
            return true;
        }

        pollfd entry { controlFd, POLLIN, 0 };
        const int waited = ::poll (&entry, 1, remainingMs (deadline));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return false;

        char buffer[65536];
        const auto got = ::recv (controlFd, buffer, sizeof (buffer), 0);
        // A return of 0 means the unit closed the channel.
        if (got <= 0)
            return false;
        controlBuffer.append (buffer, static_cast<std::size_t> (got));
    }
}

int SimulatedUnitControl::stop (int timeoutMs)
{
    // Quit is tried only with a live child and an open channel, capped at 2 s; any complete reply
    // counts as quitting.
    const bool quitting = childPid > 0 && controlFd >= 0 && ! request ("quit", std::min (timeoutMs, 2000)).empty();
    closeDescriptor (controlFd);
    closeDescriptor (stdoutFd);

    if (childPid > 0)
    {
        if (! quitting)
            ::kill (childPid, SIGTERM);
        // When the child has not ended by `timeoutMs`, reap kills it.
        reap (timeoutMs);
    }
    return exitStatus;
}

int SimulatedUnitControl::reap (int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    // The child is polled every 10 ms until it ends or the deadline passes, and is then killed and
    // waited for with blocking.
    while (isRunning())
    {
        if (Clock::now() >= deadline)
        {
            ::kill (childPid, SIGKILL);
            int status = 0;
            ::waitpid (childPid, &status, 0);
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            childPid = -1;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return exitStatus;
}

} // namespace SimUnit
