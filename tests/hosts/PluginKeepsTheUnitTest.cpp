// The built VST3, VST2 and CLAP, loaded as a host loads them, keeping a
// simulated unit on a far host joined by a veth pair: what the host sees is
// only the plug-in's parameters, and what the unit sees is its requests.
// Each scenario is written once and runs over every format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "SimulatedUnitControl.h"
#include "support/HostDriver.h"
#include "support/JuceHostDriver.h"
#include "support/FarUnit.h"
#include "support/TestNetwork.h"
#if defined(QRV_CLAP_BINARY)
#include "support/ClapHostDriver.h"
#endif

namespace
{
const std::string unitAddress = "10.202.1.2";

// A search takes a broadcast exchange plus HTTP probes; the timer starts one
// at most every 5 s.
constexpr int adoptionTimeoutMs = 20000;
constexpr int followTimeoutMs = 5000;

// The knobs' plain range is 0..255 in every format.
constexpr double knobMaximum = 255.0;

struct DrivenFormat
{
    const char* name;
    std::function<std::unique_ptr<QrvTest::HostDriver>()> makeDriver;
};

void PrintTo (const DrivenFormat& format, std::ostream* os) { *os << format.name; }

const DrivenFormat drivenFormats[] {
    { "VST3", [] { return std::make_unique<QrvTest::JuceHostDriver> ("VST3", QRV_VST3_PATH); } },
    { "VST", [] { return std::make_unique<QrvTest::JuceHostDriver> ("VST", QRV_VST2_PATH); } },
#if defined(QRV_CLAP_BINARY)
    { "CLAP", [] { return std::make_unique<QrvTest::ClapHostDriver> (QRV_CLAP_BINARY); } },
#endif
};

class PluginKeepsTheUnit : public ::testing::TestWithParam<DrivenFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE (QrvTest::startStreamingFarUnit (network, "10.202.1.1/24", unitAddress, "VM20250007", unit));

        // Loaded only now, so that the plug-in's threads are born in the test's network.
        plugin = GetParam().makeDriver();
        ASSERT_TRUE (plugin->load()) << plugin->error();
    }

    void TearDown() override { plugin.reset(); }

    // A knob's plain value as the host sees it.
    double knob (const char* name) { return plugin->value (name) * knobMaximum; }

    bool knobIs (const char* name, double expected) { return std::abs (knob (name) - expected) < 0.5; }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    std::unique_ptr<QrvTest::HostDriver> plugin;
};
} // namespace

// A fresh instance searches only once its editor has been opened.
TEST_P (PluginKeepsTheUnit, EditorOpenedOnceThenTheUnitAndTheHostStayInStep)
{
    ASSERT_TRUE (plugin->openAndCloseEditor());

    // Adopted and streaming: the unit's own knob reaches the host's parameter.
    ASSERT_TRUE (unit->ok ("set 0 77"));
    ASSERT_TRUE (plugin->processUntil ([&] { return knobIs ("Attack", 77); }, adoptionTimeoutMs)) << knob ("Attack");
    EXPECT_FALSE (unit->records ("http").empty());

    // Once the start-up report is behind, a host change reaches the unit.
    plugin->pump (1000);
    ASSERT_TRUE (plugin->setValue ("Input", 64.0 / knobMaximum));
    EXPECT_TRUE (plugin->processUntil ([&] { return unit->knob (2) == 64; }, followTimeoutMs)) << unit->knob (2);

    // And the unit turning back moves it again.
    ASSERT_TRUE (unit->ok ("set 2 20"));
    EXPECT_TRUE (plugin->processUntil ([&] { return knobIs ("Input", 20); }, followTimeoutMs)) << knob ("Input");
}

TEST_P (PluginKeepsTheUnit, SessionSavedWithTheUnitIsPushedToItAfterARestore)
{
    ASSERT_TRUE (plugin->openAndCloseEditor());
    ASSERT_TRUE (unit->ok ("set 0 40"));
    ASSERT_TRUE (plugin->processUntil ([&] { return knobIs ("Attack", 40); }, adoptionTimeoutMs));
    plugin->pump (1000);
    ASSERT_TRUE (plugin->setValue ("Input", 100.0 / knobMaximum));
    ASSERT_TRUE (plugin->processUntil ([&] { return unit->knob (2) == 100; }, followTimeoutMs));

    const auto session = plugin->saveState();
    ASSERT_FALSE (session.empty());
    plugin->unload();

    // Between the sessions the unit is turned elsewhere.
    ASSERT_TRUE (unit->ok ("set 2 10"));

    ASSERT_TRUE (plugin->load()) << plugin->error();
    ASSERT_TRUE (plugin->restoreState (session));
    EXPECT_TRUE (plugin->processUntil ([&] { return knobIs ("Input", 100); }, followTimeoutMs)) << knob ("Input");
    ASSERT_TRUE (plugin->openAndCloseEditor());

    // The restored values win over the unit's: they are pushed once it is found.
    EXPECT_TRUE (plugin->processUntil ([&] { return unit->knob (2) == 100; }, adoptionTimeoutMs)) << unit->knob (2);
    plugin->pump (500);
    EXPECT_NEAR (knob ("Input"), 100.0, 0.5);
}

