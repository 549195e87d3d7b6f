// The front panel's background, the knobs with their override lamps and the
// titled slider and combo box of the settings page.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "gui/BackgroundImage.h"
#include "gui/LabeledComboBox.h"
#include "gui/LabeledSlider.h"
#include "gui/OverrideLED.h"
#include "gui/SliderWithOverrideLED.h"
#include "gui/PaintProbe.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <thread>

using QrvGuiTest::closeTo;
using QrvGuiTest::isBlank;
using QrvGuiTest::renderPaint;

namespace
{
// Pure colours for the bands of the test pictures, so closeTo tells which band of which copy lands
// at a row.
const juce::Colour red { 0xffff0000 };
const juce::Colour blue { 0xff0000ff };

// Returns the state child whose PARAM_ID equals id, or an invalid tree when none matches.
juce::ValueTree parameterNode (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return apvts.state.getChildWithProperty (QRV::PARAM_ID, id);
}

// Stores an override flag the way the unit's reports are stored: one
// MANUAL_OVERRIDE child, appended on the first report, updated afterwards.
void storeOverride (juce::ValueTree node, bool overridden)
{
    auto child = node.getChildWithName (QRV::MANUAL_OVERRIDE);
    // Later reports only set the property. A ValueTree notifies listeners only when the value
    // actually changes, so storing the same flag again is silent.
    if (child.isValid())
    {
        child.setProperty (QRV::MANUAL_OVERRIDE, overridden, nullptr);
        return;
    }
    juce::ValueTree created (QRV::MANUAL_OVERRIDE);
    created.setProperty (QRV::MANUAL_OVERRIDE, overridden, nullptr);
    node.appendChild (created, nullptr);
}

// The lamp counts as lit when visible, and the knob counts as locked when its slider is disabled.
bool lampLit (const QRV::SliderWithOverrideLED& knob) { return knob.led.isVisible(); }
bool knobLocked (const QRV::SliderWithOverrideLED& knob) { return ! knob.slider.isEnabled(); }

// Reads the plain (not normalised) value through the parameter's atomic.
float plainValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return apvts.getRawParameterValue (id)->load();
}

// setValueNotifyingHost takes a 0..1 value, so the plain value is converted with the parameter's
// own range first.
void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const char* id, float value)
{
    auto* parameter = apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A fresh processor for each test. The apvts reference is initialised after processor because
// members are built in declaration order.
class ControlWidgets : public ::testing::Test
{
protected:
    QRV::PluginProcessor processor;
    juce::AudioProcessorValueTreeState& apvts = processor.getValueTreeState();
};
} // namespace

//==============================================================================
TEST (BackgroundImage, WithoutPictureDrawsNothing)
{
    for (bool dual : { false, true })
    {
        // An empty juce::Image stands for "no picture", in both single and dual mono.
        QRV::BackgroundImage background { juce::Image() };
        background.setDualMono (dual);
        background.setSize (160, 874);
        EXPECT_TRUE (isBlank (renderPaint (background))) << "dual mono " << dual;
    }
}

TEST (BackgroundImage, SingleCopyStretchesThePictureOverTheWholeComponent)
{
    // As the checks show, the picture is red on top and blue below. Stretched to 437 rows, the
    // boundary falls near row 218.
    QRV::BackgroundImage background { QrvGuiTest::twoBandImage (40, 20, red, blue) };
    background.setSize (160, 437);
    const auto out = renderPaint (background);

    EXPECT_TRUE (closeTo (out.getPixelAt (0, 0), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (159, 200), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 240), blue));
    EXPECT_TRUE (closeTo (out.getPixelAt (159, 436), blue));
}

struct DualMonoCase
{
    int height;
    // Expected height of the upper copy; the lower copy gets height - upper.
    int upperHeight;
};

class BackgroundDualMono : public ::testing::TestWithParam<DualMonoCase>
{
};

