// The "Device Settings" page: brightness, meter image and balance stacked in
// a centred column.
#include <gtest/gtest.h>

#include "common/BareProcessor.h"
#include "processor/PluginProcessor.h"
#include "gui/DeviceSettingsComponent.h"
#include "gui/LabeledComboBox.h"
#include "gui/LabeledSlider.h"
#include "gui/PaintProbe.h"

namespace
{
// The page as the editor fills it.
void addEditorSettings (DeviceSettingsComponent& page, juce::AudioProcessorValueTreeState& apvts)
{
    if (auto* meterImage = apvts.getParameter ("6"))
        page.addSetting (std::make_unique<LabeledComboBox> ("Change VU Meter Image", *meterImage));
    page.addSetting (std::make_unique<LabeledSlider> (QRV::BALANCE, apvts, -3.0, 3.0, 0.5, 0.0));
}

// Returns a group component's caption, or an empty string for any other component, so a title
// check on a non-group child fails instead of crashing.
juce::String titleOf (juce::Component* child)
{
    if (auto* group = dynamic_cast<juce::GroupComponent*> (child))
        return group->getText();
    return {};
}

// A parameter state without the brightness parameter "7".
struct StateWithoutBrightness
{
    BareProcessor processor;
    // Members initialise in declaration order, so the processor is built before the state that
    // refers to it.
    juce::AudioProcessorValueTreeState apvts { processor, nullptr, "VELMOR", layout() };

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        // Only parameter "6" is in the layout, so the page finds no "7" and builds no brightness
        // slider, while the editor's meter-image combo is still added.
        parameters.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "6", 1 }, "Meter Image", 0, 20, 0));
        return parameters;
    }
};

struct ColumnCase
{
    int pageWidth;
    // The expected left edge of every row in the column for that page width.
    int itemX;
};

class DeviceSettingsColumn : public ::testing::TestWithParam<ColumnCase>
{
protected:
    QRV::PluginProcessor processor;
};
} // namespace

TEST_P (DeviceSettingsColumn, StacksBrightnessMeterImageAndBalanceFromTheTop)
{
    DeviceSettingsComponent page (processor.getValueTreeState());
    addEditorSettings (page, processor.getValueTreeState());
    // A height of 300 fits all three rows, since the last one ends at 10 + 90 * 2 + 80 = 270.
    page.setSize (GetParam().pageWidth, 300);

    const char* titles[] { "Brightness Screen & LED", "Change VU Meter Image", "BALANCE" };
    ASSERT_EQ (page.getNumChildComponents(), 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* child = page.getChildComponent (i);
        EXPECT_EQ (titleOf (child), titles[i]);
        EXPECT_TRUE (child->isVisible());
        // 220 x 80 with 10 above it, centred with its 10-pixel left margin.
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (GetParam().itemX, 10 + 90 * i, 220, 80)) << titles[i];
    }
}

// Each row is 220 wide, centred in the width left after the 10-pixel margin: 400 gives 10 + (400 -
// 10 - 220) / 2 = 95, 600 gives 195, and 230 leaves no slack, so the row sits at 10.
INSTANTIATE_TEST_SUITE_P (Widths, DeviceSettingsColumn,
                          ::testing::Values (ColumnCase { 400, 95 }, ColumnCase { 600, 195 }, ColumnCase { 230, 10 }));

TEST (DeviceSettings, BrightnessSliderDrivesParameterSeven)
{
    QRV::PluginProcessor processor;
    DeviceSettingsComponent page (processor.getValueTreeState());
    ASSERT_NE (page.brightness, nullptr);
    EXPECT_EQ (page.getChildComponent (0), page.brightness.get());
    EXPECT_NE (page.brightness->attachment, nullptr);
    // The slider starts at 8.0, which this test takes as the processor's initial value for "7".
    EXPECT_DOUBLE_EQ (page.brightness->slider.getValue(), 8.0);

    // The synchronous notification makes the attachment write the parameter before the next line
    // reads it.
    page.brightness->slider.setValue (15.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("7")->load(), 15.0f);
}

TEST (DeviceSettings, WithoutBrightnessParameterTheAddedSettingsStartAtTheTop)
{
    StateWithoutBrightness state;
    DeviceSettingsComponent page (state.apvts);
    EXPECT_EQ (page.brightness, nullptr);
    // With no "7" the page starts empty, so the settings added later take rows 0 and 1.
    EXPECT_EQ (page.getNumChildComponents(), 0);

    addEditorSettings (page, state.apvts);
    page.setSize (400, 300);
    ASSERT_EQ (page.getNumChildComponents(), 2);
    EXPECT_EQ (titleOf (page.getChildComponent (0)), "Change VU Meter Image");
    EXPECT_EQ (page.getChildComponent (0)->getBounds(), juce::Rectangle<int> (95, 10, 220, 80));
    // The second row sits at 10 + 90 = 100, the same spacing as the full column.
    EXPECT_EQ (page.getChildComponent (1)->getBounds(), juce::Rectangle<int> (95, 100, 220, 80));
}

TEST (DeviceSettings, AddSettingShowsTakesAndStacksOnTop)
{
    StateWithoutBrightness state;
    DeviceSettingsComponent page (state.apvts);

    auto first = std::make_unique<juce::Label>();
    auto second = std::make_unique<juce::Label>();
    auto* firstPtr = first.get();
    auto* secondPtr = second.get();
    page.addSetting (std::move (first));
    page.addSetting (std::move (second));
    // A null setting is ignored, so the vector keeps just the two labels.
    page.addSetting (nullptr);

    EXPECT_TRUE (secondPtr->isVisible());
    // Child order follows the order of the addSetting calls.
    EXPECT_EQ (page.getIndexOfChildComponent (firstPtr), 0);
    EXPECT_EQ (page.getIndexOfChildComponent (secondPtr), 1);
    ASSERT_EQ (page.settings.size(), 2u);
    EXPECT_EQ (page.settings[1].get(), secondPtr);
}

TEST (DeviceSettings, SettingsAreDeletedBeforeTheBrightnessSlider)
{
    struct Witness : juce::Component
    {
        DeviceSettingsComponent* page = nullptr;
        bool* brightnessStillThere = nullptr;
        // Records, while the settings are being destroyed, whether the brightness member is still
        // set.
        ~Witness() override { *brightnessStillThere = page->brightness != nullptr; }
    };

    QRV::PluginProcessor processor;
    bool brightnessStillThere = false;
    {
        DeviceSettingsComponent page (processor.getValueTreeState());
        auto witness = std::make_unique<Witness>();
        witness->page = &page;
        witness->brightnessStillThere = &brightnessStillThere;
        page.addSetting (std::move (witness));
    }
    // True only if the owned settings are destroyed while the brightness slider still exists.
    EXPECT_TRUE (brightnessStillThere);
}

TEST (DeviceSettings, PageIsDarkSlateGrey)
{
    StateWithoutBrightness state;
    DeviceSettingsComponent page (state.apvts);
    page.setSize (40, 30);
    const auto out = QrvGuiTest::renderPaint (page);
    // Opposite corners are sampled, so the fill must cover the whole 40 by 30 page.
    EXPECT_EQ (out.getPixelAt (0, 0), juce::Colour (0xff2f4f4f));
    EXPECT_EQ (out.getPixelAt (39, 29), juce::Colour (0xff2f4f4f));
}
