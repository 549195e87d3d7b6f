#include "gui/PictureDecodeBatch.h"

#include "gui/PngDecoder.h"
#include "base/DiagnosticLog.h"

#include <algorithm>
#include <system_error>

namespace
{
// Pictures that don't decode are logged in the product's folder: the editor
// draws nothing in their place and shows no message.
constexpr int undecodablePictureLevel = 301;
constexpr const char* logSubfolder = "Velmora";

void logUndecodable (const PictureDecodeBatch::EmbeddedPicture& picture, const juce::String& problem)
{
    QRV::writeLogLine (undecodablePictureLevel,
                       "Embedded picture of " + juce::String (picture.size) + " bytes not decoded: " + problem, __FILE__,
                       __LINE__, logSubfolder);
}

// The largest picture (the knob strip) takes one worker and everything else
// fits beside it on the other. Decoding is bound by page faults and memory
// bandwidth: measured, more workers made the first editor slower.
constexpr size_t maxWorkers = 2;

size_t workerCount (size_t pictures)
{
    return std::min (pictures, maxWorkers);
}
} // namespace

PictureDecodeBatch::PictureDecodeBatch (const std::vector<EmbeddedPicture>& pictures)
{
    for (const auto& picture : pictures)
        if (juce::ImageCache::getFromHashCode (cacheKey (picture)).isNull())
            missing.push_back (picture);
    // Largest first: the wait is then about that of the largest picture.
    std::sort (missing.begin(), missing.end(), [] (const auto& a, const auto& b) { return a.size > b.size; });
    decoded.resize (missing.size());

    try
    {
        for (size_t i = 0; i < workerCount (missing.size()); ++i)
            workers.emplace_back ([this] { decodeWhatIsLeft(); });
    }
    catch (const std::system_error&)
    {
        // Fewer threads, or none: finish() decodes the rest itself.
    }
}

PictureDecodeBatch::~PictureDecodeBatch()
{
    finish();
}

void PictureDecodeBatch::finish()
{
    if (finished)
        return;
    finished = true;

    decodeWhatIsLeft();
    for (auto& worker : workers)
        worker.join();
    workers.clear();

    for (size_t i = 0; i < missing.size(); ++i)
        if (juce::ImageCache::getFromHashCode (cacheKey (missing[i])).isNull())
            juce::ImageCache::addImageToCache (decoded[i], cacheKey (missing[i]));
}

void PictureDecodeBatch::decodeWhatIsLeft()
{
    for (auto i = next++; i < missing.size(); i = next++)
        decoded[i] = decode (missing[i]);
}

juce::Image PictureDecodeBatch::decode (const EmbeddedPicture& picture)
{
    const auto size = picture.size > 0 ? (size_t) picture.size : 0;
    auto result = PngDecoder::decode (picture.data, size);
    if (result.outcome == PngDecoder::Outcome::broken)
    {
        logUndecodable (picture, result.problem);
        return {};
    }
    if (result.outcome == PngDecoder::Outcome::decoded)
        return result.image;

    auto image = juce::ImageFileFormat::loadFrom (picture.data, size);
    if (image.isNull())
        logUndecodable (picture, "not a picture JUCE's loaders can read");
    return image;
}

juce::int64 PictureDecodeBatch::cacheKey (const EmbeddedPicture& picture)
{
    return (juce::int64) (juce::pointer_sized_int) picture.data;
}
