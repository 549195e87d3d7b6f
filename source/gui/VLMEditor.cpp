#include "gui/VLMEditor.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/UnitParameters.h"
#include "gui/AboutUsContent.h"
#include "gui/Fonts.h"
#include "gui/LabeledComboBox.h"
#include "gui/LabeledSlider.h"
#include "gui/Palette.h"
#include "gui/PictureDecodeBatch.h"
#include "gui/UiTypefaces.h"
#include "gui/VLMMeterMenuItem.h"
#include "platform/Ipv4Address.h"
#include "service/PresetManager.h"

#include <cmath>

namespace
{
// The project's version, as the build gives it to every format.
const juce::String versionText (JucePlugin_VersionString);
const juce::String styleParameterId (QRV::UnitParameters::styleParameterId);
const juce::String modeId = QRV::UnitParameters::idOf (QRV::UnitParameters::mode);
const juce::String meterImageId = QRV::UnitParameters::idOf (QRV::UnitParameters::meterImage);
constexpr juce::uint32 tabColour = 0xff555555;
constexpr juce::uint32 captionColour = 0xffc0c0c0;
constexpr int meterX = 684, meterY = 103, meterWidth = 310, meterHeight = 183;
constexpr int stripY = 256, stripHeight = 30;

const juce::String identifyWarning (
    "This will blink the connected device's Bypass button for about 6 seconds so you can tell which physical unit "
    "this plugin is talking to. Audio processing will engage and disengage rapidly during the blink - this briefly "
    "affects the live audio path.");

// Halves away from zero, as the parameter values are read everywhere here.
int nearestInteger (double value)
{
    return (int) std::round (value);
}

bool hasNonBlank (const juce::String& text)
{
    return text.trim().isNotEmpty();
}

bool isOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Runs `action` on the editor on the message thread: at once when already
// there, else posted; a posted call finds nothing once the editor is gone.
void onMessageThread (VLMEditor& editor, std::function<void (VLMEditor&)> action)
{
    if (isOnMessageThread())
    {
        action (editor);
        return;
    }
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VLMEditor> (&editor), action] {
        if (safe != nullptr)
            action (*safe);
    });
}
} // namespace

