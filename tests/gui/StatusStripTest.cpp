// The strip under a meter: colours by state, the text inside its insets,
// repaints only on a real change, clicks passing through.
#include <gtest/gtest.h>

#include "gui/StatusStrip.h"
#include "gui/PaintProbe.h"

using QrvGuiTest::describe;
using QrvGuiTest::closeTo;

namespace
{
// Scans the area row by row and stops at the first pixel that closeTo accepts within the
// tolerance; an empty area gives false.
bool hasPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (closeTo (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

// Demands an exact match at every pixel (tolerance 0); an empty area passes, since no pixel can
// fail.
bool allPixelsAre (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! closeTo (image.getPixelAt (x, y), colour, 0))
                return false;
    return true;
}
} // namespace

TEST (StatusStrip, FreshStripIsAmberWithNoText)
{
    StatusStrip strip;
    strip.setSize (310, 30);
    EXPECT_EQ (strip.getState(), 1);
    EXPECT_TRUE (strip.getText().isEmpty());
    // A fresh strip is in state 1 with empty text, so every pixel of its bounds must be the amber
    // background.
    EXPECT_TRUE (allPixelsAre (QrvGuiTest::snapshot (strip), strip.getLocalBounds(), juce::Colour (0xffffd54f)));
}

TEST (StatusStrip, ColoursFollowTheState)
{
    struct Row
    {
        int state;
        juce::uint32 background;
        juce::uint32 text;
    };
    // Each state's background and text colour; state 2 switches the text to white on red.
    const Row rows[] {
        { 0, 0xffffffff, 0xff000000 },
        { 1, 0xffffd54f, 0xff000000 },
        { 2, 0xffd32f2f, 0xffffffff },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        StatusStrip strip;
        strip.setSize (310, 30);
        strip.setStatus (row.state, "No data from device");
        const auto image = QrvGuiTest::snapshot (strip);

        // Pixel (2, 2) lies inside the text inset, so it can only be background.
        EXPECT_TRUE (closeTo (image.getPixelAt (2, 2), juce::Colour (row.background), 0)) << describe (image.getPixelAt (2, 2));
        // The tolerance of 30 lets antialiased glyph pixels count as text colour.
        EXPECT_TRUE (hasPixelNear (image, strip.getLocalBounds(), juce::Colour (row.text), 30));
    }
}

TEST (StatusStrip, UnknownStateDrawsNothing)
{
    // One value just past each end of the known states 0 to 2.
    for (const int state : { 3, -1 })
    {
        StatusStrip strip;
        strip.setSize (310, 30);
        strip.setStatus (state, "Fault");
        // A fully transparent snapshot shows that an unknown state paints neither background nor
        // text.
        EXPECT_TRUE (allPixelsAre (QrvGuiTest::snapshot (strip), strip.getLocalBounds(), juce::Colours::transparentBlack))
            << state;
    }
}

TEST (StatusStrip, TextStaysInsideItsInsetsAndScalesWithTheHeight)
{
    StatusStrip strip;
    strip.setSize (120, 30);
    strip.setStatus (2, "A reason far too long to fit into this strip");
    const auto image = QrvGuiTest::snapshot (strip);
    const auto red = juce::Colour (0xffd32f2f);

    // On a 120-wide strip, columns 0 to 7 and 112 to 119 are the 8-pixel insets; staying pure red
    // proves the overlong text is clipped before them.
    EXPECT_TRUE (allPixelsAre (image, { 0, 0, 8, 30 }, red));
    EXPECT_TRUE (allPixelsAre (image, { 112, 0, 8, 30 }, red));
    // The 104-pixel middle, x 8 to 111, must still carry some white text.
    EXPECT_TRUE (hasPixelNear (image, { 8, 0, 104, 30 }, juce::Colours::white, 30));

    // 0.7 of the height: a 10-high strip has room for far less text.
    StatusStrip small;
    small.setSize (120, 10);
    small.setStatus (0, "Dual");
    StatusStrip large;
    large.setSize (120, 40);
    large.setStatus (0, "Dual");
    // Counts dark pixels (brightness under 0.5), which are the black glyphs on state 0's white
    // background.
    const auto inkOf = [] (const juce::Image& picture) {
        int ink = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                ink += picture.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
        return ink;
    };
    // Text heights of 0.7 × 10 = 7 and 0.7 × 40 = 28 differ fourfold, so the small strip's ink,
    // even times 4, stays below the large one's.
    EXPECT_LT (inkOf (QrvGuiTest::snapshot (small)) * 4, inkOf (QrvGuiTest::snapshot (large)));
}

TEST (StatusStrip, RepaintsOnlyWhenStateOrTextChange)
{
    StatusStrip strip;
    strip.setSize (310, 30);
    // Attached before any setStatus, so only the calls below are counted.
    auto& repaints = QrvGuiTest::countRepaints (strip);

    struct Step
    {
        int state;
        const char* text;
        int repaintsAfter;
    };
    // repaintsAfter is the running total after the step, not that step's own count.
    const Step steps[] {
        { 1, "", 0 },          // as constructed
        { 0, "Normal", 1 },
        { 0, "Normal", 1 },    // the same again
        { 0, "normal", 2 },    // text compared character by character
        { 2, "normal", 3 },
        { 2, "normal", 3 },
    };
    for (const auto& step : steps)
    {
        strip.setStatus (step.state, step.text);
        EXPECT_EQ (repaints.total(), step.repaintsAfter) << step.state << " " << step.text;
    }
}

TEST (StatusStrip, ClicksPassThrough)
{
    juce::Component parent;
    parent.setSize (400, 100);
    parent.setVisible (true);
    StatusStrip strip;
    parent.addAndMakeVisible (strip);
    strip.setBounds (10, 10, 310, 30);

    bool self = true, children = true;
    // Both flags are set true first, so reading false proves the strip turned them off.
    strip.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // (50, 20) lies inside the strip's bounds, yet hit testing returns the parent because the
    // strip takes no clicks.
    EXPECT_EQ (parent.getComponentAt (50, 20), &parent);
}
