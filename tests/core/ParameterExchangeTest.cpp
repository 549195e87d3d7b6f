// The processor's side of the parameter traffic: scaling, the Dual Mono link,
// values from the unit and from other instances.
#include <gtest/gtest.h>

#include "core/DeviceValueScaling.h"
#include "core/ParameterExchange.h"
#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <functional>
#include <limits>

using QRV::DeviceValueScaling;
using QRV::PluginProcessor;

namespace
{
// Long enough for a Dual Mono copy that would be made to have been made.
constexpr int pastTheCopyDelayMs = QRV::ParameterExchange::copyDelayMs + 100;

// Reads the parameter's plain value, not its 0..1 value.
float plainValue (PluginProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

void setPlain (PluginProcessor& processor, const char* id, float value)
{
    // Converts the plain value to 0..1 and sets it the way a host would, so the processor's change
    // handling runs.
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Binds an instance to a unit address without any network, and lets its
// changes through as they would be once the unit's first report arrived.
void bindToUnit (PluginProcessor& processor, const juce::String& address)
{
    processor.getValueTreeState().state.setProperty (QRV::DEVICE_IP, address, nullptr);
    // Clearing pluginInitValue stands for the first report from the unit having arrived, which
    // lets changes through.
    QrvTest::internalsOf (processor).pluginInitValue() = false;
}
} // namespace

TEST (DeviceValueScaling, ToTheUnit)
{
    struct Case
    {
        int number;
        float value;
        bool dualMono;
        float expected;
    };
    // Number 0 rounds to the nearest integer (127.5 to 128). Number 10 is multiplied by 5 only
    // under Dual Mono (3 to 15). Number 6 adds one (20 to 21), and number 5 sends 1 as 255.
    // Negatives round away from zero at one half (-0.5 to -1).
    const Case cases[] {
        { 0, 127.4f, false, 127 },  { 0, 127.5f, false, 128 },  { 0, 254.99f, false, 255 },
        { 0, 0.0f, false, 0 },      { 10, 3, true, 15 },        { 10, 3, false, 3 },
        { 10, 2.5f, false, 3 },     { 6, 0, false, 1 },         { 6, 20, false, 21 },
        { 5, 1, false, 255 },       { 5, 0, false, 0 },         { 14, 1, true, 1 },
        { 22, 1, false, 1 },        { 7, 8, true, 8 },          { 21, 0.5f, false, 1 },
        { 3, -0.4f, false, 0 },     { 3, -0.5f, false, -1 },
    };
    for (const auto& c : cases)
    {
        const auto result = DeviceValueScaling::toDevice (c.number, c.value, c.dualMono);
        ASSERT_TRUE (result.has_value()) << c.number;
        EXPECT_EQ (*result, c.expected) << c.number << " " << c.value;
        // A value such as -0.4 that rounds to zero must come out as +0, not -0.
        EXPECT_FALSE (std::signbit (*result) && *result == 0.0f) << "-0 for " << c.value;
    }
}

TEST (DeviceValueScaling, NumbersAndValuesNeverSent)
{
    // Positions 4, 9, 13 and 23, and numbers outside the parameter range, give no value to send.
    for (int number : { 4, 9, 13, 23, -1, 100 })
        EXPECT_FALSE (DeviceValueScaling::toDevice (number, 1.0f, false).has_value()) << number;

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        EXPECT_FALSE (DeviceValueScaling::toDevice (0, bad, false).has_value());
        EXPECT_FALSE (DeviceValueScaling::fromDevice (0, bad, false).has_value());
    }
}

TEST (DeviceValueScaling, FromTheUnit)
{
    struct Case
    {
        int number;
        float deviceValue;
        bool dualMono;
        float expected;
    };
    // This undoes toDevice: 15 becomes 3 for number 10 under Dual Mono, number 6 subtracts one,
    // and number 5 or 14 turns 255 into 1. Number 0 passes 300 unclamped; the clamp to the
    // parameter happens when the value is applied.
    const Case cases[] {
        { 10, 15, true, 3 }, { 10, 3, false, 3 }, { 6, 1, false, 0 }, { 6, 21, false, 20 },
        { 5, 255, false, 1 }, { 5, 1, false, 1 }, { 5, 0, false, 0 }, { 14, 255, false, 1 },
        { 22, 1, false, 1 }, { 0, 300, false, 300 }, { 7, 15, false, 15 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeviceValueScaling::fromDevice (c.number, c.deviceValue, c.dualMono).value_or (-99), c.expected)
            << c.number << " " << c.deviceValue;

    EXPECT_FALSE (DeviceValueScaling::fromDevice (4, 1, false).has_value());
    EXPECT_FALSE (DeviceValueScaling::fromDevice (23, 1, false).has_value());
}

TEST (ParameterExchange, UnitValuesSnapToTheParameters)
{
    PluginProcessor processor;

    // 300 is clamped to parameter 0's top of 255.
    processor.applyDeviceValue (0, 300.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "0"), 255.0f);

    processor.applyDeviceValue (5, 255.0f); // never a normalised 255
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("5")->getValue(), 1.0f);