// Both copies show the whole picture; with an odd height the lower one gets
// the spare row, so the last row is covered too.
TEST_P (BackgroundDualMono, DrawsTwoCompleteCopies)
{
    // Each copy is probed at its first row, a quarter of the way down, three quarters of the way
    // down and its last row.
    const auto [height, upper] = GetParam();
    QRV::BackgroundImage background { QrvGuiTest::twoBandImage (40, 20, red, blue) };
    background.setDualMono (true);
    background.setSize (160, height);
    const auto out = renderPaint (background);

    EXPECT_TRUE (closeTo (out.getPixelAt (80, 0), red));
    const auto lower = height - upper;
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper / 4), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper * 3 / 4), blue));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper - 1), blue));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper + lower / 4), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, upper + lower * 3 / 4), blue));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, height - 1), blue));
}

// 874 splits 437 / 437. 875 gives the spare row to the lower copy (437 / 438). 101 splits 50 / 51.
INSTANTIATE_TEST_SUITE_P (Heights, BackgroundDualMono,
                          ::testing::Values (DualMonoCase { 874, 437 }, DualMonoCase { 875, 437 }, DualMonoCase { 101, 50 }));

// Channel two's copy comes from its own picture when it has one; outside dual
// mono, and once the picture is taken away, the upper picture is drawn as before.
TEST (BackgroundImage, LowerCopyComesFromItsOwnPicture)
{
    const auto green = juce::Colours::green;
    QRV::BackgroundImage background { QrvGuiTest::twoBandImage (40, 20, red, blue) };
    background.setLowerImage (QrvGuiTest::twoBandImage (40, 20, green, green));
    background.setSize (160, 874);

    auto out = renderPaint (background);
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 100), red)) << "single copy";
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 500), blue)) << "single copy";

    background.setDualMono (true);
    out = renderPaint (background);
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 100), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 400), blue));
    // For height 874, rows 437 to 873 belong to the lower copy, which comes entirely from the
    // green picture.
    for (const int y : { 437, 500, 800, 873 })
        EXPECT_TRUE (closeTo (out.getPixelAt (80, y), green)) << "row " << y;

    background.setLowerImage (juce::Image());
    // Setting an empty lower picture drops the stored lower image entirely.
    EXPECT_EQ (background.lowerImage, nullptr);
    out = renderPaint (background);
    // With the lower picture gone, the lower copy is red then blue again: row 500 falls in its top
    // band and row 800 in its bottom band.
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 500), red));
    EXPECT_TRUE (closeTo (out.getPixelAt (80, 800), blue));
}

// The stretched picture is kept in the component's image cache: a flag stored
// without a repaint shows only after the next repaint.
TEST (BackgroundImage, IsBufferedAndRedrawnOnRepaint)
{
    // A parent is needed so that createComponentSnapshot paints the child through its cached
    // image.
    juce::Component parent;
    parent.setSize (160, 874);
    QRV::BackgroundImage background { QrvGuiTest::twoBandImage (40, 20, red, blue) };
    parent.addAndMakeVisible (background);
    background.setBounds (parent.getLocalBounds());
    // The buffering checks below rely on this cache existing.
    ASSERT_NE (background.getCachedComponentImage(), nullptr);

    // Each call renders a full snapshot of the parent and reads column 80.
    const auto rowAt = [&parent] (int y) { return parent.createComponentSnapshot (parent.getLocalBounds()).getPixelAt (80, y); };
    // One copy: red above 437, blue below. Two copies: each half red, then blue.
    EXPECT_TRUE (closeTo (rowAt (300), red));
    EXPECT_TRUE (closeTo (rowAt (570), blue));

    // Writes the field directly, bypassing setDualMono, so no repaint is requested and the cached
    // single copy is still shown.
    background.dualMono = true;
    EXPECT_TRUE (closeTo (rowAt (300), red)) << "drawn again without a repaint";

    background.repaint();
    // With two 437-row copies, row 300 falls in the blue lower band of the upper copy, and row 570
    // in the red top band of the lower copy.
    EXPECT_TRUE (closeTo (rowAt (300), blue));
    EXPECT_TRUE (closeTo (rowAt (570), red));

    // Going back to one copy through the setter shows at once, so setDualMono triggers the redraw
    // itself.
    background.setDualMono (false);
    EXPECT_TRUE (closeTo (rowAt (300), red));

    // setImage likewise redraws: row 0 now takes the new picture's top band.
    background.setImage (QrvGuiTest::twoBandImage (40, 20, blue, red));
    EXPECT_TRUE (closeTo (rowAt (0), blue));
}

