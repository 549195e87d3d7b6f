#include "core/CoreOwner.h"

namespace QRV
{
CoreOwner::CoreOwner (const BusesProperties& buses) : juce::AudioProcessor (buses)
{
    // Posted calls hold weak references: the first one is made here, on the
    // message thread.
    const juce::WeakReference<CoreOwner> firstReference (this);
}
} // namespace QRV
