/*
 * Gives 14-high fonts on the three shared UI typefaces from the UiTypefaces singleton. A typeface
 * that is null falls back to JUCE's default at the same height.
 */
#include "gui/Fonts.h"

#include "gui/UiTypefaces.h"

namespace Gui
{
namespace
{
constexpr float defaultHeight = 14.0f;

juce::Font fontOn (const juce::Typeface::Ptr& typeface)
{
    // An unreadable typeface leaves JUCE's default one.
    if (typeface == nullptr)
        return juce::Font (defaultHeight);
    // The height is set after the typeface, so both paths give height 14.
    juce::Font font (typeface);
    font.setHeight (defaultHeight);
    return font;
}
} // namespace

juce::Font getRegularFont()
{
    return fontOn (UiTypefaces::getInstance()->regular);
}

juce::Font getMediumFont()
{
    return fontOn (UiTypefaces::getInstance()->medium);
}

juce::Font getSemiboldFont()
{
    return fontOn (UiTypefaces::getInstance()->semibold);
}
} // namespace Gui
