/*
 * On Windows no window position is read back; readBack always gives none.
 */
#include "platform/WindowPlace.h"

namespace QRV::Platform
{
std::optional<juce::Point<int>> WindowPlace::readBack (void*)
{
    return std::nullopt;
}
} // namespace QRV::Platform
