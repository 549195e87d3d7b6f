/*
 * Checks each target, starts a DesktopOpener for it and keeps it in the pending list. The timer
 * polls that list every 50 ms until each opener has answered. A failure becomes a notice that
 * shows the target as selectable text. Notices open at once or, once a queue has been given, go
 * through the queue's replace, so a newer failure from this object takes the place of an older
 * one. A weak reference keeps deferred notice-making from touching this object after it is gone.
 */
#include "gui/LinkOpener.h"

#include "platform/DesktopOpener.h"
#include "platform/Ipv4Address.h"

namespace Gui
{
namespace
{
    constexpr int pollIntervalMs = 50;

    // Letters, digits and the URL punctuation our addresses use; no space,
    // quote, "$", back quote, "\", ";", "&", "|", "<", ">" or control code.
    const char* const webAddressCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@%=+,";

    const char* const webPageFailedText = "No web browser opened this page. You can copy its address into one:";
    const char* const folderFailedText = "No file browser opened this folder. Its place on this computer:";
} // namespace

LinkOpener::LinkOpener() = default;

LinkOpener::~LinkOpener()
{
    // A notice still waiting in the queue is not removed here; when its turn comes, its open
    // function finds the weak reference empty and makes nothing.
    stopTimer();
    closeNotice();
}

bool LinkOpener::isWebAddress (const juce::String& address)
{
    // Without "://" the whole text becomes the scheme and fails here. Mixed case such as "HTTP"
    // passes, because the scheme is lowered first.
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;

    const auto host = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    // The host is everything up to the first "/" after the scheme. An empty host, or one starting
    // with "-", is refused.
    return host.isNotEmpty() && ! host.startsWithChar ('-') && address.containsOnly (webAddressCharacters);
}

bool LinkOpener::openWebPage (const juce::String& address)
{
    if (! isWebAddress (address))
        return false;
    start (address, false);
    return true;
}

bool LinkOpener::openUnitPage (const juce::String& ipAddress)
{
    std::uint32_t parsed = 0;
    // The address is rebuilt from the parsed number rather than passed on as typed, and it still
    // goes through openWebPage's check.
    if (! QRV::Platform::Ipv4Address::parse (ipAddress.toStdString(), parsed))
        return false;
    return openWebPage ("http://" + juce::String (QRV::Platform::Ipv4Address::format (parsed)));
}

bool LinkOpener::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        // A missing folder is reported straight away with its path; no opener and no timer are
        // involved.
        showFailure (folder.getFullPathName(), true);
        return false;
    }
    start (folder.getFullPathName(), true);
    return true;
}

void LinkOpener::closeNotice()
{
    // The SafePointer is null once the window has deleted itself, and deleting null does nothing.
    delete notice.getComponent();
}

//==============================================================================
void LinkOpener::start (const juce::String& target, bool folder)
{
    // Each call adds its own entry, so several openers can be pending at once.
    Pending started;
    started.opener = std::make_unique<QRV::Platform::DesktopOpener> (target);
    started.target = target;
    started.folder = folder;
    pending.push_back (std::move (started));

    // Windows knows at once; Linux's opener tells a little later.
    timerCallback();
}

void LinkOpener::timerCallback()
{
    // Failures are gathered and shown only after the list has been walked and the timer settled.
    std::vector<Pending> failed;
    for (auto it = pending.begin(); it != pending.end();)
    {
        const auto outcome = it->opener->poll();
        if (outcome == QRV::Platform::DesktopOpener::Outcome::pending)
        {
            ++it;
            continue;
        }
        if (outcome == QRV::Platform::DesktopOpener::Outcome::failed)
            failed.push_back (std::move (*it));
        // Both success and failure take the entry out of the list; only a pending one stays.
        it = pending.erase (it);
    }

    // The timer runs only while something is pending. It is first started from start's direct
    // call, when that first poll still says pending.
    if (pending.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (pollIntervalMs);

    for (const auto& item : failed)
        showFailure (item.target, item.folder);
}

// One notice at a time: a newer one replaces what is open or waiting.
void LinkOpener::showFailure (const juce::String& target, bool folder)
{
    // target and folder are captured by value, because the queue may run this later, after the
    // caller's strings are gone.
    auto open = [weakThis = juce::WeakReference<LinkOpener> (this), target, folder]() -> juce::Component* {
        if (weakThis == nullptr)
            return nullptr;
        auto* shown = new InfoWindow (folder ? folderFailedTitle : webPageFailedTitle,
                                      folder ? folderFailedText : webPageFailedText, "OK", {}, {});
        shown->showSelectableText (target);
        weakThis->notice = shown;
        return shown;
    };

    // With no queue, the current notice is closed and the new one opens at once.
    if (notices == nullptr)
    {
        closeNotice();
        open();
        return;
    }
    NoticeQueue::Window window;
    window.owner = this;
    window.asked = true; // the answer to the user's click
    window.open = std::move (open);
    // replace swaps out a waiting or open notice with the same owner and kind; no kind is set
    // here.
    notices->replace (std::move (window));
}
} // namespace Gui