//==============================================================================
TEST (OverrideLED, StartsHiddenTenPixelsRed)
{
    QRV::OverrideLED led;
    EXPECT_EQ (QRV::OverrideLED::ledColourId, 0x2000000);
    EXPECT_FALSE (led.isVisible());
    // A hidden 10 x 10 lamp at the origin until a knob positions it.
    EXPECT_EQ (led.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (led.findColour (QRV::OverrideLED::ledColourId), red);
}

TEST (OverrideLED, LitLampIsARoundedBoxInItsColour)
{
    QRV::OverrideLED led;
    led.setVisible (true);
    auto out = renderPaint (led);
    EXPECT_EQ (out.getPixelAt (5, 5), red);
    // The corner pixel is mostly transparent because the box is rounded.
    EXPECT_LT (out.getPixelAt (0, 0).getAlpha(), 128) << "rounded corner";
    // The faint dark outline takes some red off the edge.
    EXPECT_LT (out.getPixelAt (5, 9).getRed(), 255);

    led.setColour (QRV::OverrideLED::ledColourId, juce::Colours::lime);
    out = renderPaint (led);
    EXPECT_EQ (out.getPixelAt (5, 5), juce::Colours::lime);
}

TEST (OverrideLED, HiddenLampDrawsNothing)
{
    QRV::OverrideLED led;
    EXPECT_TRUE (isBlank (renderPaint (led)));

    led.setVisible (true);
    // Even a visible lamp paints nothing at zero size.
    led.setSize (0, 0);
    EXPECT_TRUE (isBlank (renderPaint (led)));
}

//==============================================================================
TEST_F (ControlWidgets, KnobStartsWithSliderAndHiddenLamp)
{
    QRV::SliderWithOverrideLED knob (parameterNode (apvts, "0"));
    // Children are added slider first, lamp second, so the lamp sits above the slider.
    ASSERT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_EQ (knob.getChildComponent (0), &knob.slider);
    EXPECT_EQ (knob.getChildComponent (1), &knob.led);
    EXPECT_TRUE (knob.slider.isVisible());
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
}

TEST_F (ControlWidgets, LampLightsAndKnobLocksWhileTheUnitOverrides)
{
    auto node = parameterNode (apvts, "0");
    QRV::SliderWithOverrideLED knob (node);
    knob.setSize (100, 80);

    // The first report appends the child: no property change is heard yet.
    storeOverride (node, true);
    EXPECT_FALSE (lampLit (knob));

    storeOverride (node, false);
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));

    storeOverride (node, true);
    EXPECT_TRUE (lampLit (knob));
    EXPECT_TRUE (knobLocked (knob));
    // The lamp sits 2 pixels in from the bottom-right corner: 100 - 10 - 2 = 88 and 80 - 10 - 2 =
    // 68. The slider keeps the whole knob.
    EXPECT_EQ (knob.led.getBounds(), juce::Rectangle<int> (88, 68, 10, 10));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 100, 80));

    storeOverride (node, false);
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));
}

TEST_F (ControlWidgets, LampFollowsTheUnitsReports)
{
    // The device address matches the sender passed to handleDeviceJson below.
    apvts.state.setProperty (QRV::DEVICE_IP, "10.0.0.2", nullptr);
    QRV::SliderWithOverrideLED knob (parameterNode (apvts, "1"));

    // In these reports the second pair drives parameter "1", and its second number is the override
    // flag.
    processor.handleDeviceJson (R"({"knobs":[[0,0],[50,1]]})", "10.0.0.2");
    EXPECT_FALSE (lampLit (knob)) << "the first report only creates the flag";

    processor.handleDeviceJson (R"({"knobs":[[0,0],[50,0]]})", "10.0.0.2");
    processor.handleDeviceJson (R"({"knobs":[[0,0],[50,1]]})", "10.0.0.2");
    EXPECT_TRUE (lampLit (knob));
    EXPECT_TRUE (knobLocked (knob));

    processor.handleDeviceJson (R"({"knobs":[[0,0],[50,0]]})", "10.0.0.2");
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));
}

