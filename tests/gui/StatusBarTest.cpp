// The status bar: its layout with the editor's settings, the dot by state,
// the fixed boxes of word and address, and when it repaints.
#include <gtest/gtest.h>

#include "gui/Fonts.h"
#include "gui/Palette.h"
#include "gui/StatusBar.h"
#include "gui/PaintProbe.h"
#include "support/MessageLoop.h"

using QrvGuiTest::describe;
using QrvGuiTest::closeTo;

namespace
{
// A bar as the editor sets it up.
struct EditorBar
{
    // The editor's settings are all applied before setSize, so the first layout at this size
    // already uses the margin of 39, both fonts and the version text.
    explicit EditorBar (int width = 1678, int height = 40)
    {
        bar.setHorizontalMargin (39);
        bar.setFonts (Gui::getMediumFont(), Gui::getSemiboldFont());
        bar.setVersionText ("2.7.2");
        bar.bindIpValue (address);
        bar.setSize (width, height);
    }

    // Starts as an empty string and is bound to the bar, so a test that assigns to it changes the
    // address the bar draws.
    juce::Value address { juce::var (juce::String()) };
    Gui::StatusBar bar;
};

// True when some pixel of `area` differs from the bar's empty background,
// taken from a column that holds nothing.
bool hasInk (const juce::Image& image, juce::Rectangle<int> area, int emptyColumn)
{
    // Each pixel is compared with the same row of an empty column rather than with one fixed
    // colour, because the background is a vertical gradient; a row-wise reference keeps the
    // gradient from counting as ink.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! closeTo (image.getPixelAt (x, y), image.getPixelAt (emptyColumn, y), 2))
                return true;
    return false;
}

// The rows with ink in one column.
juce::Range<int> inkRows (const juce::Image& image, int x, int emptyColumn)
{
    // Returns one range from the first to the last inked row, gaps included: ink at rows 14 and 26
    // gives 14 to 27, length 13. A column with no ink gives an empty range. The tolerance of 8 is
    // looser than hasInk's 2, so faint anti-aliased edges do not widen the span.
    juce::Range<int> rows;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        if (closeTo (image.getPixelAt (x, y), image.getPixelAt (emptyColumn, y), 8))
            continue;
        rows = any ? rows.getUnionWith (juce::Range<int> (y, y + 1)) : juce::Range<int> (y, y + 1);
        any = true;
    }
    return rows;
}

int rightmostInkColumn (const juce::Image& image, juce::Rectangle<int> area, int emptyColumn)
{
    // Scans from the right edge leftwards, so the first inked column found is the rightmost;
    // returns -1 when the area has no ink.
    for (int x = area.getRight() - 1; x >= area.getX(); --x)
        if (! inkRows (image, x, emptyColumn).isEmpty())
            return x;
    return -1;
}
} // namespace

