#include "StandaloneApp.h"

#include "core/SessionState.h"
#include "gui/DisplayArea.h"
#include "gui/WrappedVLMEditor.h"
#include "platform/QuitSignals.h"
#include "platform/WindowPlace.h"

#include <iostream>

namespace
{
const juce::String lost ("the session will not be kept when the program ends");
const juce::String sessionKey ("filterState");
}

namespace QRV
{
StandaloneApp::StandaloneApp()
{
    // The settings file JUCE's own standalone application keeps.
    storageOptions.applicationName = getApplicationName();
    storageOptions.filenameSuffix = ".settings";
    storageOptions.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    storageOptions.folderName = "~/.config";
#endif
}

// Opened as JUCE's ApplicationProperties opens them.
void StandaloneApp::openSettingsFiles()
{
    auto options = storageOptions;
    options.commonToAllUsers = true;
    commonSettings = std::make_unique<Service::SettingsFile> (options.getDefaultFile(), options);
    options.commonToAllUsers = false;
    userSettings = std::make_unique<Service::SettingsFile> (options.getDefaultFile(), options);
    userSettings->setFallbackPropertySet (commonSettings.get());
}

const juce::String StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8 (JucePlugin_Name);
}

const juce::String StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

bool StandaloneApp::moreThanOneInstanceAllowed()
{
    return true;
}

void StandaloneApp::anotherInstanceStarted (const juce::String&)
{
}

juce::StandaloneFilterWindow* StandaloneApp::createWindow()
{
    return new juce::StandaloneFilterWindow (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        userSettings.get(), false, {}, nullptr, {});
}

void StandaloneApp::initialise (const juce::String&)
{
    // After JUCE's own start-up, which installs a Ctrl+C handler that quits
    // without saving.
    Platform::QuitSignals::install();

    checkSettingsFile();
    mainWindow.reset (createWindow());
    placeOnTheDisplay();
    showInNativeWindowMadeAfresh();
    mainWindow->addMouseListener (this, true);
    // After the main window, so they come up in front of it.
    for (const auto& notice : settingsNotices)
        tell (notice);
    startTimer (pollIntervalMs);
}

WrappedVLMEditor* StandaloneApp::activeEditor() const
{
    auto* processor = mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr;
    return processor != nullptr ? dynamic_cast<WrappedVLMEditor*> (processor->getActiveEditor()) : nullptr;
}

// Before the window is shown: a saved position may be another screen's, and
// a saved scale a larger screen's. The editor first cuts the window to the
// display's work area, then the window is moved wholly onto it.
void StandaloneApp::placeOnTheDisplay()
{
    if (auto* editor = activeEditor())
        editor->fitWindowToDisplay();

    const auto bounds = mainWindow->getBounds();
    const auto area = DisplayArea::workAreaFor (bounds);
    if (! area.isEmpty() && ! area.contains (bounds))
        mainWindow->setBounds (DisplayArea::movedInto (bounds, area));
}

// JUCE's window asks the window system for several sizes and places while it
// is being made, before it is shown: its content's size at the top left of
// the screen, then the centre or the saved place. A window manager carries
// those out late; the first one, read back once the window was shown, was
// taken for the window's bounds and asked for again, so the window opened at
// the top left of the screen and that place was saved at the end. A native
// window made afresh where and as large as it opens has no such past.
//
// It is made while the window is already visible, so that JUCE paints it for
// the first time inside the making. At its first paint JUCE sends the
// window's place to the window system once more, taken from what it last
// read back; later, that read could be of the moment a window manager had
// framed the window and not yet placed the frame (the top left), and the
// window went there for good.
void StandaloneApp::showInNativeWindowMadeAfresh()
{
    mainWindow->removeFromDesktop();
    mainWindow->setVisible (true);
    mainWindow->addToDesktop();
}

// A place JUCE missed is put right before the pointer's place is worked out
// from it: a click whose press and release JUCE placed by two different
// window places was no click on the close button. Not while a button is
// held: then JUCE may be moving the window itself.
void StandaloneApp::mouseEnter (const juce::MouseEvent& event)
{
    if (! event.mods.isAnyMouseButtonDown())
        takeWindowPlaceFromTheWindowSystem();
}

