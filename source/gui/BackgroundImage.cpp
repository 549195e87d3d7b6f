#include "gui/BackgroundImage.h"

namespace QRV
{
BackgroundImage::BackgroundImage (const juce::Image& picture)
    : image (std::make_unique<juce::Image> (picture))
{
    setBufferedToImage (true);
}

void BackgroundImage::setImage (const juce::Image& picture)
{
    image = std::make_unique<juce::Image> (picture);
    repaint();
}

void BackgroundImage::setDualMono (bool shouldShowTwoCopies)
{
    dualMono.store (shouldShowTwoCopies);
    repaint();
}

void BackgroundImage::paint (juce::Graphics& g)
{
    if (image == nullptr || ! image->isValid())
        return;

    if (! dualMono.load())
    {
        drawStretched (g, getLocalBounds());
        return;
    }

    // Each copy shows the whole picture; an odd height makes the lower one taller.
    const auto half = getHeight() / 2;
    drawStretched (g, { 0, 0, getWidth(), half });
    drawStretched (g, { 0, half, getWidth(), getHeight() - half });
}

void BackgroundImage::drawStretched (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.drawImage (*image, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace QRV
