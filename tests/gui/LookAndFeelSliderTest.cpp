// Film-strip knob drawing: which frame a knob shows for its value, and that
// odd or missing strips draw nothing wrong.
#include <gtest/gtest.h>

#include "gui/LookAndFeelSlider.h"
#include "gui/VLMImageManager.h"

namespace
{
// Width and height differ by one, so finding the frame in all four corners shows it is stretched
// along each axis separately rather than fitted to a square.
constexpr int knobWidth = 139;
constexpr int knobHeight = 140;
const juce::Colour leftoverRows { 0xffff00ff };

// Frame k is filled with red k and green 255 - k; rows below the last whole
// frame are magenta.
juce::Colour colourOfFrame (int frame)
{
    // The colour round-trips only for frames 0 to 255; the suite's strip has 180. Magenta's red
    // plus green also sums to 255, so only the blue of 0x40 lets frameAt tell a frame from
    // magenta.
    return juce::Colour ((juce::uint8) frame, (juce::uint8) (255 - frame), (juce::uint8) 0x40);
}

juce::Image makeStrip (int width, int height, int frameHeight)
{
    // The image is left uncleared because the magenta fill below covers every pixel first, so any
    // row that no whole frame reaches stays magenta.
    juce::Image strip (juce::Image::RGB, width, height, false);
    juce::Graphics g (strip);
    g.fillAll (leftoverRows);
    // Only whole frames are painted. For height 350 and frameHeight 116, frames 0 to 2 cover rows
    // 0 to 347, and rows 348 and 349 stay magenta. If frameHeight is above height, no frame is
    // painted.
    for (int frame = 0; (frame + 1) * frameHeight <= height; ++frame)
    {
        g.setColour (colourOfFrame (frame));
        g.fillRect (0, frame * frameHeight, width, frameHeight);
    }
    return strip;
}

// The frame a picture shows at the given point; -1 for anything that is not
// one whole frame's colour (nothing drawn, leftover rows).
int frameAt (const juce::Image& picture, int x, int y)
{
    const auto pixel = picture.getPixelAt (x, y);
    // Transparent pixels fail the alpha test. Magenta passes the red-plus-green sum (255 + 0), so
    // the blue check is what rejects it.
    if (pixel.getAlpha() != 255 || pixel.getBlue() != 0x40 || pixel.getRed() + pixel.getGreen() != 255)
        return -1;
    return pixel.getRed();
}

// A snapshot in which the look-and-feel painted nothing is fully transparent, so any nonzero alpha
// counts as drawn.
bool isBlank (const juce::Image& picture)
{
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// lookAndFeel is declared before slider, so it is built before, and destroyed after, the slider
// that points to it.
struct Knob
{
    LookAndFeelSlider lookAndFeel;
    juce::Slider slider;

    Knob (double minimum, double maximum, int width = knobWidth, int height = knobHeight)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // With no text box, the whole bounds goes to the rotary drawing, and the frame can cover
        // the snapshot edge to edge.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Interval 0 leaves values such as 127.5 unrounded, which the truncation cases rely on.
        slider.setRange (minimum, maximum, 0.0);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, width, height);
    }

    // Detaches the look-and-feel first, so the slider holds no pointer to it while the members are
    // destroyed.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    juce::Image paintAt (double value)
    {
        // Sets the value without notifying listeners; the snapshot then repaints the slider into a
        // width x height image.
        slider.setValue (value, juce::dontSendNotification);
        return slider.createComponentSnapshot (slider.getLocalBounds());
    }

    // The frame shown from top to bottom of the knob; -1 unless it is one
    // frame throughout (a source rectangle straddling two frames shows both).
    int frameShownAt (double value)
    {
        const auto picture = paintAt (value);
        const int x = picture.getWidth() / 2;
        const int frame = frameAt (picture, x, picture.getHeight() / 2);
        // Rows 2 and height - 3 stay clear of the edge pixels, where scaling may blend. A mismatch
        // with the centre means two frames, or a gap, were drawn.
        for (const int y : { 2, picture.getHeight() - 3 })
            if (frameAt (picture, x, y) != frame)
                return -1;
        return frame;
    }
};

// The editor's strip size: 250 x 45000 holds 180 frames of 250 x 250. Made
// once per suite; it is large.
class EditorSizedStrip : public ::testing::Test
{
public:
    // The strip is built once and shared by every test in the suite; the tests hand *strip to
    // setFilmStrip.
    static void SetUpTestSuite() { strip = std::make_unique<juce::Image> (makeStrip (250, 45000, 250)); }
    static void TearDownTestSuite() { strip.reset(); }

protected:
    static std::unique_ptr<juce::Image> strip;
};

// The static member is null outside the suite's set-up and tear-down.
std::unique_ptr<juce::Image> EditorSizedStrip::strip;

