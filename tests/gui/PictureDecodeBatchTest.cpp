// Decoding a batch of embedded pictures on worker threads: what the batch
// decodes lands in JUCE's image cache once it is finished (or destroyed),
// pictures already cached are kept as they are, and a picture that does not
// decode is left out with a log line.
#include <gtest/gtest.h>

#include "gui/PictureDecodeBatch.h"
#include "platform/ScopedDataHome.h"

#include <QrvAssets.h>

namespace
{
using EmbeddedPicture = PictureDecodeBatch::EmbeddedPicture;

EmbeddedPicture face (int index)
{
    int size = 0;
    const auto name = "meter_face_" + juce::String (index).paddedLeft ('0', 2) + "_png";
    const auto* data = QrvAssets::getNamedResource (name.toRawUTF8(), size);
    return { data, size };
}

juce::Image cached (const EmbeddedPicture& picture)
{
    return juce::ImageCache::getFromHashCode (PictureDecodeBatch::cacheKey (picture));
}

// The first bytes of a PNG file and no more.
const char cutFile[] = { '\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0 };
} // namespace

TEST (PictureDecodeBatch, PutsWhatItDecodesIntoTheCacheWhenFinished)
{
    const QrvTest::ScopedDataHome dataHome;
    juce::ImageCache::releaseUnusedImages();
    const EmbeddedPicture broken { cutFile, (int) sizeof (cutFile) };
    ASSERT_TRUE (cached (face (4)).isNull());

    PictureDecodeBatch batch ({ face (4), face (5), broken });
    batch.finish();

    EXPECT_EQ (cached (face (4)).getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    EXPECT_EQ (cached (face (5)).getBounds(), juce::Rectangle<int> (0, 0, 800, 480));
    EXPECT_TRUE (cached (broken).isNull());
    const auto logs = dataHome.folder().findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (logs.size(), 1);
    EXPECT_TRUE (logs[0].loadFileAsString().contains ("Embedded picture of 18 bytes not decoded"));
}

TEST (PictureDecodeBatch, ADestroyedBatchIsFinished)
{
    juce::ImageCache::releaseUnusedImages();
    ASSERT_TRUE (cached (face (6)).isNull());
    {
        const PictureDecodeBatch batch ({ face (6) });
    }
    EXPECT_TRUE (cached (face (6)).isValid());
}

TEST (PictureDecodeBatch, KeepsPicturesAlreadyCached)
{
    const auto before = PictureDecodeBatch::decode (face (7));
    juce::ImageCache::addImageToCache (before, PictureDecodeBatch::cacheKey (face (7)));

    PictureDecodeBatch batch ({ face (7), face (7) });
    batch.finish();
    EXPECT_EQ (cached (face (7)).getPixelData(), before.getPixelData());
}

// Halving: each pixel the rounded mean of its 2 x 2 block; at an odd edge the
// block repeats its last column or row.
struct HalvingCase
{
    const char* name;
    juce::Image::PixelFormat format;
    int width, height;
    int reduction;
    int expectedWidth, expectedHeight;
};

void PrintTo (const HalvingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Halving : public ::testing::TestWithParam<HalvingCase>
{
};

TEST_P (Halving, AveragesBlocksOfTwoByTwo)
{
    const auto& c = GetParam();
    juce::Image picture (c.format, c.width, c.height, true);
    // Channel value 10 x + 40 y + channel, below 256 for these sizes.
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < pixels.pixelStride; ++ch)
                    pixels.getPixelPointer (x, y)[ch] = (juce::uint8) (10 * x + 40 * y + ch);
    }
    const auto half = PictureDecodeBatch::reduced (picture, c.reduction);
    ASSERT_EQ (half.getWidth(), c.expectedWidth);
    ASSERT_EQ (half.getHeight(), c.expectedHeight);
    ASSERT_EQ (half.getFormat(), c.format);
    if (c.reduction != 2)
    {
        EXPECT_EQ (half.getPixelData(), picture.getPixelData());
        return;
    }

    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (half, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < half.getHeight(); ++y)
        for (int x = 0; x < half.getWidth(); ++x)
            for (int ch = 0; ch < source.pixelStride; ++ch)
            {
                const int x1 = std::min (2 * x + 1, c.width - 1), y1 = std::min (2 * y + 1, c.height - 1);
                const int sum = source.getPixelPointer (2 * x, 2 * y)[ch] + source.getPixelPointer (x1, 2 * y)[ch]
                                + source.getPixelPointer (2 * x, y1)[ch] + source.getPixelPointer (x1, y1)[ch];
                EXPECT_EQ (target.getPixelPointer (x, y)[ch], (sum + 2) / 4) << x << ", " << y << " channel " << ch;
            }
}

INSTANTIATE_TEST_SUITE_P (PictureDecodeBatch, Halving,
                          ::testing::Values (HalvingCase { "RGB, even", juce::Image::RGB, 4, 2, 2, 2, 1 },
                                             HalvingCase { "RGB, odd", juce::Image::RGB, 5, 3, 2, 3, 2 },
                                             HalvingCase { "ARGB, odd width", juce::Image::ARGB, 3, 4, 2, 2, 2 },
                                             HalvingCase { "one pixel", juce::Image::RGB, 1, 1, 2, 1, 1 },
                                             HalvingCase { "no reduction", juce::Image::RGB, 5, 3, 1, 5, 3 }));
