// The VU meters: needles easing to their targets, the unit's value-to-angle
// map, the meter faces and the meter image menu's thumbnails.
#include <gtest/gtest.h>

#include "gui/MeterNeedle.h"
#include "gui/Palette.h"
#include "gui/PaintProbe.h"
#include "gui/VLMMeterMenuItem.h"
#include "gui/VLMMeterNeedle.h"
#include "gui/VUMeterComponent.h"

#include <cmath>
#include <limits>

using QrvGuiTest::closeTo;
using QrvGuiTest::countRepaints;
using QrvGuiTest::isBlank;
using QrvGuiTest::renderPaint;

namespace
{
// Converts the needle's radians to degrees so the scale ends can be checked against their degree
// values.
constexpr float degreesPerRadian = 180.0f / juce::MathConstants<float>::pi;

// A needle whose angle is its value, to watch the base class's easing.
struct PlainNeedle : QRV::MeterNeedle
{
    PlainNeedle() : QRV::MeterNeedle (juce::Colours::orange) {}
    // The identity mapping leaves the base class's value, target, smoothing and timer as the only
    // behaviour under test.
    float valueToAngle (float meterValue) override { return meterValue; }
};

// Fills a known background first and then calls paint directly, not paintEntireComponent, so only
// the component's own drawing lands on that colour and untouched pixels keep it exactly.
juce::Image renderOn (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paint (g);
    return image;
}

// Brightest red channel and darkest one within 2 pixels of a point.
struct Neighbourhood
{
    int brightest = 0;
    int darkest = 255;
};

// Samples a 5 x 5 window centred on the rounded point, so a needle line of width 1.5 is found even
// if the point is a pixel off its centre line.
Neighbourhood around (const juce::Image& image, juce::Point<float> centre)
{
    // The starting values 0 and 255 are replaced by the first sample, since every red channel lies
    // in that range.
    Neighbourhood n;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const auto red = image.getPixelAt (juce::roundToInt (centre.x) + dx, juce::roundToInt (centre.y) + dy).getRed();
            n.brightest = juce::jmax (n.brightest, (int) red);
            n.darkest = juce::jmin (n.darkest, (int) red);
        }
    return n;
}

// A point 80 % of the way from the pivot to the tip, from the needle geometry.
juce::Point<float> pointOnNeedle (float angle, float width, float height, float fraction = 0.8f)
{
    // The pivot lies below the component's bottom edge (1.3 times the height), so only the upper
    // part of the needle is visible. For angle 0 on a 310 x 183 face, the pivot is (155, 237.9),
    // the length is 1.13 * 183 * 0.8 = 165.4, and the point is (155, 72.5).
    const juce::Point<float> pivot (0.5f * width, 1.3f * height);
    const auto length = 1.13f * height * fraction;
    return { pivot.x + std::sin (angle) * length, pivot.y - std::cos (angle) * length };
}

juce::MouseEvent mouseEventFor (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    // A synthetic event at (5, 5) with zero pressure and tilt and no modifiers, one timestamp for
    // both the press and now, zero clicks and no drag; it is enough for mouseEnter and mouseExit.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, { 5.0f, 5.0f }, now, 0, false);
}
} // namespace

//==============================================================================
TEST (MeterNeedle, BaseNeedleEasesGeometricallyTowardsItsTarget)
{
    PlainNeedle needle;
    EXPECT_EQ (needle.colour, juce::Colours::orange);
    EXPECT_FLOAT_EQ (needle.value, 0.0f);
    EXPECT_FLOAT_EQ (needle.target, 1.0f);
    EXPECT_FLOAT_EQ (needle.smoothing, 0.15f);
    EXPECT_FLOAT_EQ (needle.thickness, 1.5f);
    EXPECT_TRUE (needle.isTimerRunning());
    // The defaults start the needle at 0 with target 1, so easing can be watched from the first
    // tick without calling setTarget.
    EXPECT_EQ (needle.getTimerInterval(), 110);

    for (int tick = 1; tick <= 20; ++tick)
    {
        needle.timerCallback();
        // Each tick closes 15 % of the gap that remains, so the gap is 0.85 to the power of the
        // tick count: tick 1 gives 0.15, tick 2 gives 1 - 0.7225 = 0.2775.
        EXPECT_NEAR (needle.value, 1.0f - std::pow (0.85f, (float) tick), 1.0e-5f) << "tick " << tick;
    }
}

