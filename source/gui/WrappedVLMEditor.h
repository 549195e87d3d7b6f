#pragma once

#include "gui/EditorSettings.h"
#include "gui/NoticeQueue.h"
#include "gui/VLMEditor.h"
#include "gui/WaitingEventsWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QRV
{
class PluginProcessor;
}

// The editor the host sees: the front panel in its fixed design size, shown
// scaled by one factor so it grows and shrinks with the window. The window
// keeps the panel's aspect ratio, follows Dual Mono in height and reopens at
// the last scale (the editor settings file's "scaleFactor"), as far as the
// whole window fits the display it opens on. What opening that file found
// (damaged, can't be saved) it shows once, in a message window.
class WrappedVLMEditor : public juce::AudioProcessorEditor, private juce::ValueTree::Listener
{
public:
    explicit WrappedVLMEditor (QRV::PluginProcessor& processor);
    ~WrappedVLMEditor() override;

    void resized() override;

    static constexpr int designWidth = 1678;
    static constexpr int singleHeight = 527;
    static constexpr int dualMonoHeight = 964;
    static constexpr int minimumWidth = 419;
    static constexpr int minimumHeight = 131;

    VLMEditor& getPanel() { return editor; }

    // What this editor told the user about its settings file when it opened
    // (a damaged file kept aside, a file that can't be saved).
    const juce::Array<Service::SettingsFileCheck::Notice>& getFileNotices() const { return fileNotices; }

    // A notice of the program around the editor: shown after the editor's
    // own, one at a time, so none hides another.
    void addNotice (const Service::SettingsFileCheck::Notice& notice) { notices.add (notice); }
    const NoticeQueue& getNotices() const { return notices; }

    // When the whole window the editor is in (its top-level window with its
    // frame) is larger than the work area of the display it is on, makes the
    // editor smaller, to the largest scale that fits. The scale such a cut
    // gives is not stored: the file keeps the user's own until the user
    // resizes. The editor does this itself once its window is on the screen;
    // a program that shows its own window around it can ask before it does.
    void fitWindowToDisplay();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void updateWindowSize();

    int designHeight() const { return dualMono.load() ? dualMonoHeight : singleHeight; }
    void constrainAspect();
    double storedScale();
    void showFileNotices();
    void parentHierarchyChanged() override;
    void fitOnceOnTheScreen (int triesLeft);
    void releaseNoticesOnceSettled (juce::Rectangle<int> lastBounds, juce::uint32 stillSince, juce::uint32 shownAt);
    void releaseNotices();
    bool holdingStartSize() const;
    void restoreStartSize();
    static constexpr int showTries = 30;
    static constexpr int showTryIntervalMs = 50;
    // A window manager frames, places and sizes a new window some time after
    // it is shown: the window is settled once its bounds have stayed for
    // this long (or after the longest wait).
    static constexpr juce::uint32 settledMs = 500;
    static constexpr juce::uint32 longestSettleMs = 3000;
    // The program's own window keeps the size it opened at until it has
    // settled, and until this long after a notice opens: a resize in that
    // time is the window manager's, none of the user's.
    static constexpr juce::uint32 startSizeHoldMs = 1000;
    static constexpr int mostStartSizeRestores = 5;
    int heightForWidth (int width) const;

    VLMEditor editor;
    juce::AudioProcessorValueTreeState& apvts;
    EditorSettings appProperties;
    std::atomic<bool> dualMono { false };
    juce::Array<Service::SettingsFileCheck::Notice> fileNotices;
    // The panel's queue: every window the editor opens waits its turn there.
    NoticeQueue& notices { editor.notices };
    // The width a fit cut the window to, while the window keeps it; 0 when
    // the window has the scale the settings hold, or one the user chose.
    int widthCutToFit = 0;
    bool fittedOnTheScreen = false;
    // The width the program's own window opened at, held through its start
    // (0: nothing held, as in a host's window, whose size is the host's).
    int startWidth = 0;
    juce::uint32 startSizeHeldUntil = 0;
    bool noticesReleased = false;
    int startSizeRestores = 0;
    // While the editor is open, the user's clicks are handled as they come.
    Gui::WaitingEventsWatch waitingEvents;

    JUCE_DECLARE_NON_COPYABLE (WrappedVLMEditor)
};