TEST_F (ControlWidgets, FlagHeldBeforeConstructionShowsOnlyAfterItsNextChange)
{
    auto node = parameterNode (apvts, "2");
    // The flag is already true when the knob is built. The constructor does not read it, so the
    // knob starts unlit.
    storeOverride (node, true);

    QRV::SliderWithOverrideLED knob (node);
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));

    storeOverride (node, true); // same value: no notification
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));

    storeOverride (node, false);
    storeOverride (node, true);
    EXPECT_TRUE (lampLit (knob));
    EXPECT_TRUE (knobLocked (knob));
}

// Only changes to the MANUAL_OVERRIDE property count. A new PARAM_VALUE on the node, CONNECTION on
// the child and a parameter value change all leave the lamp and lock as the flag set them.
TEST_F (ControlWidgets, OtherPropertiesUnderTheNodeLeaveLampAndKnobAlone)
{
    auto node = parameterNode (apvts, "3");
    QRV::SliderWithOverrideLED knob (node);
    storeOverride (node, false);

    for (bool lit : { false, true })
    {
        storeOverride (node, lit);
        node.setProperty (QRV::PARAM_VALUE, lit ? 12.0 : 34.0, nullptr);
        node.getChildWithName (QRV::MANUAL_OVERRIDE).setProperty (QRV::CONNECTION, ! lit, nullptr);
        setPlainValue (apvts, "3", lit ? 200.0f : 100.0f);
        EXPECT_EQ (lampLit (knob), lit);
        EXPECT_EQ (knobLocked (knob), lit);
    }
}

TEST_F (ControlWidgets, HiddenLampKeepsItsBoundsUntilShownAgain)
{
    auto node = parameterNode (apvts, "8");
    QRV::SliderWithOverrideLED knob (node);
    knob.setSize (100, 100);
    storeOverride (node, false);
    storeOverride (node, true);
    // In a 100 x 100 knob the lamp sits at 100 - 12 = 88 on both axes.
    EXPECT_EQ (knob.led.getBounds(), juce::Rectangle<int> (88, 88, 10, 10));

    storeOverride (node, false);
    // Resizing moves the slider but not the hidden lamp. The lamp is placed again only when it is
    // shown: 50 - 12 = 38 and 40 - 12 = 28.
    knob.setSize (50, 40);
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    EXPECT_EQ (knob.led.getBounds(), juce::Rectangle<int> (88, 88, 10, 10));

    storeOverride (node, true);
    EXPECT_EQ (knob.led.getBounds(), juce::Rectangle<int> (38, 28, 10, 10));
}

TEST (SliderWithOverrideLED, WithoutParameterNodeTheLampNeverLights)
{
    // With an invalid node nothing is listened to, yet the slider still fills the knob.
    QRV::SliderWithOverrideLED knob { juce::ValueTree() };
    knob.setSize (60, 60);
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
}

// The unit's flag may be stored off the message thread: the knob takes the
// message manager's lock for its changes.
TEST (SliderWithOverrideLED, FlagStoredOnAnotherThreadReachesTheKnob)
{
    // A standalone node outside any processor state, shaped like a parameter node.
    juce::ValueTree node (QRV::PARAM);
    node.setProperty (QRV::PARAM_ID, "0", nullptr);
    storeOverride (node, false);
    QRV::SliderWithOverrideLED knob (node);
    knob.setSize (40, 40);

    std::atomic<bool> written { false };
    std::thread writer ([&] {
        storeOverride (node, true);
        written = true;
    });
    // The main thread runs the message loop until the writer is done, with a limit of 10000. A
    // MessageManagerLock taken on another thread is granted only while the message loop runs, so
    // joining before pumping could block both threads.
    const bool done = QrvTest::pumpUntil ([&] { return written.load(); }, 10000);
    writer.join();
    ASSERT_TRUE (done);
    EXPECT_TRUE (lampLit (knob));
    EXPECT_TRUE (knobLocked (knob));
    // A 40 x 40 knob puts the lamp at 40 - 12 = 28 on both axes.
    EXPECT_EQ (knob.led.getBounds(), juce::Rectangle<int> (28, 28, 10, 10));
}

