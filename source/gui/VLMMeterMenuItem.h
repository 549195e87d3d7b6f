#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One entry of the meter image menu: a thumbnail of a meter face, highlighted
// while the mouse is over it. The thumbnail belongs to the image set.
class VLMMeterMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr int thumbnailInset = 10;
    static constexpr int thumbnailWidth = 200;
    static constexpr int thumbnailHeight = 120;

    explicit VLMMeterMenuItem (const juce::Image* thumbnailImage);

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    const juce::Image* thumbnail = nullptr;
    bool hovered = false;

private:
    bool hasThumbnail() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLMMeterMenuItem)
};
