// A wine program can't enter network namespaces: the test network service,
// a Linux program started beside it in its namespace, adds the far hosts and
// runs their commands for it. The near namespace is the program's own
// (tests/windows/with-test-network.sh gives it one with only loopback up), so
// the hosts of one TestNetwork are removed before the next one adds its own.
#include "support/TestNetwork.h"

#include "SimulatedUnitControl.h"
#include "support/windows/TestNetworkClient.h"

#include <mutex>

namespace QrvTest
{
namespace
{
    constexpr int answerTimeoutMs = 30000;

    // Each network's connection to the service: its hosts live as long as it.
    std::mutex sessionsLock;
    std::map<const TestNetwork*, std::unique_ptr<TestNetworkClient>> sessions;

    TestNetworkClient* sessionOf (const TestNetwork* network)
    {
        std::lock_guard<std::mutex> lock (sessionsLock);
        const auto found = sessions.find (network);
        return found != sessions.end() ? found->second.get() : nullptr;
    }

    bool answeredOk (TestNetworkClient& client, std::string* rest = nullptr)
    {
        std::string line;
        if (! client.readLine (line, answerTimeoutMs))
            return false;
        if (line.rfind ("ok", 0) != 0)
            return false;
        if (rest != nullptr)
            *rest = line.size() > 3 ? line.substr (3) : std::string();
        return true;
    }
}

TestNetwork::TestNetwork()
{
    auto session = std::make_unique<TestNetworkClient>();
    ready = session->send ({ "network" });
    std::lock_guard<std::mutex> lock (sessionsLock);
    sessions[this] = std::move (session);
}

TestNetwork::~TestNetwork()
{
    std::unique_ptr<TestNetworkClient> session;
    {
        std::lock_guard<std::mutex> lock (sessionsLock);
        session = std::move (sessions[this]);
        sessions.erase (this);
    }
    if (session != nullptr)
        session->finish (answerTimeoutMs);
}

std::string TestNetwork::namespaceOf (const std::string& host) const
{
    const auto found = links.find (host);
    return found != links.end() ? found->second : std::string();
}

bool TestNetwork::addHost (const std::string& host, const std::string& nearCidr, const std::vector<std::string>& farCidrs)
{
    auto* session = sessionOf (this);
    if (! ready || session == nullptr || links.count (host) != 0)
        return false;

    std::vector<std::string> request { "host", host, nearCidr };
    request.insert (request.end(), farCidrs.begin(), farCidrs.end());
    std::string space;
    if (! session->send (request) || ! answeredOk (*session, &space) || space.empty())
        return false;
    links[host] = space;
    namespaces.push_back (space);
    return true;
}

bool TestNetwork::addNearAddress (const std::string& host, const std::string& cidr)
{
    auto* session = sessionOf (this);
    return session != nullptr && links.count (host) != 0 && session->send ({ "near", host, cidr }) && answeredOk (*session);
}

bool TestNetwork::runInHost (const std::string& host, const std::function<bool()>& action)
{
    if (links.count (host) == 0)
        return false;

    auto& current = TestNetworkClient::currentNamespace();
    const auto before = current;
    current = namespaceOf (host);
    const bool result = action();
    current = before;
    return result;
}

std::unique_ptr<SimUnit::SimulatedUnitControl> TestNetwork::startUnit (const std::string& host,
                                                                       std::vector<std::string> arguments)
{
    arguments.insert (arguments.end(), { "--max-seconds", "120", "--no-stream" });
    auto unit = std::make_unique<SimUnit::SimulatedUnitControl> (std::move (arguments));
    if (! runInHost (host, [&] { return unit->start(); }))
        return nullptr;
    return unit;
}

bool TestNetwork::run (const std::vector<std::string>& command)
{
    if (command.empty())
        return false;
    TestNetworkClient client;
    std::vector<std::string> request { "run", TestNetworkClient::currentNamespace() };
    request.insert (request.end(), command.begin(), command.end());
    return client.send (request) && answeredOk (client);
}
} // namespace QrvTest