TEST (VLMMeterNeedle, IsWhiteAndStandsAtItsTargetAfterEachTick)
{
    QRV::VLMMeterNeedle needle;
    EXPECT_EQ (needle.colour, juce::Colour (0xffffffff));
    EXPECT_FLOAT_EQ (needle.value, 0.0f);
    EXPECT_FLOAT_EQ (needle.target, 0.0f);
    // With smoothing 1 the whole gap is closed in one tick, which the loop below relies on.
    EXPECT_FLOAT_EQ (needle.smoothing, 1.0f);
    EXPECT_EQ (needle.getTimerInterval(), 110);

    // Consecutive targets differ, and the first differs from the starting value 0, so the check
    // before the tick always compares unequal values.
    for (float target : { -3200.0f, -800.0f, -16000.0f, 0.0f })
    {
        needle.setTarget (target);
        // setTarget only records the target; the value moves only on a timer tick.
        EXPECT_NE (needle.value, target) << "moved before the tick";
        needle.timerCallback();
        EXPECT_FLOAT_EQ (needle.value, target);
    }
}

TEST (VLMMeterNeedle, OnlyTheLastTargetOfATickIsDrawn)
{
    QRV::VLMMeterNeedle needle;
    needle.setTarget (-800.0f);
    // The second target replaces the first before the tick, so the needle never passes through
    // -800.
    needle.setTarget (-3200.0f);
    needle.timerCallback();
    EXPECT_FLOAT_EQ (needle.value, -3200.0f);
}

TEST (MeterNeedle, RepaintsTheAreaItSweptOnATickAndNothingWhileItStandsStill)
{
    QRV::VLMMeterNeedle needle;
    needle.setSize (310, 183);
    auto& repaints = countRepaints (needle);
    // The angle before any tick must also lie inside the repainted area, because the old needle
    // has to be erased.
    const auto startAngle = needle.valueToAngle (needle.value);

    needle.setTarget (-800.0f);
    needle.setTarget (-900.0f);
    // Two targets with no tick between them must not trigger any repaint.
    EXPECT_EQ (repaints.total(), 0) << "a target alone must not repaint";

    needle.timerCallback();
    EXPECT_EQ (repaints.wholeRepaints, 0);
    EXPECT_EQ (repaints.partialRepaints, 1);
    const auto swept = repaints.partialAreas.getBounds();
    for (const auto angle : { startAngle, needle.valueToAngle (-900.0f) })
        for (const auto fraction : { 0.5f, 0.8f, 1.0f }) // the part above the bottom edge
        {
            const auto point = pointOnNeedle (angle, 310.0f, 183.0f, fraction);
            EXPECT_TRUE (swept.contains (point.toInt())) << "old and new needle at " << fraction << " of its length";
        }
    // A full-width area would also contain both needles, so this width check is what shows the
    // repaint covers only the area the needle swept.
    EXPECT_LT (swept.getWidth(), 310) << "the whole face was repainted for a small swing";

    needle.timerCallback(); // nothing changed
    needle.setTarget (-900.0f);
    needle.timerCallback(); // the same target again
    // Neither the idle tick nor repeating the current target may add to the single repaint from
    // the first move.
    EXPECT_EQ (repaints.total(), 1);
}

struct AngleCase
{
    float value;
    float radians;
};

class VLMNeedleAngle : public ::testing::TestWithParam<AngleCase>
{
};

