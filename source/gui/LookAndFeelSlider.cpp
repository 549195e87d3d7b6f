#include "gui/LookAndFeelSlider.h"

LookAndFeelSlider::LookAndFeelSlider() = default;

LookAndFeelSlider::~LookAndFeelSlider() = default;

void LookAndFeelSlider::setFilmStrip (juce::Image strip)
{
    filmStrip = std::move (strip);
    if (filmStrip.isNull())
    {
        numFrames = 0;
        return;
    }

    numFrames = filmStrip.getHeight() / filmStrip.getWidth();
    // A strip wider than high holds no frame; the old frame size stays unused.
    if (numFrames > 0)
    {
        frameHeight = filmStrip.getHeight() / numFrames;
        frameWidth = filmStrip.getWidth();
    }
}

void LookAndFeelSlider::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                          juce::Slider& slider)
{
    if (filmStrip.isNull() || numFrames <= 0)
        return;

    g.drawImage (filmStrip, 0, 0, width, height, 0, frameForValue (slider) * frameHeight, frameWidth, frameHeight,
                 false);
}

// Linear in the value, truncated toward zero. An empty range has no frame of
// its own and shows the first.
int LookAndFeelSlider::frameForValue (const juce::Slider& slider) const
{
    const auto value = (float) slider.getValue();
    const auto minimum = (float) slider.getMinimum();
    const auto maximum = (float) slider.getMaximum();
    if (! (maximum > minimum))
        return 0;

    const auto frame = (int) ((value - minimum) / (maximum - minimum) * (float) (numFrames - 1));
    return juce::jlimit (0, numFrames - 1, frame);
}