TEST (StatusBar, EditorSettingsGiveTheDesignLayout)
{
    EditorBar editor;
    const auto layout = editor.bar.getLayout();

    // The left margin of 39 plus the 15 seen on a bar without a margin puts the dot at x 54; 11
    // high in a 40-high bar, (40 - 11) / 2 = 14.5 lands it at y 15.
    EXPECT_EQ (layout.dot, juce::Rectangle<int> (54, 15, 11, 11));
    // The glow is the dot grown by 3 on every side: 54 - 3 = 51 and 11 + 6 = 17.
    EXPECT_EQ (layout.glow, juce::Rectangle<int> (51, 12, 17, 17));
    // A gap of 10, a quarter of the height, after the dot's right edge at 65.
    EXPECT_EQ (layout.word.getX(), 75);
    EXPECT_EQ (layout.word.getHeight(), 40);
    EXPECT_EQ (layout.address.getX(), layout.word.getRight());
    // Mirrors the left side: 1678 - 39 - 15 = 1624.
    EXPECT_EQ (layout.version.getRight(), 1624);

    // At height 40 these are 0.4, 0.45 and 0.3 of the height, the same ratios the clamping rows
    // below fit.
    EXPECT_FLOAT_EQ (layout.wordFont.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (layout.addressFont.getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (layout.versionFont.getHeight(), 12.0f);
    EXPECT_EQ (layout.wordFont.getTypefaceStyle(), Gui::getMediumFont().getTypefaceStyle());
    EXPECT_EQ (layout.addressFont.getTypefaceStyle(), Gui::getSemiboldFont().getTypefaceStyle());

    // Each box holds its widest text plus a quarter of the height.
    EXPECT_EQ (layout.word.getWidth(), (int) layout.wordFont.getStringWidthFloat ("Searching...") + 10);
    // The address box is sized for the widest dotted address rather than the current one, which
    // keeps it the same width whatever address is shown.
    EXPECT_EQ (layout.address.getWidth(), (int) layout.addressFont.getStringWidthFloat ("000.000.000.000") + 10);
    EXPECT_EQ (layout.version.getWidth(), (int) layout.versionFont.getStringWidthFloat ("2.7.2") + 10);
}

TEST (StatusBar, FontHeightsAreClampedToTheirRanges)
{
    struct Row
    {
        int height;
        float word, address, version;
    };
    // At height 30 the word font is 0.4 × 30 = 12 and the address font 0.45 × 30 = 13.5, while the
    // version font's 0.3 × 30 = 9 rises to its floor of 10. At height 100, 40, 45 and 30 fall to
    // the caps of 16, 18 and 13.
    const Row rows[] {
        { 10, 10.0f, 11.0f, 10.0f }, // all at their lower limits
        { 30, 12.0f, 13.5f, 10.0f },
        { 100, 16.0f, 18.0f, 13.0f }, // all at their upper limits
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.height);
        EditorBar editor (1678, row.height);
        const auto layout = editor.bar.getLayout();
        EXPECT_FLOAT_EQ (layout.wordFont.getHeight(), row.word);
        EXPECT_FLOAT_EQ (layout.addressFont.getHeight(), row.address);
        EXPECT_FLOAT_EQ (layout.versionFont.getHeight(), row.version);
    }
}

TEST (StatusBar, FreshBarShowsNoDeviceWithDefaultFonts)
{
    Gui::StatusBar bar;
    bar.setSize (400, 40);
    EXPECT_EQ (bar.getState(), Gui::StatusBar::State::noDevice);
    const auto layout = bar.getLayout();
    EXPECT_EQ (layout.dot.getX(), 15); // no margin yet
    // With no version text, only the quarter of the height, 40 / 4 = 10, is left.
    EXPECT_EQ (layout.version.getWidth(), 10); // no version text: just the quarter height

    const auto image = QrvGuiTest::snapshot (bar);
    // Point (20, 20) lies inside the dot, which spans x 15 to 25 without a margin.
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 20), Gui::Palette::statusNoDevice, 1)) << describe (image.getPixelAt (20, 20));
}

TEST (StatusBar, DotColourFollowsTheState)
{
    using State = Gui::StatusBar::State;
    // The last two rows cast values outside the named states; both are expected to fall back to
    // the no-device colour.
    const std::pair<State, juce::Colour> rows[] {
        { State::noDevice, Gui::Palette::statusNoDevice },
        { State::searching, Gui::Palette::statusSearching },
        { State::connected, Gui::Palette::statusConnected },
        { static_cast<State> (7), Gui::Palette::statusNoDevice },
        { static_cast<State> (-1), Gui::Palette::statusNoDevice },
    };
    for (const auto& [state, colour] : rows)
    {
        SCOPED_TRACE (static_cast<int> (state));
        EditorBar editor;
        editor.bar.setState (state);
        const auto image = QrvGuiTest::snapshot (editor.bar);

        // Point (59, 20) is the dot's centre: 54 + 5 and 15 + 5.
        EXPECT_TRUE (closeTo (image.getPixelAt (59, 20), colour, 1)) << describe (image.getPixelAt (59, 20));
        // The glow: the dot colour at 35 % over the background, outside the dot.
        const auto background = image.getPixelAt (800, 20);
        // x 52 is inside the glow (51 to 67) but left of the dot, which starts at 54.
        const auto glow = image.getPixelAt (52, 20);
        // 89 / 255 is about 0.35; the tolerance of 12 allows for the glow's soft edge.
        const auto expectedGlow = background.interpolatedWith (colour, 89.0f / 255.0f);
        EXPECT_TRUE (closeTo (glow, expectedGlow, 12)) << describe (glow) << " expected " << describe (expectedGlow);
        // x 49 is left of the glow's start at 51, so there it must no longer match the glow.
        EXPECT_FALSE (closeTo (image.getPixelAt (49, 20), glow, 2)); // beyond the glow
    }
}