TEST_P (VLMNeedleAngle, MapsTheUnitsValuesOntoTheScale)
{
    QRV::VLMMeterNeedle needle;
    EXPECT_NEAR (needle.valueToAngle (GetParam().value), GetParam().radians, 1.0e-4f) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P (
    Samples, VLMNeedleAngle,
    ::testing::Values (AngleCase { 0.0f, 0.4028f }, AngleCase { -800.0f, 0.1707f }, AngleCase { -3200.0f, -0.2594f },
                       AngleCase { -7200.0f, -0.4632f }, AngleCase { -16000.0f, -0.6160f },
                       AngleCase { -20000.0f, -0.6160f }, AngleCase { 5000.0f, 0.4028f },
                       AngleCase { -11600.0f, -0.5396f }, // -14.5 on the scale, inside the lowest section
                       AngleCase { std::numeric_limits<float>::quiet_NaN(), -0.6160f },
                       AngleCase { -std::numeric_limits<float>::infinity(), -0.6160f },
                       AngleCase { std::numeric_limits<float>::infinity(), 0.4028f }));

TEST (VLMMeterNeedle, ScaleEndsAtAboutMinus35AndPlus23Degrees)
{
    QRV::VLMMeterNeedle needle;
    // -0.6160 rad * 57.296 = -35.29 degrees and 0.4028 rad * 57.296 = 23.08 degrees, which match
    // the ends in the cases above.
    EXPECT_NEAR (needle.valueToAngle (-16000.0f) * degreesPerRadian, -35.29f, 0.01f);
    EXPECT_NEAR (needle.valueToAngle (0.0f) * degreesPerRadian, 23.08f, 0.01f);
}

// No jumps where the three sections meet, and never backwards.
TEST (VLMMeterNeedle, AngleRisesSmoothlyOverTheWholeRange)
{
    QRV::VLMMeterNeedle needle;
    // The sweep starts below -16000 and ends above 0, so it also covers the two clamped stretches,
    // where consecutive angles are equal.
    auto previous = needle.valueToAngle (-17000.0f);
    for (int v = -16999; v <= 1000; ++v)
    {
        const auto angle = needle.valueToAngle ((float) v);
        ASSERT_GE (angle, previous) << v;
        // The average step over the scale is about 1.02 rad / 16000 = 6.4e-5 rad per unit, so a
        // step of 1e-3 would be a jump of more than 15 average steps.
        ASSERT_LT (angle - previous, 1.0e-3f) << v;
        previous = angle;
    }
}

TEST (VLMMeterNeedle, DrawsTheNeedleAtItsAngleWithAShadowOverIt)
{
    QRV::VLMMeterNeedle needle;
    needle.setSize (310, 183);
    const juce::Colour grey (0xff808080);

    for (float target : { 0.0f, -16000.0f, -3200.0f })
    {
        needle.setTarget (target);
        needle.timerCallback();
        const auto angle = needle.valueToAngle (target);
        const auto out = renderOn (needle, grey);

        const auto onNeedle = around (out, pointOnNeedle (angle, 310.0f, 183.0f));
        const auto mirrored = around (out, pointOnNeedle (-angle, 310.0f, 183.0f));
        EXPECT_GT (onNeedle.brightest, 180) << "needle missing at " << target;
        // The shadow is offset by (1, 1). Where that points away from the
        // needle's line it shows beside the needle; elsewhere it lies on the
        // needle and, drawn last, dims it.
        if (std::cos (angle) + std::sin (angle) > 0.6f)
        {
            // 0x80 - 20 = 108; the shadow must darken some pixel clearly below the grey
            // background.
            EXPECT_LT (onNeedle.darkest, 0x80 - 20) << "shadow missing at " << target;
        }
        else
        {
            EXPECT_LT (onNeedle.brightest, 225) << "shadow under the needle at " << target;
        }
        // Near angle 0 the mirrored point falls on the needle itself, so the check that the grey
        // is untouched there is skipped.
        if (std::abs (angle) > 0.1f)
        {
            EXPECT_EQ (mirrored.brightest, 0x80) << target;
            EXPECT_EQ (mirrored.darkest, 0x80) << target;
        }
    }
}

//==============================================================================
namespace
{
// Four coloured quadrants.
juce::Image quadrantImage()
{
    juce::Image image (juce::Image::ARGB, 20, 12, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    // Each quadrant is 10 x 6 pixels, so any scaling keeps a clear colour boundary at the middle
    // of each axis.
    g.fillRect (0, 0, 10, 6);
    g.setColour (juce::Colours::lime);
    g.fillRect (10, 0, 10, 6);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 6, 10, 6);
    g.setColour (juce::Colours::yellow);
    g.fillRect (10, 6, 10, 6);
    return image;
}
} // namespace

TEST (VUMeterComponent, StartsWithoutFaceAndDrawsNothing)
{
    VUMeterComponent meter;
    meter.setSize (310, 183);
    // A default meter has a null image and paints nothing until setImage is called.
    EXPECT_TRUE (meter.image.isNull());
    EXPECT_TRUE (isBlank (renderPaint (meter)));
}

TEST (VUMeterComponent, StretchesTheFaceOverItsWholeBounds)
{
    VUMeterComponent meter;
    meter.setSize (310, 183);
    meter.setImage (quadrantImage());
    const auto out = renderPaint (meter);

    // The face is scaled by 15.5 across and about 15.25 down. For example, (60, 40) maps back to
    // about (3.9, 2.6), which is in the red quadrant, and (250, 40) maps to (16.1, 2.6), which is
    // in the lime quadrant.
    EXPECT_TRUE (closeTo (out.getPixelAt (0, 0), juce::Colours::red));
    EXPECT_TRUE (closeTo (out.getPixelAt (60, 40), juce::Colours::red));
    EXPECT_TRUE (closeTo (out.getPixelAt (250, 40), juce::Colours::lime));
    EXPECT_TRUE (closeTo (out.getPixelAt (60, 140), juce::Colours::blue));
    EXPECT_TRUE (closeTo (out.getPixelAt (309, 182), juce::Colours::yellow));
}

TEST (VUMeterComponent, TheFaceIsScaledOnceWhileTheNeedleMovesOverIt)
{
    struct CountingMeter : VUMeterComponent
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            VUMeterComponent::paint (g);
        }
    };

    juce::Component panel;
    panel.setSize (310, 183);
    CountingMeter meter;
    QRV::VLMMeterNeedle needle;
    // Both parts cover the panel's whole area, with the needle added last so it draws over the
    // face.
    for (auto* part : std::initializer_list<juce::Component*> { &meter, &needle })
    {
        part->setBounds (panel.getLocalBounds());
        panel.addAndMakeVisible (part);
    }
    meter.setImage (quadrantImage());

    auto out = QrvGuiTest::blankImage (310, 183);
    for (const auto target : { -800.0f, -3200.0f, -7200.0f })
    {
        needle.setTarget (target);
        needle.timerCallback();
        juce::Graphics g (out);
        panel.paintEntireComponent (g, false);
    }
    // The panel is painted in full three times, but the face's paint must run only once, so later
    // panel paints have to reuse the face without calling paint again.
    EXPECT_EQ (meter.paints, 1);
    EXPECT_TRUE (closeTo (out.getPixelAt (309, 182), juce::Colours::yellow)) << "the face is still drawn";
}

