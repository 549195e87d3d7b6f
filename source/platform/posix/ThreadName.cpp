#include "platform/ThreadName.h"

namespace QRV::Platform
{
// juce::Thread names its threads here already (pthread_setname_np).
void nameCurrentThread (const juce::String&) {}
} // namespace QRV::Platform
