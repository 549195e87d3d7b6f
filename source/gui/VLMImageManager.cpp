/*
 * Hands out this unit's embedded PNG pictures (meter faces, their thumbnails, and the green and
 * blue front-panel backgrounds with their lower copies) as juce::Image pointers that this object
 * owns. Each getter keeps a slot per picture, fills it through the base class's loadEmbedded on
 * the first request and returns the same image afterwards. The second constructor passes the base
 * class a list of pictures to decode at once, built by neededAtOnce. firstPaintPictures builds
 * that same list, after the common pictures, without needing an object.
 */
#include "gui/VLMImageManager.h"

#include <QrvAssets.h>

namespace
{
using EmbeddedPicture = ImageManager::EmbeddedPicture;
// The local arrays are sized by the class's constant, so the asset tables, the index checks and
// the member arrays all agree on 21.
constexpr int numMeterFaces = VLMImageManager::numMeterFaces;
using PictureList = std::array<EmbeddedPicture, numMeterFaces>;

// Face i and thumbnail i belong together; the order is the meter menu's. Read
// when called, not at static initialisation: the arrays live in other files.
PictureList embeddedFaces()
{
    // Fewer entries than numMeterFaces would still compile, leaving the rest value-initialised;
    // more would not compile.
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

// Entry i must be the thumbnail of face i, in the same order as embeddedFaces.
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

EmbeddedPicture embeddedFace (int index)
{
    // The whole table is rebuilt for one entry, and there is no range check: callers check the
    // index first (pictureOnDemand, neededAtOnce).
    return embeddedFaces()[(size_t) index];
}

EmbeddedPicture embeddedThumbnail (int index)
{
    return embeddedThumbnails()[(size_t) index];
}

EmbeddedPicture embeddedBackground (bool green)
{
    return green ? EmbeddedPicture { QrvAssets::background_green_png, QrvAssets::background_green_pngSize }
                 : EmbeddedPicture { QrvAssets::background_blue_png, QrvAssets::background_blue_pngSize };
}

EmbeddedPicture embeddedLowerBackground (bool green)
{
    return green ? EmbeddedPicture { QrvAssets::background_green_lower_png, QrvAssets::background_green_lower_pngSize }
                 : EmbeddedPicture { QrvAssets::background_blue_lower_png, QrvAssets::background_blue_lower_pngSize };
}

// What an editor's first paint and settings page need from this set.
std::vector<EmbeddedPicture> neededAtOnce (bool greenStyle, int firstMeterFace, bool dualMono)
{
    // Order: background, lower background (dual mono only), the first face if its index is valid,
    // then all 21 thumbnails. For example, green, face 3 and dual mono give 24 pictures; face -1
    // without dual mono gives 22.
    std::vector<EmbeddedPicture> pictures { embeddedBackground (greenStyle) };
    if (dualMono)
        pictures.push_back (embeddedLowerBackground (greenStyle));
    // An out-of-range face is left out rather than indexed.
    if (juce::isPositiveAndBelow (firstMeterFace, numMeterFaces))
        pictures.push_back (embeddedFace (firstMeterFace));
    for (const auto& thumbnail : embeddedThumbnails())
        pictures.push_back (thumbnail);
    return pictures;
}
} // namespace

// The base gets no list, so every picture is decoded on its first request.
VLMImageManager::VLMImageManager() = default;

// neededAtOnce is a free function, so it can run before any member of this class exists.
VLMImageManager::VLMImageManager (bool greenStyle, int firstMeterFace, bool dualMono)
    : ImageManager (neededAtOnce (greenStyle, firstMeterFace, dualMono))
{
}

VLMImageManager::~VLMImageManager() = default;

std::vector<ImageManager::EmbeddedPicture> VLMImageManager::firstPaintPictures (bool green, int meterFace, bool dualMono)
{
    // The common pictures come first and this unit's own follow, the same list the second
    // constructor gets for the same arguments.
    auto pictures = commonPictures();
    const auto own = neededAtOnce (green, meterFace, dualMono);
    pictures.insert (pictures.end(), own.begin(), own.end());
    return pictures;
}

juce::Image* VLMImageManager::getBackgroundForStyle (bool green)
{
    // A reference to the slot (index 0 for green, 1 for blue), so assigning to it fills the cache.
    auto& background = backgrounds[green ? greenStyle : blueStyle];
    // The first call decodes and stores the picture, and later calls return the same pointer. If
    // loadEmbedded leaves the slot null, the next call tries again.
    if (background == nullptr)
        background = loadEmbedded (embeddedBackground (green));
    return background.get();
}

juce::Image* VLMImageManager::getLowerBackgroundForStyle (bool green)
{
    // Same slot scheme as getBackgroundForStyle, with its own two slots.
    auto& background = lowerBackgrounds[green ? greenStyle : blueStyle];
    if (background == nullptr)
        background = loadEmbedded (embeddedLowerBackground (green));
    return background.get();
}

juce::Image* VLMImageManager::getBackgroundImage()
{
    // The base class's generic request always gets the green style.
    return getBackgroundForStyle (true);
}

juce::Image* VLMImageManager::getMeterImage (int index) const
{
    // A const getter that still fills the cache, through the mutable arrays and the static helper.
    return pictureOnDemand (meterImages, index, embeddedFace);
}

juce::Image* VLMImageManager::getMeterThumbnail (int index) const
{
    return pictureOnDemand (meterThumbnails, index, embeddedThumbnail);
}

int VLMImageManager::getNumMeterImages() const
{
    // Always 21, whether or not any face has been decoded.
    return numMeterFaces;
}

// Shared by faces and thumbnails: the function pointer picks which embedded table the slot is
// loaded from.
juce::Image* VLMImageManager::pictureOnDemand (Pictures& pictures, int index, EmbeddedPicture (*embedded) (int))
{
    // Covers negative indices and any index of 21 or more; nothing is decoded then.
    if (! juce::isPositiveAndBelow (index, numMeterFaces))
        return nullptr;
    auto& picture = pictures[(size_t) index];
    if (picture == nullptr)
        picture = loadEmbedded (embedded (index));
    return picture.get();
}