//==============================================================================
VLMEditor::VLMEditor (QRV::PluginProcessor& owner, juce::AudioProcessorValueTreeState& parameterState)
    : apvts (parameterState), processor (owner)
{
    // Posted reactions hold safe pointers, which may be made on host threads:
    // the first one must be made here.
    const juce::Component::SafePointer<VLMEditor> firstReference (this);

    // The first paint's pictures decode on worker threads meanwhile: the
    // settings window (often the process's first window, which sets up
    // JUCE's desktop) and the typefaces (the first scans the system's fonts)
    // are JUCE's slowest first-time set-ups.
    PictureDecodeBatch firstPaintPictures (VLMImageManager::firstPaintPictures (isGreenStyle(), currentMeterFace()));
    settingsWindow = std::make_unique<SettingsWindow>();
    UiTypefaces::getInstance();
    firstPaintPictures.finish();

    imageManager = std::make_shared<VLMImageManager> (isGreenStyle(), currentMeterFace());
    backgroundImage = imageManager->getBackgroundForStyle (isGreenStyle());
    background = std::make_unique<QRV::BackgroundImage> (backgroundImage != nullptr ? *backgroundImage : juce::Image());

    knobStripImage = imageManager->knobStripImage.get();
    switchLitImage = imageManager->switchLitImage.get();
    switchUnlitImage = imageManager->switchUnlitImage.get();

    auto& state = apvts.state;
    if (! state.hasProperty (QRV::METER_IMAGE_NUMBER))
        state.setProperty (QRV::METER_IMAGE_NUMBER, 0, nullptr);

    chromeLookAndFeel.setFonts (Gui::getRegularFont(), Gui::getMediumFont(), Gui::getSemiboldFont());
    setLookAndFeel (&chromeLookAndFeel);

    configurePresetPanel();

    statusBar = std::make_unique<Gui::StatusBar>();
    statusBar->setHorizontalMargin (sideStripWidth);
    statusBar->setFonts (Gui::getMediumFont(), Gui::getSemiboldFont());
    statusBar->setVersionText (versionText);
    addAndMakeVisible (*statusBar);

    setupComponents();

    deviceSettings = std::make_unique<DeviceSettingsComponent> (apvts);

    deviceIpValue.referTo (state.getPropertyAsValue (QRV::DEVICE_IP, nullptr));
    statusBar->bindIpValue (deviceIpValue);

    createMeters();
    dualMono = (bool) state[QRV::DUAL_MONO];
    addMeterImageSetting();
    addBalanceSetting();

    addAndMakeVisible (*needleLeft);
    addAndMakeVisible (*needleRight);
    needleRight->setVisible (dualMono);
    background->setDualMono (dualMono);

    settingsWindow->tabs->addTab ("Device Settings", juce::Colour (tabColour), deviceSettings.get(), false);

    state.addListener (this);
    mouseDragValue.referTo (state.getPropertyAsValue (QRV::MOUSE_DRAG, nullptr));

    createLabels();
    applyInitialStatus();

    stripLeft = std::make_unique<StatusStrip>();
    stripRight = std::make_unique<StatusStrip>();
    addAndMakeVisible (*stripLeft);
    addAndMakeVisible (*stripRight);
    stripRight->setVisible (dualMono);
    updateStatusStrip();

    if (auto* mode = parameter (modeId))
    {
        modeAttachment = std::make_unique<juce::ParameterAttachment> (
            *mode, [this] (float) { updateStatusStrip(); }, nullptr);
        modeAttachment->sendInitialUpdate();
    }

    presetPanel->toFront (false);
}

VLMEditor::~VLMEditor()
{
    apvts.state.removeListener (this);
    closeOwnWindows();
    deviceMenu.reset();

    for (auto* knob : knobs)
        knob->slider.setLookAndFeel (nullptr);

    knobAttachments.clear();
    switchAttachments.clear();
    knobs.clear();
    switches.clear();

    setLookAndFeel (nullptr);
}

void VLMEditor::closeOwnWindows()
{
    // A modal dialog deleted here is cancelled: its callback hears 0.
    delete addressDialog.getComponent();
    delete infoWindow.getComponent();
    delete aboutWindow.getComponent();
    for (auto& question : identifyQuestions)
        delete question.getComponent();
    identifyQuestions.clear();
}

juce::RangedAudioParameter* VLMEditor::parameter (const juce::String& id) const
{
    return apvts.getParameter (id);
}

//==============================================================================
void VLMEditor::setupComponents()
{
    addAndMakeVisible (*background);

    for (auto* row : processor.knobLayout)
        addKnob (*row);
    for (auto* row : processor.switchLayout)
        addSwitch (*row);
}

void VLMEditor::addKnob (const QRV::KnobLayoutRow& row)
{
    const auto id = row.parameterId.getParamID();
    auto* knob = new QRV::SliderWithOverrideLED (apvts.state.getChildWithProperty ("id", id));

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    if (parameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, id, knob->slider);
    knobAttachments.push_back (std::move (attachment));

    auto& slider = knob->slider;
    slider.setLookAndFeel (&lookAndFeelSlider);
    if (knobStripImage != nullptr)
        lookAndFeelSlider.setFilmStrip (*knobStripImage);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // MOUSE_DRAG is written at once, so it holds before the drag's first change.
    slider.onDragStart = [this] { mouseDragValue = true; };
    slider.onDragEnd = [this] { mouseDragValue = false; };

    addAndMakeVisible (knob);
    knobs.add (knob);
}

