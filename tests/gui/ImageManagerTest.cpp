// The embedded image set: every picture decodes to its size, the getters keep
// to their ranges, the backgrounds come on request, and managers share the
// decoded pictures through the image cache.
#include <gtest/gtest.h>

#include "gui/VLMImageManager.h"

#include <QrvAssets.h>

#include <cstring>

#include <limits>

namespace
{
// Faces are indexed 0 to 20, as the MeterImageIndex cases check at both ends.
constexpr int numFaces = 21;

// The ASSERT only returns from this helper, so a null picture fails without ending the calling
// test; what names the picture in the message.
void expectSize (const juce::Image* image, int width, int height, const std::string& what)
{
    ASSERT_NE (image, nullptr) << what;
    EXPECT_TRUE (image->isValid()) << what;
    EXPECT_EQ (image->getWidth(), width) << what;
    EXPECT_EQ (image->getHeight(), height) << what;
}

// Mean difference per channel between two pictures of one size.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Only a's width and height bound the loops, so b must be at least as large as a.
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = first.getPixelColour (x, y);
            const auto q = second.getPixelColour (x, y);
            // Alpha is left out: only red, green and blue count, each as an absolute difference
            // from 0 to 255.
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    // The sum is divided by 3 channels times the pixel count: on a one-pixel pair that differs by
    // 30 in red only, the result is 30 / 3 = 10.
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST (ImageManager, EveryPictureHasItsSize)
{
    VLMImageManager images;
    expectSize (images.knobStripImage.get(), 250, 45000, "knob strip");
    expectSize (images.switchLitImage.get(), 236, 236, "lit lamp");
    expectSize (images.switchUnlitImage.get(), 236, 236, "unlit lamp");
    for (int i = 0; i < numFaces; ++i)
    {
        expectSize (images.getMeterImage (i), 800, 480, "face " + std::to_string (i));
        expectSize (images.getMeterThumbnail (i), 200, 120, "thumbnail " + std::to_string (i));
    }
    // true gives the green style and false the blue one, and each lower copy has the same size as
    // the background of its style.
    expectSize (images.getBackgroundForStyle (true), 5705, 1561, "green background");
    expectSize (images.getBackgroundForStyle (false), 1600, 437, "blue background");
    expectSize (images.getLowerBackgroundForStyle (true), 5705, 1561, "green lower copy");
    expectSize (images.getLowerBackgroundForStyle (false), 1600, 437, "blue lower copy");
}

TEST (ImageManager, KnobAndLampsAreTransparentAroundTheirDisc)
{
    VLMImageManager images;
    for (const auto* image : { images.knobStripImage.get(), images.switchLitImage.get(), images.switchUnlitImage.get() })
    {
        ASSERT_TRUE (image->hasAlphaChannel());
        EXPECT_EQ (image->getPixelAt (0, 0).getAlpha(), 0);
        // Using the width for both coordinates puts the point at the centre of the square lamps
        // and, on the tall knob strip, at the centre of its top 250 x 250 square.
        EXPECT_EQ (image->getPixelAt (image->getWidth() / 2, image->getWidth() / 2).getAlpha(), 255);
    }
}

TEST (ImageManager, LitAndUnlitLampsDiffer)
{
    VLMImageManager images;
    // A mean of more than 10 levels per channel needs a plain visible difference and not just
    // small pixel variation.
    EXPECT_GT (meanDifference (*images.switchLitImage, *images.switchUnlitImage), 10.0);
}

TEST (ImageManager, TwentyOneFacesWithAThumbnailEach)
{
    VLMImageManager images;
    EXPECT_EQ (images.getNumMeterImages(), numFaces);
    // The last valid index, 20, gives a thumbnail, and one past it, 21, gives null.
    EXPECT_NE (images.getMeterThumbnail (images.getNumMeterImages() - 1), nullptr);
    EXPECT_EQ (images.getMeterThumbnail (images.getNumMeterImages()), nullptr);
}

struct IndexCase
{
    int index;
    bool exists;
};

class MeterImageIndex : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P (MeterImageIndex, GivesAPictureOnlyInRange)
{
    VLMImageManager images;
    const auto& c = GetParam();
    // Comparing against nullptr with exists covers both outcomes in one check; the int limits
    // check that the range test also holds at the ends of int.
    EXPECT_EQ (images.getMeterImage (c.index) != nullptr, c.exists);
    EXPECT_EQ (images.getMeterThumbnail (c.index) != nullptr, c.exists);
}

INSTANTIATE_TEST_SUITE_P (ImageManager, MeterImageIndex,
                          ::testing::Values (IndexCase { std::numeric_limits<int>::min(), false },
                                             IndexCase { -1, false }, IndexCase { 0, true }, IndexCase { 10, true },
                                             IndexCase { 20, true }, IndexCase { 21, false },
                                             IndexCase { std::numeric_limits<int>::max(), false }));

// The menu shows thumbnail i for face i: each thumbnail is closest to its own
// face scaled down.
TEST (ImageManager, EachThumbnailShowsItsFace)
{
    VLMImageManager images;
    // Each face is scaled once to the 200 x 120 thumbnail size before the loops, so meanDifference
    // compares pictures of one size and the 21 faces are rescaled 21 times instead of 441.
    std::vector<juce::Image> scaledFaces;
    for (int i = 0; i < numFaces; ++i)
        scaledFaces.push_back (images.getMeterImage (i)->rescaled (200, 120, juce::Graphics::highResamplingQuality));

    for (int i = 0; i < numFaces; ++i)
    {
        const auto own = meanDifference (*images.getMeterThumbnail (i), scaledFaces[(size_t) i]);
        for (int j = 0; j < numFaces; ++j)
        {
            if (j == i)
                continue;
            // The own face must be strictly closer than all 20 others, which fails if the
            // thumbnails are shifted or shuffled against the faces.
            EXPECT_LT (own, meanDifference (*images.getMeterThumbnail (i), scaledFaces[(size_t) j]))
                << "thumbnail " << i << " against face " << j;
        }
    }
}

TEST (ImageManager, FacesAreAllDifferent)
{
    VLMImageManager images;
    for (int i = 0; i < numFaces; ++i)
        for (int j = i + 1; j < numFaces; ++j)
            EXPECT_GT (meanDifference (*images.getMeterThumbnail (i), *images.getMeterThumbnail (j)), 0.5)
                << i << " and " << j;
}

TEST (ImageManager, BackgroundIsDecodedOnceAndKept)
{
    VLMImageManager images;
    auto* first = images.getBackgroundForStyle (false);
    ASSERT_NE (first, nullptr);
    // The pixel pointer is kept so later calls can show that the same decoded buffer comes back
    // and nothing is decoded again.
    const auto* pixels = first->getPixelData();
    auto* second = images.getBackgroundForStyle (false);
    EXPECT_EQ (second, first);
    EXPECT_EQ (second->getPixelData(), pixels);

    // Asking for the other style keeps the first one.
    auto* green = images.getBackgroundForStyle (true);
    // The green picture is asked for between two blue requests, so the blue one staying pointer-
    // and pixel-identical shows each style is kept on its own.
    EXPECT_NE (green, first);
    EXPECT_EQ (images.getBackgroundForStyle (false), first);
    EXPECT_EQ (first->getPixelData(), pixels);
}

TEST (ImageManager, BackgroundImageIsTheGreenOne)
{
    VLMImageManager images;
    auto* green = images.getBackgroundForStyle (true);
    EXPECT_EQ (images.getBackgroundImage(), green);
    // The second call checks that a repeated request keeps returning the same green picture.
    EXPECT_EQ (images.getBackgroundImage(), green);
}

TEST (ImageManager, SecondManagerSharesTheDecodedPictures)
{
    VLMImageManager first;
    VLMImageManager second;
    // Equal pixel pointers across two managers show the decoded data is shared through the image
    // cache and not decoded again for each manager.
    EXPECT_EQ (first.knobStripImage->getPixelData(), second.knobStripImage->getPixelData());
    EXPECT_EQ (first.switchLitImage->getPixelData(), second.switchLitImage->getPixelData());
    EXPECT_EQ (first.getMeterImage (7)->getPixelData(), second.getMeterImage (7)->getPixelData());
    EXPECT_EQ (first.getMeterThumbnail (7)->getPixelData(), second.getMeterThumbnail (7)->getPixelData());
    EXPECT_EQ (first.getBackgroundForStyle (false)->getPixelData(), second.getBackgroundForStyle (false)->getPixelData());
}

// The picture the editor shows in its place is used through the base class.
TEST (ImageManager, WorksThroughTheBaseClass)
{
    std::unique_ptr<ImageManager> images = std::make_unique<VLMImageManager>();
    EXPECT_EQ (images->getNumMeterImages(), numFaces);
    EXPECT_NE (images->getMeterImage (0), nullptr);
    EXPECT_EQ (images->getMeterImage (numFaces), nullptr);
    ASSERT_NE (images->getBackgroundImage(), nullptr);
    // A width of 5705 is the green background's, so through the base class getBackgroundImage
    // gives the green picture.
    EXPECT_EQ (images->getBackgroundImage()->getWidth(), 5705);
}

// An editor's manager decodes what its first paint shows at once, the rest
// when first asked for: a face nobody showed yet is not in the image cache.
TEST (ImageManager, FacesNotShownYetAreDecodedOnFirstRequest)
{
    // Unused cache entries are released first, so faces decoded by earlier tests do not count as
    // already cached here.
    juce::ImageCache::releaseUnusedImages();
    const auto cachedPixels = [] (int face) {
        int size = 0;
        // The face number is padded to two digits, so face 3 is looked up as meter_face_03_png.
        const auto name = "meter_face_" + juce::String (face).paddedLeft ('0', 2) + "_png";
        const auto* data = QrvAssets::getNamedResource (name.toRawUTF8(), size);
        // The cache is searched by the address of the embedded resource data, the key under which
        // images decoded from memory are kept.
        return juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) data).isValid();
    };

    // With these arguments face 3 is already cached right after construction, while face 11 is not
    // cached until it is first requested.
    VLMImageManager images (false, 3);
    EXPECT_TRUE (cachedPixels (3));
    EXPECT_FALSE (cachedPixels (11));
    expectSize (images.getMeterImage (11), 800, 480, "face 11");
    EXPECT_TRUE (cachedPixels (11));
    // Two requests return the same pointer, so the manager keeps the face it decoded on demand.
    EXPECT_EQ (images.getMeterImage (11), images.getMeterImage (11));
}

