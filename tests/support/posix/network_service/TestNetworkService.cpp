// The Linux side of the Windows test programs' TestNetwork. A wine program
// can't enter a network namespace or start a Linux program itself: this
// service runs beside it, in the namespace its wine server makes its sockets
// in, and does that for it over a loopback TCP connection, one request per
// connection (tests/support/windows/TestNetworkClient.cpp speaks it).
//
// Lines are words separated by tabs:
//   run <namespace or empty> <program> <arguments...>       -> ok | error
//   network  then  host <name> <near cidr> <far cidrs...>    -> ok <namespace> | error
//                  near <name> <cidr>                        -> ok | error
//            (the hosts go when the connection ends)
//   unit <namespace or empty> <executable> <ready ms> <arguments...>
//        -> the unit's ready line | error, then
//        request <ms> <line>  -> <count>, then that many reply lines
//        running              -> 1 | 0
//        stop <ms>            -> the exit status
//        (the unit is quit when the connection ends)
//
// usage: qrv-test-network-service <port file> <seconds>
#include "SimulatedUnitControl.h"
#include "support/TestNetwork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Words = std::vector<std::string>;

std::atomic<int> linkCount { 0 };
std::atomic<int> networkCount { 0 };

Words split (const std::string& line)
{
    Words words;
    std::size_t start = 0;
    for (;;)
    {
        const auto tab = line.find ('\t', start);
        words.push_back (line.substr (start, tab - start));
        if (tab == std::string::npos)
            return words;
        start = tab + 1;
    }
}

class Connection
{
public:
    explicit Connection (int fd) : fd (fd) {}
    ~Connection() { ::close (fd); }

    bool readLine (std::string& line)
    {
        for (;;)
        {
            const auto newline = buffer.find ('\n');
            if (newline != std::string::npos)
            {
                line = buffer.substr (0, newline);
                buffer.erase (0, newline + 1);
                return true;
            }
            char bytes[4096];
            const auto got = ::recv (fd, bytes, sizeof (bytes), 0);
            if (got <= 0)
                return false;
            buffer.append (bytes, static_cast<std::size_t> (got));
        }
    }

