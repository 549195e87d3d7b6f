#pragma once

#include "gui/AboutUs.h"
#include "gui/BackgroundImage.h"
#include "gui/ChromeLookAndFeel.h"
#include "gui/DeviceSettingsComponent.h"
#include "gui/EditorMenu.h"
#include "gui/InfoWindow.h"
#include "gui/LookAndFeelSlider.h"
#include "gui/NoticeQueue.h"
#include "gui/PresetPanel.h"
#include "gui/SettingsWindow.h"
#include "gui/SliderWithOverrideLED.h"
#include "gui/StatusBar.h"
#include "gui/StatusStrip.h"
#include "gui/VLMImageManager.h"
#include "gui/VLMMeterNeedle.h"
#include "gui/VUMeterComponent.h"

#include "core/ConnectRetry.h"
#include "core/KnobLayoutRow.h"
#include "core/SwitchLayoutRow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace QRV
{
class PluginProcessor;
}

// The editor's main panel: the unit's front panel with its knobs, switches
// and meters, the preset bar above and the status bar below. It works in
// fixed design units (1678 x 527, or 1678 x 964 in Dual Mono); its owner
// scales it as a whole. It follows the state tree and runs no timer.
class VLMEditor : public juce::Component, public juce::ValueTree::Listener
{
public:
    VLMEditor (QRV::PluginProcessor& processor, juce::AudioProcessorValueTreeState& apvts);
    ~VLMEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // Connection status and enabling (the rules: ConnectionStatus).
    void updateConnectionState (const juce::Identifier& property);
    void updateStatusStrip();
    void setControlsEnabled (bool enabled);
    // What the status bar and the strip show, in one line of text.
    juce::String statusSummary() const;
    static void showConnectionLost (juce::Component::SafePointer<VLMEditor> editor, const juce::String& reason);

    // The menu and its actions (EditorMenu), and what they use here.
    void showDeviceMenu() { menu.show(); }
    void handleMenuResult (int itemId) { menu.handleResult (itemId); }
    void applyManualIp (const juce::String& text) { menu.applyManualIp (text); }
    void configurePresetPanel();
    // A message in its turn among the editor's windows. A notice is dropped
    // while a message this opened is still open or waiting; one the user
    // asked for just now (`asked`) never is, and doesn't wait for the
    // editor's start to settle.
    void showInfoWindow (const juce::String& title, const juce::String& text, bool asked = false);
    void connectWithRetries (const juce::String& address, std::function<void (bool connected)> done);
    bool isGreenStyle() const;
    // Shows the style's background: both copies in dual mono, channel two's
    // from its own picture.
    void showBackground (bool green);
    int currentMeterFace() const;

    static juce::String modeName (int index);
    // The name the settings page shows for meter face `index`.
    static juce::String meterImageName (int index);
    // The project's version, as the build gives it to every format.
    static juce::String versionText();

    static constexpr int designWidth = 1678;
    static constexpr int sideStripWidth = 39;
    static constexpr int presetPanelHeight = 50;
    static constexpr int statusBarHeight = 40;
    static constexpr int pictureHeight = 437;
    static constexpr int connectAttempts = QRV::ConnectRetry::attempts;
    static constexpr int connectRetryDelayMs = QRV::ConnectRetry::retryDelayMs;

    juce::AudioProcessorValueTreeState& apvts;
    QRV::PluginProcessor& processor;

    juce::Image* backgroundImage = nullptr;
    juce::Image* switchLitImage = nullptr;
    juce::Image* switchUnlitImage = nullptr;
    juce::Image* knobStripImage = nullptr;
    std::shared_ptr<VLMImageManager> imageManager;

    bool dualMono = false;
    // The style the background shows (a style switch changes it).
    bool backgroundGreen = true;
    juce::Value deviceIpValue;
    juce::Value mouseDragValue;

    LookAndFeelSlider lookAndFeelSlider;
    Gui::ChromeLookAndFeel chromeLookAndFeel;

    std::unique_ptr<QRV::BackgroundImage> background;
    std::unique_ptr<Gui::PresetPanel> presetPanel;
    std::unique_ptr<Gui::StatusBar> statusBar;
    std::unique_ptr<SettingsWindow> settingsWindow;
    juce::Component::SafePointer<InfoWindow> infoWindow;
    std::unique_ptr<DeviceSettingsComponent> deviceSettings;

    juce::OwnedArray<QRV::SliderWithOverrideLED> knobs;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> knobAttachments;
    juce::OwnedArray<juce::ImageButton> switches;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> switchAttachments;

    juce::Label dualMonoLabel;
    juce::Label autoGainLabel;

    std::unique_ptr<VUMeterComponent> meterLeft;
    std::unique_ptr<VUMeterComponent> meterRight;
    std::unique_ptr<QRV::VLMMeterNeedle> needleLeft;
    std::unique_ptr<QRV::VLMMeterNeedle> needleRight;
    std::unique_ptr<juce::ParameterAttachment> meterImageAttachment;
    std::unique_ptr<StatusStrip> stripLeft;
    std::unique_ptr<StatusStrip> stripRight;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;

    // Every window the editor opens beside itself waits its turn here.
    NoticeQueue notices;

    // Connecting to an address the user chose, with retries.
    QRV::ConnectRetry connectRetry;
    EditorMenu menu { *this };

private:
    void setupComponents();
    void addKnob (const QRV::KnobLayoutRow& row);
    void addSwitch (const QRV::SwitchLayoutRow& row);
    void createMeters();
    void addMeterImageSetting();
    void addBalanceSetting();
    void createLabels();
    void applyInitialStatus();
    void applyMeterImage (float value);
    void applyDualMono();
    void showLowerBackground();
    void closeOwnWindows();

    int pictureAreaHeight() const { return dualMono ? 2 * pictureHeight : pictureHeight; }
    juce::RangedAudioParameter* parameter (const juce::String& id) const;

    JUCE_DECLARE_NON_COPYABLE (VLMEditor)
};