void VLMEditor::addSwitch (const QRV::SwitchLayoutRow& row)
{
    const auto id = row.parameterId.getParamID();
    auto* button = new juce::ImageButton();

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    if (parameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, id, *button);
    switchAttachments.push_back (std::move (attachment));

    // Autogain and Dual Mono light while on; Bypass lights while off.
    const int number = id.getIntValue();
    const bool litWhenOn = number == QRV::UnitParameters::autogain || number == QRV::UnitParameters::dualMono;
    const auto lit = switchLitImage != nullptr ? *switchLitImage : juce::Image();
    const auto unlit = switchUnlitImage != nullptr ? *switchUnlitImage : juce::Image();
    const auto& normal = litWhenOn ? unlit : lit;
    const auto& down = litWhenOn ? lit : unlit;
    button->setImages (true, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                       juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
    button->setClickingTogglesState (true);

    addAndMakeVisible (button);
    switches.add (button);
}

void VLMEditor::createMeters()
{
    needleLeft = std::make_unique<QRV::VLMMeterNeedle>();
    needleRight = std::make_unique<QRV::VLMMeterNeedle>();
    meterLeft = std::make_unique<VUMeterComponent>();
    meterRight = std::make_unique<VUMeterComponent>();

    if (auto* image = imageManager->getMeterImage (currentMeterFace()))
    {
        meterLeft->setImage (*image);
        meterRight->setImage (*image);
    }
    addAndMakeVisible (*meterLeft);
    addAndMakeVisible (*meterRight);
}

void VLMEditor::addMeterImageSetting()
{
    auto* meterImage = parameter (meterImageId);
    if (meterImage == nullptr)
        return;

    auto combo = std::make_unique<LabeledComboBox> ("Change VU Meter Image", *meterImage);
    auto* menu = combo->comboBox.getRootMenu();
    for (int i = 0; i < imageManager->getNumMeterImages(); ++i)
    {
        // The menu shows the thumbnail; the box shows the item's text.
        juce::PopupMenu::Item item (meterImageName (i));
        item.itemID = i + 1;
        item.customComponent = new VLMMeterMenuItem (imageManager->getMeterThumbnail (i));
        // Three columns of seven.
        item.shouldBreakAfter = i == 6 || i == 13;
        menu->addItem (std::move (item));
    }
    combo->sendInitialUpdate();
    deviceSettings->addSetting (std::move (combo));

    meterImageAttachment = std::make_unique<juce::ParameterAttachment> (
        *meterImage, [this] (float value) { applyMeterImage (value); }, nullptr);
    meterImageAttachment->sendInitialUpdate();
}

void VLMEditor::applyMeterImage (float value)
{
    auto* image = imageManager->getMeterImage (nearestInteger (value));
    if (image == nullptr)
        return;
    meterLeft->setImage (*image);
    if (meterRight != nullptr)
        meterRight->setImage (*image);
}

void VLMEditor::addBalanceSetting()
{
    auto balance = std::make_unique<LabeledSlider> (QRV::BALANCE, apvts, -3.0, 3.0, 0.5, 0.0);
    if (apvts.state.hasProperty (QRV::BALANCE))
        balance->slider.setValue ((double) apvts.state[QRV::BALANCE], juce::sendNotificationAsync);
    deviceSettings->addSetting (std::move (balance));
}

void VLMEditor::createLabels()
{
    for (auto* label : { &dualMonoLabel, &autoGainLabel })
    {
        label->setFont (Gui::getRegularFont().withHeight (12.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (captionColour));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }
    dualMonoLabel.setText ("Dual Mono", juce::dontSendNotification);
    autoGainLabel.setText ("Auto-Gain", juce::dontSendNotification);
}

void VLMEditor::applyInitialStatus()
{
    const auto& state = apvts.state;
    const bool hasAddress = hasNonBlank (state[QRV::DEVICE_IP].toString());
    const bool searching = (bool) state[QRV::DEVICE_FINDER_SEARCHING];
    const bool connected = (bool) state[QRV::CONNECTION] && (bool) state[QRV::UDP_CONNECTED];

    setControlsEnabled (hasAddress && ! searching && connected);
    statusBar->setState (searching ? 1 : (hasAddress && connected ? 2 : 0));
}

//==============================================================================
void VLMEditor::resized()
{
    const int pictureArea = pictureAreaHeight();
    background->setBounds (sideStripWidth, presetPanelHeight, 1600, pictureArea);
    presetPanel->setBounds (0, 0, designWidth, presetPanelHeight);
    statusBar->setBounds (0, presetPanelHeight + pictureArea, designWidth, statusBarHeight);

    for (int i = 0; i < knobs.size() && i < processor.knobLayout.size(); ++i)
        knobs[i]->setBounds (processor.knobLayout[i]->bounds.translated (sideStripWidth, 0));

    for (int i = 0; i < switches.size() && i < processor.switchLayout.size(); ++i)
    {
        const auto& row = *processor.switchLayout[i];
        const auto r = row.bounds;
        switches[i]->setBounds (r.translated (sideStripWidth, 0));

        const auto caption = juce::Rectangle<int> (r.getX() + sideStripWidth + r.getWidth() / 2 - 45, r.getBottom(), 90, 18);
        const int number = row.parameterId.getParamID().getIntValue();
        if (number == 5)
            autoGainLabel.setBounds (caption);
        else if (number == 22)
            dualMonoLabel.setBounds (caption);
    }

    settingsWindow->setBounds (100, 100, 400, 300);

    meterLeft->setBounds (meterX, meterY, meterWidth, meterHeight);
    needleLeft->setBounds (meterX, meterY, meterWidth, meterHeight);
    meterRight->setBounds (meterX, meterY + pictureHeight, meterWidth, meterHeight);
    needleRight->setBounds (meterX, meterY + pictureHeight, meterWidth, meterHeight);
    stripLeft->setBounds (meterX, stripY, meterWidth, stripHeight);
    stripRight->setBounds (meterX, stripY + pictureHeight, meterWidth, stripHeight);

    for (auto* rightSide : std::initializer_list<juce::Component*> { meterRight.get(), needleRight.get(), stripRight.get() })
        rightSide->setVisible (dualMono);

    stripLeft->toFront (false);
    stripRight->toFront (false);
}

void VLMEditor::paint (juce::Graphics& g)
{
    const int height = presetPanelHeight + pictureAreaHeight() + statusBarHeight;
    g.fillAll (juce::Colours::black);

    g.setGradientFill (juce::ColourGradient (Gui::Palette::sideStripDark, 0.0f, 0.0f, Gui::Palette::sideStripLight,
                                             (float) sideStripWidth, 0.0f, false));
    g.fillRect (0, 0, sideStripWidth, height);

    const int right = designWidth - sideStripWidth;
    g.setGradientFill (juce::ColourGradient (Gui::Palette::sideStripLight, (float) right, 0.0f,
                                             Gui::Palette::sideStripDark, (float) designWidth, 0.0f, false));
    g.fillRect (right, 0, sideStripWidth, height);
}

//==============================================================================
void VLMEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    const auto& state = apvts.state;

    if (property == QRV::COMP)
        needleLeft->setTarget ((float) (double) state[QRV::COMP]);

    if (property == QRV::COMP_R && needleRight != nullptr)
        needleRight->setTarget ((float) (double) state[QRV::COMP_R]);

    // Written on host threads too (parameter and restore callbacks).
    if (property == QRV::DUAL_MONO)
        onMessageThread (*this, [] (VLMEditor& editor) { editor.applyDualMono(); });

    if (property == QRV::DEVICE_IP || property == QRV::DEVICE_FINDER_SEARCHING || property == QRV::CONNECTION
        || property == QRV::UDP_CONNECTED || property == QRV::UDP_CONNECTION_REASON)
        onMessageThread (*this, [property] (VLMEditor& editor) { editor.updateConnectionState (property); });

    // The stream's writer sets the flag first and the reason after it: the
    // time-out is known only once both are written, in whichever order.
    if (property == QRV::UDP_CONNECTED || property == QRV::UDP_CONNECTION_REASON)
    {
        const auto reason = state[QRV::UDP_CONNECTION_REASON].toString();
        if (! (bool) state[QRV::UDP_CONNECTED] && reason.containsIgnoreCase ("heartbeat"))
            onMessageThread (*this, [reason] (VLMEditor& editor) {
                showConnectionLost (juce::Component::SafePointer<VLMEditor> (&editor), reason);
            });
    }
}

void VLMEditor::applyDualMono()
{
    dualMono = (bool) apvts.state[QRV::DUAL_MONO];
    for (auto* rightSide : std::initializer_list<juce::Component*> { meterRight.get(), needleRight.get(), stripRight.get() })
        if (rightSide != nullptr)
            rightSide->setVisible (dualMono);
    background->setDualMono (dualMono);
    background->repaint();
    resized();
}

void VLMEditor::valueTreeRedirected (juce::ValueTree& tree)
{
    deviceIpValue.referTo (tree.getPropertyAsValue (QRV::DEVICE_IP, nullptr));
    mouseDragValue.referTo (tree.getPropertyAsValue (QRV::MOUSE_DRAG, nullptr));
    // The status bar shows the new tree's address too, and the override
    // lamps follow the new tree's parameter nodes.
    statusBar->bindIpValue (deviceIpValue);
    for (int i = 0; i < knobs.size() && i < processor.knobLayout.size(); ++i)
        knobs[i]->setParamNode (tree.getChildWithProperty ("id", processor.knobLayout[i]->parameterId.getParamID()));
}

void VLMEditor::updateConnectionState (const juce::Identifier& property)
{
    const auto& state = apvts.state;
    const bool searching = (bool) state[QRV::DEVICE_FINDER_SEARCHING];
    const bool hasAddress = hasNonBlank (state[QRV::DEVICE_IP].toString());
    const bool linked = (bool) state[QRV::CONNECTION] && (bool) state[QRV::UDP_CONNECTED];
    const bool ready = hasAddress && ! searching && linked;

    updateStatusStrip();
    if (! hasAddress && property == QRV::DEVICE_IP)
        configurePresetPanel();
    setControlsEnabled (ready);
    statusBar->setState (searching ? 1 : (hasAddress && linked ? 2 : 0));
}

juce::String VLMEditor::modeName (int index)
{
    static const char* const names[] { "Cobaltix", "Basaltor", "Amberline", "Garnetto", "Fjordane", "Emberlin",
                                       "Dunemere", "Kestrow",  "Junivar",   "Indigar",  "Harbrel" };
    return names[juce::jlimit (0, (int) std::size (names) - 1, index)];
}

juce::String VLMEditor::meterImageName (int index)
{
    // Numbered from 1, as the unit counts its meter images.
    return "VU Meter " + juce::String (index + 1);
}

void VLMEditor::updateStatusStrip()
{
    if (stripLeft == nullptr)
        return;

    const auto& state = apvts.state;
    int stripState = 0;
    juce::String text;
    if ((bool) state[QRV::DEVICE_FINDER_SEARCHING])
    {
        stripState = 1;
        text = juce::String::fromUTF8 ("Searching\xe2\x80\xa6");
    }
    else if (! hasNonBlank (state[QRV::DEVICE_IP].toString()))
    {
        stripState = 2;
        text = "No device found";
    }
    else if (! (bool) state[QRV::CONNECTION])
    {
        stripState = 2;
        text = "Device unreachable";
    }
    else if (! (bool) state[QRV::UDP_CONNECTED])
    {
        stripState = 2;
        text = state[QRV::UDP_CONNECTION_REASON].toString();
        if (text.isEmpty())
            text = "No data from device";
    }
    else
    {
        int mode = 0;
        if (auto* modeParameter = parameter (modeId))
            mode = nearestInteger (modeParameter->convertFrom0to1 (modeParameter->getValue()));
        text = modeName (mode);
    }

    stripLeft->setStatus (stripState, text);
    if (stripRight != nullptr)
        stripRight->setStatus (stripState, text);
}

juce::String VLMEditor::statusSummary() const
{
    const int state = statusBar->getState();
    const auto word = Gui::StatusBar::wordFor (state);
    const auto address = deviceIpValue.toString().trim();
    const auto strip = stripLeft != nullptr ? stripLeft->getText() : juce::String();

    if (state == Gui::StatusBar::searching)
        return word;
    if (state == Gui::StatusBar::connected)
        return word + " to unit " + apvts.state[QRV::SERIAL].toString() + " at " + address + " (" + strip + ")";
    return word + ": " + strip + (address.isNotEmpty() ? " (" + address + ")" : juce::String());
}

void VLMEditor::setControlsEnabled (bool enabled)
{
    const float alpha = enabled ? 1.0f : 0.5f;
    for (auto* knob : knobs)
    {
        knob->setAlpha (alpha);
        knob->setEnabled (enabled);
    }
    for (auto* button : switches)
        button->setEnabled (enabled);
    for (auto* meterPart : std::initializer_list<juce::Component*> { meterLeft.get(), meterRight.get(), needleLeft.get(), needleRight.get() })
    {
        if (meterPart == nullptr)
            continue;
        meterPart->setEnabled (enabled);
        meterPart->setAlpha (alpha);
    }
    background->setEnabled (enabled);
}

void VLMEditor::showConnectionLost (juce::Component::SafePointer<VLMEditor> editor, const juce::String& reason)
{
    if (editor == nullptr)
        return;
    editor->showInfoWindow ("Connection lost", reason + ".\nReconnecting...");
}

//==============================================================================
int VLMEditor::currentMeterFace() const
{
    auto* meterImage = parameter (meterImageId);
    return meterImage != nullptr ? nearestInteger (meterImage->convertFrom0to1 (meterImage->getValue())) : 0;
}

bool VLMEditor::isGreenStyle() const
{
    const auto* raw = apvts.getRawParameterValue (styleParameterId);
    return raw == nullptr || raw->load() > 0.5f;
}

void VLMEditor::configurePresetPanel()
{
    // A panel the user is working with stays, and with it the open save
    // dialog, preset list or menu (a new panel would close them, dropping a
    // name being typed): only its list is read afresh.
    if (presetPanel != nullptr && (presetPanel->isInUse() || deviceMenuOpen))
    {
        presetPanel->refreshPresetList();
        return;
    }

    if (presetPanel != nullptr)
        removeChildComponent (presetPanel.get());
    presetPanel = std::make_unique<Gui::PresetPanel> (*processor.presetManager);
    addAndMakeVisible (*presetPanel);

    presetPanel->leftInset = sideStripWidth;
    presetPanel->resized();
    presetPanel->presetList.setColour (juce::ComboBox::textColourId, Gui::Palette::textPrimary);
    presetPanel->resized();
    presetPanel->menuButton.onClick = [this] { showDeviceMenu(); };
    presetPanel->setBounds (0, 0, designWidth, presetPanelHeight);
}

void VLMEditor::showDeviceMenu()
{
    deviceMenu = std::make_unique<juce::PopupMenu>();
    deviceMenu->addItem (showIpItem, "ShowIP");
    deviceMenu->addItem (websiteItem, "Website");
    deviceMenu->addItem (updatesItem, "Check for available Updates");

    // Item IDs above the device range belong to the fixed items.
    juce::PopupMenu devices;
    const auto list = apvts.state.getChildWithName (QRV::DEVICE_IP_LIST);
    for (int i = 0; i < list.getNumChildren() && firstDeviceItemId + i < rescanItem; ++i)
        devices.addItem (firstDeviceItemId + i, list.getChild (i)[QRV::DEVICE_IP].toString());
    deviceMenu->addSubMenu ("Change Device", devices);

    deviceMenu->addItem (identifyItem, "Identify Device", (bool) apvts.state[QRV::CONNECTION]);
    deviceMenu->addItem (switchStyleItem, isGreenStyle() ? "Switch to Blue Device" : "Switch to Green Device");
    deviceMenu->addItem (settingsItem, "Settings");
    deviceMenu->addItem (aboutItem, "About Us");
    deviceMenu->addItem (setIpItem, "Set IP Manually");
    deviceMenu->addItem (rescanItem, "Rescan Devices");

    menuOptions = std::make_unique<juce::PopupMenu::Options> (
        juce::PopupMenu::Options().withTargetComponent (&presetPanel->menuButton).withMinimumWidth (150));
    deviceMenuOpen = true;
    deviceMenu->showMenuAsync (*menuOptions, [safe = juce::Component::SafePointer<VLMEditor> (this)] (int result) {
        if (safe == nullptr)
            return;
        safe->deviceMenuOpen = false;
        safe->handleMenuResult (result);
    });
}

void VLMEditor::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case showIpItem:
            showInfoWindow ("IP Address", apvts.state[QRV::DEVICE_IP].toString());
            return;
        case websiteItem:
        {
            // The address goes to the desktop's URL opener: only a plain dotted IPv4 address.
            const auto address = deviceIpValue.toString();
            std::uint32_t parsed = 0;
            if (address.isNotEmpty() && QRV::Platform::Ipv4Address::parse (address.toStdString(), parsed))
                juce::URL ("http://" + address).launchInDefaultBrowser();
            return;
        }
        case updatesItem:
            juce::URL (AboutUsContent::makerSiteUrl).launchInDefaultBrowser();
            return;
        case settingsItem:
            openSettingsWindow();
            return;
        case aboutItem:
            openAboutBox();
            return;
        case setIpItem:
            openAddressDialog();
            return;
        case rescanItem:
            ++connectSequence; // a pending retry gives way to the new search
            processor.rescanDevices();
            return;
        case switchStyleItem:
            switchStyle();
            return;
        case identifyItem:
            askToIdentify();
            return;
        default:
            break;
    }

    const int index = itemId - firstDeviceItemId;
    if (itemId >= firstDeviceItemId && itemId < rescanItem
        && index < apvts.state.getChildWithName (QRV::DEVICE_IP_LIST).getNumChildren())
        chooseDevice (index);
}

