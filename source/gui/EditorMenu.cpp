/*
 * Builds and answers the editor's menu. show() rebuilds it through build() on every opening, opens
 * it asynchronously and passes the chosen item to the editor's handleMenuResult. handleResult runs
 * the fixed items and maps device items to the units in shownUnits. Windows opened from the menu
 * are queued on the editor's notices as NoticeQueue windows, whose open function makes or shows
 * them. SafePointers to them let closeOwnWindows delete them when the editor closes. A change of
 * unit goes through connectTo, which uses the editor's retrying connect.
 */
#include "gui/EditorMenu.h"

#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "base/UnitParameters.h"
#include "gui/AboutUs.h"
#include "gui/AboutUsContent.h"
#include "gui/InfoWindow.h"
#include "gui/VLMEditor.h"

namespace
{
const juce::String styleParameterId (QRV::UnitParameters::styleParameterId);

const juce::String identifyWarning (
    "This will blink the connected device's Bypass button for about 6 seconds so you can tell which physical unit "
    "this plugin is talking to. Audio processing will engage and disengage rapidly during the blink - this briefly "
    "affects the live audio path.");
} // namespace

EditorMenu::EditorMenu (VLMEditor& owner) : editor (owner)
{
    links.showNoticesIn (editor.notices);
}

EditorMenu::~EditorMenu() = default;

void EditorMenu::closeOwnWindows()
{
    // A modal dialog deleted here is cancelled: its callback hears 0.
    delete addressDialog.getComponent();
    // getComponent is null when the window is already gone, and deleting null does nothing.
    delete aboutWindow.getComponent();
    for (auto& question : identifyQuestions)
        delete question.getComponent();
    // The questions' SafePointers are dropped once their windows are deleted.
    identifyQuestions.clear();
    links.closeNotice();
}

//==============================================================================
void EditorMenu::build()
{
    const auto& state = editor.apvts.state;

    // The menu is rebuilt at each opening, so the Identify item's state, the style label and the
    // unit list match the state as it is now.
    deviceMenu = std::make_unique<juce::PopupMenu>();
    deviceMenu->addItem (showIpItem, "ShowIP");
    deviceMenu->addItem (websiteItem, "Website");
    deviceMenu->addItem (updatesItem, "Check for available Updates");

    // Item IDs above the device range belong to the fixed items.
    shownUnits = QRV::DeviceList::read (state);
    // Device IDs run from 7 to 99, so at most 93 units are listed. For example, with 120 units
    // found, only the first 93 get items.
    shownUnits.resize (juce::jmin (shownUnits.size(), (size_t) (rescanItem - firstDeviceItemId)));
    juce::PopupMenu devices;
    for (size_t i = 0; i < shownUnits.size(); ++i)
        devices.addItem (firstDeviceItemId + (int) i, shownUnits[i].first);
    deviceMenu->addSubMenu ("Change Device", devices);

    // Identify can only be chosen while the state's CONNECTION property is true.
    deviceMenu->addItem (identifyItem, "Identify Device", (bool) state[QRV::CONNECTION]);
    deviceMenu->addItem (switchStyleItem, editor.isGreenStyle() ? "Switch to Blue Device" : "Switch to Green Device");
    deviceMenu->addItem (settingsItem, "Settings");
    deviceMenu->addItem (aboutItem, "About Us");
    deviceMenu->addItem (setIpItem, "Set IP Manually");
    deviceMenu->addItem (rescanItem, "Rescan Devices");
}

void EditorMenu::show()
{
    build();
    menuOptions = std::make_unique<juce::PopupMenu::Options> (
        juce::PopupMenu::Options().withTargetComponent (&editor.presetPanel->menuButton).withMinimumWidth (150));
    open = true;
    // The callback holds only a SafePointer to the editor. If the editor is deleted before the
    // menu returns, the result is dropped and nothing is touched.
    deviceMenu->showMenuAsync (*menuOptions, [safe = juce::Component::SafePointer<VLMEditor> (&editor)] (int result) {
        if (safe == nullptr)
            return;
        safe->menu.open = false;
        safe->handleMenuResult (result);
    });
}

