#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary slider as one frame of a film strip: square frames of the
// strip's width stacked from top to bottom, the first at the slider's
// minimum, the last at its maximum. The frame follows the value linearly
// (the range's skew and the rotary angles play no part) and is stretched over
// the whole slider. Everything else is LookAndFeel_V4's.
class LookAndFeelSlider : public juce::LookAndFeel_V4
{
public:
    LookAndFeelSlider();
    ~LookAndFeelSlider() override;

    // Shares the strip's pixels; nothing is copied or decoded here.
    void setFilmStrip (juce::Image strip);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    int frameForValue (const juce::Slider& slider) const;

    juce::Image filmStrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeelSlider)
};