// A preset load replaces the state tree: a knob stays on the node it was
// built with until it is given the new one.
TEST_F (ControlWidgets, KnobFollowsAReplacedTreeOnlyWhenGivenTheNewNode)
{
    auto oldNode = parameterNode (apvts, "0");
    storeOverride (oldNode, false);
    QRV::SliderWithOverrideLED knob (oldNode);

    // Replacing the state with a copy gives parameter nodes that are different objects; the ASSERT
    // makes sure of that.
    apvts.replaceState (apvts.state.createCopy());
    auto newNode = parameterNode (apvts, "0");
    ASSERT_FALSE (newNode == oldNode);

    storeOverride (newNode, true);
    EXPECT_FALSE (lampLit (knob));
    storeOverride (oldNode, true);
    EXPECT_TRUE (lampLit (knob)) << "still hears the node it was built with";

    // Rebinding does not read the new node's flag. It only switches which node's later changes are
    // heard.
    knob.setParamNode (newNode);
    EXPECT_TRUE (lampLit (knob)) << "rebinding alone changes nothing on screen";
    storeOverride (oldNode, false);
    EXPECT_TRUE (lampLit (knob));
    storeOverride (newNode, false);
    EXPECT_FALSE (lampLit (knob));
    EXPECT_FALSE (knobLocked (knob));
}