TEST (VUMeterComponent, SetImageKeepsTheSamePictureAndRepaintsEveryTime)
{
    VUMeterComponent meter;
    meter.setSize (310, 183);
    auto& repaints = countRepaints (meter);
    const auto face = quadrantImage();

    meter.setImage (face);
    // juce::Image equality compares the shared pixel data, so this checks that the meter holds the
    // same picture and not a copy of it.
    EXPECT_TRUE (meter.image == face) << "shared, not copied";
    meter.setImage (face);
    EXPECT_TRUE (meter.image == face);
    // Setting the same image again still triggers a whole repaint.
    EXPECT_EQ (repaints.wholeRepaints, 2);

    const auto other = QrvGuiTest::twoBandImage (20, 12, juce::Colours::white, juce::Colours::black);
    meter.setImage (other);
    EXPECT_TRUE (meter.image == other);

    meter.setImage (juce::Image());
    EXPECT_TRUE (meter.image.isNull());
    EXPECT_TRUE (isBlank (renderPaint (meter)));
    // Four setImage calls give four whole repaints, including the one that clears the face with a
    // null image.
    EXPECT_EQ (repaints.wholeRepaints, 4);
}

//==============================================================================
namespace
{
// A 200 x 120 thumbnail, green in its top left 10 x 10 and blue elsewhere.
juce::Image thumbnailImage()
{
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::blue);
    g.setColour (juce::Colours::lime);
    g.fillRect (0, 0, 10, 10);
    return image;
}
} // namespace