    bool writeLine (const std::string& line)
    {
        const std::string text = line + "\n";
        std::size_t done = 0;
        while (done < text.size())
        {
            const auto sent = ::send (fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            done += static_cast<std::size_t> (sent);
        }
        return true;
    }

private:
    int fd;
    std::string buffer;
};

bool runIn (const std::string& space, const Words& command)
{
    if (space.empty())
        return QrvTest::TestNetwork::run (command);
    Words inside { "ip", "netns", "exec", space };
    inside.insert (inside.end(), command.begin(), command.end());
    return QrvTest::TestNetwork::run (inside);
}

// Runs `action` with this thread in the named namespace (none: where it is).
bool inNamespace (const std::string& space, const std::function<bool()>& action)
{
    if (space.empty())
        return action();
    const int here = ::open ("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = ::open (("/run/netns/" + space).c_str(), O_RDONLY | O_CLOEXEC);
    bool result = false;
    if (here >= 0 && there >= 0 && ::setns (there, CLONE_NEWNET) == 0)
    {
        result = action();
        if (::setns (here, CLONE_NEWNET) != 0)
        {
            std::perror ("test network service: back to its own namespace");
            std::abort();
        }
    }
    if (here >= 0)
        ::close (here);
    if (there >= 0)
        ::close (there);
    return result;
}

void serveNetwork (Connection& connection)
{
    const auto prefix = "qrvw" + std::to_string (::getpid()) + "-" + std::to_string (++networkCount) + "-";
    std::map<std::string, std::string> links; // namespace -> near end
    std::string line;
    while (connection.readLine (line))
    {
        const auto words = split (line);
        bool ok = false;
        std::string answer;
        if (words.size() >= 3 && words[0] == "host")
        {
            const auto space = prefix + words[1];
            const auto nearEnd = "qw" + std::to_string (++linkCount);
            ok = links.count (space) == 0 && runIn ("", { "ip", "netns", "add", space });
            if (ok)
            {
                links[space] = nearEnd;
                ok = runIn ("", { "ip", "-n", space, "link", "set", "lo", "up" })
                     && runIn ("", { "ip", "link", "add", nearEnd, "type", "veth", "peer", "name", "far0", "netns", space })
                     && runIn ("", { "ip", "addr", "add", words[2], "brd", "+", "dev", nearEnd })
                     && runIn ("", { "ip", "link", "set", nearEnd, "up" });
                for (std::size_t i = 3; i < words.size(); ++i)
                    ok = ok && runIn ("", { "ip", "-n", space, "addr", "add", words[i], "brd", "+", "dev", "far0" });
                ok = ok && runIn ("", { "ip", "-n", space, "link", "set", "far0", "up" });
            }
            answer = " " + space;
        }
        else if (words.size() == 3 && words[0] == "near")
        {
            const auto found = links.find (prefix + words[1]);
            ok = found != links.end() && runIn ("", { "ip", "addr", "add", words[2], "brd", "+", "dev", found->second });
        }
        if (! connection.writeLine (ok ? "ok" + answer : "error"))
            break;
    }
    // The near end goes at once with its pair; a namespace left to the
    // kernel goes later, and its addresses would meet the next test's.
    for (const auto& [space, nearEnd] : links)
    {
        runIn ("", { "ip", "link", "del", nearEnd });
        runIn ("", { "ip", "netns", "delete", space });
    }
}

void serveUnit (Connection& connection, const Words& words)
{
    const Words arguments (words.begin() + 4, words.end());
    SimUnit::SimulatedUnitControl unit (arguments, words[2]);
    const int readyMs = std::atoi (words[3].c_str());
    if (! inNamespace (words[1], [&] { return unit.start (readyMs); }))
    {
        connection.writeLine ("error the unit did not start");
        return;
    }
    if (! connection.writeLine (unit.readyLine()))
        return;

    std::string line;
    while (connection.readLine (line))
    {
        const auto request = split (line);
        bool written = false;
        if (request.size() == 3 && request[0] == "request")
        {
            const auto replies = unit.request (request[2], std::atoi (request[1].c_str()));
            written = connection.writeLine (std::to_string (replies.size()));
            for (const auto& reply : replies)
                written = written && connection.writeLine (reply);
        }
        else if (request.size() == 1 && request[0] == "running")
            written = connection.writeLine (unit.isRunning() ? "1" : "0");
        else if (request.size() == 2 && request[0] == "stop")
            written = connection.writeLine (std::to_string (unit.stop (std::atoi (request[1].c_str()))));
        else
            written = connection.writeLine ("error");
        if (! written)
            break;
    }
}

// The connections being served, so that the end of the service can cut them.
std::mutex openLock;
std::vector<int> openConnections;

void serve (int fd)
{
    {
        std::lock_guard<std::mutex> lock (openLock);
        openConnections.push_back (fd);
    }
    Connection connection (fd);
    std::string line;
    if (! connection.readLine (line))
        return;
    const auto words = split (line);
    if (words.size() >= 3 && words[0] == "run")
        connection.writeLine (runIn (words[1], Words (words.begin() + 2, words.end())) ? "ok" : "error");
    else if (words.size() == 1 && words[0] == "network")
        serveNetwork (connection);
    else if (words.size() >= 4 && words[0] == "unit")
        serveUnit (connection, words);
    else
        connection.writeLine ("error unknown request");

    std::lock_guard<std::mutex> lock (openLock);
    openConnections.erase (std::find (openConnections.begin(), openConnections.end(), fd));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <port file> <seconds>\n", argv[0]);
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (std::atoi (argv[2]));

    const int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 16) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        std::perror ("test network service: listening on loopback");
        return 1;
    }
    {
        std::ofstream portFile (std::string (argv[1]) + ".part");
        portFile << ntohs (address.sin_port) << "\n";
    }
    std::rename ((std::string (argv[1]) + ".part").c_str(), argv[1]);

    std::vector<std::thread> workers;
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd entry { listener, POLLIN, 0 };
        if (::poll (&entry, 1, 200) <= 0)
            continue;
        const int fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            workers.emplace_back (serve, fd);
    }
    // Its time is up: the connections still open are cut, their units quit
    // and their hosts removed as at their ends.
    ::close (listener);
    {
        std::lock_guard<std::mutex> lock (openLock);
        for (const int fd : openConnections)
            ::shutdown (fd, SHUT_RDWR);
    }
    for (auto& worker : workers)
        worker.join();
    return 0;
}
