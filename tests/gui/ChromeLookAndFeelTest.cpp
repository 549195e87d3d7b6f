// The editor's look-and-feel: button outlines by mouse state, the combo box
// with its arrow, the fonts before and after the weights are handed over.
#include <gtest/gtest.h>

#include "gui/ChromeLookAndFeel.h"
#include "gui/Fonts.h"
#include "gui/Palette.h"
#include "gui/PaintProbe.h"

using QrvGuiTest::blankImage;
using QrvGuiTest::describe;
using QrvGuiTest::closeTo;

namespace
{
// controlOutline 0xff55635e brightened by 0.15 and by 0.3.
const juce::Colour plainOutline { 0xff55635e };
const juce::Colour hoverOutline { 0xff6b7773 };
const juce::Colour pressOutline { 0xff7c8783 };

// One expected outline colour for a pair of mouse flags; the table below holds one row for each of
// the four pairs.
struct MouseStateRow
{
    bool highlighted;
    bool down;
    juce::Colour outline;
};

// Being down alone picks the press colour, so the highlighted flag changes the outline only while
// the button is up.
const MouseStateRow mouseStates[] {
    { false, false, plainOutline },
    { true, false, hoverOutline },
    { false, true, pressOutline },
    { true, true, pressOutline }, // pressed while hovered: the press wins
};

// Paints only the look-and-feel's background into a fresh blank image of the given size. Red is
// passed as the button colour so that a check can tell whether that colour reaches the output.
juce::Image drawButton (Gui::ChromeLookAndFeel& lookAndFeel, int width, int height, bool highlighted, bool down)
{
    juce::TextButton button ("b");
    button.setSize (width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    return image;
}

// A pixel counts as reddish when red exceeds green by more than 20: red 120 with green 90 counts,
// red 100 with green 85 does not. An empty image returns false.
bool hasReddishPixel (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getRed() > pixel.getGreen() + 20)
                return true;
    return false;
}

// The whole box is passed as the button area (0, 0, width, height), with the button up.
juce::Image drawCombo (Gui::ChromeLookAndFeel& lookAndFeel, int width, int height)
{
    juce::ComboBox box;
    box.setSize (width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, width, height, false, 0, 0, width, height, box);
    return image;
}

// Where the arrow's ink lies inside the box, the outline's two-pixel band
// left out: ink is any pixel brighter than the box's fill.
struct Ink
{
    // Ink-weighted mean x of the pixel centres, or -1 when no pixel counted as ink.
    double centreX = 0.0;
    // Both rows stay at -1 when no ink is found.
    int top = -1;
    int bottom = -1;
};

// Only the green channel is compared with the fill, and pixels within 4 of it count as fill. Each
// ink pixel adds its excess as weight at its centre x + 0.5. For example, excess 10 at x 184 and
// 30 at x 185 give (10 * 184.5 + 30 * 185.5) / 40 = 185.25.
Ink arrowInk (const juce::Image& image)
{
    const auto fill = Gui::Palette::controlBackground;
    Ink ink;
    double weight = 0.0, moment = 0.0;
    // Images 4 pixels wide or narrower leave the loops empty, so centreX comes back as -1.
    for (int y = 2; y < image.getHeight() - 2; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
        {
            const auto excess = image.getPixelAt (x, y).getGreen() - fill.getGreen();
            if (excess <= 4)
                continue;
            weight += excess;
            moment += excess * (x + 0.5);
            // Rows are scanned downwards, so the first ink row found is already the smallest; the
            // jmin only keeps that row.
            ink.top = ink.top < 0 ? y : juce::jmin (ink.top, y);
            ink.bottom = juce::jmax (ink.bottom, y);
        }
    ink.centreX = weight > 0.0 ? moment / weight : -1.0;
    return ink;
}
} // namespace

// Checks the midpoints of all four edges of an 80 x 30 button against the row's outline colour,
// within 3.
TEST (ChromeLookAndFeel, ButtonOutlineFollowsTheMouseState)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    for (const auto& row : mouseStates)
    {
        // Labels any failure with the mouse flags of the row being checked.
        SCOPED_TRACE (testing::Message() << "highlighted " << row.highlighted << ", down " << row.down);
        const auto image = drawButton (lookAndFeel, 80, 30, row.highlighted, row.down);

        for (const auto& point : { juce::Point<int> (0, 15), juce::Point<int> (79, 15), juce::Point<int> (40, 0),
                                   juce::Point<int> (40, 29) })
            EXPECT_TRUE (closeTo (image.getPixelAt (point.x, point.y), row.outline, 3))
                << describe (image.getPixelAt (point.x, point.y)) << " at " << point.toString();

        // An outline only: the inside stays empty, and the button's own
        // colour (red here) is not used.
        EXPECT_EQ (image.getPixelAt (40, 15).getAlpha(), 0);
        EXPECT_FALSE (hasReddishPixel (image));
    }
}