void VLMEditor::openSettingsWindow()
{
    if (settingsWindow == nullptr)
        return;
    if (! settingsWindow->isVisible())
        settingsWindow->centreAroundComponent (this, 400, 300);
    settingsWindow->setAlwaysOnTop (true);
    settingsWindow->setVisible (true);
    settingsWindow->toFront (true);
}

void VLMEditor::openAboutBox()
{
    if (aboutWindow != nullptr)
        return;
    aboutWindow = new AboutUs ("About Us", juce::Colour (InfoWindow::backgroundColour), apvts.state[QRV::SERIAL].toString(),
                               versionText, "Device Serial: ");
    aboutWindow->setAlwaysOnTop (true);
    aboutWindow->toFront (true);
}

void VLMEditor::askToIdentify()
{
    // Not one at a time: the question may be open more than once.
    identifyQuestions.removeAllInstancesOf (nullptr);
    identifyQuestions.add (new InfoWindow ("Identify Device", identifyWarning, "OK", "Abort",
                                           [safe = juce::Component::SafePointer<VLMEditor> (this)] (bool ok) {
                                               if (ok && safe != nullptr)
                                                   safe->processor.identifyDevice();
                                           }));
}

void VLMEditor::switchStyle()
{
    auto* style = parameter (styleParameterId);
    if (style == nullptr)
        return;

    const bool wasGreen = style->getValue() > 0.5f;
    style->setValueNotifyingHost (wasGreen ? 0.0f : 1.0f);
    if (background == nullptr)
        return;
    if (auto* image = imageManager->getBackgroundForStyle (! wasGreen))
        background->setImage (*image);
    background->repaint();
}