void EditorMenu::handleResult (int itemId)
{
    switch (itemId)
    {
        case showIpItem:
            editor.showInfoWindow ("IP Address", editor.apvts.state[QRV::DEVICE_IP].toString(), true);
            return;
        case websiteItem:
            // Nothing without an address; only a plain dotted IPv4 address is opened.
            links.openUnitPage (editor.deviceIpValue.toString());
            return;
        case updatesItem:
            links.openWebPage (AboutUsContent::makerSiteUrl);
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
            editor.connectRetry.supersede(); // a pending retry gives way to the new search
            editor.processor.rescanDevices();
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

    // Item 9 gives index 2, which is shownUnits[2]. A result of 0 fails the itemId >= 7 test
    // first, so the cast of a negative difference is never used as an index.
    const auto index = (size_t) (itemId - firstDeviceItemId);
    if (itemId >= firstDeviceItemId && index < shownUnits.size())
        chooseDevice (shownUnits[index].first, shownUnits[index].second);
}

//==============================================================================
// Shown again, an open settings window comes to the front; one that waits
// for its turn waits once.
void EditorMenu::openSettingsWindow()
{
    auto* settingsWindow = editor.settingsWindow.get();
    // Nothing happens when there is no settings window, or when a hidden one is already queued, so
    // it waits in the queue only once.
    if (settingsWindow == nullptr || (! settingsWindow->isVisible() && editor.notices.has (settingsWindow)))
        return;
    if (settingsWindow->isVisible())
    {
        showSettingsWindow();
        return;
    }

    NoticeQueue::Window window;
    window.owner = settingsWindow;
    window.asked = true;
    window.closesWithQueue = false; // the editor's own: only hidden when closed
    window.open = [this]() -> juce::Component* { return showSettingsWindow(); };
    editor.notices.add (std::move (window));
}

juce::Component* EditorMenu::showSettingsWindow()
{
    auto& settingsWindow = editor.settingsWindow;
    if (settingsWindow == nullptr)
        return nullptr;
    // Only a hidden window is centred on the editor, so a visible one keeps its place.
    if (! settingsWindow->isVisible())
        settingsWindow->centreAroundComponent (&editor, 400, 300);
    settingsWindow->setAlwaysOnTop (true);
    settingsWindow->setVisible (true);
    settingsWindow->toFront (true);
    return settingsWindow.get();
}

void EditorMenu::openAboutBox()
{
    // Only one About box at a time: it is neither open nor waiting.
    if (aboutWindow != nullptr || editor.notices.has (&aboutWindow))
        return;

    NoticeQueue::Window window;
    window.owner = &aboutWindow;
    window.asked = true;
    window.open = [this]() -> juce::Component* {
        // The window is made only when open runs. Once it is deleted, aboutWindow turns null and
        // another About box can be asked for.
        aboutWindow = new AboutUs ("About Us", juce::Colour (InfoWindow::backgroundColour),
                                   editor.apvts.state[QRV::SERIAL].toString(), VLMEditor::versionText(),
                                   "Device Serial: ");
        aboutWindow->setAlwaysOnTop (true);
        aboutWindow->toFront (true);
        return aboutWindow.getComponent();
    };
    editor.notices.add (std::move (window));
}

// Asked twice, the question comes twice, one after the other.
void EditorMenu::askToIdentify()
{
    NoticeQueue::Window window;
    window.asked = true;
    window.open = [this]() -> juce::Component* {
        // Entries whose windows have gone are removed, so the array keeps only live questions.
        identifyQuestions.removeAllInstancesOf (nullptr);
        auto* question = new InfoWindow ("Identify Device", identifyWarning, "OK", "Abort",
                                         [safe = juce::Component::SafePointer<VLMEditor> (&editor)] (bool ok) {
                                             if (ok && safe != nullptr)
                                                 safe->processor.identifyDevice();
                                         });
        identifyQuestions.add (question);
        return question;
    };
    editor.notices.add (std::move (window));
}

void EditorMenu::switchStyle()
{
    auto* style = editor.apvts.getParameter (styleParameterId);
    if (style == nullptr)
        return;

    // The normalised style value flips to the other end. For example, 1.0 counts as green, so it
    // is set to 0.0 and showBackground gets false.
    const bool wasGreen = style->getValue() > 0.5f;
    style->setValueNotifyingHost (wasGreen ? 0.0f : 1.0f);
    editor.showBackground (! wasGreen);
}

//==============================================================================
// The unit as the menu showed it, whether or not it is still listed: one
// that has gone since is tried and, not answering, told like any other.
void EditorMenu::chooseDevice (const juce::String& address, const juce::String& serial)
{
    // Choosing the address already in use does nothing, and the serial stays unchanged.
    if (editor.deviceIpValue.toString() == address)
        return;

    // The chosen serial is written to the state before the connection is tried.
    editor.apvts.state.setProperty (QRV::SERIAL, serial, nullptr);
    connectTo (address);
}

// A newer dialog takes the place of one still open or waiting.
void EditorMenu::openAddressDialog()
{
    NoticeQueue::Window window;
    window.owner = &addressDialog;
    window.asked = true;
    window.open = [this]() -> juce::Component* { return showAddressDialog(); };
    // replace, not add, so only the newest address dialog stays open or waiting.
    editor.notices.replace (std::move (window));
}

juce::Component* EditorMenu::showAddressDialog()
{
    // Entering the modal state with its last argument true has JUCE delete the dialog when it is
    // dismissed. addressDialog follows it through a SafePointer.
    auto* dialog = new juce::AlertWindow ("Set IP Address", {}, juce::MessageBoxIconType::NoIcon, nullptr);
    addressDialog = dialog;
    // The field starts with the current address.
    dialog->addTextEditor ("text", editor.deviceIpValue.toString(), "Enter value");
    // Button results are 1 for OK and 0 for Cancel. Only 1 is acted on.
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The field is where the keys go, its text selected so that typing
    // replaces it: JUCE's dialog would give the focus to its first button,
    // where typing goes nowhere and Return keeps the old address. The
    // buttons come after it in the focus order; the window's focus, when
    // the window system gives it later, goes to the field as well.
    auto* field = dialog->getTextEditor ("text");
    field->setExplicitFocusOrder (1);
    for (auto* child : dialog->getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setExplicitFocusOrder (2);

    dialog->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<VLMEditor> (&editor),
             safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result) {
                // Cancel, Escape, closeOwnWindows' delete and a gone editor or dialog all end here
                // without applying anything.
                if (result != 1 || safe == nullptr || safeDialog == nullptr)
                    return;
                safe->applyManualIp (safeDialog->getTextEditorContents ("text"));
            }),
        true);
    field->grabKeyboardFocus();
    field->selectAll();
    return dialog;
}

bool EditorMenu::isCandidateAddress (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.") && text.matchesWildcard ("*.*.*.*", false);
}

void EditorMenu::applyManualIp (const juce::String& text)
{
    const auto current = editor.deviceIpValue.toString();
    // A well-formed address that differs from the current one is tried.
    if (isCandidateAddress (text) && text != current)
    {
        connectTo (text);
        return;
    }
    // Retyping the current address is silent. Any other text that fails the check, such as "abc",
    // brings up the "Invalid IP" window.
    if (text != current)
        editor.showInfoWindow ("Invalid IP", "The entered IP address is not valid. Please try again.", true);
}

void EditorMenu::connectTo (const juce::String& address)
{
    // The address is captured by value for the failure message. The preset panel is configured
    // again whether or not the unit answered.
    editor.connectWithRetries (address, [&owner = editor, address] (bool connected) {
        if (! connected)
            owner.showInfoWindow ("No device", "No device responded at " + address + ".\nStaying on the current device.",
                                  true);
        owner.configurePresetPanel();
    });
}
