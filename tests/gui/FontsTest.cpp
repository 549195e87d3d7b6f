// The embedded UI typeface: three weights, each made once and shared.
#include <gtest/gtest.h>

#include "gui/Fonts.h"

TEST (Fonts, ThreeWeightsOfOneFamilyAtHeight14)
{
    const auto regular = Gui::getRegularFont();
    const auto medium = Gui::getMediumFont();
    const auto semibold = Gui::getSemiboldFont();

    // Pointers to the three local copies let one loop check every weight, and matching each
    // typeface name against the regular one shows all three are the same family.
    for (const auto* font : { &regular, &medium, &semibold })
    {
        EXPECT_FLOAT_EQ (font->getHeight(), 14.0f);
        ASSERT_NE (font->getTypefacePtr(), nullptr);
        EXPECT_EQ (font->getTypefaceName(), regular.getTypefaceName());
        EXPECT_GT (font->getStringWidthFloat ("Connected"), 0.0f);
    }
    // Differing from the default sans-serif name shows the embedded typeface was loaded and not a
    // fallback.
    EXPECT_NE (regular.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_NE (regular.getTypefaceStyle(), medium.getTypefaceStyle());
    EXPECT_NE (medium.getTypefaceStyle(), semibold.getTypefaceStyle());
    // Heavier weights set the same text wider.
    EXPECT_LT (regular.getStringWidthFloat ("Searching..."), semibold.getStringWidthFloat ("Searching..."));
}

TEST (Fonts, EachTypefaceIsMadeOnce)
{
    // Equal typeface pointers from two calls show each getter hands back one shared typeface
    // instead of building a new one per call.
    EXPECT_EQ (Gui::getRegularFont().getTypefacePtr(), Gui::getRegularFont().getTypefacePtr());
    EXPECT_EQ (Gui::getMediumFont().getTypefacePtr(), Gui::getMediumFont().getTypefacePtr());
    EXPECT_EQ (Gui::getSemiboldFont().getTypefacePtr(), Gui::getSemiboldFont().getTypefacePtr());
}
