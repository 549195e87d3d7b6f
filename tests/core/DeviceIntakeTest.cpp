// The unit's knob and meter reports reaching the parameters and the tree.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "core/SentValueHold.h"
#include "platform/Clock.h"
#include "support/MessageLoop.h"

using QRV::PluginProcessor;

namespace
{
constexpr const char* unitIp = "10.0.0.2";

// Binds the processor to a unit address at construction, so reports from that address are taken
// and reports from any other address, or from none, are ignored.
struct BoundProcessor : PluginProcessor
{
    BoundProcessor() { getValueTreeState().state.setProperty (QRV::DEVICE_IP, unitIp, nullptr); }

    // Every report sent through here comes from the bound address.
    void report (const juce::String& text) { handleDeviceJson (text, unitIp); }

    // The parameter's plain, unnormalised value.
    float plain (const char* id) { return getValueTreeState().getRawParameterValue (id)->load(); }

    // The MANUAL_OVERRIDE child of the parameter's node in the state tree, or an invalid tree when
    // there is none.
    juce::ValueTree overrideChildOf (const char* id)
    {
        return getValueTreeState().state.getChildWithProperty (QRV::PARAM_ID, id).getChildWithName (QRV::MANUAL_OVERRIDE);
    }
};
} // namespace

TEST (DeviceIntake, KnobsSetParametersAndOverrideFlags)
{
    BoundProcessor processor;
    // Each knob is a [value, override flag] pair and its place in the array is the parameter id:
    // parameter 0 takes 100 without override, parameter 1 takes 50 with it.
    processor.report (R"({"knobs":[[100,0],[50,1]]})");

    EXPECT_FLOAT_EQ (processor.plain ("0"), 100.0f);
    EXPECT_FLOAT_EQ (processor.plain ("1"), 50.0f);
    EXPECT_FALSE ((bool) processor.overrideChildOf ("0")[QRV::MANUAL_OVERRIDE]);
    EXPECT_TRUE ((bool) processor.overrideChildOf ("1")[QRV::MANUAL_OVERRIDE]);
    // A complete knob report clears PLUGIN_INIT.
    EXPECT_FALSE ((bool) QrvTest::internalsOf (processor).pluginInitValue().getValue());

    // Later reports change the flag; there is never a second child.
    processor.report (R"({"knobs":[[100,1],[50,0]]})");
    // Sent twice, so the existing override child has to be reused the second time.
    processor.report (R"({"knobs":[[100,1],[50,0]]})");
    const auto parameterChild = processor.getValueTreeState().state.getChildWithProperty (QRV::PARAM_ID, "0");
    EXPECT_EQ (parameterChild.getNumChildren(), 1);
    EXPECT_TRUE ((bool) processor.overrideChildOf ("0")[QRV::MANUAL_OVERRIDE]);
}

TEST (DeviceIntake, ReportsFromElsewhereOrMalformedChangeNothing)
{
    BoundProcessor processor;
    processor.handleDeviceJson (R"({"knobs":[[100,0]]})", "10.0.0.3");
    processor.handleDeviceJson (R"({"knobs":[[100,0]]})", "");
    processor.report ("");
    processor.report ("[[[[");
    // 1e400 is beyond the range of a double; this report changes nothing either.
    processor.report (R"({"knobs":[[1e400,0]]})");
    EXPECT_FLOAT_EQ (processor.plain ("0"), 0.0f);
    EXPECT_TRUE ((bool) QrvTest::internalsOf (processor).pluginInitValue().getValue());
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty (QRV::COMP));

    // "knobs" that isn't an array is ignored; the meters still count.
    processor.report (R"({"knobs":"x", "comp":5})");
    EXPECT_EQ ((int) processor.getValueTreeState().state[QRV::COMP], 5);

    // A bad element ends the intake there: earlier values stand, start-up goes on.
    processor.report (R"({"knobs":[[10,0],[20,0],"bad",[30,0]], "comp":[1,2]})");
    // The bad element sits at index 2, so parameter 2 keeps its 0, and [30,0] at index 3 is never
    // reached.
    EXPECT_FLOAT_EQ (processor.plain ("0"), 10.0f);
    EXPECT_FLOAT_EQ (processor.plain ("1"), 20.0f);
    EXPECT_FLOAT_EQ (processor.plain ("2"), 0.0f);
    // An incomplete report leaves PLUGIN_INIT set.
    EXPECT_TRUE ((bool) QrvTest::internalsOf (processor).pluginInitValue().getValue());
    EXPECT_EQ ((int) processor.getValueTreeState().state[QRV::COMP], 5); // meters of a stopped report are not read
}

