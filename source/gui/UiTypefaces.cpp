/*
 * Builds the three shared weights from font data embedded in the binary when the singleton is
 * first made, and clears the singleton pointer on destruction so a later getInstance builds them
 * anew.
 */
#include "gui/UiTypefaces.h"

#include <QrvAssets.h>

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (UiTypefaces)

UiTypefaces::UiTypefaces()
    : regular (makeTypeface (QrvAssets::ui_regular_otf, QrvAssets::ui_regular_otfSize)),
      medium (makeTypeface (QrvAssets::ui_medium_otf, QrvAssets::ui_medium_otfSize)),
      semibold (makeTypeface (QrvAssets::ui_semibold_otf, QrvAssets::ui_semibold_otfSize))
{
}

UiTypefaces::~UiTypefaces()
{
    clearSingletonInstance();
}
