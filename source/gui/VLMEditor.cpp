/*
 * Builds and runs the editor's front panel. The constructor decodes the first paint's pictures on
 * worker threads while the slow set-ups run, then creates the background, preset panel, status
 * bar, knobs and switches from the processor's layout rows, meters, settings entries, captions and
 * status strips, in an order where later steps use members made earlier. After that the editor
 * follows the state tree: needles move straight away, while dual-mono and connection changes are
 * sent to the message thread, where applyDualMono and updateConnectionState reshape the panel and
 * refresh the strips, enabled state and status bar. Messages beside the editor go through the
 * notice queue.
 */
#include "gui/VLMEditor.h"

#include "core/FrontPanelRows.h"
#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "base/UnitParameters.h"
#include "gui/ConnectionStatus.h"
#include "gui/Fonts.h"
#include "gui/InfoWindowContent.h"
#include "gui/LabeledComboBox.h"
#include "gui/LabeledSlider.h"
#include "gui/Palette.h"
#include "gui/PictureDecodeBatch.h"
#include "gui/UiTypefaces.h"
#include "gui/VLMMeterMenuItem.h"
#include "service/PresetManager.h"

#include <cmath>

namespace
{
const juce::String styleParameterId (QRV::UnitParameters::styleParameterId);
const juce::String modeId = QRV::UnitParameters::idOf (QRV::UnitParameters::mode);
const juce::String meterImageId = QRV::UnitParameters::idOf (QRV::UnitParameters::meterImage);
constexpr juce::uint32 tabColour = 0xff555555;
constexpr juce::uint32 captionColour = 0xffc0c0c0;
// The meter's place comes from the front-panel rows; the strips sit at y 256 and are 30 high, and
// channel two's copies are pictureHeight lower.
constexpr auto meterArea = QRV::FrontPanelRows::meter;
constexpr int meterX = meterArea.x, meterY = meterArea.y, meterWidth = meterArea.width, meterHeight = meterArea.height;
constexpr int stripY = 256, stripHeight = 30;

// Halves away from zero, as the parameter values are read everywhere here.
int nearestInteger (double value)
{
    // For example, 2.5 gives 3 and -2.5 gives -3.
    return (int) std::round (value);
}

bool isOnMessageThread()
{
    // getInstanceWithoutCreating only asks and makes no MessageManager; with none, the call counts
    // as off the message thread and the action is posted.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

// Runs `action` on the editor on the message thread: at once when already
// there, else posted; a posted call finds nothing once the editor is gone.
void onMessageThread (VLMEditor& editor, std::function<void (VLMEditor&)> action)
{
    // On the message thread the action runs before the caller returns.
    if (isOnMessageThread())
    {
        action (editor);
        return;
    }
    // The SafePointer and a copy of the action travel in the posted call; an editor deleted before
    // it runs reads as null there, and the action is skipped.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VLMEditor> (&editor), action] {
        if (safe != nullptr)
            action (*safe);
    });
}
} // namespace

