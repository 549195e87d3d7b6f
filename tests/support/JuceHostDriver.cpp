/*
 * Drives a JUCE-hosted plug-in for the shared host scenarios. load creates the instance and
 * prepares it at 44.1 kHz with 512-sample blocks; parameters are looked up by display name on
 * every call; processUntil runs one silent block before each check of the condition while the
 * message loop runs. Every method but load and unload dereferences plugin, so load must have
 * succeeded first.
 */
#include "support/JuceHostDriver.h"

#include "hosts/HostedFormats.h"
#include "support/MessageLoop.h"

#include <limits>

namespace QrvTest
{
namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
}

JuceHostDriver::JuceHostDriver (const juce::String& formatNameToUse, const juce::String& pathToLoad)
    : formatName (formatNameToUse), path (pathToLoad), format (makeFormat (formatNameToUse))
{
}

JuceHostDriver::~JuceHostDriver() { unload(); }

bool JuceHostDriver::load()
{
    // Drops any earlier instance first, so calling load twice leaves one fresh instance.
    unload();
    plugin = createHostedInstance (*format, path);
    if (plugin == nullptr)
    {
        lastError = "no " + formatName.toStdString() + " instance from " + path.toStdString();
        return false;
    }

    plugin->prepareToPlay (sampleRate, blockSize);
    // At least two channels, so a plug-in reporting zero or one output still gets a stereo buffer
    // to process in place.
    buffer.setSize (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
    return true;
}

void JuceHostDriver::unload()
{
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

bool JuceHostDriver::openAndCloseEditor()
{
    // Owned here, so the editor is destroyed when this returns; that destruction is the close.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    // JUCE's VST2 host opens the plug-in's editor only once its window is
    // on screen; the VST3 one creates it at once.
    if (formatName == "VST")
    {
        editor->setVisible (true);
        editor->addToDesktop (0);
        pumpMessages (300);
        editor->removeFromDesktop();
    }
    pumpMessages (100);
    return true;
}

juce::AudioProcessorParameter* JuceHostDriver::parameterNamed (const std::string& name) const
{
    // Names are compared after being cut to 100 characters; when two parameters share a name the
    // first one wins.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (100).toStdString() == name)
            return parameter;
    return nullptr;
}

double JuceHostDriver::value (const std::string& parameter)
{
    const auto* found = parameterNamed (parameter);
    return found != nullptr ? found->getValue() : std::numeric_limits<double>::quiet_NaN();
}

bool JuceHostDriver::setValue (const std::string& parameter, double normalised)
{
    auto* found = parameterNamed (parameter);
    if (found == nullptr)
        return false;

    // The value goes through as a float with no clamping to 0..1 here.
    found->setValueNotifyingHost ((float) normalised);
    return true;
}

// Process calls also let the wrapper hand the plug-in's own changes to the host side.
void JuceHostDriver::processBlock()
{
    // Cleared each time because the plug-in processes in place, so every block starts as silence
    // again.
    buffer.clear();
    if (hostBypass)
        plugin->processBlockBypassed (buffer, midi);
    else
        plugin->processBlock (buffer, midi);
}

bool JuceHostDriver::processUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The block runs before the condition is checked, so even a condition that already holds costs
    // one block.
    return pumpUntil ([&] {
        processBlock();
        return condition();
    }, timeoutMs);
}

void JuceHostDriver::pump (int milliseconds) { pumpMessages (milliseconds); }

std::vector<uint8_t> JuceHostDriver::saveState()
{
    juce::MemoryBlock chunk;
    plugin->getStateInformation (chunk);
    const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
    // Copies the chunk; an instance that writes nothing gives an empty vector.
    return { bytes, bytes + chunk.getSize() };
}

bool JuceHostDriver::restoreState (const std::vector<uint8_t>& state)
{
    // Always reports success, since setStateInformation returns nothing to pass on.
    plugin->setStateInformation (state.data(), (int) state.size());
    return true;
}
} // namespace QrvTest
