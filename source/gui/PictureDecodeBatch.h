#pragma once

#include "gui/ImageManager.h"

#include <atomic>
#include <thread>
#include <vector>

// Decodes embedded pictures on a few worker threads from its construction
// on, so that the thread which made it can do other work meanwhile. finish()
// takes its share of what is left, waits for the workers and puts the
// pictures into JUCE's image cache on the calling thread (the message
// thread), as the cache's own timer expects. Pictures already in the cache
// are not decoded again. The destructor finishes a batch nobody finished.
class PictureDecodeBatch
{
public:
    using EmbeddedPicture = ImageManager::EmbeddedPicture;

    explicit PictureDecodeBatch (const std::vector<EmbeddedPicture>& pictures);
    ~PictureDecodeBatch();

    void finish();

    // One picture, on this thread: the editor's own decoder for the kinds of
    // file the project writes, JUCE's loader for others. One that doesn't
    // decode is a null image and a log line. Safe on any thread.
    static juce::Image decode (const EmbeddedPicture& picture);

    // The key JUCE's image cache gives a picture decoded from memory.
    static juce::int64 cacheKey (const EmbeddedPicture& picture);

private:
    void decodeWhatIsLeft();

    std::vector<EmbeddedPicture> missing;
    std::vector<juce::Image> decoded;
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (PictureDecodeBatch)
};
