#pragma once

#include "gui/EditorSettings.h"
#include "gui/InfoWindow.h"
#include "gui/VLMEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace QRV
{
class PluginProcessor;
}

// The editor the host sees: the front panel in its fixed design size, shown
// scaled by one factor so it grows and shrinks with the window. The window
// keeps the panel's aspect ratio, follows Dual Mono in height and reopens at
// the last scale (the editor settings file's "scaleFactor"). What opening
// that file found (damaged, can't be saved) it shows once, in a message window.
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

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void updateWindowSize();

    int designHeight() const { return dualMono.load() ? dualMonoHeight : singleHeight; }
    void constrainAspect();
    double storedScale();
    void showFileNotices();

    VLMEditor editor;
    juce::AudioProcessorValueTreeState& apvts;
    EditorSettings appProperties;
    std::atomic<bool> dualMono { false };
    juce::Array<Service::SettingsFileCheck::Notice> fileNotices;
    juce::Array<juce::Component::SafePointer<InfoWindow>> noticeWindows;

    JUCE_DECLARE_NON_COPYABLE (WrappedVLMEditor)
};