// The static colour is compared exactly, while the painted pixels above are allowed a small
// tolerance.
TEST (ChromeLookAndFeel, HoverAndPressBrightenTheOutlineColour)
{
    for (const auto& row : mouseStates)
        EXPECT_EQ (Gui::ChromeLookAndFeel::outlineColourFor (row.highlighted, row.down), row.outline)
            << "highlighted " << row.highlighted << ", down " << row.down;
}

// There are no expectations: the test passes as long as painting at width 1, width 0 and 0 x 0
// neither crashes nor asserts.
TEST (ChromeLookAndFeel, OnePixelOrNarrowerControlsDrawWithoutFailing)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    for (const int width : { 1, 0 })
    {
        SCOPED_TRACE (width);
        for (const auto& row : mouseStates)
            drawButton (lookAndFeel, width, 30, row.highlighted, row.down);

        drawCombo (lookAndFeel, width, 30);
    }
    drawButton (lookAndFeel, 0, 0, true, true);
    drawCombo (lookAndFeel, 0, 0);
}

TEST (ChromeLookAndFeel, ComboBoxIsFilledOutlinedAndHasAnArrowAtItsRightEnd)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    const auto image = drawCombo (lookAndFeel, 200, 30);

    EXPECT_TRUE (closeTo (image.getPixelAt (100, 15), Gui::Palette::controlBackground, 1));
    EXPECT_TRUE (closeTo (image.getPixelAt (0, 15), Gui::Palette::comboOutline, 1)) << describe (image.getPixelAt (0, 15));
    EXPECT_TRUE (closeTo (image.getPixelAt (100, 0), Gui::Palette::comboOutline, 1));
    EXPECT_TRUE (closeTo (image.getPixelAt (199, 15), Gui::Palette::comboOutline, 1));

    // The arrow zone is the 30 x 30 square at the right end, 10.5 taken off
    // each side: a chevron from (180.5, 10.5) down to (185, 19.5).
    const auto ink = arrowInk (image);
    // The arrow zone is the 30 x 30 square at the right end, so its centre is at 200 - 30 / 2 =
    // 185.
    EXPECT_NEAR (ink.centreX, 185.0, 0.5);
    // The chevron spans rows 10.5 to 19.5. The bounds allow one extra row on each side for
    // antialiased edges.
    EXPECT_GE (ink.top, 9);
    EXPECT_LE (ink.bottom, 20);
    // The tolerance is wide because the stroke is antialiased, so pixel (185, 18) is only near the
    // text colour.
    EXPECT_TRUE (closeTo (image.getPixelAt (185, 18), Gui::Palette::textMuted, 40)) << describe (image.getPixelAt (185, 18));
}

