/*
 * Builds the "Device Settings" page. The constructor adds a brightness slider only when the unit's
 * parameters include brightness, and addSetting appends components that the editor hands over.
 * resized lays out every child from getChildren in the order it was added, so the slider comes
 * first and each added setting goes below the ones before it.
 */
#include "gui/DeviceSettingsComponent.h"

#include "base/UnitParameters.h"

DeviceSettingsComponent::DeviceSettingsComponent (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
{
    // getParameter gives null for an unknown ID. Then brightness stays empty and the page holds
    // only the added settings.
    if (auto* parameter = apvts.getParameter (QRV::UnitParameters::idOf (QRV::UnitParameters::brightness)))
    {
        brightness = std::make_unique<LabeledSlider> (*parameter, apvts, "Brightness Screen & LED");
        addAndMakeVisible (*brightness);
    }
}

void DeviceSettingsComponent::addSetting (std::unique_ptr<juce::Component> setting)
{
    // A null setting is dropped, so settings never holds null.
    if (setting == nullptr)
        return;

    addAndMakeVisible (*setting);
    settings.push_back (std::move (setting));
}

void DeviceSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void DeviceSettingsComponent::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::stretch;
    column.alignItems = juce::FlexBox::AlignItems::center;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Every child gets the same 220 by 80 box, with a 10-pixel margin on its top and left only, so
    // each row takes 90 pixels of height.
    for (auto* child : getChildren())
        column.items.add (juce::FlexItem (*child)
                              .withWidth (itemWidth)
                              .withHeight (itemHeight)
                              .withMargin (juce::FlexItem::Margin (itemMargin, 0.0f, 0.0f, itemMargin)));

    column.performLayout (getLocalBounds().toFloat());
}
