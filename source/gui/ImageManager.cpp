#include "gui/ImageManager.h"

#include <QrvAssets.h>

ImageManager::ImageManager()
    : knobStripImage (loadEmbedded (QrvAssets::knob_strip_png, QrvAssets::knob_strip_pngSize)),
      switchLitImage (loadEmbedded (QrvAssets::switch_lit_png, QrvAssets::switch_lit_pngSize)),
      switchUnlitImage (loadEmbedded (QrvAssets::switch_unlit_png, QrvAssets::switch_unlit_pngSize))
{
}

ImageManager::~ImageManager() = default;

std::unique_ptr<juce::Image> ImageManager::loadEmbedded (const char* data, int size)
{
    return std::make_unique<juce::Image> (juce::ImageCache::getFromMemory (data, size));
}