//==============================================================================
TEST_F (ControlWidgets, ParameterFormSliderFollowsAndMovesItsParameter)
{
    auto& parameter = *apvts.getParameter ("7");
    // A parameter-bound slider. The checks expect parameter "7" to range from 0 to 15 with a
    // default of 8.
    LabeledSlider brightness (parameter, apvts, "Brightness Screen & LED");

    EXPECT_EQ (brightness.getText(), "Brightness Screen & LED");
    EXPECT_EQ (brightness.name, "Brightness Screen & LED");
    EXPECT_EQ (brightness.getTextLabelPosition().getFlags(), juce::Justification::centredTop);
    EXPECT_NE (brightness.attachment, nullptr);
    EXPECT_EQ (brightness.getIndexOfChildComponent (&brightness.slider), 0);
    EXPECT_TRUE (brightness.slider.isVisible());
    EXPECT_EQ (brightness.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (brightness.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_DOUBLE_EQ (brightness.slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (brightness.slider.getMaximum(), 15.0);
    EXPECT_DOUBLE_EQ (brightness.slider.getValue(), 8.0);
    EXPECT_EQ (brightness.slider.getTextFromValue (8.0), "8");

    setPlainValue (apvts, "7", 3.0f);
    EXPECT_DOUBLE_EQ (brightness.slider.getValue(), 3.0);

    // Synchronous notification lets the attachment write the parameter before the next check.
    brightness.slider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (apvts, "7"), 12.0f);
}

TEST_F (ControlWidgets, ParameterFormSliderNeitherListensToNorWritesTheTree)
{
    // Bound to parameter "7" but titled like the root property. The checks show that the title
    // creates no link to that property in either direction.
    LabeledSlider brightness (*apvts.getParameter ("7"), apvts, "BALANCE");
    const auto before = brightness.slider.getValue();

    apvts.state.setProperty (QRV::BALANCE, 2.0, nullptr);
    // Lets any asynchronous update run before the check.
    QrvTest::pumpMessages (50);
    EXPECT_DOUBLE_EQ (brightness.slider.getValue(), before);

    brightness.slider.setValue (4.0, juce::sendNotificationSync);
    QrvTest::pumpMessages (50);
    EXPECT_DOUBLE_EQ ((double) apvts.state[QRV::BALANCE], 2.0);
}

namespace
{
std::unique_ptr<LabeledSlider> makeBalanceSlider (juce::AudioProcessorValueTreeState& apvts)
{
    // The property form: property, state, minimum -3, maximum 3, step 0.5, initial 0.
    return std::make_unique<LabeledSlider> (QRV::BALANCE, apvts, -3.0, 3.0, 0.5, 0.0);
}
} // namespace

TEST_F (ControlWidgets, PropertyFormSliderIsTitledByItsPropertyAndStartsQuietly)
{
    auto balance = makeBalanceSlider (apvts);
    EXPECT_EQ (balance->getText(), "BALANCE");
    EXPECT_EQ (balance->name, "BALANCE");
    EXPECT_EQ (balance->attachment, nullptr);
    EXPECT_EQ (balance->getTextLabelPosition().getFlags(), juce::Justification::centredTop);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (balance->slider.getInterval(), 0.5);
    EXPECT_EQ (balance->slider.getTextFromValue (1.5), "1.5");
    // Values are shown with one decimal, so -3 reads as -3.0.
    EXPECT_EQ (balance->slider.getTextFromValue (-3.0), "-3.0");

    // The initial value is set without notification: nothing is written.
    QrvTest::pumpMessages (50);
    EXPECT_FALSE (apvts.state.hasProperty (QRV::BALANCE));
}

TEST_F (ControlWidgets, BalanceSliderMovesInHalfStepsBetweenMinusAndPlusThree)
{
    auto balance = makeBalanceSlider (apvts);
    // Pairs of asked and shown values: 1.2 and 1.3 snap to the nearest half step. -3.7 and 4.0 are
    // clamped to the range ends. The written property always equals the shown value.
    const std::pair<double, double> cases[] {
        { 1.2, 1.0 }, { 1.3, 1.5 }, { -2.9, -3.0 }, { -3.7, -3.0 }, { 4.0, 3.0 }, { 0.6, 0.5 },
    };
    for (const auto& [asked, shown] : cases)
    {
        balance->slider.setValue (asked, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (balance->slider.getValue(), shown) << asked;
        EXPECT_DOUBLE_EQ ((double) apvts.state[QRV::BALANCE], shown) << "written at once for " << asked;
    }
    // The value is stored as a double, not as text.
    EXPECT_TRUE (apvts.state[QRV::BALANCE].isDouble());
}

namespace
{
// Counts the slider's change notifications so the deferred notification and its write-back can be
// observed.
struct ChangeCounter : juce::Slider::Listener
{
    int changes = 0;
    void sliderValueChanged (juce::Slider*) override { ++changes; }
};
} // namespace

// The slider takes the new value at once; its change notification, and with
// it the write-back of the same value, follows on a later message-loop turn.
TEST_F (ControlWidgets, BalanceWrittenElsewhereMovesTheSliderAndNotifiesLater)
{
    auto balance = makeBalanceSlider (apvts);
    ChangeCounter counter;
    balance->slider.addListener (&counter);

    apvts.state.setProperty (QRV::BALANCE, 2.0, nullptr);
    // The value moves at once, while the change notification is still pending.
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), 2.0);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return counter.changes == 1; }, 5000));
    QrvTest::pumpMessages (50);
    EXPECT_EQ (counter.changes, 1) << "the write-back must not loop";
    EXPECT_DOUBLE_EQ ((double) apvts.state[QRV::BALANCE], 2.0);

    // A restored state holds its numbers as text.
    apvts.state.setProperty (QRV::BALANCE, "-1.5", nullptr);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), -1.5);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return counter.changes == 2; }, 5000));

    // Other root properties don't move it.
    apvts.state.setProperty (QRV::COMP, -800, nullptr);
    QrvTest::pumpMessages (50);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), -1.5);
    EXPECT_EQ (counter.changes, 2);
    balance->slider.removeListener (&counter);
}

// The slider follows apvts.state after a replacement, for both writing and listening, and ignores
// the tree it was built with.
TEST_F (ControlWidgets, PropertyFormSliderWorksOnAReplacedTree)
{
    auto balance = makeBalanceSlider (apvts);
    auto oldTree = apvts.state;
    apvts.replaceState (apvts.state.createCopy());

    balance->slider.setValue (-2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) apvts.state[QRV::BALANCE], -2.0);
    EXPECT_FALSE (oldTree.hasProperty (QRV::BALANCE));

    apvts.state.setProperty (QRV::BALANCE, 1.0, nullptr);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), 1.0);

    oldTree.setProperty (QRV::BALANCE, 3.0, nullptr);
    EXPECT_DOUBLE_EQ (balance->slider.getValue(), 1.0) << "the replaced tree no longer counts";
}

