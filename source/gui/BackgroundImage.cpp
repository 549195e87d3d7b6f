/*
 * Draws the stored picture stretched over the whole component, or over two stacked halves in dual
 * mono, the lower half from the optional lower picture. Each setter swaps its state and repaints.
 * Only the dual-mono flag is atomic; the pictures are plain pointers.
 */
#include "gui/BackgroundImage.h"

namespace QRV
{
BackgroundImage::BackgroundImage (const juce::Image& picture)
    : image (std::make_unique<juce::Image> (picture))
{
    // Stretched drawing is cached, and paint runs again only after a repaint.
    setBufferedToImage (true);
}

void BackgroundImage::setImage (const juce::Image& picture)
{
    image = std::make_unique<juce::Image> (picture);
    repaint();
}

void BackgroundImage::setLowerImage (const juce::Image& picture)
{
    // An invalid picture clears the lower one, so the lower copy falls back to the main picture.
    lowerImage = picture.isValid() ? std::make_unique<juce::Image> (picture) : nullptr;
    repaint();
}

void BackgroundImage::setDualMono (bool shouldShowTwoCopies)
{
    dualMono.store (shouldShowTwoCopies);
    repaint();
}

void BackgroundImage::paint (juce::Graphics& g)
{
    // Without a valid main picture nothing is drawn, not even a lower picture that is set.
    if (image == nullptr || ! image->isValid())
        return;

    if (! dualMono.load())
    {
        drawStretched (g, *image, getLocalBounds());
        return;
    }

    // Each copy shows a whole picture; an odd height makes the lower one taller.
    const auto half = getHeight() / 2;
    const auto& lower = lowerImage != nullptr ? *lowerImage : *image;
    drawStretched (g, *image, { 0, 0, getWidth(), half });
    drawStretched (g, lower, { 0, half, getWidth(), getHeight() - half });
}

void BackgroundImage::drawStretched (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area)
{
    g.drawImage (picture, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace QRV
