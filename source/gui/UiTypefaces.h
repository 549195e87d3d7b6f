#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

// The embedded UI typeface's three weights, made once per process on first
// use and shared by every editor. Released when JUCE shuts down (with the
// last plug-in instance or at the program's end), before static destruction,
// so no glyph outlives JUCE's leak accounting; made again if JUCE starts anew.
class UiTypefaces : public juce::DeletedAtShutdown
{
public:
    UiTypefaces();
    ~UiTypefaces() override;

    const juce::Typeface::Ptr regular;
    const juce::Typeface::Ptr medium;
    const juce::Typeface::Ptr semibold;

    JUCE_DECLARE_SINGLETON (UiTypefaces, false)
};
