/*
 * Runs the call directly when already on JUCE's message thread; otherwise it hands the call there
 * and waits.
 */
#include "MessageThreadCall.h"

#include <juce_events/juce_events.h>

namespace QRV::Clap
{
void callOnMessageThread (const std::function<void()>& call)
{
    auto* messageManager = juce::MessageManager::getInstance();
    if (messageManager->isThisTheMessageThread())
    {
        call();
        return;
    }

    // Passes the caller's function by address, which stays valid because this call blocks until it
    // has run.
    messageManager->callFunctionOnMessageThread (
        [] (void* data) -> void* {
            (*static_cast<const std::function<void()>*> (data))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&call));
}
} // namespace QRV::Clap
