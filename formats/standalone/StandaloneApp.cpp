#include "StandaloneApp.h"

#include "gui/WrappedVLMEditor.h"
#include "platform/QuitSignals.h"

#include <iostream>

namespace QRV
{
StandaloneApp::StandaloneApp()
{
    // The settings file JUCE's own standalone application keeps.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    appProperties.setStorageParameters (options);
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
        appProperties.getUserSettings(), false, {}, nullptr, {});
}

void StandaloneApp::initialise (const juce::String&)
{
    // After JUCE's own start-up, which installs a Ctrl+C handler that quits
    // without saving.
    Platform::QuitSignals::install();

    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
    startTimer (pollIntervalMs);
}

void StandaloneApp::shutdown()
{
    stopTimer();
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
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
    if (mainWindow == nullptr)
        return;
    auto* processor = mainWindow->getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<WrappedVLMEditor*> (processor->getActiveEditor()) : nullptr;
    if (editor == nullptr)
        return;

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