void VLMEditor::chooseDevice (int index)
{
    const auto list = apvts.state.getChildWithName (QRV::DEVICE_IP_LIST);
    const auto address = list.getChild (index)[QRV::DEVICE_IP].toString();
    if (deviceIpValue.toString() == address)
        return;

    apvts.state.setProperty (QRV::SERIAL, list.getChildWithProperty (QRV::DEVICE_IP, address)[QRV::SERIAL], nullptr);
    connectWithRetries (address, [this, address] (bool connected) {
        if (! connected)
            showInfoWindow ("No device", "No device responded at " + address + ".\nStaying on the current device.");
        configurePresetPanel();
    });
}

void VLMEditor::openAddressDialog()
{
    delete addressDialog.getComponent();
    auto* dialog = new juce::AlertWindow ("Set IP Address", {}, juce::MessageBoxIconType::NoIcon, nullptr);
    addressDialog = dialog;
    dialog->addTextEditor ("text", deviceIpValue.toString(), "Enter value");
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    dialog->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<VLMEditor> (this),
             safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result) {
                if (result != 1 || safe == nullptr || safeDialog == nullptr)
                    return;
                safe->applyManualIp (safeDialog->getTextEditorContents ("text"));
            }),
        true);
}

bool VLMEditor::isCandidateAddress (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.") && text.matchesWildcard ("*.*.*.*", false);
}