//==============================================================================
VLMEditor::VLMEditor (QRV::PluginProcessor& owner, juce::AudioProcessorValueTreeState& parameterState)
    : apvts (parameterState), processor (owner), connectRetry (owner)
{
    // Posted reactions hold safe pointers, which may be made on host threads:
    // the first one must be made here.
    const juce::Component::SafePointer<VLMEditor> firstReference (this);

    // The first paint's pictures decode on worker threads meanwhile: the
    // settings window (often the process's first window, which sets up
    // JUCE's desktop) and the typefaces (the first scans the system's fonts)
    // are JUCE's slowest first-time set-ups.
    const bool startsInDualMono = (bool) apvts.state[QRV::DUAL_MONO];
    // Set before the decode batch and the image manager read it.
    backgroundGreen = isGreenStyle();
    // Decoding starts here; the two set-ups below run while it goes on, and finish() waits for it
    // to end.
    PictureDecodeBatch firstPaintPictures (
        VLMImageManager::firstPaintPictures (backgroundGreen, currentMeterFace(), startsInDualMono));
    settingsWindow = std::make_unique<SettingsWindow>();
    UiTypefaces::getInstance();
    // The image manager is made only after this returns, with the same style, face and mode the
    // batch decoded.
    firstPaintPictures.finish();

    imageManager = std::make_shared<VLMImageManager> (backgroundGreen, currentMeterFace(), startsInDualMono);
    backgroundImage = imageManager->getBackgroundForStyle (backgroundGreen);
    // With no background picture, the component gets an empty image.
    background = std::make_unique<QRV::BackgroundImage> (backgroundImage != nullptr ? *backgroundImage : juce::Image());

    // Taken before setupComponents, because addKnob and addSwitch read these pointers.
    knobStripImage = imageManager->knobStripImage.get();
    switchLitImage = imageManager->switchLitImage.get();
    switchUnlitImage = imageManager->switchUnlitImage.get();

    auto& state = apvts.state;
    // A tree without a meter image number gets 0, so later readers find a value.
    if (! state.hasProperty (QRV::METER_IMAGE_NUMBER))
        state.setProperty (QRV::METER_IMAGE_NUMBER, 0, nullptr);

    chromeLookAndFeel.setFonts (Gui::getRegularFont(), Gui::getMediumFont(), Gui::getSemiboldFont());
    // The fonts are set on the look-and-feel before it is put in use.
    setLookAndFeel (&chromeLookAndFeel);

    configurePresetPanel();

    statusBar = std::make_unique<Gui::StatusBar>();
    // The status bar's content keeps clear of the side strips that paint draws at each end.
    statusBar->setHorizontalMargin (sideStripWidth);
    statusBar->setFonts (Gui::getMediumFont(), Gui::getSemiboldFont());
    statusBar->setVersionText (versionText());
    addAndMakeVisible (*statusBar);

    // The background is added first, so the knobs and switches added after it lie above it.
    setupComponents();

    // Must exist before addMeterImageSetting and addBalanceSetting, which add entries to it.
    deviceSettings = std::make_unique<DeviceSettingsComponent> (apvts);

    deviceIpValue.referTo (state.getPropertyAsValue (QRV::DEVICE_IP, nullptr));
    // Binding to deviceIpValue, which refers to the tree's DEVICE_IP property, lets the bar's
    // address follow that property.
    statusBar->bindIpValue (deviceIpValue);

    createMeters();
    dualMono = (bool) state[QRV::DUAL_MONO];
    // The meter image attachment's initial update calls applyMeterImage, which uses the meters
    // createMeters just made.
    addMeterImageSetting();
    addBalanceSetting();

    // Added after the meters, so the needles draw over the faces.
    addAndMakeVisible (*needleLeft);
    addAndMakeVisible (*needleRight);
    needleRight->setVisible (dualMono);
    background->setDualMono (dualMono);
    showLowerBackground();

    // The final false leaves ownership of deviceSettings with its unique_ptr member.
    settingsWindow->tabs->addTab ("Device Settings", juce::Colour (tabColour), deviceSettings.get(), false);

    // The listener is added only once the needles, meters and status bar exist, because property
    // changes reach them.
    state.addListener (this);
    mouseDragValue.referTo (state.getPropertyAsValue (QRV::MOUSE_DRAG, nullptr));

    createLabels();
    // At this point the strips don't exist yet; updateStatusStrip returns early until they are
    // made below.
    applyInitialStatus();

    stripLeft = std::make_unique<StatusStrip>();
    stripRight = std::make_unique<StatusStrip>();
    addAndMakeVisible (*stripLeft);
    addAndMakeVisible (*stripRight);
    stripRight->setVisible (dualMono);
    updateStatusStrip();

    if (auto* mode = parameter (modeId))
    {
        // Each change of the mode parameter refreshes the strips, and sendInitialUpdate runs that
        // once now; nullptr means no undo manager.
        modeAttachment = std::make_unique<juce::ParameterAttachment> (
            *mode, [this] (float) { updateStatusStrip(); }, nullptr);
        modeAttachment->sendInitialUpdate();
    }

    // Raised above the children added after it.
    presetPanel->toFront (false);
}

