#include "gui/NoticeQueue.h"

NoticeQueue::~NoticeQueue()
{
    waiting.clear();
    delete open.getComponent();
}

void NoticeQueue::add (const Service::SettingsFileCheck::Notice& notice)
{
    waiting.add (notice);
    if (open == nullptr)
        showNext();
}

void NoticeQueue::hold (bool shouldHold)
{
    held = shouldHold;
    if (open == nullptr)
        showNext();
}

void NoticeQueue::showNext()
{
    if (held || waiting.isEmpty())
        return;
    const auto notice = waiting.removeAndReturn (0);
    open = new InfoWindow (notice.title, notice.message, "OK", {}, [weakThis = juce::WeakReference<NoticeQueue> (this)] (bool) {
        if (weakThis != nullptr)
            weakThis->closed();
    });
}

// The answer comes while the window is still on screen: the next one waits
// until it has gone, so the two are never up together.
void NoticeQueue::closed()
{
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<NoticeQueue> (this)] {
        if (weakThis != nullptr && weakThis->open == nullptr)
            weakThis->showNext();
    });
}
