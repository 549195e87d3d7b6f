#include "gui/Fonts.h"

#include <QrvAssets.h>

namespace Gui
{
namespace
{
constexpr float defaultHeight = 14.0f;

juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font fontOn (const juce::Typeface::Ptr& typeface)
{
    // An unreadable typeface leaves JUCE's default one.
    if (typeface == nullptr)
        return juce::Font (defaultHeight);
    juce::Font font (typeface);
    font.setHeight (defaultHeight);
    return font;
}
} // namespace

juce::Font getRegularFont()
{
    static const auto typeface = makeTypeface (QrvAssets::ui_regular_otf, QrvAssets::ui_regular_otfSize);
    return fontOn (typeface);
}

juce::Font getMediumFont()
{
    static const auto typeface = makeTypeface (QrvAssets::ui_medium_otf, QrvAssets::ui_medium_otfSize);
    return fontOn (typeface);
}

juce::Font getSemiboldFont()
{
    static const auto typeface = makeTypeface (QrvAssets::ui_semibold_otf, QrvAssets::ui_semibold_otfSize);
    return fontOn (typeface);
}
} // namespace Gui