TEST (ChromeLookAndFeel, ArrowSizeFollowsTheBoxHeight)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    for (const int height : { 20, 40, 60 })
    {
        SCOPED_TRACE (height);
        const auto ink = arrowInk (drawCombo (lookAndFeel, 300, height));
        // Height 20 gives inset 7, centre 290 and ink within rows 6 to 14. Height 40 gives inset
        // 14, centre 280 and rows 13 to 27. Height 60 gives inset 21, centre 270 and rows 20 to
        // 40.
        const auto inset = 0.35 * height;
        EXPECT_NEAR (ink.centreX, 300 - height / 2.0, 0.5);
        EXPECT_GE (ink.top, (int) inset - 1);
        EXPECT_LE (ink.bottom, (int) (height - inset) + 1);
    }
}

TEST (ChromeLookAndFeel, NarrowBoxGetsAnArrowZoneAsWideAsTheBox)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    // 40 wide, 50 high: the zone is the whole box width, centred on x 20
    // (a square of the box height at the right end would centre on x 15).
    const auto ink = arrowInk (drawCombo (lookAndFeel, 40, 50));
    EXPECT_NEAR (ink.centreX, 20.0, 0.5);
}

// Before setFonts, the height is 14 whatever the button height (10 or 100). After setFonts, the
// typeface and style must be those of the medium font passed in.
TEST (ChromeLookAndFeel, TextUsesHeight14BeforeTheWeightsAndTheMediumWeightAfter)
{
    Gui::ChromeLookAndFeel lookAndFeel;
    juce::TextButton button ("b");
    juce::ComboBox box;

    for (const int buttonHeight : { 10, 100 })
        EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, buttonHeight).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 14.0f);

    const auto medium = Gui::getMediumFont();
    lookAndFeel.setFonts (Gui::getRegularFont(), medium, Gui::getSemiboldFont());

    for (const auto& font : { lookAndFeel.getTextButtonFont (button, 100), lookAndFeel.getComboBoxFont (box) })
    {
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        // Compares typeface pointers, so the returned font has to share the very typeface object
        // of the medium font.
        EXPECT_EQ (font.getTypefacePtr(), medium.getTypefacePtr());
        EXPECT_EQ (font.getTypefaceStyle(), medium.getTypefaceStyle());
    }
}

TEST (ChromeLookAndFeel, RegularWeightBecomesTheDefaultTypefaceOfEveryEditor)
{
    const auto regular = Gui::getRegularFont();
    // One look-and-feel per editor; all get the one typeface of each weight.
    Gui::ChromeLookAndFeel first, second;
    // The second instance still starts without the regular typeface after the first got its fonts.
    // So setFonts on one look-and-feel leaves the other untouched.
    for (auto* lookAndFeel : { &first, &second })
    {
        EXPECT_NE (lookAndFeel->getTypefaceForFont (juce::Font (14.0f)), regular.getTypefacePtr());
        lookAndFeel->setFonts (Gui::getRegularFont(), Gui::getMediumFont(), Gui::getSemiboldFont());
        EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (14.0f)), regular.getTypefacePtr());
    }
}

TEST (ChromeLookAndFeel, SetsThePaletteColours)
{
    // Colour IDs paired with the ARGB values the look-and-feel registers for them.
    const std::pair<int, juce::uint32> rows[] {
        { juce::TextButton::textColourOffId, 0xffcbd6d2 },  { juce::TextButton::textColourOnId, 0xffcbd6d2 },
        { juce::ComboBox::backgroundColourId, 0xff141a18 }, { juce::ComboBox::outlineColourId, 0xff414d49 },
        { juce::ComboBox::textColourId, 0xffe6edea },       { juce::PopupMenu::backgroundColourId, 0xff141a18 },
        { juce::PopupMenu::textColourId, 0xffe6edea },
    };
    Gui::ChromeLookAndFeel lookAndFeel;
    for (const auto& [id, argb] : rows)
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (argb)) << std::hex << id;

    // A component under the look-and-feel picks the colours up.
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff141a18));
    box.setLookAndFeel (nullptr);
}
