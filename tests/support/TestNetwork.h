#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SimUnit
{
class SimulatedUnitControl;
}

namespace QrvTest
{
// A network of its own for one test. The constructor moves the calling thread
// into a fresh network namespace with only loopback up; every thread and
// process it starts afterwards is born there. Far hosts are named namespaces
// joined to it by veth pairs. The destructor deletes the far namespaces and
// moves the thread back to the namespace it came from.
//
// Where a test program can't change namespaces itself, its runner gives the
// whole program a namespace of its own with only loopback up, and a service
// beside it adds the far hosts; one network's hosts are gone before the
// destructor returns, so the next network starts from loopback alone too.
//
// Addresses are private test addresses (10.201.x.y) that exist only inside
// these namespaces.
class TestNetwork
{
public:
    TestNetwork();
    ~TestNetwork();

    TestNetwork (const TestNetwork&) = delete;
    TestNetwork& operator= (const TestNetwork&) = delete;

    bool isReady() const { return ready; }

    // A far host joined by a veth pair: the near end gets nearCidr
    // ("10.201.1.1/24"), the far end each of farCidrs, with broadcast addresses.
    bool addHost (const std::string& host, const std::string& nearCidr, const std::vector<std::string>& farCidrs);

    // Another address on the near end of a host's link.
    bool addNearAddress (const std::string& host, const std::string& cidr);

    // Runs `action` with the calling thread inside the host's namespace: the
    // processes it forks and the sockets it opens stay there.
    bool runInHost (const std::string& host, const std::function<bool()>& action);

    // Starts a simulated unit inside a host (its control channel is opened
    // there too); nullptr when it doesn't come up.
    std::unique_ptr<SimUnit::SimulatedUnitControl> startUnit (const std::string& host, std::vector<std::string> arguments);

    // Runs a program with arguments in the near namespace; true when it exits with 0.
    static bool run (const std::vector<std::string>& command);

private:
    std::string namespaceOf (const std::string& host) const;

    bool ready = false;
    int originalNamespace = -1;
    int nearNamespace = -1;
    std::map<std::string, std::string> links; // host -> near end of its link
    std::vector<std::string> namespaces;
};
} // namespace QrvTest