    // applyDeviceValue scales back first: device 5 on number 6 becomes 4.
    processor.applyDeviceValue (6, 5.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "6"), 4.0f);

    // 99 is clamped to parameter 7's top of 15.
    processor.applyDeviceValue (7, 99.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "7"), 15.0f);

    // A NaN from the unit leaves the parameter at its value of 0.
    processor.applyDeviceValue (1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (plainValue (processor, "1"), 0.0f);

    // No parameter behind these numbers: nothing changes, nothing breaks.
    for (int number : { 4, 9, 13, 23, -3 })
        processor.applyDeviceValue (number, 10.0f);
}

TEST (ParameterExchange, DualMonoOnCopiesChannelOneAfterTheHostCallReturns)
{
    PluginProcessor processor;
    setPlain (processor, "0", 100);
    setPlain (processor, "12", 42);
    setPlain (processor, "15", 7);

    // Turning Dual Mono on must not copy within the host's call; the copy is expected later, on
    // the message loop.
    setPlain (processor, "22", 1);
    EXPECT_TRUE ((bool) processor.getValueTreeState().state[QRV::DUAL_MONO]);
    EXPECT_FLOAT_EQ (plainValue (processor, "15"), 7.0f); // not inside the host's call

    // Once the copy runs, parameter 15 takes parameter 0's value and parameter 21 takes parameter
    // 12's value.
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return plainValue (processor, "15") == 100.0f; }, 2000));
    EXPECT_FLOAT_EQ (plainValue (processor, "21"), 42.0f);

    // Off copies nothing.
    setPlain (processor, "0", 5);
    // Channel one now differs from the copy, so a copy made when Dual Mono goes off would change
    // parameter 15 and show up.
    setPlain (processor, "22", 0);
    QrvTest::pumpMessages (pastTheCopyDelayMs);
    EXPECT_FALSE ((bool) processor.getValueTreeState().state[QRV::DUAL_MONO]);
    EXPECT_FLOAT_EQ (plainValue (processor, "15"), 100.0f);
}

TEST (ParameterExchange, DualMonoFromTheUnitOrARestoreCopiesNothing)
{
    PluginProcessor processor;
    setPlain (processor, "0", 100);

    // From the unit's report and from another instance on the same unit.
    processor.getValueTreeState().state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    const std::function<void()> fromOutside[] {
        // The report's last pair, [1,0], is position 22 and turns Dual Mono on, while position 0
        // carries 100, so any copy would set parameter 15 to 100.
        [&] { processor.handleDeviceJson ("{\"knobs\":[[100,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[8,0],[0,0],[0,0],"
                                          "[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[1,0]]}",
                                          "127.0.0.1"); },
        [&] { processor.receiveFromOtherInstance ("127.0.0.1", 22, 1.0f); },
    };
    for (const auto& change : fromOutside)
    {
        change();
        QrvTest::pumpMessages (pastTheCopyDelayMs);
        EXPECT_TRUE (QrvTest::internalsOf (processor).dualMono().load());
        EXPECT_FLOAT_EQ (plainValue (processor, "15"), 0.0f);
        // Switches Dual Mono back off between the two sources, so the second source starts from
        // off.
        setPlain (processor, "22", 0);
        QrvTest::pumpMessages (pastTheCopyDelayMs);
    }

    // A change made while restoringState is set also copies nothing, even after the copy delay.
    QrvTest::internalsOf (processor).restoringState() = true;
    setPlain (processor, "22", 1);
    QrvTest::internalsOf (processor).restoringState() = false;
    QrvTest::pumpMessages (pastTheCopyDelayMs);
    EXPECT_FLOAT_EQ (plainValue (processor, "15"), 0.0f);
}

