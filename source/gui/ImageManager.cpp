#include "gui/ImageManager.h"

#include "gui/PngDecoder.h"
#include "link/DiagnosticLog.h"

#include <QrvAssets.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
std::vector<ImageManager::EmbeddedPicture> commonPictures()
{
    return { { QrvAssets::knob_strip_png, QrvAssets::knob_strip_pngSize },
             { QrvAssets::switch_lit_png, QrvAssets::switch_lit_pngSize },
             { QrvAssets::switch_unlit_png, QrvAssets::switch_unlit_pngSize } };
}

juce::int64 cacheKey (const ImageManager::EmbeddedPicture& picture)
{
    // The key the image cache gives a picture decoded from memory.
    return (juce::int64) (juce::pointer_sized_int) picture.data;
}

// Pictures that don't decode are logged in the product's folder: the editor
// draws nothing in their place and shows no message.
constexpr int undecodablePictureLevel = 301;
constexpr const char* logSubfolder = "Velmora";

void logUndecodable (const ImageManager::EmbeddedPicture& picture, const juce::String& problem)
{
    QRV::writeLogLine (undecodablePictureLevel,
                       "Embedded picture of " + juce::String (picture.size) + " bytes not decoded: " + problem, __FILE__,
                       __LINE__, logSubfolder);
}

// Our own decoder for the kinds of file the asset generator writes, JUCE's
// loader for anything else. Safe on any thread.
juce::Image decodePicture (const ImageManager::EmbeddedPicture& picture)
{
    auto result = PngDecoder::decode (picture.data, picture.size > 0 ? (size_t) picture.size : 0);
    if (result.outcome == PngDecoder::Outcome::broken)
    {
        logUndecodable (picture, result.problem);
        return {};
    }
    if (result.outcome == PngDecoder::Outcome::decoded)
        return result.image;

    auto image = juce::ImageFileFormat::loadFrom (picture.data, picture.size > 0 ? (size_t) picture.size : 0);
    if (image.isNull())
        logUndecodable (picture, "not a picture JUCE's loaders can read");
    return image;
}

// The cached picture, or a freshly decoded one that the cache then keeps.
juce::Image cachedOrDecoded (const ImageManager::EmbeddedPicture& picture)
{
    auto image = juce::ImageCache::getFromHashCode (cacheKey (picture));
    if (image.isNull())
    {
        image = decodePicture (picture);
        juce::ImageCache::addImageToCache (image, cacheKey (picture));
    }
    return image;
}

// Puts every picture into the image cache and returns once all are in. The
// ones not there yet are decoded by a few threads of this call, largest
// first, so the wait is about that of the largest picture; they are added to
// the cache here, on the calling thread, as the cache's own timer expects.
void decodeIntoCache (const std::vector<ImageManager::EmbeddedPicture>& pictures)
{
    std::vector<ImageManager::EmbeddedPicture> missing;
    for (const auto& picture : pictures)
        if (juce::ImageCache::getFromHashCode (cacheKey (picture)).isNull())
            missing.push_back (picture);
    std::sort (missing.begin(), missing.end(), [] (const auto& a, const auto& b) { return a.size > b.size; });

    std::vector<juce::Image> decoded (missing.size());
    std::atomic<size_t> next { 0 };
    const auto decodeWhatIsLeft = [&] {
        for (auto i = next++; i < missing.size(); i = next++)
            decoded[i] = decodePicture (missing[i]);
    };
    const auto threads = std::min<size_t> (missing.size(), std::clamp (std::thread::hardware_concurrency(), 2u, 8u));
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back (decodeWhatIsLeft);
    decodeWhatIsLeft();
    for (auto& worker : workers)
        worker.join();

    for (size_t i = 0; i < missing.size(); ++i)
        if (juce::ImageCache::getFromHashCode (cacheKey (missing[i])).isNull())
            juce::ImageCache::addImageToCache (decoded[i], cacheKey (missing[i]));
}
} // namespace

ImageManager::ImageManager() : ImageManager (std::vector<EmbeddedPicture> {})
{
}

ImageManager::ImageManager (const std::vector<EmbeddedPicture>& alsoNeededAtOnce)
{
    auto pictures = commonPictures();
    pictures.insert (pictures.end(), alsoNeededAtOnce.begin(), alsoNeededAtOnce.end());
    decodeIntoCache (pictures);

    knobStripImage = loadEmbedded (pictures[0]);
    switchLitImage = loadEmbedded (pictures[1]);
    switchUnlitImage = loadEmbedded (pictures[2]);
}

ImageManager::~ImageManager() = default;

std::unique_ptr<juce::Image> ImageManager::loadEmbedded (const char* data, int size)
{
    return std::make_unique<juce::Image> (cachedOrDecoded ({ data, size }));
}

std::unique_ptr<juce::Image> ImageManager::loadEmbedded (EmbeddedPicture picture)
{
    return loadEmbedded (picture.data, picture.size);
}