TEST_F (ControlWidgets, PropertyFormSliderStopsListeningWhenDeleted)
{
    auto balance = makeBalanceSlider (apvts);
    apvts.state.setProperty (QRV::BALANCE, 1.0, nullptr);
    // Once deleted, the slider neither writes back nor reacts; the value written afterwards stays
    // 2.5.
    balance.reset();
    apvts.state.setProperty (QRV::BALANCE, 2.5, nullptr);
    QrvTest::pumpMessages (50);
    EXPECT_DOUBLE_EQ ((double) apvts.state[QRV::BALANCE], 2.5);
}

struct InsetCase
{
    int width, height;
    juce::Rectangle<int> slider, comboBox;
};

class GroupFrameInsets : public ::testing::TestWithParam<InsetCase>
{
protected:
    QRV::PluginProcessor processor;
};

// The inner control never gets a negative size.
TEST_P (GroupFrameInsets, InnerControlFitsInside)
{
    const auto& c = GetParam();
    auto& apvts = processor.getValueTreeState();

    LabeledSlider slider (QRV::BALANCE, apvts, -3.0, 3.0, 0.5, 0.0);
    slider.setSize (c.width, c.height);
    EXPECT_EQ (slider.slider.getBounds(), c.slider);

    LabeledComboBox combo ("Change VU Meter Image", *apvts.getParameter ("6"));
    combo.setSize (c.width, c.height);
    EXPECT_EQ (combo.comboBox.getBounds(), c.comboBox);
}

// The slider is inset 10 on each side and the combo box 20: 220 x 80 gives 200 x 60 and 180 x 40.
// Smaller sizes clamp at zero, so 30 x 15 gives the slider 10 x 0.
INSTANTIATE_TEST_SUITE_P (
    Sizes, GroupFrameInsets,
    ::testing::Values (InsetCase { 220, 80, { 10, 10, 200, 60 }, { 20, 20, 180, 40 } },
                       InsetCase { 40, 40, { 10, 10, 20, 20 }, { 20, 20, 0, 0 } },
                       InsetCase { 30, 15, { 10, 10, 10, 0 }, { 20, 20, 0, 0 } },
                       InsetCase { 5, 5, { 10, 10, 0, 0 }, { 20, 20, 0, 0 } }));

//==============================================================================
TEST_F (ControlWidgets, ComboBoxIsTitledAndLeftEmptyForItsOwner)
{
    LabeledComboBox combo ("Change VU Meter Image", *apvts.getParameter ("6"));
    EXPECT_EQ (combo.getText(), "Change VU Meter Image");
    EXPECT_EQ (combo.comboBox.getName(), "Change VU Meter Image");
    EXPECT_EQ (combo.getTextLabelPosition().getFlags(), juce::Justification::centredTop);
    EXPECT_EQ (combo.getIndexOfChildComponent (&combo.comboBox), 0);
    EXPECT_TRUE (combo.comboBox.isVisible());
    // The box starts without items; its owner fills it.
    EXPECT_EQ (combo.comboBox.getNumItems(), 0);
    EXPECT_NE (combo.attachment, nullptr);
}

TEST_F (ControlWidgets, ComboBoxChoiceAndParameterFollowEachOther)
{
    // The value is set before the box exists and its items are added afterwards. Item IDs 1 to 21
    // sit at indices 0 to 20, so the parameter value equals the selected index.
    setPlainValue (apvts, "6", 5.0f);
    LabeledComboBox combo ("Change VU Meter Image", *apvts.getParameter ("6"));
    for (int id = 1; id <= 21; ++id)
        combo.comboBox.addItem (" ", id);

    // The attachment's first update found the box empty.
    EXPECT_EQ (combo.comboBox.getSelectedItemIndex(), -1);
    // Makes the attachment re-read the parameter now that items exist, so value 5 selects index 5.
    combo.sendInitialUpdate();
    EXPECT_EQ (combo.comboBox.getSelectedItemIndex(), 5);

    combo.comboBox.setSelectedItemIndex (12, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (apvts, "6"), 12.0f);

    setPlainValue (apvts, "6", 20.0f);
    // Value 20 selects index 20, whose ID is 21.
    EXPECT_EQ (combo.comboBox.getSelectedId(), 21);
}
