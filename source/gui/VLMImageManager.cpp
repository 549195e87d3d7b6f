#include "gui/VLMImageManager.h"

#include <QrvAssets.h>

namespace
{
struct EmbeddedPicture
{
    const char* data;
    int size;
};

constexpr int numMeterFaces = 21;
using PictureList = std::array<EmbeddedPicture, numMeterFaces>;

// Face i and thumbnail i belong together; the order is the meter menu's. Read
// when called, not at static initialisation: the arrays live in other files.
PictureList embeddedFaces()
{
    return { {
        { QrvAssets::meter_face_00_png, QrvAssets::meter_face_00_pngSize },
        { QrvAssets::meter_face_01_png, QrvAssets::meter_face_01_pngSize },
        { QrvAssets::meter_face_02_png, QrvAssets::meter_face_02_pngSize },
        { QrvAssets::meter_face_03_png, QrvAssets::meter_face_03_pngSize },
        { QrvAssets::meter_face_04_png, QrvAssets::meter_face_04_pngSize },
        { QrvAssets::meter_face_05_png, QrvAssets::meter_face_05_pngSize },
        { QrvAssets::meter_face_06_png, QrvAssets::meter_face_06_pngSize },
        { QrvAssets::meter_face_07_png, QrvAssets::meter_face_07_pngSize },
        { QrvAssets::meter_face_08_png, QrvAssets::meter_face_08_pngSize },
        { QrvAssets::meter_face_09_png, QrvAssets::meter_face_09_pngSize },
        { QrvAssets::meter_face_10_png, QrvAssets::meter_face_10_pngSize },
        { QrvAssets::meter_face_11_png, QrvAssets::meter_face_11_pngSize },
        { QrvAssets::meter_face_12_png, QrvAssets::meter_face_12_pngSize },
        { QrvAssets::meter_face_13_png, QrvAssets::meter_face_13_pngSize },
        { QrvAssets::meter_face_14_png, QrvAssets::meter_face_14_pngSize },
        { QrvAssets::meter_face_15_png, QrvAssets::meter_face_15_pngSize },
        { QrvAssets::meter_face_16_png, QrvAssets::meter_face_16_pngSize },
        { QrvAssets::meter_face_17_png, QrvAssets::meter_face_17_pngSize },
        { QrvAssets::meter_face_18_png, QrvAssets::meter_face_18_pngSize },
        { QrvAssets::meter_face_19_png, QrvAssets::meter_face_19_pngSize },
        { QrvAssets::meter_face_20_png, QrvAssets::meter_face_20_pngSize },
    } };
}

PictureList embeddedThumbnails()
{
    return { {
        { QrvAssets::meter_thumb_00_png, QrvAssets::meter_thumb_00_pngSize },
        { QrvAssets::meter_thumb_01_png, QrvAssets::meter_thumb_01_pngSize },
        { QrvAssets::meter_thumb_02_png, QrvAssets::meter_thumb_02_pngSize },
        { QrvAssets::meter_thumb_03_png, QrvAssets::meter_thumb_03_pngSize },
        { QrvAssets::meter_thumb_04_png, QrvAssets::meter_thumb_04_pngSize },
        { QrvAssets::meter_thumb_05_png, QrvAssets::meter_thumb_05_pngSize },
        { QrvAssets::meter_thumb_06_png, QrvAssets::meter_thumb_06_pngSize },
        { QrvAssets::meter_thumb_07_png, QrvAssets::meter_thumb_07_pngSize },
        { QrvAssets::meter_thumb_08_png, QrvAssets::meter_thumb_08_pngSize },
        { QrvAssets::meter_thumb_09_png, QrvAssets::meter_thumb_09_pngSize },
        { QrvAssets::meter_thumb_10_png, QrvAssets::meter_thumb_10_pngSize },
        { QrvAssets::meter_thumb_11_png, QrvAssets::meter_thumb_11_pngSize },
        { QrvAssets::meter_thumb_12_png, QrvAssets::meter_thumb_12_pngSize },
        { QrvAssets::meter_thumb_13_png, QrvAssets::meter_thumb_13_pngSize },
        { QrvAssets::meter_thumb_14_png, QrvAssets::meter_thumb_14_pngSize },
        { QrvAssets::meter_thumb_15_png, QrvAssets::meter_thumb_15_pngSize },
        { QrvAssets::meter_thumb_16_png, QrvAssets::meter_thumb_16_pngSize },
        { QrvAssets::meter_thumb_17_png, QrvAssets::meter_thumb_17_pngSize },
        { QrvAssets::meter_thumb_18_png, QrvAssets::meter_thumb_18_pngSize },
        { QrvAssets::meter_thumb_19_png, QrvAssets::meter_thumb_19_pngSize },
        { QrvAssets::meter_thumb_20_png, QrvAssets::meter_thumb_20_pngSize },
    } };
}
} // namespace

VLMImageManager::VLMImageManager()
{
    for (const auto& face : embeddedFaces())
        addMeterImage (face.data, face.size);
    for (const auto& thumbnail : embeddedThumbnails())
        addMeterThumbnail (thumbnail.data, thumbnail.size);
}

VLMImageManager::~VLMImageManager() = default;

juce::Image* VLMImageManager::getBackgroundForStyle (bool green)
{
    auto& background = backgrounds[green ? greenStyle : blueStyle];
    if (background == nullptr)
        background = green ? loadEmbedded (QrvAssets::background_green_png, QrvAssets::background_green_pngSize)
                           : loadEmbedded (QrvAssets::background_blue_png, QrvAssets::background_blue_pngSize);
    return background.get();
}

juce::Image* VLMImageManager::getBackgroundImage()
{
    return getBackgroundForStyle (true);
}

juce::Image* VLMImageManager::getMeterImage (int index) const
{
    return meterImages[index];
}

juce::Image* VLMImageManager::getMeterThumbnail (int index) const
{
    return meterThumbnails[index];
}

int VLMImageManager::getNumMeterImages() const
{
    return meterImages.size();
}

void VLMImageManager::addMeterImage (const char* data, int size)
{
    meterImages.add (loadEmbedded (data, size).release());
}

void VLMImageManager::addMeterThumbnail (const char* data, int size)
{
    meterThumbnails.add (loadEmbedded (data, size).release());
}
