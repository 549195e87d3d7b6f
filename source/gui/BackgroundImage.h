#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace QRV
{
// The picture of the unit's front behind the knobs: once, or twice stacked
// while the unit runs in dual mono. Buffered, so the stretched picture is
// rendered again only when the component is repainted.
class BackgroundImage : public juce::Component
{
public:
    explicit BackgroundImage (const juce::Image& picture);

    // Replaces the picture (a device style switch) and repaints.
    void setImage (const juce::Image& picture);

    // Switches between one and two stacked copies and repaints.
    void setDualMono (bool shouldShowTwoCopies);

    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::Image> image;
    std::atomic<bool> dualMono { false };

private:
    void drawStretched (juce::Graphics& g, juce::Rectangle<int> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundImage)
};
} // namespace QRV
