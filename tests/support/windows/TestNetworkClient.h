#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QrvTest
{
// One connection to the test network service: the Linux program beside a
// wine test program that adds hosts and starts simulated units for it
// (tests/support/posix/network_service). Its port is in QRV_TEST_NETWORK_PORT.
class TestNetworkClient
{
public:
    TestNetworkClient();
    ~TestNetworkClient();

    TestNetworkClient (const TestNetworkClient&) = delete;
    TestNetworkClient& operator= (const TestNetworkClient&) = delete;

    bool isOpen() const;

    // One request: the words joined by tabs.
    bool send (const std::vector<std::string>& words);
    bool readLine (std::string& line, int timeoutMs);

    // Ends the requests and waits until the service has done with them (it
    // closes its end).
    void finish (int timeoutMs);

    // The far host's namespace the calling thread acts in ("" for the near one).
    static std::string& currentNamespace();

private:
    std::uintptr_t handle;
    std::string buffer;
};
} // namespace QrvTest
