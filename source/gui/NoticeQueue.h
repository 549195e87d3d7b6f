#pragma once

#include "gui/InfoWindow.h"
#include "service/SettingsFileCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Notices for the user, shown one at a time: the next one opens when the one
// on screen is closed. All notice windows have the same size and place, so
// two open at once would lie exactly on top of each other and the user would
// miss the one below. Message thread only.
class NoticeQueue
{
public:
    NoticeQueue() = default;
    // Takes the open notice with it: its window must not outlive its owner.
    ~NoticeQueue();

    // Opens the notice at once when none is open (and the queue is not
    // held), else after those before it.
    void add (const Service::SettingsFileCheck::Notice& notice);

    // While held, notices wait; released, the first of them opens.
    void hold (bool shouldHold);

    InfoWindow* getOpenWindow() const { return open.getComponent(); }
    int getNumWaiting() const { return waiting.size(); }

private:
    void showNext();
    void closed();

    juce::Array<Service::SettingsFileCheck::Notice> waiting;
    juce::Component::SafePointer<InfoWindow> open;
    bool held = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NoticeQueue)
    JUCE_DECLARE_NON_COPYABLE (NoticeQueue)
};