TEST (StatusBar, BackgroundIsAVerticalGradient)
{
    EditorBar editor;
    const auto image = QrvGuiTest::snapshot (editor.bar);
    EXPECT_TRUE (closeTo (image.getPixelAt (800, 0), Gui::Palette::statusBarTop, 1)) << describe (image.getPixelAt (800, 0));
    EXPECT_TRUE (closeTo (image.getPixelAt (800, 39), Gui::Palette::statusBarBottom, 1))
        << describe (image.getPixelAt (800, 39));
    // A pixel near each end of one row must be identical, so the colour varies only down the bar.
    EXPECT_EQ (image.getPixelAt (5, 20), image.getPixelAt (1670, 20)); // the same all along a row
}

TEST (StatusBar, AddressDoesNotMoveWhenTheStateChanges)
{
    EditorBar editor;
    editor.address = "192.168.1.20";
    // The area is read once, before any state change, and both snapshots are compared in that same
    // box.
    const auto area = editor.bar.getLayout().address;

    editor.bar.setState (Gui::StatusBar::State::searching);
    const auto searching = QrvGuiTest::snapshot (editor.bar);
    editor.bar.setState (Gui::StatusBar::State::connected);
    const auto connected = QrvGuiTest::snapshot (editor.bar);

    EXPECT_TRUE (hasInk (connected, area, 800));
    EXPECT_TRUE (QrvGuiTest::sameIn (searching, connected, area));
    // The words differ.
    EXPECT_FALSE (QrvGuiTest::sameIn (searching, connected, editor.bar.getLayout().word));
}

TEST (StatusBar, EmptyAddressLeavesItsAreaEmptyWhileDotAndWordFollowTheState)
{
    EditorBar editor;
    editor.bar.setState (Gui::StatusBar::State::connected);
    const auto layout = editor.bar.getLayout();
    const auto image = QrvGuiTest::snapshot (editor.bar);

    // The version box still shows its text, so an empty address leaves only its own box blank.
    EXPECT_FALSE (hasInk (image, layout.address, 800));
    EXPECT_TRUE (hasInk (image, layout.word, 800));
    EXPECT_TRUE (hasInk (image, layout.version, 800));
    EXPECT_TRUE (closeTo (image.getPixelAt (59, 20), Gui::Palette::statusConnected, 1));
}

TEST (StatusBar, AddressFollowsTheBoundValue)
{
    EditorBar editor;
    const auto area = editor.bar.getLayout().address;
    editor.address = "10.0.0.5";
    EXPECT_TRUE (hasInk (QrvGuiTest::snapshot (editor.bar), area, 800));
    editor.address = "";
    EXPECT_FALSE (hasInk (QrvGuiTest::snapshot (editor.bar), area, 800));
}

TEST (StatusBar, OverlongAddressIsCutWithAnEllipsisInsideItsBox)
{
    EditorBar editor;
    editor.address = "255.255.255.255.255.255.255";
    const auto area = editor.bar.getLayout().address;
    const auto image = QrvGuiTest::snapshot (editor.bar);

    EXPECT_TRUE (hasInk (image, area, 800));
    // A 200-wide strip right of the box must stay blank, so the cut text does not spill over.
    EXPECT_FALSE (hasInk (image, { area.getRight(), 0, 200, 40 }, 800));

    // The text ends in dots: the last inked column has ink only near the
    // baseline, where a digit would reach up to its full height.
    const auto lastColumn = rightmostInkColumn (image, area, 800);
    ASSERT_GT (lastColumn, area.getX());
    // Columns 3 and 5 from the box's left edge fall within the first digit; their union spans a
    // digit's full height.
    const auto digitRows = inkRows (image, area.getX() + 3, 800).getUnionWith (inkRows (image, area.getX() + 5, 800));
    const auto endRows = inkRows (image, lastColumn, 800);
    // The end is taken as an ellipsis when its inked rows cover less than a third of that height.
    EXPECT_LT (endRows.getLength() * 3, digitRows.getLength()) << endRows.getLength() << " vs " << digitRows.getLength();
}

