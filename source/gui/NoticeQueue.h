#pragma once

#include "gui/InfoWindow.h"
#include "service/SettingsFileCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Every window the editor opens beside its own, shown one at a time: the
// next opens when the one on screen is closed (deleted or hidden). Notices,
// questions and the menu's windows all open at about one place, so two open
// at once would lie on top of each other and the user would miss the one
// below. Message thread only.
class NoticeQueue : private juce::ComponentListener
{
public:
    // Opens (shows) one window in its turn and gives it, or nullptr when
    // there is nothing to show any more.
    using Opener = std::function<juce::Component*()>;

    struct Window
    {
        Opener open;
        // Whose window it is, for `has` and `replace`; may be null.
        const void* owner = nullptr;
        // Which of its owner's windows it is: `replace` takes the place of
        // the owner's window of the same kind only.
        juce::String kind;
        // Asked for by the user just now: it doesn't wait while the queue is
        // held, only for a window that is open.
        bool asked = false;
        // The queue deletes it, if still open, when the queue ends; a window
        // that belongs to someone else is left to it.
        bool closesWithQueue = true;
        // Called for a window still waiting when the queue ends.
        std::function<void()> dropped;
    };

    NoticeQueue() = default;
    // Takes the open window with it, unless it belongs to someone else: no
    // window may outlive its owner. Windows still waiting are dropped.
    ~NoticeQueue() override;

    // A settings notice: waits while the queue is held.
    void add (const Service::SettingsFileCheck::Notice& notice);

    // Opens the window at once when none is open (and it may open while
    // held), else after those before it.
    void add (Window window);

    // A newer window of the owner's in place of the one of the same kind it
    // had: one still waiting is replaced where it stands; one that is open
    // is closed and the newer opens next. Without one it waits its turn.
    void replace (Window window);

    // A window made by someone else (hidden until its turn), shown in turn.
    // Still waiting when the queue ends, it is shown on its own; open, it is
    // left open: it belongs to its maker.
    void addMadeWindow (InfoWindow* window);

    // True while a window of the owner's is open or waiting.
    bool has (const void* owner) const;

    // While held, windows wait, apart from those the user asked for;
    // released, the first of them opens.
    void hold (bool shouldHold);

    bool isHeld() const noexcept { return held; }
    juce::Component* getOpen() const { return open.getComponent(); }
    InfoWindow* getOpenWindow() const { return dynamic_cast<InfoWindow*> (open.getComponent()); }
    int getNumWaiting() const { return (int) waiting.size(); }

private:
    void showNext();
    void closed();
    void stopFollowingOpen();
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    std::vector<Window> waiting;
    juce::Component::SafePointer<juce::Component> open;
    juce::Component* followed = nullptr;
    const void* openOwner = nullptr;
    juce::String openKind;
    bool openClosesWithQueue = true;
    bool nextPosted = false;
    bool held = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NoticeQueue)
    JUCE_DECLARE_NON_COPYABLE (NoticeQueue)
};
