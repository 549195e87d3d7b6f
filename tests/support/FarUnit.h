#pragma once

#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "support/TestNetwork.h"

#include <memory>
#include <string>

namespace QrvTest
{
// A simulated unit streaming on the test network's far host "far": the link
// gets nearCidr on this side and the unit's address (a /24) on the far one.
// Each step asserts: call it through ASSERT_NO_FATAL_FAILURE.
inline void startStreamingFarUnit (TestNetwork& network, const std::string& nearCidr, const std::string& address,
                                   const std::string& serial, std::unique_ptr<SimUnit::SimulatedUnitControl>& unit)
{
    ASSERT_TRUE (network.isReady());
    ASSERT_TRUE (network.addHost ("far", nearCidr, { address + "/24" }));
    unit = network.startUnit ("far", { "--address", address, "--serial", serial });
    ASSERT_NE (unit, nullptr);
    ASSERT_TRUE (unit->ok ("stream on"));
}
} // namespace QrvTest