// Decoding several pictures at once gives the pixels decoding them in turn gives.
TEST (ImageManager, PicturesDecodedTogetherMatchThoseDecodedInTurn)
{
    juce::ImageCache::releaseUnusedImages();
    VLMImageManager images (true, 0);
    const auto expectSame = [] (const juce::Image& decoded, const char* data, int size, const char* what) {
        const auto inTurn = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        // These ASSERTs return only from the lambda, so one mismatched picture does not stop the
        // checks on the others.
        ASSERT_EQ (decoded.getBounds(), inTurn.getBounds()) << what;
        ASSERT_EQ (decoded.getFormat(), inTurn.getFormat()) << what;
        const juce::Image::BitmapData a (decoded, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (inTurn, juce::Image::BitmapData::readOnly);
        // The pixels of a row, not the padding after them: JUCE's loader leaves that as the allocator gave it.
        const auto rowBytes = (size_t) (a.pixelStride * decoded.getWidth());
        // Every 97th row is compared as a sample: on the 45000-row knob strip that is rows 0 to
        // 44911, 464 rows in all.
        for (int y = 0; y < decoded.getHeight(); y += 97)
            EXPECT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), rowBytes), 0) << what << " row " << y;
    };
    expectSame (*images.knobStripImage, QrvAssets::knob_strip_png, QrvAssets::knob_strip_pngSize, "knob strip");
    expectSame (*images.switchLitImage, QrvAssets::switch_lit_png, QrvAssets::switch_lit_pngSize, "lit lamp");
    expectSame (*images.getBackgroundForStyle (true), QrvAssets::background_green_png, QrvAssets::background_green_pngSize,
                "green background");
    // Thumbnail 20 is the last index, so the check reaches the end of the thumbnail set.
    expectSame (*images.getMeterThumbnail (20), QrvAssets::meter_thumb_20_png, QrvAssets::meter_thumb_20_pngSize, "thumbnail 20");
}
