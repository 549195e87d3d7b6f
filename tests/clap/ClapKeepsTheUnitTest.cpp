// The built Velmorav2.clap, loaded as a host loads it, keeping a simulated
// unit on a far host joined by a veth pair: what the host sees is only the
// plug-in's parameters, and what the unit sees is its requests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "ClapInstance.h"
#include "ClapModule.h"
#include "ParentWindow.h"
#include "SimulatedUnitControl.h"
#include "TestHost.h"
#include "modules/TestNetwork.h"

using namespace QrvClapTest;

namespace
{
const std::string unitAddress = "10.203.1.2";

// A search takes a broadcast exchange plus HTTP probes; the timer starts one
// at most every 5 s.
constexpr int adoptionTimeoutMs = 20000;
constexpr int followTimeoutMs = 5000;

// The Dual Mono link by name and in the unit's numbers.
struct LinkedControl
{
    const char* one;
    int unitOne;
    const char* two;
    int unitTwo;
};

constexpr LinkedControl linkedControls[] {
    { "Attack", 0, "Attack2", 15 },      { "Release", 1, "Release2", 16 },   { "Input", 2, "Input2", 17 },
    { "Output", 3, "Output2", 18 },      { "Threshold", 8, "Threshold2", 19 }, { "ScFilter", 11, "ScFilter2", 20 },
    { "Mix", 12, "Mix2", 21 },
};
constexpr int dualMonoNumber = 22;
} // namespace

class ClapKeepsTheUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (network.isReady());
        ASSERT_TRUE (network.addHost ("far", "10.203.1.1/24", { unitAddress + "/24" }));
        unit = network.startUnit ("far", { "--address", unitAddress, "--serial", "VM20250009" });
        ASSERT_NE (unit, nullptr);
        ASSERT_TRUE (unit->ok ("stream on"));

        // Loaded only now, so that JUCE's threads are born in the test's network.
        module = std::make_unique<ClapModule> (QRV_CLAP_BINARY);
        ASSERT_TRUE (module->isLoaded()) << module->getError();
        instance = std::make_unique<ClapInstance> (*module, host);
        ASSERT_TRUE (instance->isReady());
        ASSERT_TRUE (instance->activate());
    }

    void TearDown() override
    {
        instance.reset();
        module.reset();
    }

    // A fresh instance searches only once its editor has been opened.
    void openEditorOnce()
    {
        ASSERT_NE (instance->gui, nullptr);
        ASSERT_TRUE (instance->gui->create (instance->plugin, ParentWindow::api(), false));
        host.pump (100);
        instance->gui->destroy (instance->plugin);
    }

    double value (const char* name) { return instance->value (instance->idOf (name)); }

    // Blocks keep going while waiting, with the host's bypass as given.
    bool processUntil (const std::function<bool()>& condition, int timeoutMs, bool bypassed = false)
    {
        return host.pumpUntil ([&] {
            InputEvents events;
            events.value (instance->idOf ("Host Bypass"), bypassed ? 1.0 : 0.0);
            OutputEvents received;
            instance->processSilence (events, received);
            return condition();
        }, timeoutMs);
    }

    void processFor (int milliseconds, bool bypassed = false)
    {
        processUntil ([] { return false; }, milliseconds, bypassed);
    }

    void setFromHost (const char* name, double newValue)
    {
        InputEvents events;
        events.value (instance->idOf (name), newValue);
        OutputEvents received;
        instance->processSilence (events, received);
    }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    TestHost host;
    std::unique_ptr<ClapModule> module;
    std::unique_ptr<ClapInstance> instance;
};

// The unit streams all the while and answers slowly: a report still carrying
// channel two's old values, arriving between the copy and the unit's taking
// it, must not undo the copy, on the unit or in the host.
TEST_F (ClapKeepsTheUnit, DualMonoOnCopiesChannelOneWhileTheUnitStreamsAndAnswersSlowly)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());
    ASSERT_TRUE (unit->ok ("set 0 1"));
    ASSERT_TRUE (processUntil ([&] { return std::abs (value ("Attack") - 1.0) < 0.5; }, adoptionTimeoutMs));
    processFor (1000);
    ASSERT_TRUE (unit->ok ("delay 150"));

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE ("attempt " + std::to_string (attempt));

        // Channels one and two apart on the unit's own panel; the host follows.
        for (const auto& link : linkedControls)
        {
            ASSERT_TRUE (unit->ok ("set " + std::to_string (link.unitOne) + " " + std::to_string (200 - 7 * attempt - link.unitOne)));
            ASSERT_TRUE (unit->ok ("set " + std::to_string (link.unitTwo) + " " + std::to_string (10 + 3 * attempt + link.unitOne)));
        }
        ASSERT_TRUE (processUntil ([&] {
            for (const auto& link : linkedControls)
                if (std::abs (value (link.two) - (10 + 3 * attempt + link.unitOne)) >= 0.5
                    || std::abs (value (link.one) - (200 - 7 * attempt - link.unitOne)) >= 0.5)
                    return false;
            return true;
        }, followTimeoutMs));

        setFromHost ("Dual Mono", 1.0);
        const auto copied = [&] {
            const auto knobs = unit->knobs();
            if (knobs[dualMonoNumber] != 1)
                return false;
            for (const auto& link : linkedControls)
                if (knobs[(size_t) link.unitTwo] != knobs[(size_t) link.unitOne]
                    || std::abs (value (link.two) - value (link.one)) >= 0.5)
                    return false;
            return true;
        };
        EXPECT_TRUE (processUntil (copied, followTimeoutMs));

        // And it stays so.
        processFor (1000);
        EXPECT_TRUE (copied());
        EXPECT_EQ (value ("Dual Mono"), 1.0);

        setFromHost ("Dual Mono", 0.0);
        ASSERT_TRUE (processUntil ([&] { return unit->knob (dualMonoNumber) == 0; }, followTimeoutMs));
        processFor (500);
    }
}

// The host's bypass: the plug-in lets go of the unit (no requests, no
// following) and takes it back when it ends.
TEST_F (ClapKeepsTheUnit, HostBypassReleasesTheUnitAndItsEndReconnects)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());
    ASSERT_TRUE (unit->ok ("set 0 50"));
    ASSERT_TRUE (processUntil ([&] { return std::abs (value ("Attack") - 50.0) < 0.5; }, adoptionTimeoutMs));

    processFor (1000, true);
    ASSERT_TRUE (unit->clearRecords());
    ASSERT_TRUE (unit->ok ("set 0 120"));
    processFor (6000, true);
    EXPECT_TRUE (unit->records ("http").empty()) << unit->records ("http").front().bytes;
    EXPECT_NEAR (value ("Attack"), 50.0, 0.5);

    // Bypass over: found again, followed again.
    EXPECT_TRUE (processUntil ([&] { return std::abs (value ("Attack") - 120.0) < 0.5; }, adoptionTimeoutMs))
        << value ("Attack");
    EXPECT_FALSE (unit->records ("http").empty());
}