VLMEditor::~VLMEditor()
{
    // The listener is removed first, so no property change reaches an editor that is being torn
    // down.
    apvts.state.removeListener (this);
    closeOwnWindows();
    menu.deviceMenu.reset();

    // Each slider stops referring to lookAndFeelSlider before teardown.
    for (auto* knob : knobs)
        knob->slider.setLookAndFeel (nullptr);

    // Attachments go before the sliders and buttons they hold references to.
    knobAttachments.clear();
    switchAttachments.clear();
    knobs.clear();
    switches.clear();

    // The editor stops using chromeLookAndFeel before that member is destroyed.
    setLookAndFeel (nullptr);
}

void VLMEditor::closeOwnWindows()
{
    menu.closeOwnWindows();
    // When no info window is open, the SafePointer is null, and deleting null does nothing.
    delete infoWindow.getComponent();
}

juce::String VLMEditor::versionText()
{
    return JucePlugin_VersionString;
}

juce::RangedAudioParameter* VLMEditor::parameter (const juce::String& id) const
{
    // Null when no parameter has the id; each caller checks.
    return apvts.getParameter (id);
}

//==============================================================================
void VLMEditor::setupComponents()
{
    addAndMakeVisible (*background);

    for (auto* row : processor.getKnobLayout())
        addKnob (*row);
    for (auto* row : processor.getSwitchLayout())
        addSwitch (*row);
}

void VLMEditor::addKnob (const QRV::KnobLayoutRow& row)
{
    const auto id = row.parameterId.getParamID();
    // The knob gets the tree child whose "id" equals the parameter id; when none matches, that
    // tree is invalid.
    auto* knob = new QRV::SliderWithOverrideLED (apvts.state.getChildWithProperty ("id", id));

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    // Without a parameter, a null entry is still pushed, so knobAttachments stays index-aligned
    // with knobs.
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
    // Owned by knobs from here, in layout order; resized and valueTreeRedirected index knobs by
    // the same layout.
    knobs.add (knob);
}