void VLMEditor::applyManualIp (const juce::String& text)
{
    const auto current = deviceIpValue.toString();
    if (isCandidateAddress (text) && text != current)
    {
        connectWithRetries (text, [this, text] (bool connected) {
            if (! connected)
                showInfoWindow ("No device", "No device responded at " + text + ".\nStaying on the current device.");
            configurePresetPanel();
        });
        return;
    }
    if (text != current)
        showInfoWindow ("Invalid IP", "The entered IP address is not valid. Please try again.");
}

void VLMEditor::connectWithRetries (const juce::String& address, std::function<void (bool)> done)
{
    tryToConnect (address, ++connectSequence, 1, std::move (done));
}

// Each attempt's probe is bounded by its time-out; between attempts the
// message loop runs on, so the host's interface never stands still for the
// whole retry sequence. A newer choice of unit ends an older sequence, and so
// does a unit bound meanwhile: a late attempt must not unbind it.
void VLMEditor::tryToConnect (const juce::String& address, int sequence, int attempt, std::function<void (bool)> done)
{
    if (sequence != connectSequence)
        return;
    if (attempt > 1 && processor.connectedIp.isNotEmpty())
    {
        done (processor.connectedIp == address);
        return;
    }

    processor.connectToDevice (address, true);
    if (processor.connectedIp.isNotEmpty())
    {
        done (true);
        return;
    }
    if (attempt >= connectAttempts)
    {
        done (false);
        return;
    }
    juce::Timer::callAfterDelay (connectRetryDelayMs,
                                 [safe = juce::Component::SafePointer<VLMEditor> (this), address, sequence, attempt, done] {
                                     if (safe != nullptr)
                                         safe->tryToConnect (address, sequence, attempt + 1, done);
                                 });
}

void VLMEditor::showInfoWindow (const juce::String& title, const juce::String& text)
{
    if (infoWindow != nullptr)
        return;
    infoWindow = new InfoWindow (title, text, "OK", {}, {});
}