struct FrameCase
{
    const char* name;
    double minimum, maximum, skew, value;
    int frame;
};

// Makes gtest print the case name, rather than the struct's bytes, in failure messages.
void PrintTo (const FrameCase& c, std::ostream* os) { *os << c.name; }

class FilmStripFrame : public EditorSizedStrip, public ::testing::WithParamInterface<FrameCase>
{
};
} // namespace

// The expected frames follow floor((value - minimum) / (maximum - minimum) * 179), with skew left
// out. 127.5 in 0 to 255 gives 89.5, expected 89. 204 with skew 4 gives 143.2, expected 143. In 0
// to 358, 20.5 and 21.5 give 10.25 and 10.75, both 10, while 22.5 gives 11.25, so 11.
TEST_P (FilmStripFrame, FollowsTheValueLinearly)
{
    const auto& c = GetParam();
    Knob knob (c.minimum, c.maximum);
    knob.slider.setSkewFactor (c.skew);
    knob.lookAndFeel.setFilmStrip (*strip);
    EXPECT_EQ (knob.frameShownAt (c.value), c.frame);
}

// The lambda names each instance after its case. gtest accepts these names only if they are unique
// and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    LookAndFeelSlider, FilmStripFrame,
    ::testing::Values (FrameCase { "minimum", 0.0, 255.0, 1.0, 0.0, 0 },
                       FrameCase { "maximum", 0.0, 255.0, 1.0, 255.0, 179 },
                       FrameCase { "middleTruncates", 0.0, 255.0, 1.0, 127.5, 89 },
                       FrameCase { "modeKnobTop", 0.0, 10.0, 1.0, 10.0, 179 },
                       FrameCase { "modeKnobHalf", 0.0, 10.0, 1.0, 5.0, 89 },
                       FrameCase { "skewIgnored", 0.0, 255.0, 0.3, 127.5, 89 },
                       FrameCase { "skewIgnoredNearTop", 0.0, 255.0, 4.0, 204.0, 143 },
                       FrameCase { "negativeRange", -60.0, 0.0, 1.0, -30.0, 89 },
                       FrameCase { "lowInStep", 0.0, 358.0, 1.0, 20.5, 10 },
                       FrameCase { "highInSameStep", 0.0, 358.0, 1.0, 21.5, 10 },
                       FrameCase { "nextStep", 0.0, 358.0, 1.0, 22.5, 11 }),
    [] (const ::testing::TestParamInfo<FrameCase>& test) { return std::string (test.param.name); });

using LookAndFeelSliderOnEditorStrip = EditorSizedStrip;

// Samples two pixels in from each corner of the 139 x 140 snapshot, so the 250 x 250 frame must
// reach every edge on both axes.
TEST_F (LookAndFeelSliderOnEditorStrip, StretchesTheFrameOverTheWholeKnob)
{
    Knob knob (0.0, 255.0);
    knob.lookAndFeel.setFilmStrip (*strip);
    const auto picture = knob.paintAt (255.0);
    ASSERT_EQ (picture.getWidth(), knobWidth);
    ASSERT_EQ (picture.getHeight(), knobHeight);
    for (const auto& corner : { juce::Point<int> (2, 2), juce::Point<int> (knobWidth - 3, 2),
                                juce::Point<int> (2, knobHeight - 3), juce::Point<int> (knobWidth - 3, knobHeight - 3) })
        EXPECT_EQ (frameAt (picture, corner.x, corner.y), 179) << corner.toString();
}

TEST_F (LookAndFeelSliderOnEditorStrip, DrawsAtTheTopLeftWhateverPositionItIsGiven)
{
    LookAndFeelSlider lookAndFeel;
    lookAndFeel.setFilmStrip (*strip);
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 255.0, 0.0);
    slider.setValue (255.0, juce::dontSendNotification);

    // Cleared to transparent, so anywhere not drawn reads as -1.
    juce::Image picture (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (picture);
        // The drawing is requested at (60, 60) with size 100. Frame 179 at (50, 50) and nothing at
        // (150, 150) means the area drawn is (0, 0) to (100, 100) instead. Frame 179 comes from
        // the slider's value of 255, not from the 0.2 position passed here, which would give 0.2 *
        // 179 = 35.8, frame 35.
        lookAndFeel.drawRotarySlider (g, 60, 60, 100, 100, 0.2f, -2.0f, 2.0f, slider);
    }
    EXPECT_EQ (frameAt (picture, 50, 50), 179);
    EXPECT_EQ (frameAt (picture, 150, 150), -1);
}