void VLMEditor::addSwitch (const QRV::SwitchLayoutRow& row)
{
    const auto id = row.parameterId.getParamID();
    auto* button = new juce::ImageButton();

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    if (parameter (id) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, id, *button);
    // A null entry keeps switchAttachments index-aligned with switches.
    switchAttachments.push_back (std::move (attachment));

    // Autogain and Dual Mono light while on; Bypass lights while off.
    const int number = id.getIntValue();
    const bool litWhenOn = number == QRV::UnitParameters::autogain || number == QRV::UnitParameters::dualMono;
    const auto lit = switchLitImage != nullptr ? *switchLitImage : juce::Image();
    const auto unlit = switchUnlitImage != nullptr ? *switchUnlitImage : juce::Image();
    // For Bypass, litWhenOn is false: the normal image is lit and the down image, drawn while
    // toggled on, is unlit, so Bypass lights while off.
    const auto& normal = litWhenOn ? unlit : lit;
    const auto& down = litWhenOn ? lit : unlit;
    button->setImages (true, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                       juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
    // Clicking flips the toggle state, which the attachment passes to the parameter.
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

    // Both meters start with the same face; with no picture for it, neither gets an image here.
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
    // With no parameter, there is no setting and no attachment, and the meters keep the face from
    // createMeters.
    if (meterImage == nullptr)
        return;

    auto combo = std::make_unique<LabeledComboBox> ("Change VU Meter Image", *meterImage);
    auto* faces = combo->comboBox.getRootMenu();
    for (int i = 0; i < imageManager->getNumMeterImages(); ++i)
    {
        // The menu shows the thumbnail; the box shows the item's text.
        juce::PopupMenu::Item item (meterImageName (i));
        // The item id is the index plus one, since a combo box treats id 0 as nothing chosen: face
        // 0 is item 1.
        item.itemID = i + 1;
        item.customComponent = new VLMMeterMenuItem (imageManager->getMeterThumbnail (i));
        // Three columns of seven.
        item.shouldBreakAfter = i == 6 || i == 13;
        faces->addItem (std::move (item));
    }
    combo->sendInitialUpdate();
    deviceSettings->addSetting (std::move (combo));

    // The attachment applies every change of the parameter, and sendInitialUpdate applies the
    // current value once now.
    meterImageAttachment = std::make_unique<juce::ParameterAttachment> (
        *meterImage, [this] (float value) { applyMeterImage (value); }, nullptr);
    meterImageAttachment->sendInitialUpdate();
}

void VLMEditor::applyMeterImage (float value)
{
    // A value of 3.0 picks face 3; a number with no picture changes nothing.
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
    // The same status rules as updateConnectionState, applied once from the tree as it stands now.
    const auto status = ConnectionStatus::of (apvts.state);
    setControlsEnabled (status.controlsEnabled());
    statusBar->setState (status.barState());
}

//==============================================================================
void VLMEditor::resized()
{
    // 437 units in single mode, 874 in dual mono.
    const int pictureArea = pictureAreaHeight();
    // The picture is 1600 wide from x 39 to 1639, which leaves 39 units for the right side strip:
    // 1639 + 39 = 1678.
    background->setBounds (sideStripWidth, presetPanelHeight, 1600, pictureArea);
    presetPanel->setBounds (0, 0, designWidth, presetPanelHeight);
    // In single mode the bar sits at y 50 + 437 = 487 and ends at 527; in dual mono it sits at 924
    // and ends at 964.
    statusBar->setBounds (0, presetPanelHeight + pictureArea, designWidth, statusBarHeight);

    // Bounded by both counts; each layout rectangle is shifted right past the left side strip.
    for (int i = 0; i < knobs.size() && i < processor.getKnobLayout().size(); ++i)
        knobs[i]->setBounds (processor.getKnobLayout()[i]->bounds.translated (sideStripWidth, 0));

    for (int i = 0; i < switches.size() && i < processor.getSwitchLayout().size(); ++i)
    {
        const auto& row = *processor.getSwitchLayout()[i];
        const auto r = row.bounds;
        switches[i]->setBounds (r.translated (sideStripWidth, 0));

        // A 90 × 18 caption centred under the switch: its left edge is 45 units left of the
        // switch's centre.
        const auto caption = juce::Rectangle<int> (r.getX() + sideStripWidth + r.getWidth() / 2 - 45, r.getBottom(), 90, 18);
        const int number = row.parameterId.getParamID().getIntValue();
        // Only the switches numbered 5 and 22 get a caption.
        if (number == 5)
            autoGainLabel.setBounds (caption);
        else if (number == 22)
            dualMonoLabel.setBounds (caption);
    }

    settingsWindow->setBounds (100, 100, 400, 300);

    meterLeft->setBounds (meterX, meterY, meterWidth, meterHeight);
    needleLeft->setBounds (meterX, meterY, meterWidth, meterHeight);
    // Channel two's meter and needle repeat channel one's, pictureHeight (437) lower.
    meterRight->setBounds (meterX, meterY + pictureHeight, meterWidth, meterHeight);
    needleRight->setBounds (meterX, meterY + pictureHeight, meterWidth, meterHeight);
    stripLeft->setBounds (meterX, stripY, meterWidth, stripHeight);
    stripRight->setBounds (meterX, stripY + pictureHeight, meterWidth, stripHeight);

    // Visibility is set here too, because applyDualMono relies on resized.
    for (auto* rightSide : std::initializer_list<juce::Component*> { meterRight.get(), needleRight.get(), stripRight.get() })
        rightSide->setVisible (dualMono);

    // The strips are raised above the meters and needles on every layout.
    stripLeft->toFront (false);
    stripRight->toFront (false);
}

void VLMEditor::paint (juce::Graphics& g)
{
    // The total height is 527, or 964 in dual mono.
    const int height = presetPanelHeight + pictureAreaHeight() + statusBarHeight;
    g.fillAll (juce::Colours::black);

    // Each side strip shades from dark at the outer edge to light at the inner edge: from x 0 to
    // 39 on the left, and from 1639 to 1678 on the right.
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

    // Each change is posted to the message thread with its property, so updateConnectionState can
    // tell a change of DEVICE_IP apart.
    if (property == QRV::DEVICE_IP || property == QRV::DEVICE_FINDER_SEARCHING || property == QRV::CONNECTION
        || property == QRV::UDP_CONNECTED || property == QRV::UDP_CONNECTION_REASON)
        onMessageThread (*this, [property] (VLMEditor& editor) { editor.updateConnectionState (property); });

    // The stream's writer sets the flag first and the reason after it: the
    // time-out is known only once both are written, in whichever order.
    if (property == QRV::UDP_CONNECTED || property == QRV::UDP_CONNECTION_REASON)
    {
        // Both values are read whichever one changed, so the test passes once the later write
        // lands: a false flag plus a reason containing "heartbeat" in any case.
        const auto reason = state[QRV::UDP_CONNECTION_REASON].toString();
        if (! (bool) state[QRV::UDP_CONNECTED] && reason.containsIgnoreCase ("heartbeat"))
            onMessageThread (*this, [reason] (VLMEditor& editor) {
                // showConnectionLost checks the pointer once more before opening the window.
                showConnectionLost (juce::Component::SafePointer<VLMEditor> (&editor), reason);
            });
    }
}

void VLMEditor::applyDualMono()
{
    // Read again from the tree on the message thread, not taken from the posting thread.
    dualMono = (bool) apvts.state[QRV::DUAL_MONO];
    for (auto* rightSide : std::initializer_list<juce::Component*> { meterRight.get(), needleRight.get(), stripRight.get() })
        if (rightSide != nullptr)
            rightSide->setVisible (dualMono);
    background->setDualMono (dualMono);
    showLowerBackground();
    background->repaint();
    // Lays the panel out again for the new height and sets the visibility of the right-hand parts.
    resized();
}

void VLMEditor::valueTreeRedirected (juce::ValueTree& tree)
{
    // Without re-pointing, both Values would keep following the old tree's properties.
    deviceIpValue.referTo (tree.getPropertyAsValue (QRV::DEVICE_IP, nullptr));
    mouseDragValue.referTo (tree.getPropertyAsValue (QRV::MOUSE_DRAG, nullptr));
    // The status bar shows the new tree's address too, and the override
    // lamps follow the new tree's parameter nodes.
    statusBar->bindIpValue (deviceIpValue);
    for (int i = 0; i < knobs.size() && i < processor.getKnobLayout().size(); ++i)
        knobs[i]->setParamNode (tree.getChildWithProperty ("id", processor.getKnobLayout()[i]->parameterId.getParamID()));
}

void VLMEditor::updateConnectionState (const juce::Identifier& property)
{
    const auto status = ConnectionStatus::of (apvts.state);

    updateStatusStrip();
    // The preset panel is rebuilt only when DEVICE_IP changed and no address is held;
    // configurePresetPanel may only refresh the list of one in use.
    if (! status.hasAddress && property == QRV::DEVICE_IP)
        configurePresetPanel();
    setControlsEnabled (status.controlsEnabled());
    statusBar->setState (status.barState());
}

juce::String VLMEditor::modeName (int index)
{
    return ConnectionStatus::modeName (index);
}

juce::String VLMEditor::meterImageName (int index)
{
    // Numbered from 1, as the unit counts its meter images.
    return "VU Meter " + juce::String (index + 1);
}

void VLMEditor::updateStatusStrip()
{
    // Null until the constructor makes the strips; applyInitialStatus and early notifications land
    // here.
    if (stripLeft == nullptr)
        return;

    int mode = 0;
    if (auto* modeParameter = parameter (modeId))
        mode = nearestInteger (modeParameter->convertFrom0to1 (modeParameter->getValue()));

    // Both strips always show the same state and text.
    const auto strip = ConnectionStatus::stripFor (apvts.state, mode);
    stripLeft->setStatus (strip.state, strip.text);
    if (stripRight != nullptr)
        stripRight->setStatus (strip.state, strip.text);
}

juce::String VLMEditor::statusSummary() const
{
    // The address is trimmed; with no strip, the strip text is empty.
    return ConnectionStatus::summary (statusBar->getState(), apvts.state[QRV::SERIAL].toString(),
                                      deviceIpValue.toString().trim(),
                                      stripLeft != nullptr ? stripLeft->getText() : juce::String());
}

void VLMEditor::setControlsEnabled (bool enabled)
{
    // Disabled knobs and meter parts drop to half opacity; switches are only disabled, not dimmed.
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
    // A reason "x" shows as "x." followed by a line "Reconnecting...".
    editor->showInfoWindow ("Connection lost", reason + ".\nReconnecting...");
}

//==============================================================================
int VLMEditor::currentMeterFace() const
{
    auto* meterImage = parameter (meterImageId);
    // 0 when the meter image parameter is missing.
    return meterImage != nullptr ? nearestInteger (meterImage->convertFrom0to1 (meterImage->getValue())) : 0;
}

void VLMEditor::showBackground (bool green)
{
    // Stored even before the background component exists, so showLowerBackground later uses the
    // new style.
    backgroundGreen = green;
    if (background == nullptr)
        return;
    // With no picture for the style, the old image stays.
    if (auto* image = imageManager->getBackgroundForStyle (green))
        background->setImage (*image);
    showLowerBackground();
    background->repaint();
}

// Only a dual-mono panel shows, and so decodes, the lower copy's picture.
void VLMEditor::showLowerBackground()
{
    auto* lower = dualMono ? imageManager->getLowerBackgroundForStyle (backgroundGreen) : nullptr;
    // Single mode gets an empty lower image.
    background->setLowerImage (lower != nullptr ? *lower : juce::Image());
}

bool VLMEditor::isGreenStyle() const
{
    const auto* raw = apvts.getRawParameterValue (styleParameterId);
    // A missing style parameter counts as green; otherwise above 0.5 is green.
    return raw == nullptr || raw->load() > 0.5f;
}

void VLMEditor::configurePresetPanel()
{
    // A panel the user is working with stays, and with it the open save
    // dialog, preset list or menu (a new panel would close them, dropping a
    // name being typed): only its list is read afresh.
    if (presetPanel != nullptr && (presetPanel->isInUse() || menu.isOpen()))
    {
        presetPanel->refreshPresetList();
        return;
    }

    // The old panel leaves the child list before its replacement destroys it.
    if (presetPanel != nullptr)
        removeChildComponent (presetPanel.get());
    presetPanel = std::make_unique<Gui::PresetPanel> (processor.getPresetManager());
    // The new panel's messages share the editor's notice queue.
    presetPanel->showNoticesIn (notices);
    addAndMakeVisible (*presetPanel);

    presetPanel->leftInset = sideStripWidth;
    presetPanel->resized();
    presetPanel->presetList.setColour (juce::ComboBox::textColourId, Gui::Palette::textPrimary);
    presetPanel->resized();
    // The panel's menu button opens the device menu.
    presetPanel->menuButton.onClick = [this] { showDeviceMenu(); };
    presetPanel->setBounds (0, 0, designWidth, presetPanelHeight);
}

void VLMEditor::connectWithRetries (const juce::String& address, std::function<void (bool)> done)
{
    // ConnectRetry runs the attempts and calls done with the outcome.
    connectRetry.start (address, std::move (done));
}

void VLMEditor::showInfoWindow (const juce::String& title, const juce::String& text, bool asked)
{
    // A notice is told once, not again while a message is open or waiting.
    if (! asked && (infoWindow != nullptr || notices.has (&infoWindow)))
        return;
    // What the user asked for is never dropped: it waits its turn, or takes
    // the place of an older message of its title. The same message, open
    // already, stays as it is.
    if (asked && infoWindow != nullptr && infoWindow->getName() == title)
        if (auto* content = dynamic_cast<InfoWindowContent*> (infoWindow->getContentComponent()))
            if (content->getMessage() == text)
                return;

    // The owner pointer lets notices.has(&infoWindow) find this entry while it waits or is open.
    NoticeQueue::Window window;
    window.owner = &infoWindow;
    window.kind = title;
    window.asked = asked;
    // The window is created only when its turn comes, and infoWindow then points to it.
    window.open = [this, title, text]() -> juce::Component* {
        infoWindow = new InfoWindow (title, text, "OK", {}, {});
        return infoWindow.getComponent();
    };
    if (asked)
        notices.replace (std::move (window));
    else
        notices.add (std::move (window));
}
