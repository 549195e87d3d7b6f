// JUCE's X declarations (its connection to the display, its X functions).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/WindowPlace.h"

namespace QRV::Platform
{
std::optional<juce::Point<int>> WindowPlace::readBack (void* nativeWindow)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || nativeWindow == nullptr)
        return std::nullopt;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return std::nullopt;

    // On JUCE's own connection, under its lock: asked of the server now,
    // whatever notices still wait to be read.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto& x = *juce::X11Symbols::getInstance();
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (nativeWindow);
    const auto root = x.xRootWindow (display, x.xDefaultScreen (display));
    int left = 0, top = 0;
    ::Window child = 0;
    if (! x.xTranslateCoordinates (display, window, root, 0, 0, &left, &top, &child))
        return std::nullopt;
    return juce::Point<int> (left, top);
}
} // namespace QRV::Platform