TEST (StatusBar, BarNarrowerThanItsMarginsDrawsNoText)
{
    // 78 is exactly the two margins of 39, so no width is left for text; 60 and 0 leave less.
    for (const int width : { 78, 60, 0 })
    {
        SCOPED_TRACE (width);
        EditorBar editor (width, 40);
        editor.address = "10.0.0.5";
        const auto layout = editor.bar.getLayout();
        EXPECT_EQ (layout.word.getWidth(), 0);
        EXPECT_EQ (layout.address.getWidth(), 0);
        EXPECT_EQ (layout.version.getWidth(), 0);

        // A zero-width bar gives no image to take, so only its layout is checked.
        if (width == 0)
            continue;
        // Nothing but the background and the dot: the same picture as a bar
        // without any text.
        const auto withText = QrvGuiTest::snapshot (editor.bar);
        // Clearing both texts must give an identical picture, which shows that no text was drawn
        // at the narrow widths.
        editor.address = "";
        editor.bar.setVersionText ({});
        EXPECT_TRUE (QrvGuiTest::sameIn (withText, QrvGuiTest::snapshot (editor.bar), editor.bar.getLocalBounds()));
    }
}

TEST (StatusBar, TinyHeightsDrawWithoutFailing)
{
    for (const int height : { 0, 1, 3, 4 })
    {
        SCOPED_TRACE (height);
        EditorBar editor (300, height);
        editor.address = "10.0.0.5";
        const auto layout = editor.bar.getLayout();
        // The glow is the dot grown outwards, so at these heights its width is checked not to go
        // negative.
        EXPECT_GE (layout.glow.getWidth(), 0);
        // Height 0 is skipped for the same reason as width 0 above.
        if (height > 0)
            QrvGuiTest::snapshot (editor.bar);
    }
}

TEST (StatusBar, RepaintsOnStateChangesAndAddressChangesOnly)
{
    EditorBar editor;
    // The counter is returned by reference and keeps counting paints of this bar from here on.
    auto& repaints = QrvGuiTest::countRepaints (editor.bar);

    // The fresh bar is already in noDevice, so this call must not count a repaint.
    editor.bar.setState (Gui::StatusBar::State::noDevice); // unchanged
    EXPECT_EQ (repaints.total(), 0);
    editor.bar.setState (Gui::StatusBar::State::searching);
    EXPECT_EQ (repaints.total(), 1);
    editor.bar.setState (Gui::StatusBar::State::searching);
    EXPECT_EQ (repaints.total(), 1);

    // Value listeners hear of a change on the message loop.
    editor.address = "10.0.0.5";
    // A repaint from the address is therefore awaited by pumping the loop, up to the limit of
    // 5000.
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return repaints.total() == 2; }, 5000)) << repaints.total();
}

TEST (StatusBar, RebindingStopsFollowingTheOldValue)
{
    EditorBar editor;
    juce::Value other (juce::var ("10.0.0.9"));
    // The new value already holds an address, so the box shows ink at once without any assignment.
    editor.bar.bindIpValue (other);
    const auto area = editor.bar.getLayout().address;
    EXPECT_TRUE (hasInk (QrvGuiTest::snapshot (editor.bar), area, 800));

    auto& repaints = QrvGuiTest::countRepaints (editor.bar);
    editor.address = "10.0.0.5"; // the old source: its notice, were it heard, would come first
    other = "10.0.0.10";
    // After the first repaint, 50 more pumps give a late notice from the old value time to arrive;
    // a count of exactly 1 shows none came.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return repaints.total() > 0; }, 5000));
    QrvTest::pumpMessages (50);
    EXPECT_EQ (repaints.total(), 1);
}
