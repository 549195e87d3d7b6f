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

SimulatedUnitControl::SimulatedUnitControl (std::vector<std::string> unitArguments, std::string unitExecutable)
    : arguments (std::move (unitArguments)), executable (std::move (unitExecutable))
{
    if (std::find (arguments.begin(), arguments.end(), "--control-port") == arguments.end())
    {
        arguments.push_back ("--control-port");
        arguments.push_back ("0");
    }
}

SimulatedUnitControl::~SimulatedUnitControl()
{
    stop();
    forget (this);
}

std::string SimulatedUnitControl::defaultExecutable()
{
#ifdef QRV_SIMULATED_UNIT_EXECUTABLE
    return QRV_SIMULATED_UNIT_EXECUTABLE;
#else
    return {};
#endif
}

std::string SimulatedUnitControl::escape (const std::string& bytes) { return TextEscaping::escape (bytes); }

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

std::string SimulatedUnitControl::readyValue (const std::string& key) const
{
    const auto found = readyValues.find (key);
    return found != readyValues.end() ? found->second : std::string();
}

int SimulatedUnitControl::httpPort() const { return toInt (readyValue ("http")); }
int SimulatedUnitControl::discoveryPort() const { return toInt (readyValue ("discovery")); }
int SimulatedUnitControl::controlPort() const { return toInt (readyValue ("control")); }
int SimulatedUnitControl::dataPort() const { return toInt (readyValue ("data-port")); }
std::string SimulatedUnitControl::serial() const { return readyValue ("serial"); }

int SimulatedUnitControl::knob (int number)
{
    const auto all = knobs();
    return number >= 0 && number < static_cast<int> (all.size()) ? all[static_cast<std::size_t> (number)] : -1;
}

std::vector<int> SimulatedUnitControl::knobs()
{
    // "ok 0=V:F 1=V:F ..."
    std::vector<int> values (knobCount, -1);
    std::istringstream words (command ("knobs"));
    for (std::string word; words >> word;)
    {
        const auto equals = word.find ('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const auto number = std::atoi (word.substr (0, equals).c_str());
        if (number >= 0 && number < knobCount && word.find_first_not_of ("0123456789") == equals)
            values[static_cast<std::size_t> (number)] = std::atoi (word.c_str() + equals + 1);
    }
    return values;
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

std::string SimulatedUnitControl::command (const std::string& line, int timeoutMs)
{
    const auto lines = request (line, timeoutMs);
    return lines.empty() ? std::string() : lines.back();
}

bool SimulatedUnitControl::ok (const std::string& line, int timeoutMs)
{
    const auto reply = command (line, timeoutMs);
    return reply == "ok" || reply.rfind ("ok ", 0) == 0;
}

std::vector<SimulatedUnitControl::Record> SimulatedUnitControl::records()
{
    auto lines = request ("dump");
    std::vector<Record> list;
    if (lines.empty())
        return list;
    lines.pop_back(); // "ok COUNT"

    for (const auto& line : lines)
    {
        // KIND SEQ ADDRESS:PORT BYTES - the bytes may be empty but the space before them is there.
        const auto first = line.find (' ');
        const auto second = first == std::string::npos ? first : line.find (' ', first + 1);
        const auto third = second == std::string::npos ? second : line.find (' ', second + 1);
        if (third == std::string::npos)
            continue;

        Record record;
        record.kind = line.substr (0, first);
        record.sequence = std::strtoull (line.substr (first + 1, second - first - 1).c_str(), nullptr, 10);
        const auto peer = line.substr (second + 1, third - second - 1);
        const auto colon = peer.rfind (':');
        record.peerAddress = peer.substr (0, colon);
        record.peerPort = colon == std::string::npos ? 0 : toInt (peer.substr (colon + 1));
        if (! TextEscaping::unescape (line.substr (third + 1), record.bytes))
            continue;
        list.push_back (std::move (record));
    }
    return list;
}

std::vector<SimulatedUnitControl::Record> SimulatedUnitControl::records (const std::string& kind)
{
    auto list = records();
    list.erase (std::remove_if (list.begin(), list.end(), [&kind] (const Record& record) { return record.kind != kind; }),
                list.end());
    return list;
}

bool SimulatedUnitControl::clearRecords() { return ok ("clear"); }

bool SimulatedUnitControl::waitForRecords (const std::string& kind, std::size_t count, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        if (records (kind).size() >= count)
            return true;
        if (Clock::now() >= deadline || controlFd < 0)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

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