TEST (VLMMeterMenuItem, IsAsLargeAsItsThumbnail)
{
    struct Case
    {
        juce::Image picture;
        bool withPointer;
        int width, height;
    };
    // A null image and a null pointer both give a 0 x 0 ideal size.
    const Case cases[] {
        { thumbnailImage(), true, 200, 120 },
        { juce::Image (juce::Image::ARGB, 50, 30, true), true, 50, 30 },
        { juce::Image(), true, 0, 0 },
        { juce::Image(), false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        VLMMeterMenuItem item (c.withPointer ? &c.picture : nullptr);
        // The -1 starting values make it visible if getIdealSize leaves either output unwritten.
        int width = -1, height = -1;
        item.getIdealSize (width, height);
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
        EXPECT_TRUE (item.isTriggeredAutomatically());
        EXPECT_FALSE (item.hovered);
    }
}

TEST (VLMMeterMenuItem, DrawsTheThumbnailTenPixelsIn)
{
    const auto thumbnail = thumbnailImage();
    VLMMeterMenuItem item (&thumbnail);
    item.setSize (200, 120);
    const auto out = renderPaint (item);

    // The 10-pixel margin at the top and left stays transparent while the item is not hovered.
    EXPECT_EQ (out.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_EQ (out.getPixelAt (150, 5).getAlpha(), 0);
    EXPECT_EQ (out.getPixelAt (10, 10), juce::Colours::lime);
    EXPECT_EQ (out.getPixelAt (19, 19), juce::Colours::lime);
    // The green 10 x 10 corner moves to 10..19, so the thumbnail is drawn at offset (10, 10). The
    // blue at (199, 119) shows that the part pushed past the item's edge is clipped.
    EXPECT_EQ (out.getPixelAt (20, 20), juce::Colours::blue);
    EXPECT_EQ (out.getPixelAt (199, 119), juce::Colours::blue);
}

TEST (VLMMeterMenuItem, HoverFillsTheHighlightBehindTheThumbnail)
{
    const auto thumbnail = thumbnailImage();
    VLMMeterMenuItem item (&thumbnail);
    item.setSize (200, 120);
    auto& repaints = countRepaints (item);

    item.mouseEnter (mouseEventFor (item));
    EXPECT_TRUE (item.hovered);
    auto out = renderPaint (item);
    EXPECT_TRUE (closeTo (out.getPixelAt (5, 5), Gui::Palette::meterItemHighlight));
    // The top-right pixel of the margin is checked against its own colour, not the highlight
    // colour.
    EXPECT_TRUE (closeTo (out.getPixelAt (199, 5), juce::Colour (0x96133ba4)));
    // The thumbnail is drawn over the highlight, so its centre stays pure blue.
    EXPECT_EQ (out.getPixelAt (100, 60), juce::Colours::blue);

    item.mouseExit (mouseEventFor (item));
    EXPECT_FALSE (item.hovered);
    out = renderPaint (item);
    EXPECT_EQ (out.getPixelAt (5, 5).getAlpha(), 0);
    // Entering and leaving each request a whole repaint, so hover changes reach the screen.
    EXPECT_GE (repaints.wholeRepaints, 2);
}

TEST (VLMMeterMenuItem, WithoutThumbnailOnlyTheHighlightIsDrawn)
{
    VLMMeterMenuItem item (nullptr);
    item.setSize (50, 30);
    // With no thumbnail and no hover, the item draws nothing at all.
    EXPECT_TRUE (isBlank (renderPaint (item)));
    item.mouseEnter (mouseEventFor (item));
    EXPECT_TRUE (closeTo (renderPaint (item).getPixelAt (25, 15), Gui::Palette::meterItemHighlight));
}