void StandaloneApp::takeWindowPlaceFromTheWindowSystem()
{
    auto* peer = mainWindow != nullptr ? mainWindow->getPeer() : nullptr;
    if (peer == nullptr)
        return;
    const auto physical = Platform::WindowPlace::readBack (peer->getNativeHandle());
    if (! physical.has_value())
        return;
    const auto place = juce::Desktop::getInstance().getDisplays().physicalToLogical (*physical);
    if (place != mainWindow->getScreenPosition())
        mainWindow->setTopLeftPosition (place);
}

// Before the window reads the saved session from the file: a damaged file
// must be kept aside before anything can overwrite it.
void StandaloneApp::checkSettingsFile()
{
    const juce::String startsFrom ("the program starts from its default settings");
    // Before JUCE reads it.
    auto damaged = Service::SettingsFileCheck::keepAsideIfNotText (storageOptions.getDefaultFile(), startsFrom);
    openSettingsFiles();
    auto& settings = *userSettings;
    if (damaged.isEmpty())
        damaged = Service::SettingsFileCheck::keepAsideIfDamaged (settings, startsFrom);
    // A file that reads but whose saved session doesn't: the processor would
    // ignore it, and the first save would replace it.
    const auto session = settings.getValue (sessionKey);
    if (damaged.isEmpty() && session.isNotEmpty() && ! readsAsSession (session))
        damaged = Service::SettingsFileCheck::keepAside (settings, startsFrom);

    // Nor may the all-users file stand in for it (on Linux that is this same
    // file, as JUCE read it before it was kept aside).
    if (! damaged.isEmpty())
        settings.setFallbackPropertySet (nullptr);

    // A probe file beside it: a good file is not rewritten at every start.
    for (const auto& notice : { damaged, Service::SettingsFileCheck::checkCanBeSaved (settings, lost) })
        if (! notice.isEmpty())
            settingsNotices.add (notice);
}

// As JUCE's window stores it: its own base-64 form of the processor's state
// blob, whose XML root is the state tree's type and whose values are numbers.
// Read as the processor reads a blob: JUCE's getXmlFromBinary trusts the
// text's UTF-8 and runs past its buffer on an overlong or cut-off sequence.
bool StandaloneApp::readsAsSession (const juce::String& text)
{
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (text) || blob.getSize() == 0)
        return false;
    const auto xml = SessionState::xmlFromBlob (blob.getData(), (int) blob.getSize());
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("VELMOR")
           && SessionState::unreadableValues (*xml).isEmpty();
}

// One after the other with the editor's own notices: all of them open at
// the same place.
void StandaloneApp::tell (const Service::SettingsFileCheck::Notice& notice)
{
    print (notice);
    if (auto* editor = activeEditor())
        editor->addNotice (notice);
    else
        notices->add (notice);
}

void StandaloneApp::print (const Service::SettingsFileCheck::Notice& notice)
{
    std::cout << "notice: " << notice.title.toStdString() << ": " << notice.line.toStdString() << std::endl;
}

void StandaloneApp::shutdown()
{
    stopTimer();
    notices.reset();
    // The window saves its place as it is destroyed.
    takeWindowPlaceFromTheWindowSystem();
    mainWindow = nullptr;

    // The last save holds the session: when it fails, the user learns it
    // here and the exit status says so.
    auto& settings = *userSettings;
    if (const auto saved = settings.saveIfNeeded(); saved.failed())
    {
        print (Service::SettingsFileCheck::saveFailed (settings.getFile(), lost, saved));
        setApplicationReturnValue (1);
    }
    // Tried once; the old file stays as it was.
    settings.setNeedsToBeSaved (false);
    userSettings.reset();
    commonSettings.reset();
}

// As the window's close button: the plug-in state is saved, then the program
// quits once no modal window is left.
void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}

void StandaloneApp::timerCallback()
{
    if (Platform::QuitSignals::takeRequest())
    {
        stopTimer();
        systemRequestedQuit();
        return;
    }
    printStatusIfChanged();
}

void StandaloneApp::printStatusIfChanged()
{
    auto* editor = activeEditor();
    if (editor == nullptr)
        return;

    // The editor shows what it found in its own settings file; a terminal
    // gets the same lines as for the program's settings.
    if (editorWhoseNoticesArePrinted.getComponent() != editor)
    {
        editorWhoseNoticesArePrinted = editor;
        for (const auto& notice : editor->getFileNotices())
            print (notice);
    }

    const auto status = editor->getPanel().statusSummary();
    if (status == lastStatus)
        return;
    lastStatus = status;
    std::cout << "status: " << status.toStdString() << std::endl;
}
} // namespace QRV

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QRV::StandaloneApp();
}
