#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace QRV
{
// The picture of the unit's front behind the knobs: once, or twice stacked
// while the unit runs in dual mono. The lower copy is drawn from a picture of
// its own when it has one (channel two has fewer controls than channel one),
// else from the same picture. Buffered, so the stretched picture is rendered
// again only when the component is repainted.
class BackgroundImage : public juce::Component
{
public:
    explicit BackgroundImage (const juce::Image& picture);

    // Replaces the picture (a device style switch) and repaints.
    void setImage (const juce::Image& picture);

    // The lower copy's own picture; a null image draws the lower copy from
    // the upper one's. Repaints.
    void setLowerImage (const juce::Image& picture);

    // Switches between one and two stacked copies and repaints.
    void setDualMono (bool shouldShowTwoCopies);

    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::Image> image;
    std::atomic<bool> dualMono { false };
    std::unique_ptr<juce::Image> lowerImage;

private:
    static void drawStretched (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundImage)
};
} // namespace QRV