TEST (DeviceIntake, Meters)
{
    struct Case
    {
        const char* text;
        int comp, compR; // -1: absent
    };
    // A two-element comp array feeds COMP from its second value and COMP_R from its first. One
    // element or a bare integer sets only COMP, and a fraction or a string sets nothing. 1e300 in
    // the first place comes out as the largest int.
    const Case cases[] {
        { R"({"comp":[12,34]})", 34, 12 }, { R"({"comp":[7]})", 7, -1 }, { R"({"comp":5})", 5, -1 },
        { R"({"comp":5.5})", -1, -1 },     { R"({"comp":"5"})", -1, -1 }, { R"({"comp":[1e300,2]})", 2, 2147483647 },
    };
    for (const auto& c : cases)
    {
        BoundProcessor processor;
        processor.report (c.text);
        const auto& state = processor.getValueTreeState().state;
        EXPECT_EQ (state.hasProperty (QRV::COMP) ? (int) state[QRV::COMP] : -1, c.comp) << c.text;
        EXPECT_EQ (state.hasProperty (QRV::COMP_R) ? (int) state[QRV::COMP_R] : -1, c.compR) << c.text;
    }
}

TEST (DeviceIntake, DraggingHoldsBackAllButOverriddenControls)
{
    BoundProcessor processor;
    // While a drag is flagged, only knobs marked as overridden are taken.
    processor.getValueTreeState().state.setProperty (QRV::MOUSE_DRAG, true, nullptr);
    processor.report (R"({"knobs":[[100,0],[50,1]]})");
    EXPECT_FLOAT_EQ (processor.plain ("0"), 0.0f);
    EXPECT_FLOAT_EQ (processor.plain ("1"), 50.0f);
}

TEST (DeviceIntake, RestoreFilterHoldsBackStaleReports)
{
    BoundProcessor processor;
    // With resync armed and start-up over, knob reports are held against what was last sent to the
    // unit.
    QrvTest::internalsOf (processor).resyncArmed() = true;
    QrvTest::internalsOf (processor).pluginInitValue() = false;

    // Not pushed yet: held back, unless overridden.
    processor.report (R"({"knobs":[[200,0],[60,1]]})");
    EXPECT_FLOAT_EQ (processor.plain ("0"), 0.0f);
    EXPECT_FLOAT_EQ (processor.plain ("1"), 60.0f);

    // Pushed as 120 just now: 200 is held back, 120.3 is taken at once.
    QrvTest::internalsOf (processor).lastSentTime (0).store (QRV::Platform::Clock::millisecondCounter());
    QrvTest::internalsOf (processor).lastSentValue (0).store (120.0f);
    processor.report (R"({"knobs":[[200,0]]})");
    EXPECT_FLOAT_EQ (processor.plain ("0"), 0.0f);
    // 120.3 lies close enough to the sent 120 to be taken as the unit confirming it; 200 does not.
    processor.report (R"({"knobs":[[120.3,0]]})");
    EXPECT_NEAR (processor.plain ("0"), 120.3f, 0.01f);

    // From 2000 ms after the push any report is taken.
    QrvTest::internalsOf (processor).lastSentTime (0).store (QRV::Platform::Clock::millisecondCounter() - 2001u);
    processor.report (R"({"knobs":[[200,0]]})");
    EXPECT_FLOAT_EQ (processor.plain ("0"), 200.0f);
}

