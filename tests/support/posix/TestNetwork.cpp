/*
 * Builds a throwaway network for tests with Linux network namespaces. The constructor moves the
 * calling thread into a new namespace, the near side. Each added host gets a named namespace,
 * joined to the near side by a veth pair whose far end is called far0. Setup runs the ip tool in
 * forked children. runInHost switches the thread into a host's namespace for one action and back,
 * and startUnit uses it to start a simulated unit there. The destructor deletes the named
 * namespaces and returns to the original namespace.
 */
#include "support/TestNetwork.h"

#include "SimulatedUnitControl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QrvTest
{
namespace
{
    // Uses the per-thread path, because unshare and setns change the calling thread's namespace.
    int openCurrentNamespace() { return ::open ("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }

    // execv does no PATH search, so bare names are looked for in the usual system folders. A name
    // found nowhere is passed on unchanged.
    std::string programPath (const std::string& name)
    {
        if (name.find ('/') != std::string::npos)
            return name;
        for (const char* folder : { "/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/" })
            if (::access ((folder + name).c_str(), X_OK) == 0)
                return folder + name;
        return name;
    }
}

TestNetwork::TestNetwork()
{
    originalNamespace = openCurrentNamespace();
    // Without a handle on the original namespace there would be no way back, so nothing is
    // unshared.
    if (originalNamespace < 0 || ::unshare (CLONE_NEWNET) != 0)
        return;

    nearNamespace = openCurrentNamespace();
    // Loopback starts down in a new namespace, so ready needs it brought up.
    ready = nearNamespace >= 0 && run ({ "ip", "link", "set", "lo", "up" });
}

TestNetwork::~TestNetwork()
{
    for (const auto& name : namespaces)
        run ({ "ip", "netns", "delete", name });

    if (originalNamespace >= 0)
    {
        // Failure is only reported, since a destructor cannot fail.
        if (::setns (originalNamespace, CLONE_NEWNET) != 0)
            std::perror ("TestNetwork: back to the original network namespace");
        ::close (originalNamespace);
    }
    if (nearNamespace >= 0)
        ::close (nearNamespace);
}

std::string TestNetwork::namespaceOf (const std::string& host) const
{
    // Unique per process: test programs running side by side share /run/netns.
    return "qrvt" + std::to_string (::getpid()) + "-" + host;
}

// Refuses when not ready and refuses a host that already exists. nearCidr goes on the near end,
// and every farCidrs entry goes on far0 inside the host.
bool TestNetwork::addHost (const std::string& host, const std::string& nearCidr, const std::vector<std::string>& farCidrs)
{
    if (! ready || links.count (host) != 0)
        return false;

    const auto name = namespaceOf (host);
    if (! run ({ "ip", "netns", "add", name }))
        return false;
    // Recorded before the link is made, so the destructor deletes the namespace even if a later
    // step fails.
    namespaces.push_back (name);

    // Named by the number of hosts so far: the first host's end is qv0 and the third's is qv2.
    const auto nearEnd = "qv" + std::to_string (links.size());
    links[host] = nearEnd;

    // && stops at the first failing command. brd + makes ip set the broadcast address from the
    // prefix.
    bool ok = run ({ "ip", "-n", name, "link", "set", "lo", "up" })
              && run ({ "ip", "link", "add", nearEnd, "type", "veth", "peer", "name", "far0", "netns", name })
              && run ({ "ip", "addr", "add", nearCidr, "brd", "+", "dev", nearEnd })
              && run ({ "ip", "link", "set", nearEnd, "up" });

    for (const auto& cidr : farCidrs)
        ok = ok && run ({ "ip", "-n", name, "addr", "add", cidr, "brd", "+", "dev", "far0" });

    return ok && run ({ "ip", "-n", name, "link", "set", "far0", "up" });
}

// Adds one more address on a host's near end; an unknown host gives false.
bool TestNetwork::addNearAddress (const std::string& host, const std::string& cidr)
{
    const auto link = links.find (host);
    return link != links.end() && run ({ "ip", "addr", "add", cidr, "brd", "+", "dev", link->second });
}

bool TestNetwork::runInHost (const std::string& host, const std::function<bool()>& action)
{
    if (links.count (host) == 0)
        return false;

    // ip netns add makes a namespace reachable by name under /run/netns.
    const int far = ::open (("/run/netns/" + namespaceOf (host)).c_str(), O_RDONLY | O_CLOEXEC);
    if (far < 0)
        return false;

    const bool entered = ::setns (far, CLONE_NEWNET) == 0;
    ::close (far);
    if (! entered)
        return false;

    // Sockets the action creates belong to the host's namespace.
    const bool result = action();

    // Staying in the far namespace would make every later socket of this
    // thread a far host's.
    if (::setns (nearNamespace, CLONE_NEWNET) != 0)
    {
        std::perror ("TestNetwork: back to the near namespace");
        // Aborts so that no later test runs inside the far namespace.
        std::abort();
    }
    return result;
}

std::unique_ptr<SimUnit::SimulatedUnitControl> TestNetwork::startUnit (const std::string& host,
                                                                       std::vector<std::string> arguments)
{
    // Fixed options are appended after the caller's own arguments.
    arguments.insert (arguments.end(), { "--max-seconds", "120", "--no-stream" });
    auto unit = std::make_unique<SimUnit::SimulatedUnitControl> (std::move (arguments));
    // start runs while the thread is in the host's namespace.
    if (! runInHost (host, [&] { return unit->start(); }))
        return nullptr;
    return unit;
}

// Runs a command and returns true only for exit code 0. A program that cannot be executed exits
// with 127. Standard output goes to /dev/null, and standard error is kept.
bool TestNetwork::run (const std::vector<std::string>& command)
{
    if (command.empty())
        return false;

    const auto program = programPath (command.front());
    // argv points into command's strings, which stay alive through the fork and exec.
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back (const_cast<char*> (word.c_str()));
    argv.push_back (nullptr);

    // The child is born in the calling thread's namespace.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const int null = ::open ("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2 (null, STDOUT_FILENO);
        ::execv (program.c_str(), argv.data());
        ::_exit (127);
    }

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace QrvTest