namespace
{
// The Dual Mono link by the host's names and in the unit's numbers.
struct LinkedControl
{
    const char* one;
    int unitOne;
    const char* two;
    int unitTwo;
};

constexpr LinkedControl linkedControls[] {
    { "Attack", 0, "Attack2", 15 },       { "Release", 1, "Release2", 16 },     { "Input", 2, "Input2", 17 },
    { "Output", 3, "Output2", 18 },       { "Threshold", 8, "Threshold2", 19 }, { "ScFilter", 11, "ScFilter2", 20 },
    { "Mix", 12, "Mix2", 21 },
};
constexpr int dualMonoNumber = 22;
} // namespace

// The unit streams all the while and answers slowly: a report still carrying
// channel two's old values, arriving between the copy and the unit's taking
// it, must not undo the copy, on the unit or in the host.
TEST_P (PluginKeepsTheUnit, DualMonoOnCopiesChannelOneWhileTheUnitStreamsAndAnswersSlowly)
{
    ASSERT_TRUE (plugin->openAndCloseEditor());
    ASSERT_TRUE (unit->ok ("set 0 1"));
    ASSERT_TRUE (plugin->processUntil ([&] { return knobIs ("Attack", 1); }, adoptionTimeoutMs));
    plugin->processFor (1000);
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
        ASSERT_TRUE (plugin->processUntil ([&] {
            for (const auto& link : linkedControls)
                if (! knobIs (link.two, 10 + 3 * attempt + link.unitOne) || ! knobIs (link.one, 200 - 7 * attempt - link.unitOne))
                    return false;
            return true;
        }, followTimeoutMs));

        ASSERT_TRUE (plugin->setValue ("Dual Mono", 1.0));
        const auto copied = [&] {
            const auto knobs = unit->knobs();
            if (knobs[dualMonoNumber] != 1)
                return false;
            for (const auto& link : linkedControls)
                if (knobs[(size_t) link.unitTwo] != knobs[(size_t) link.unitOne] || std::abs (knob (link.two) - knob (link.one)) >= 0.5)
                    return false;
            return true;
        };
        EXPECT_TRUE (plugin->processUntil (copied, followTimeoutMs));

        // And it stays so.
        plugin->processFor (1000);
        EXPECT_TRUE (copied());
        EXPECT_EQ (plugin->value ("Dual Mono"), 1.0);

        ASSERT_TRUE (plugin->setValue ("Dual Mono", 0.0));
        ASSERT_TRUE (plugin->processUntil ([&] { return unit->knob (dualMonoNumber) == 0; }, followTimeoutMs));
        plugin->processFor (500);
    }
}

// The host's own bypass: the plug-in lets go of the unit (no requests, no
// following) and takes it back when it ends.
TEST_P (PluginKeepsTheUnit, HostBypassReleasesTheUnitAndItsEndReconnects)
{
    ASSERT_TRUE (plugin->openAndCloseEditor());
    ASSERT_TRUE (unit->ok ("set 0 50"));
    ASSERT_TRUE (plugin->processUntil ([&] { return knobIs ("Attack", 50); }, adoptionTimeoutMs));

    plugin->setBypassed (true);
    plugin->processFor (1000);
    ASSERT_TRUE (unit->clearRecords());
    ASSERT_TRUE (unit->ok ("set 0 120"));
    plugin->processFor (6000);
    EXPECT_TRUE (unit->records ("http").empty()) << unit->records ("http").front().bytes;
    EXPECT_NEAR (knob ("Attack"), 50.0, 0.5);

    // Bypass over: found again, followed again.
    plugin->setBypassed (false);
    EXPECT_TRUE (plugin->processUntil ([&] { return knobIs ("Attack", 120); }, adoptionTimeoutMs)) << knob ("Attack");
    EXPECT_FALSE (unit->records ("http").empty());
}

// Two instances opened together, as a host reopens a project with both
// plug-in windows open: neither holds the unit nor hears it stream yet, so
// one of them has to broadcast; then both follow the unit, each within the
// time one alone is given.
TEST_P (PluginKeepsTheUnit, TwoInstancesOpenedTogetherBothFollowTheUnit)
{
    auto second = GetParam().makeDriver();
    ASSERT_TRUE (second->load()) << second->error();
    ASSERT_TRUE (plugin->openAndCloseEditor());
    ASSERT_TRUE (second->openAndCloseEditor());

    // The second instance's host runs its own loop too (a CLAP host calls
    // each instance back on its main thread) and processes its blocks.
    const auto bothAt = [&] (const char* name, double expected) {
        second->processFor (10);
        return knobIs (name, expected) && std::abs (second->value (name) * knobMaximum - expected) < 0.5;
    };
    ASSERT_TRUE (unit->ok ("set 0 77"));
    ASSERT_TRUE (plugin->processUntil ([&] { return bothAt ("Attack", 77); }, adoptionTimeoutMs))
        << knob ("Attack") << " " << second->value ("Attack") * knobMaximum;
    EXPECT_GE (unit->records ("discovery").size(), 1u);

    // And the unit turning a knob moves both.
    ASSERT_TRUE (unit->ok ("set 2 20"));
    EXPECT_TRUE (plugin->processUntil ([&] { return bothAt ("Input", 20); }, followTimeoutMs))
        << knob ("Input") << " " << second->value ("Input") * knobMaximum;
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginKeepsTheUnit, ::testing::ValuesIn (drivenFormats),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
