// The three-bar menu button: its outline by mouse state and its bars.
#include <gtest/gtest.h>

#include "gui/HamburgerButton.h"
#include "gui/Palette.h"
#include "gui/PaintProbe.h"

using QrvGuiTest::describe;
using QrvGuiTest::closeTo;

namespace
{
// paintButton draws into a blank image of the button's size, so pixels it leaves alone keep the
// blank image's alpha, which the bar test expects to be 0.
juce::Image paintButton (Gui::HamburgerButton& button, bool highlighted, bool down)
{
    auto image = QrvGuiTest::blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}
} // namespace

TEST (HamburgerButton, OutlineBrightensOnHoverAndMoreOnPress)
{
    struct Row
    {
        bool highlighted;
        bool down;
        juce::uint32 outline; // controlOutline, brightened by 0, 0.15 or 0.3
    };
    const Row rows[] {
        { false, false, 0xff55635e },
        { true, false, 0xff6b7773 },
        { false, true, 0xff7c8783 },
        { true, true, 0xff7c8783 }, // pressed while hovered
    };
    Gui::HamburgerButton button ("menu");
    button.setSize (60, 34);
    for (const auto& row : rows)
    {
        const auto image = paintButton (button, row.highlighted, row.down);
        // The four points are the midpoints of the left, right, top and bottom edges of the 60 x
        // 34 button, where the outline runs; closeTo is given a margin of 3 for edge antialiasing.
        for (const auto& point : { juce::Point<int> (0, 17), juce::Point<int> (59, 17), juce::Point<int> (30, 0),
                                   juce::Point<int> (30, 33) })
            EXPECT_TRUE (closeTo (image.getPixelAt (point.x, point.y), juce::Colour (row.outline), 3))
                << describe (image.getPixelAt (point.x, point.y)) << " at " << point.toString() << ", highlighted "
                << row.highlighted << ", down " << row.down;
    }
}

TEST (HamburgerButton, ThreeBarsCentredFivePixelsApart)
{
    Gui::HamburgerButton button ("menu");
    button.setSize (60, 34);
    const auto image = paintButton (button, false, false);
    const auto bar = Gui::Palette::buttonText;

    // (59 x 0.5 - 8.5, 33 x 0.5 - 0.5 + 5i): bars 18 x 2 at x 21, y 11, 16 and 21.
    for (const int top : { 11, 16, 21 })
    {
        SCOPED_TRACE (top);
        // Each bar spans x 21 to 38, so x 22, 30 and 37 lie inside it, rows top and top + 1 cover
        // its 2-pixel height, and the alpha checks at x 20 and 39 and at rows top - 1 and top + 2
        // fall just outside it.
        for (const int x : { 22, 30, 37 })
        {
            EXPECT_TRUE (closeTo (image.getPixelAt (x, top), bar, 1)) << describe (image.getPixelAt (x, top));
            EXPECT_TRUE (closeTo (image.getPixelAt (x, top + 1), bar, 1));
        }
        EXPECT_EQ (image.getPixelAt (30, top - 1).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (30, top + 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (20, top).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (39, top).getAlpha(), 0);
    }
}

TEST (HamburgerButton, TinyButtonsPaintWithoutFailing)
{
    // At 0 x 0 and 1 x 1 there is no room for the bars; the test only needs paintButton to return.
    for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (0, 0), juce::Point<int> (5, 40) })
    {
        Gui::HamburgerButton button ("menu");
        button.setSize (size.x, size.y);
        paintButton (button, true, true);
    }
}
