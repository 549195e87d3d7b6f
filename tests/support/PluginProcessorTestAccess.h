/*
 * Gives tests references to a PluginProcessor's inner members: the remembered unit, supervision,
 * adoption, parameter exchange and stored values, plus its values, identify blinker and registry.
 * Most accessors return a reference into the processor, so a test can both set and check a flag
 * through it. The access object holds only a reference to the processor and must not outlive it.
 * internalsOf builds one by value, for use within one expression or as a local.
 */
#pragma once

#include "processor/IdentifyBlinker.h"
#include "processor/PluginProcessor.h"
#include "gui/InfoWindow.h"

#include <atomic>
#include <memory>

namespace QRV
{
// The one way tests reach a processor's insides: the flags, remembered unit
// and push record they set up or check. Nothing else uses it.
class PluginProcessorTestAccess
{
public:
    explicit PluginProcessorTestAccess (PluginProcessor& processorToReach) : processor (processorToReach) {}

    // The unit the instance holds settings of.
    juce::String& savedSerial() { return processor.remembered.savedSerial; }
    juce::String& savedDeviceIp() { return processor.remembered.savedDeviceIp; }
    bool& pendingResync() { return processor.remembered.pendingResync; }
    bool& resyncArmed() { return processor.remembered.resyncArmed; }

    // Supervision.
    bool lastAppliedBypass() const { return processor.supervision.lastAppliedBypass.load(); }
    std::atomic<bool>& hostBypassed() { return processor.hostBypassed; }
    std::atomic<bool>& editorOpenedOnce() { return processor.supervision.editorOpenedOnce; }
    std::atomic<bool>& initialised() { return processor.supervision.initialised; }
    std::atomic<bool>& reconnectInFlight() { return processor.supervision.reconnectInFlight; }

    // Adoption.
    juce::Component::SafePointer<InfoWindow> discardQuestionWindow()
    {
        // The window is held as a plain component pointer. The cast gives null when the window is
        // gone or is not an InfoWindow.
        return dynamic_cast<InfoWindow*> (processor.adoption.discardQuestionWindow.getComponent());
    }
    bool& declined() { return processor.adoption.declined; }
    bool& discardQuestionOpen() { return processor.adoption.discardQuestionOpen; }

    // Parameter exchange and the stored values it waits for.
    std::atomic<bool>& dualMono() { return processor.exchange.dualMono; }
    // `number` indexes the per-parameter arrays unchecked, so the caller must keep it in range.
    std::atomic<uint32_t>& lastSentTime (int number) { return processor.exchange.lastSentTime[(size_t) number]; }
    std::atomic<float>& lastSentValue (int number) { return processor.exchange.lastSentValue[(size_t) number]; }
    std::atomic<bool>& restoringState() { return processor.storedValues.restoringState; }
    std::atomic<int>& restoresPending() { return processor.storedValues.restoresPending; }

    juce::Value& pluginInitValue() { return processor.pluginInitValue; }
    juce::Value& devicePortValue() { return processor.devicePortValue; }
    PluginProcessor::IdentifyBlinker* identifyBlinker() { return processor.identifyBlinker.get(); }
    const std::shared_ptr<InstanceRegistry>& registry() { return processor.registry; }

private:
    PluginProcessor& processor;
};
} // namespace QRV

namespace QrvTest
{
inline QRV::PluginProcessorTestAccess internalsOf (QRV::PluginProcessor& processor)
{
    return QRV::PluginProcessorTestAccess (processor);
}
} // namespace QrvTest