TEST (ParameterExchange, HostThreadChangesReachTheTreeOnTheMessageThread)
{
    PluginProcessor processor;
    // Sets the parameter from a thread other than the message thread, as a host's audio or
    // automation thread may.
    std::thread host ([&] { setPlain (processor, "22", 1); });
    host.join();

    // The parameter itself changed at once; the tree follows on the message thread.
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("22")->getValue(), 1.0f);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return (bool) processor.getValueTreeState().state[QRV::DUAL_MONO]; }, 2000));
}

TEST (ParameterExchange, OtherInstancesBoundToTheSameUnitFollow)
{
    // Only instances bound to the same address and past their first report may follow a change.
    // Here elsewhere has a different address, and unbound has none.
    PluginProcessor first, second, elsewhere, unbound;
    bindToUnit (first, "127.0.0.1");
    bindToUnit (second, "127.0.0.1");
    bindToUnit (elsewhere, "127.0.0.2");
    QrvTest::internalsOf (unbound).pluginInitValue() = false;

    setPlain (first, "0", 120);
    EXPECT_FLOAT_EQ (plainValue (second, "0"), 120.0f);
    // The echo window opens on the receiving instance for that number, not on the sender.
    EXPECT_TRUE (second.isEchoWindowOpen (0));
    EXPECT_FALSE (first.isEchoWindowOpen (0));
    EXPECT_FLOAT_EQ (plainValue (elsewhere, "0"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (unbound, "0"), 0.0f);

    // Scaled on the way: Meter Image 3 travels as 4 and arrives as 3.
    setPlain (first, "6", 3);
    EXPECT_FLOAT_EQ (plainValue (second, "6"), 3.0f);

    // While the unit has not reported yet, nothing is handed on.
    QrvTest::internalsOf (first).pluginInitValue() = true;
    setPlain (first, "1", 50);
    EXPECT_FLOAT_EQ (plainValue (second, "1"), 0.0f);
}

TEST (ParameterExchange, EchoWindowCloses)
{
    PluginProcessor processor;
    bindToUnit (processor, "127.0.0.1");
    processor.receiveFromOtherInstance ("127.0.0.1", 3, 30.0f);
    EXPECT_TRUE (processor.isEchoWindowOpen (3));
    EXPECT_FALSE (processor.isEchoWindowOpen (2));
    // Sleeping without pumping messages shows the window is judged by elapsed time when it is
    // asked about.
    juce::Thread::sleep (PluginProcessor::echoWindowMs + 20);
    EXPECT_FALSE (processor.isEchoWindowOpen (3));

    // 30 names no parameter, so the value is dropped without opening a window.
    processor.receiveFromOtherInstance ("127.0.0.1", 30, 1.0f); // no such number: no window, no crash
    EXPECT_FALSE (processor.isEchoWindowOpen (30));
}

TEST (ParameterExchange, MigratesLegacyProperties)
{
    PluginProcessor processor;
    processor.getValueTreeState().state.setProperty (QRV::METER_IMAGE_INDEX, 5, nullptr);
    processor.getValueTreeState().state.setProperty (QRV::BRIGHTNESS_SCREEN_LED, 40, nullptr);

    // Each old tree property is moved into its parameter and then removed from the tree.
    processor.migratePropertyToParameter (QRV::METER_IMAGE_INDEX, "6");
    processor.migratePropertyToParameter (QRV::BRIGHTNESS_SCREEN_LED, "7");

    EXPECT_FLOAT_EQ (plainValue (processor, "6"), 5.0f);
    // 40 is clamped to parameter 7's top of 15 during the migration.
    EXPECT_FLOAT_EQ (plainValue (processor, "7"), 15.0f);
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty (QRV::METER_IMAGE_INDEX));
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty (QRV::BRIGHTNESS_SCREEN_LED));
}
