#pragma once

#include "gui/InfoWindow.h"
#include "gui/NoticeQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace QRV::Platform
{
class DesktopOpener;
}

namespace Gui
{
// The one way the editor opens web pages and its own folders: through the
// desktop's opener (QRV::Platform::DesktopOpener), for web addresses and
// existing folders only. When nothing opens one, a notice says so and shows
// the address or path, which the user can select and copy. The notice closes
// with this object; an opener still running when it goes finishes unheard.
class LinkOpener : private juce::Timer
{
public:
    LinkOpener();
    ~LinkOpener() override;

    // An http or https address with a host and nothing a shell or an opener
    // script could read as more than an address; anything else is refused
    // (false) and nothing runs.
    bool openWebPage (const juce::String& address);

    // The unit's own page, "http://" and its address: only for a well-formed
    // dotted IPv4 address.
    bool openUnitPage (const juce::String& ipAddress);

    // A folder of the program's own (the presets folder). A folder that is
    // not there (or is no folder) is told at once; nothing runs.
    bool openFolder (const juce::File& folder);

    static bool isWebAddress (const juce::String& address);

    // The notices wait their turn in the editor's queue from now on (else
    // they open at once). The queue must outlive this object's notices.
    void showNoticesIn (NoticeQueue& queue) noexcept { notices = &queue; }

    // True while an opener has not yet said how it went.
    bool isBusy() const noexcept { return ! pending.empty(); }

    // The open notice, or nullptr (also while it waits its turn).
    InfoWindow* getNotice() const noexcept { return notice.getComponent(); }
    void closeNotice();

    static constexpr const char* webPageFailedTitle = "Web page could not be opened";
    static constexpr const char* folderFailedTitle = "Folder could not be opened";

private:
    struct Pending
    {
        std::unique_ptr<QRV::Platform::DesktopOpener> opener;
        juce::String target;
        bool folder = false;
    };

    void start (const juce::String& target, bool folder);
    void timerCallback() override;
    void showFailure (const juce::String& target, bool folder);

    std::vector<Pending> pending;
    juce::Component::SafePointer<InfoWindow> notice;
    NoticeQueue* notices = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LinkOpener)
    JUCE_DECLARE_NON_COPYABLE (LinkOpener)
};
} // namespace Gui
