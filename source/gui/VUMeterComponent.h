#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A VU-meter face: the chosen picture stretched over the whole component. The
// picture is shared with the image set; the stretched face is kept at display
// size, so the needle's ticks over it copy pixels instead of scaling the
// picture again.
class VUMeterComponent : public juce::Component
{
public:
    VUMeterComponent();

    // A null picture leaves the face blank.
    void setImage (const juce::Image& newImage);

    void paint (juce::Graphics& g) override;

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeterComponent)
};
