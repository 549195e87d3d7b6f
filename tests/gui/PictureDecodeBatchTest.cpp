// Decoding a batch of embedded pictures on worker threads: what the batch
// decodes lands in JUCE's image cache once it is finished (or destroyed),
// pictures already cached are kept as they are, and a picture that does not
// decode is left out with a log line.
#include <gtest/gtest.h>

#include "gui/PictureDecodeBatch.h"
#include "support/ScopedDataHome.h"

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
