#pragma once

#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "support/TestNetwork.h"

#include <memory>
#include <string>

namespace QrvTest
{
// A simulated unit streaming at an address the test network's far host "far"
// has (its first one, or one given since). Each step asserts: call it through
// ASSERT_NO_FATAL_FAILURE.
inline void startStreamingUnitOnFar (TestNetwork& network, const std::string& address, const std::string& serial,
                                     std::unique_ptr<SimUnit::SimulatedUnitControl>& unit)
{
    unit = network.startUnit ("far", { "--address", address, "--serial", serial });
    ASSERT_NE (unit, nullptr);
    ASSERT_TRUE (unit->ok ("stream on"));
}

// The far host made and a unit streaming there: the link gets nearCidr on
// this side and the unit's address (a /24) on the far one. Asserts as above.
inline void startStreamingFarUnit (TestNetwork& network, const std::string& nearCidr, const std::string& address,
                                   const std::string& serial, std::unique_ptr<SimUnit::SimulatedUnitControl>& unit)
{
    ASSERT_TRUE (network.isReady());
    ASSERT_TRUE (network.addHost ("far", nearCidr, { address + "/24" }));
    ASSERT_NO_FATAL_FAILURE (startStreamingUnitOnFar (network, address, serial, unit));
}

// One more address on the far host, for another unit there. It stays when
// the host's first address goes (moveFarAddress): by default the kernel
// takes the subnet's other addresses away with the first.
inline bool addFarAddress (TestNetwork& network, const std::string& address)
{
    return network.runInHost ("far", [&] {
        return TestNetwork::run ({ "sysctl", "-q", "-w", "net.ipv4.conf.far0.promote_secondaries=1" })
               && TestNetwork::run ({ "ip", "addr", "add", address + "/24", "brd", "+", "dev", "far0" });
    });
}

// The far host's address `from` taken away and `to` given in its place, as a
// DHCP server hands a unit another one while it is off.
inline bool moveFarAddress (TestNetwork& network, const std::string& from, const std::string& to)
{
    return network.runInHost ("far", [&] {
        return TestNetwork::run ({ "ip", "addr", "del", from + "/24", "dev", "far0" })
               && TestNetwork::run ({ "ip", "addr", "add", to + "/24", "brd", "+", "dev", "far0" });
    });
}
} // namespace QrvTest
