/*
 * Shows notice windows one at a time, in the order they were added. Each waiting Window carries an
 * open function that makes or shows its component. The queue follows the shown component as a
 * listener until it hides or is deleted. After a close, the next window opens from a posted
 * message rather than at once. hold lets only windows marked asked through, and owner with kind
 * lets replace swap a notice for a newer one from the same source.
 */
#include "gui/NoticeQueue.h"

NoticeQueue::~NoticeQueue()
{
    // The dropped callbacks run over a moved-out copy, so one that adds to the queue does not
    // change the list being walked.
    auto left = std::move (waiting);
    waiting.clear();
    for (auto& window : left)
        if (window.dropped)
            window.dropped();

    auto* stillOpen = open.getComponent();
    // This is read before stopFollowingOpen resets it to true. A window the queue was told not to
    // own, such as one from addMadeWindow, is left alone.
    const bool ours = openClosesWithQueue;
    stopFollowingOpen();
    if (ours)
        delete stillOpen;
}

void NoticeQueue::add (const Service::SettingsFileCheck::Notice& notice)
{
    Window window;
    window.open = [notice]() -> juce::Component*
    { return new InfoWindow (notice.title, notice.message, "OK", {}, {}); };
    add (std::move (window));
}

void NoticeQueue::add (Window window)
{
    waiting.push_back (std::move (window));
    // The new window waits if one is already open; closed will bring it up later.
    if (open == nullptr)
        showNext();
}

void NoticeQueue::replace (Window window)
{
    for (auto& waitingWindow : waiting)
    {
        // A match takes the older window's place in line. A null owner never matches, so such a
        // window is simply added at the end.
        if (window.owner != nullptr && waitingWindow.owner == window.owner && waitingWindow.kind == window.kind)
        {
            waitingWindow = std::move (window);
            return;
        }
    }

    if (window.owner != nullptr && open != nullptr && openOwner == window.owner && openKind == window.kind)
    {
        // The new window goes to the front, so showNext opens it once the old one is let go.
        waiting.insert (waiting.begin(), std::move (window));
        auto* previous = open.getComponent();
        const bool ours = openClosesWithQueue;
        stopFollowingOpen();
        if (ours)
            delete previous;
        showNext();
        return;
    }
    add (std::move (window));
}

void NoticeQueue::addMadeWindow (InfoWindow* made)
{
    // The caller's window may delete itself before its turn comes; open then returns null and
    // showNext skips it.
    const juce::Component::SafePointer<InfoWindow> safe (made);
    Window window;
    window.open = [safe]() -> juce::Component*
    {
        if (safe != nullptr)
            safe->show();
        return safe.getComponent();
    };
    window.owner = made;
    // The queue never deletes this window, not even in its destructor.
    window.closesWithQueue = false;
    // If the queue goes away while this window is still waiting, dropped shows the window anyway,
    // so it is not left hidden.
    window.dropped = [safe]
    {
        if (safe != nullptr)
            safe->show();
    };
    add (std::move (window));
}

bool NoticeQueue::has (const void* owner) const
{
    if (owner == nullptr)
        return false;
    if (open != nullptr && openOwner == owner)
        return true;
    for (const auto& window : waiting)
        if (window.owner == owner)
            return true;
    return false;
}

void NoticeQueue::hold (bool shouldHold)
{
    held = shouldHold;
    // Lifting the hold lets waiting windows through at once when nothing is open.
    if (open == nullptr)
        showNext();
}

void NoticeQueue::showNext()
{
    while (open == nullptr)
    {
        // While held, unasked windows are passed over but keep their place, so an asked one
        // further back can go first.
        auto next =
            std::find_if (waiting.begin(), waiting.end(), [this] (const Window& w) { return ! held || w.asked; });
        if (next == waiting.end())
            return;
        auto window = std::move (*next);
        waiting.erase (next);

        auto* shown = window.open != nullptr ? window.open() : nullptr;
        // A window whose open made nothing, or something not visible, is discarded, and the loop
        // tries the next.
        if (shown == nullptr || ! shown->isVisible())
            continue; // nothing to show any more: the next one's turn
        open = shown;
        followed = shown;
        openOwner = window.owner;
        openKind = window.kind;
        openClosesWithQueue = window.closesWithQueue;
        // Listening is what lets a hide or a deletion end this window's turn.
        shown->addComponentListener (this);
    }
}

void NoticeQueue::stopFollowingOpen()
{
    if (open != nullptr && followed != nullptr)
        followed->removeComponentListener (this);
    open = nullptr;
    followed = nullptr;
    openOwner = nullptr;
    openKind.clear();
    openClosesWithQueue = true;
}

void NoticeQueue::componentVisibilityChanged (juce::Component& component)
{
    if (&component == followed && ! component.isVisible())
        closed();
}

void NoticeQueue::componentBeingDeleted (juce::Component& component)
{
    if (&component == followed)
        closed();
}

// The window may still be on screen while it is closed (an answer is
// delivered before the window goes): the next one opens once the message
// loop has taken the closed one away, so the two are never up together.
void NoticeQueue::closed()
{
    if (followed != nullptr)
        followed->removeComponentListener (this);
    open = nullptr;
    followed = nullptr;
    openOwner = nullptr;
    openKind.clear();
    openClosesWithQueue = true;
    // Only one call is posted at a time. Several closes before it runs still lead to one showNext,
    // which fills the single open slot.
    if (nextPosted)
        return;
    nextPosted = true;
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<NoticeQueue> (this)]
        {
            // A queue deleted before the message is handled leaves the weak reference empty, and
            // the call does nothing.
            if (weakThis == nullptr)
                return;
            weakThis->nextPosted = false;
            if (weakThis->open == nullptr)
                weakThis->showNext();
        });
}
