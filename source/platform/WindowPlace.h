#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace QRV::Platform
{
// Where the window system has a top-level window now.
//
// JUCE on X keeps a window's place as it last read it back, when the window
// system told it of a change. A window manager that sends its notice of a
// move before it makes the move (openbox, when it is slow) leaves JUCE with
// the earlier place until the next notice; meanwhile JUCE works out the
// pointer's place from the wrong one, and saves the wrong one. On Windows
// JUCE hears of every move as it happens: there is nothing to read again.
class WindowPlace
{
public:
    // The top left of the native window in physical pixels of the screen;
    // nothing where JUCE's own is to be trusted or the window is gone.
    static std::optional<juce::Point<int>> readBack (void* nativeWindow);
};
} // namespace QRV::Platform
