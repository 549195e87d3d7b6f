// Dual mono's lower copy of the front panel shows channel two's controls
// only. Where just channel one has a control (Mode and the three switches)
// the lower picture is bare plate, with no well, scale or caption; everywhere
// else it is the upper picture, pixel for pixel, for both editions.
#include <gtest/gtest.h>

#include "core/FrontPanelRows.h"
#include "gui/VLMImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Rows = QRV::FrontPanelRows;
constexpr int copyHeight = 437;
constexpr float designWidth = 1600.0f;
constexpr float designHeight = 437.0f;

bool inUpperCopy (int editorY)
{
    return editorY >= Rows::pictureTop && editorY < Rows::pictureTop + copyHeight;
}

// A control of the lower copy at the same place on its picture.
bool hasLowerTwin (int x, int editorY)
{
    for (const auto& knob : Rows::knobs)
        if (knob.x == x && knob.y == editorY + copyHeight)
            return true;
    for (const auto& control : Rows::switches)
        if (control.x == x && control.y == editorY + copyHeight)
            return true;
    return false;
}

// The upper copy's areas, in design units of the picture, of the controls
// channel two does not have: each with its well, scale and caption.
std::vector<juce::Rectangle<float>> channelOneOnlyAreas()
{
    std::vector<juce::Rectangle<float>> areas;
    for (const auto& knob : Rows::knobs)
        if (inUpperCopy (knob.y) && ! hasLowerTwin (knob.x, knob.y))
            areas.push_back (juce::Rectangle<float> ((float) knob.x, (float) (knob.y - Rows::pictureTop),
                                                     (float) Rows::knobWidth, (float) Rows::knobHeight)
                                 .expanded (4.0f));
    for (const auto& control : Rows::switches)
        if (inUpperCopy (control.y) && ! hasLowerTwin (control.x, control.y))
            areas.push_back ({ (float) control.x - 20.0f, (float) (control.y - Rows::pictureTop) - 4.0f,
                               (float) control.size + 40.0f, (float) control.size + 26.0f });
    return areas;
}

juce::Rectangle<int> inPixels (juce::Rectangle<float> area, const juce::Image& picture)
{
    const float sx = (float) picture.getWidth() / designWidth;
    const float sy = (float) picture.getHeight() / designHeight;
    const int left = (int) std::floor (area.getX() * sx), top = (int) std::floor (area.getY() * sy);
    const int right = (int) std::ceil (area.getRight() * sx), bottom = (int) std::ceil (area.getBottom() * sy);
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (picture.getBounds());
}

// The largest spread of a colour channel along one row of the area: 0 for a
// plate whose shading runs only from top to bottom.
int widestRowSpread (const juce::Image& picture, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    int widest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int channel = 0; channel < data.pixelStride; ++channel)
        {
            int lowest = 255, highest = 0;
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const int value = data.getPixelPointer (x, y)[channel];
                lowest = std::min (lowest, value);
                highest = std::max (highest, value);
            }
            widest = std::max (widest, highest - lowest);
        }
    return widest;
}

// Pixels outside `skipped` where the two pictures differ by more than 2 in a channel.
long long differingPixelsOutside (const juce::Image& a, const juce::Image& b, const std::vector<juce::Rectangle<int>>& skipped)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    long long count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (std::any_of (skipped.begin(), skipped.end(), [x, y] (const auto& area) { return area.contains (x, y); }))
                continue;
            const auto* p = first.getPixelPointer (x, y);
            const auto* q = second.getPixelPointer (x, y);
            for (int channel = 0; channel < first.pixelStride; ++channel)
                if (std::abs ((int) p[channel] - (int) q[channel]) > 2)
                {
                    ++count;
                    break;
                }
        }
    return count;
}

class DualMonoArtwork : public ::testing::TestWithParam<bool>
{
protected:
    VLMImageManager images;
};
} // namespace

TEST (DualMonoArtworkAreas, ModeAndTheThreeSwitchesAreChannelOnesOnly)
{
    EXPECT_EQ (channelOneOnlyAreas().size(), 4u);
}

TEST_P (DualMonoArtwork, LowerCopyHasOnlyChannelTwosControls)
{
    const bool green = GetParam();
    const auto* upper = images.getBackgroundForStyle (green);
    const auto* lower = images.getLowerBackgroundForStyle (green);
    ASSERT_NE (upper, nullptr);
    ASSERT_NE (lower, nullptr);
    ASSERT_TRUE (lower->isValid());
    ASSERT_EQ (lower->getBounds(), upper->getBounds());
    ASSERT_EQ (lower->getFormat(), upper->getFormat());

    std::vector<juce::Rectangle<int>> skipped;
    for (const auto& area : channelOneOnlyAreas())
    {
        const auto pixels = inPixels (area, *upper);
        skipped.push_back (pixels);
        EXPECT_GT (widestRowSpread (*upper, pixels), 40) << "the upper copy's control at " << area.toString();
        EXPECT_LE (widestRowSpread (*lower, pixels), 2) << "a mark in the lower copy at " << area.toString();
    }
    EXPECT_EQ (differingPixelsOutside (*upper, *lower, skipped), 0);
}

INSTANTIATE_TEST_SUITE_P (Editions, DualMonoArtwork, ::testing::Values (true, false),
                          [] (const auto& row) { return std::string (row.param ? "Green" : "Blue"); });

TEST (DualMonoArtworkDecoding, LowerPictureIsDecodedOnceAndKept)
{
    VLMImageManager images;
    auto* first = images.getLowerBackgroundForStyle (false);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (images.getLowerBackgroundForStyle (false), first);
    EXPECT_NE (images.getLowerBackgroundForStyle (true), first);
    EXPECT_NE (images.getBackgroundForStyle (false), first);
}
