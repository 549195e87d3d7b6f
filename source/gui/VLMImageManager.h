#pragma once

#include "gui/ImageManager.h"

#include <array>

// This unit's pictures on top of the common ones: the 21 meter faces, their
// menu thumbnails and the front-panel background in the green and the blue
// edition's style, with its dual-mono lower copy (channel two's controls
// only), which only a dual-mono editor asks for. Each is decoded on its first request and kept from then on;
// an editor names what its first paint shows (style and meter face), and those
// are decoded at construction, together with the thumbnails its settings page
// lists, in parallel with the common pictures. Getters hand out pointers to
// pictures this object owns; an index out of range gives nullptr.
class VLMImageManager : public ImageManager
{
public:
    static constexpr int numMeterFaces = 21;

    VLMImageManager();
    VLMImageManager (bool greenStyle, int firstMeterFace, bool dualMono = false);
    ~VLMImageManager() override;

    // Every picture the second constructor decodes at once: an editor may
    // start decoding them earlier (PictureDecodeBatch), and the constructor
    // then finds them in the image cache.
    static std::vector<EmbeddedPicture> firstPaintPictures (bool green, int meterFace, bool dualMono = false);

    juce::Image* getBackgroundForStyle (bool green);
    // The picture of dual mono's lower copy: the same panel with channel
    // two's controls only.
    juce::Image* getLowerBackgroundForStyle (bool green);
    juce::Image* getBackgroundImage() override;
    juce::Image* getMeterImage (int index) const override;
    juce::Image* getMeterThumbnail (int index) const override;
    int getNumMeterImages() const override;

private:
    static constexpr int greenStyle = 0;
    static constexpr int blueStyle = 1;

    using Pictures = std::array<std::unique_ptr<juce::Image>, numMeterFaces>;

    static juce::Image* pictureOnDemand (Pictures& pictures, int index, EmbeddedPicture (*embedded) (int));

    std::array<std::unique_ptr<juce::Image>, 2> backgrounds;
    std::array<std::unique_ptr<juce::Image>, 2> lowerBackgrounds;
    // Filled on demand by the const getters.
    mutable Pictures meterImages;
    mutable Pictures meterThumbnails;

    JUCE_DECLARE_NON_COPYABLE (VLMImageManager)
};
