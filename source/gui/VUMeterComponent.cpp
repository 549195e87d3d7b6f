/*
 * Draws the meter face picture stretched to the component's bounds.
 */
#include "gui/VUMeterComponent.h"

VUMeterComponent::VUMeterComponent()
{
    setBufferedToImage (true);
}

void VUMeterComponent::setImage (const juce::Image& newImage)
{
    // An equal image is not reassigned, but a repaint is still asked for.
    if (newImage != image)
        image = newImage;
    repaint();
}

void VUMeterComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
