#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

// Owner of the pictures every editor of this family of units draws: the knob
// film strip and the lit and unlit switch lamps, decoded at construction and
// read by the editor straight from the three fields. A unit's own pictures
// (meter faces, thumbnails, backgrounds) come from a derived class through
// the four getters.
//
// Pictures come from the process-wide image cache, keyed by the embedded
// array's address: a second manager shares what the first one decoded.
class ImageManager
{
public:
    // One embedded PNG file.
    struct EmbeddedPicture
    {
        const char* data;
        int size;
    };

    ImageManager();
    virtual ~ImageManager();

    virtual juce::Image* getBackgroundImage() = 0;
    virtual juce::Image* getMeterImage (int index) const = 0;
    virtual juce::Image* getMeterThumbnail (int index) const = 0;
    virtual int getNumMeterImages() const = 0;

    std::unique_ptr<juce::Image> knobStripImage;
    std::unique_ptr<juce::Image> switchLitImage;
    std::unique_ptr<juce::Image> switchUnlitImage;

protected:
    // Decodes the common pictures together with the ones a derived class
    // needs for its first paint, on a few threads, so the first editor waits
    // for the slowest picture rather than for all of them in turn.
    explicit ImageManager (const std::vector<EmbeddedPicture>& alsoNeededAtOnce);

    // The knob strip and the lit and unlit lamps, in this order.
    static std::vector<EmbeddedPicture> commonPictures();

    // A picture that does not decode gives a null image, held like any other.
    static std::unique_ptr<juce::Image> loadEmbedded (const char* data, int size);
    static std::unique_ptr<juce::Image> loadEmbedded (EmbeddedPicture picture);

private:
    JUCE_DECLARE_NON_COPYABLE (ImageManager)
};
