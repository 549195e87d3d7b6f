#pragma once

#include <functional>

namespace QRV::Clap
{
// Runs a host main-thread call as JUCE's message thread: at once when the
// calling thread is it (an editor is open and the host drives the loop),
// otherwise on JUCE's own message thread, waiting for it to finish. The
// processor then sees its state tree, listeners and timers on one thread,
// and does a state restore at once instead of posting it.
void callOnMessageThread (const std::function<void()>& call);
} // namespace QRV::Clap
