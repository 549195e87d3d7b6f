// The Windows side of the simulated unit's control: the unit is a Linux
// program, started and driven for this wine program by the test network
// service (tests/support/posix/network_service) in the namespace the calling
// thread acts in (TestNetwork::runInHost), over one connection per unit.
// What the tests see is the Linux side's: the same ready line, the same
// replies of the control channel.
#include "SimulatedUnitControl.h"

#include "TextEscaping.h"
#include "support/windows/TestNetworkClient.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace SimUnit
{
namespace
{
using Clock = std::chrono::steady_clock;

// The service answers a request within its own timeout; this much more
// covers the way there and back.
constexpr int serviceSlackMs = 5000;

int toInt (const std::string& text) { return text.empty() ? 0 : std::atoi (text.c_str()); }

// Each unit's connection to the service (the unit lives as long as it).
std::mutex connectionsLock;
std::map<const SimulatedUnitControl*, std::shared_ptr<QrvTest::TestNetworkClient>> connections;

std::shared_ptr<QrvTest::TestNetworkClient> connectionOf (const SimulatedUnitControl* unit)
{
    std::lock_guard<std::mutex> lock (connectionsLock);
    const auto found = connections.find (unit);
    return found != connections.end() ? found->second : nullptr;
}

void forget (const SimulatedUnitControl* unit)
{
    std::lock_guard<std::mutex> lock (connectionsLock);
    connections.erase (unit);
}
} // namespace

SimulatedUnitControl::~SimulatedUnitControl()
{
    stop();
    forget (this);
}

bool SimulatedUnitControl::start (int readyTimeoutMs)
{
    if (childPid > 0 || executable.empty())
        return false;
    if (! spawn())
        return false;
    if (readReadyLine (readyTimeoutMs) && connectControl())
        return true;

    stop (1000);
    return false;
}

bool SimulatedUnitControl::spawn()
{
    auto connection = std::make_shared<QrvTest::TestNetworkClient>();
    if (! connection->isOpen())
        return false;
    {
        std::lock_guard<std::mutex> lock (connectionsLock);
        connections[this] = connection;
    }
    ready.clear();
    readyValues.clear();
    childPid = 1; // the service's unit, for as long as the connection lasts
    return true;
}

bool SimulatedUnitControl::readReadyLine (int timeoutMs)
{
    auto connection = connectionOf (this);
    std::vector<std::string> request { "unit", QrvTest::TestNetworkClient::currentNamespace(), executable,
                                       std::to_string (timeoutMs) };
    request.insert (request.end(), arguments.begin(), arguments.end());
    if (connection == nullptr || ! connection->send (request))
        return false;

    std::string line;
    if (! connection->readLine (line, timeoutMs + serviceSlackMs))
        return false;
    ready = line;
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
    // The service holds the control channel; this side's mark of it.
    controlFd = controlPort() > 0 ? 1 : -1;
    return controlFd > 0 || readyValue ("control") == "none";
}

bool SimulatedUnitControl::isRunning()
{
    auto connection = connectionOf (this);
    std::string line;
    if (childPid <= 0 || connection == nullptr || ! connection->send ({ "running" })
        || ! connection->readLine (line, serviceSlackMs))
        return false;
    return line == "1";
}

std::vector<std::string> SimulatedUnitControl::request (const std::string& line, int timeoutMs)
{
    auto connection = connectionOf (this);
    if (controlFd < 0 || connection == nullptr || line.find ('\n') != std::string::npos)
        return {};

    std::string count;
    std::vector<std::string> lines;
    if (connection->send ({ "request", std::to_string (timeoutMs), line })
        && connection->readLine (count, timeoutMs + serviceSlackMs))
    {
        for (int i = 0, n = toInt (count); i < n; ++i)
        {
            std::string reply;
            if (! connection->readLine (reply, serviceSlackMs))
                return {};
            lines.push_back (reply);
        }
    }
    // The service gives the channel up when a reply was cut short: so does this side.
    if (lines.empty())
        controlFd = -1;
    return lines;
}

bool SimulatedUnitControl::readLine (std::string&, int) { return false; }

int SimulatedUnitControl::stop (int timeoutMs)
{
    auto connection = connectionOf (this);
    if (childPid > 0 && connection != nullptr)
    {
        std::string status;
        if (connection->send ({ "stop", std::to_string (timeoutMs) }) && connection->readLine (status, timeoutMs + serviceSlackMs))
            exitStatus = toInt (status);
        connection->finish (serviceSlackMs);
    }
    controlFd = -1;
    childPid = -1;
    forget (this);
    return exitStatus;
}

int SimulatedUnitControl::reap (int) { return exitStatus; }

} // namespace SimUnit
