#pragma once

// The headers JUCE's own standalone application includes before its window.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "gui/NoticeQueue.h"
#include "service/SettingsFile.h"
#include "service/SettingsFileCheck.h"

#include <memory>

class WrappedVLMEditor;

namespace QRV
{
// The standalone program: JUCE's standalone window around one processor,
// as JUCE's own application has it, with two additions. A quit request by
// signal (Ctrl+C, the session ending) ends it the way the window's close
// button does, saving the plug-in state first. And it prints what the
// editor's status bar shows, one line per change, for a user who started it
// from a terminal. Its settings file (the saved session) is checked before
// the window reads it: a damaged one is kept aside, and one that can't be
// saved is found out at once; either is printed and shown in a message
// window, one notice at a time with the editor's own, and a save that fails
// at the end is printed and gives a non-zero exit status.
class StandaloneApp : public juce::JUCEApplication, private juce::Timer, private juce::MouseListener
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void timerCallback() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    juce::StandaloneFilterWindow* createWindow();
    WrappedVLMEditor* activeEditor() const;
    void placeOnTheDisplay();
    void showInNativeWindowMadeAfresh();
    void takeWindowPlaceFromTheWindowSystem();
    void printStatusIfChanged();
    void openSettingsFiles();
    void checkSettingsFile();
    static bool readsAsSession (const juce::String& text);
    void tell (const Service::SettingsFileCheck::Notice& notice);
    static void print (const Service::SettingsFileCheck::Notice& notice);

    static constexpr int pollIntervalMs = 100;

    // As JUCE's ApplicationProperties keeps them: the user's file, falling
    // back to the all-users file (on Linux both are the same file).
    juce::PropertiesFile::Options storageOptions;
    std::unique_ptr<Service::SettingsFile> commonSettings;
    std::unique_ptr<Service::SettingsFile> userSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::String lastStatus;
    juce::Array<Service::SettingsFileCheck::Notice> settingsNotices;
    std::unique_ptr<NoticeQueue> notices = std::make_unique<NoticeQueue>();
    juce::Component::SafePointer<juce::Component> editorWhoseNoticesArePrinted;
};
} // namespace QRV