// 350 / 100 = 3 frames of 350 / 3 = 116 rows; the last two rows belong to none.
TEST (LookAndFeelSlider, StripWithRowsLeftOverUsesWholeFramesOnly)
{
    Knob knob (0.0, 1.0);
    knob.lookAndFeel.setFilmStrip (makeStrip (100, 350, 116));
    // With three frames, a value of 0.5 maps to 0.5 * 2 = 1, so frame 1 exactly.
    EXPECT_EQ (knob.frameShownAt (0.0), 0);
    EXPECT_EQ (knob.frameShownAt (0.5), 1);
    EXPECT_EQ (knob.frameShownAt (1.0), 2);

    const auto top = knob.paintAt (1.0);
    for (int y = 0; y < top.getHeight(); ++y)
        ASSERT_NE (top.getPixelAt (top.getWidth() / 2, y).withAlpha ((juce::uint8) 255), leftoverRows) << y;
}

TEST (LookAndFeelSlider, TwoFrameStripSplitsAtTheTop)
{
    Knob knob (0.0, 1.0);
    // Two frames means value * 1, truncated, so 0.5 and 0.99 stay on frame 0 and only the maximum
    // reaches frame 1.
    knob.lookAndFeel.setFilmStrip (makeStrip (250, 500, 250));
    EXPECT_EQ (knob.frameShownAt (0.5), 0);
    EXPECT_EQ (knob.frameShownAt (0.99), 0);
    EXPECT_EQ (knob.frameShownAt (1.0), 1);
}

TEST (LookAndFeelSlider, DrawsNothingWithoutAStrip)
{
    // setFilmStrip is never called, and the snapshot is expected to stay transparent.
    Knob knob (0.0, 255.0);
    EXPECT_TRUE (isBlank (knob.paintAt (100.0)));
}

namespace
{
struct NoFrameCase
{
    const char* name;
    int width, height; // 0 x 0: an empty image
};

void PrintTo (const NoFrameCase& c, std::ostream* os) { *os << c.name; }

class StripWithoutFrames : public EditorSizedStrip, public ::testing::WithParamInterface<NoFrameCase>
{
};
} // namespace

// Replacing a working strip by one without frames stops all drawing.
TEST_P (StripWithoutFrames, StopsDrawingAfterAValidOne)
{
    Knob knob (0.0, 255.0);
    knob.lookAndFeel.setFilmStrip (*strip);
    // The suite strip must draw first, so the blank checks below come from the replacement and not
    // from a knob that never drew.
    ASSERT_EQ (knob.frameShownAt (0.0), 0);

    const auto& c = GetParam();
    // A 300 x 100 strip holds one 100-row stripe but 100 / 300 = 0 frames of its width. Width 0
    // selects a null juce::Image instead.
    knob.lookAndFeel.setFilmStrip (c.width > 0 ? makeStrip (c.width, c.height, c.height) : juce::Image());
    EXPECT_TRUE (isBlank (knob.paintAt (0.0)));
    EXPECT_TRUE (isBlank (knob.paintAt (255.0)));
}

INSTANTIATE_TEST_SUITE_P (LookAndFeelSlider, StripWithoutFrames,
                          ::testing::Values (NoFrameCase { "empty", 0, 0 }, NoFrameCase { "widerThanHigh", 300, 100 }),
                          [] (const ::testing::TestParamInfo<NoFrameCase>& test) {
                              return std::string (test.param.name);
                          });

TEST_F (LookAndFeelSliderOnEditorStrip, SharesTheStripsPixels)
{
    // The count is read before the look-and-feel exists, so the only change afterwards is its own
    // hold. One more reference means it shares the strip's pixel data.
    const int holders = strip->getReferenceCount();
    LookAndFeelSlider lookAndFeel;
    lookAndFeel.setFilmStrip (*strip);
    EXPECT_EQ (strip->getReferenceCount(), holders + 1);
}

TEST (LookAndFeelSlider, TurnsTheEmbeddedKnob)
{
    VLMImageManager images;
    // knobStripImage is dereferenced below, so a null pointer must stop the test here.
    ASSERT_NE (images.knobStripImage, nullptr);
    Knob knob (0.0, 255.0);
    knob.lookAndFeel.setFilmStrip (*images.knobStripImage);

    const auto atMinimum = knob.paintAt (0.0);
    const auto atMaximum = knob.paintAt (255.0);
    const juce::Point<int> centre (knobWidth / 2, knobHeight / 2);
    // An opaque centre and a transparent (1, 1) show that the strip's art sits inside a
    // transparent surround once scaled to the knob.
    EXPECT_EQ (atMinimum.getPixelAt (centre.x, centre.y).getAlpha(), 255);
    EXPECT_EQ (atMinimum.getPixelAt (1, 1).getAlpha(), 0);

    int differing = 0;
    for (int y = 0; y < knobHeight; ++y)
        for (int x = 0; x < knobWidth; ++x)
            differing += atMinimum.getPixelAt (x, y) != atMaximum.getPixelAt (x, y) ? 1 : 0;
    // More than 100 changed pixels between the two ends shows the value selected a different
    // frame, not the same picture redrawn.
    EXPECT_GT (differing, 100);
}
