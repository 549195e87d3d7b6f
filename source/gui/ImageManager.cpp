/*
 * Turns embedded pictures into Images. The three pictures every editor uses, plus any the caller
 * needs at once, are first run through one PictureDecodeBatch. Each picture is then taken from
 * JUCE's ImageCache by its PictureDecodeBatch key, and decoded and added to the cache only if it
 * is missing.
 */
#include "gui/ImageManager.h"

#include "gui/PictureDecodeBatch.h"

#include <QrvAssets.h>

namespace
{
// The cached picture, or a freshly decoded one that the cache then keeps.
juce::Image cachedOrDecoded (const ImageManager::EmbeddedPicture& picture)
{
    const auto key = PictureDecodeBatch::cacheKey (picture);
    auto image = juce::ImageCache::getFromHashCode (key);
    if (image.isNull())
    {
        image = PictureDecodeBatch::decode (picture);
        juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}
} // namespace

ImageManager::ImageManager() : ImageManager (std::vector<EmbeddedPicture> {})
{
}

ImageManager::ImageManager (const std::vector<EmbeddedPicture>& alsoNeededAtOnce)
{
    auto pictures = commonPictures();
    // The caller's pictures go after the common three, so indices 0 to 2 are always the knob
    // strip, the lit switch and the unlit switch.
    pictures.insert (pictures.end(), alsoNeededAtOnce.begin(), alsoNeededAtOnce.end());
    PictureDecodeBatch (pictures).finish();

    // Only the three common pictures are kept as members. The caller's extra pictures only pass
    // through the batch.
    knobStripImage = loadEmbedded (pictures[0]);
    switchLitImage = loadEmbedded (pictures[1]);
    switchUnlitImage = loadEmbedded (pictures[2]);
}

ImageManager::~ImageManager() = default;

std::vector<ImageManager::EmbeddedPicture> ImageManager::commonPictures()
{
    return { { QrvAssets::knob_strip_png, QrvAssets::knob_strip_pngSize },
             { QrvAssets::switch_lit_png, QrvAssets::switch_lit_pngSize },
             { QrvAssets::switch_unlit_png, QrvAssets::switch_unlit_pngSize } };
}

std::unique_ptr<juce::Image> ImageManager::loadEmbedded (const char* data, int size)
{
    // Each call returns its own Image object. juce::Image shares its pixel data by reference
    // counting, so this does not duplicate the pixels.
    return std::make_unique<juce::Image> (cachedOrDecoded ({ data, size }));
}

std::unique_ptr<juce::Image> ImageManager::loadEmbedded (EmbeddedPicture picture)
{
    return loadEmbedded (picture.data, picture.size);
}