// A report sent before the unit took the Dual Mono switch and the copy still
// carries the old values: it must not undo them.
TEST (DeviceIntake, StaleReportsDoNotUndoTheDualMonoCopy)
{
    BoundProcessor processor;
    QrvTest::internalsOf (processor).pluginInitValue() = false;
    processor.report (R"({"knobs":[[200,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[3,0],[0,0],[0,0],[0,0],[0,0],[10,0]]})");
    ASSERT_FLOAT_EQ (processor.plain ("15"), 10.0f);

    // Turning parameter 22 on must bring parameter 15 to 200, the value parameter 0 holds, once
    // the message loop has run.
    processor.getValueTreeState().getParameter ("22")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return processor.plain ("15") == 200.0f; }, 2000));

    // Stale: Dual Mono off, Mode without the offset, Attack2 as it was.
    const auto stale = R"({"knobs":[[200,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[3,0],[0,0],[0,0],[0,0],[0,0],[10,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0]]})";
    processor.report (stale);
    EXPECT_FLOAT_EQ (processor.plain ("15"), 200.0f);
    EXPECT_FLOAT_EQ (processor.plain ("22"), 1.0f);
    EXPECT_FLOAT_EQ (processor.plain ("10"), 3.0f);

    // The unit has taken it; from then on its reports are followed again.
    processor.report (R"({"knobs":[[200,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[15,0],[0,0],[0,0],[0,0],[0,0],[200,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[1,0]]})");
    processor.report (R"({"knobs":[[200,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[15,0],[0,0],[0,0],[0,0],[0,0],[90,0],[0,0],[0,0],[0,0],[0,0],[0,0],[0,0],[1,0]]})");
    EXPECT_FLOAT_EQ (processor.plain ("15"), 90.0f);
}

TEST (SentValueHold, HoldsUntilConfirmedOrRunOut)
{
    QRV::SentValueHold hold;
    // 0xfffffff0 is 16 below the wrap, so start + holdMs - 1 passes zero whenever holdMs is above
    // 16, and the elapsed time must still come out right.
    const uint32_t start = 0xfffffff0u; // across the counter's wrap
    hold.hold (15, 200.0f, start);
    // A different value for the held id is held back within the hold time; another id is not.
    EXPECT_TRUE (hold.holdsBack (15, 10.0f, start + 5));
    EXPECT_FALSE (hold.holdsBack (16, 10.0f, start + 5));
    // 200.4 is close enough to the held 200 to count as confirmed, which releases the hold, so the
    // next differing value passes as well.
    EXPECT_FALSE (hold.holdsBack (15, 200.4f, start + 6)); // confirmed: released
    EXPECT_FALSE (hold.holdsBack (15, 10.0f, start + 7));

    hold.hold (15, 200.0f, start);
    // The hold still applies at holdMs - 1 and ends exactly at holdMs.
    EXPECT_TRUE (hold.holdsBack (15, 10.0f, start + QRV::SentValueHold::holdMs - 1));
    EXPECT_FALSE (hold.holdsBack (15, 10.0f, start + QRV::SentValueHold::holdMs));

    hold.hold (3, 1.0f, 0);
    hold.releaseAll();
    EXPECT_FALSE (hold.holdsBack (3, 0.0f, 1));
    // Ids -1 and 23 were never held and are not held back.
    EXPECT_FALSE (hold.holdsBack (-1, 0.0f, 1));
    EXPECT_FALSE (hold.holdsBack (23, 0.0f, 1));
}

TEST (DeviceIntake, ArrivesThroughTheStateTree)
{
    BoundProcessor processor;
    // Setting the report property on the state tree runs the intake by itself, with no direct
    // call.
    processor.getValueTreeState().state.setProperty (QRV::UDP_JSON_DATA_KNOBS, R"({"knobs":[[0,0],[0,0],[77,0]]})", nullptr);
    processor.getValueTreeState().state.setProperty (QRV::UDP_JSON_DATA_COMP, R"({"comp":[3,4]})", nullptr);
    EXPECT_FLOAT_EQ (processor.plain ("2"), 77.0f);
    EXPECT_EQ ((int) processor.getValueTreeState().state[QRV::COMP], 4);

    // PLUGIN_INIT turning true runs the last knob report again.
    processor.getValueTreeState().getParameter ("2")->setValueNotifyingHost (0.0f);
    QrvTest::internalsOf (processor).pluginInitValue() = true;
    EXPECT_FLOAT_EQ (processor.plain ("2"), 77.0f);
}
