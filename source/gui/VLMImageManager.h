#pragma once

#include "gui/ImageManager.h"

#include <array>

// This unit's pictures on top of the common ones: the 21 meter faces and
// their menu thumbnails, decoded at construction in face order, and the
// front-panel background in the green and the blue edition's style, each
// decoded on its first request (the green one is large) and kept from then
// on. Getters hand out pointers to pictures this object owns; an index out of
// range gives nullptr.
class VLMImageManager : public ImageManager
{
public:
    VLMImageManager();
    ~VLMImageManager() override;

    juce::Image* getBackgroundForStyle (bool green);
    juce::Image* getBackgroundImage() override;
    juce::Image* getMeterImage (int index) const override;
    juce::Image* getMeterThumbnail (int index) const override;
    int getNumMeterImages() const override;

private:
    static constexpr int greenStyle = 0;
    static constexpr int blueStyle = 1;

    void addMeterImage (const char* data, int size);
    void addMeterThumbnail (const char* data, int size);

    std::array<std::unique_ptr<juce::Image>, 2> backgrounds;
    juce::OwnedArray<juce::Image> meterImages;
    juce::OwnedArray<juce::Image> meterThumbnails;

    JUCE_DECLARE_NON_COPYABLE (VLMImageManager)
};
