#include "ClapPlugin.h"

#include "ClapCallbacks.h"
#include "ClapGui.h"
#include "ClapParameterBridge.h"
#include "MessageThreadCall.h"

#include <cstring>
#include <thread>

namespace QRV::Clap
{
ClapPlugin::ClapPlugin (const clap_host& hostToUse, const clap_plugin_descriptor& descriptor)
    : plugin (Callbacks::pluginTable()), clapHost (hostToUse)
{
    plugin.desc = &descriptor;
    plugin.plugin_data = this;
}

ClapPlugin::~ClapPlugin()
{
    // The editor goes first, and the processor goes while the message thread
    // is ours; JUCE's thread and JUCE itself go with the last instance.
    gui.reset();

    if (processor != nullptr)
        callOnMessageThread ([this] {
            processor->removeListener (this);
            parameters.reset();
            processor.reset();
        });
}

ClapPlugin* ClapPlugin::from (const clap_plugin* clapPlugin)
{
    return static_cast<ClapPlugin*> (clapPlugin->plugin_data);
}

//==============================================================================
bool ClapPlugin::init()
{
    if (processor != nullptr)
        return false;

    host = HostExtensions::query (clapHost);
    hostMainThread = std::this_thread::get_id();

    callOnMessageThread ([this] {
        processor.reset (createPluginFilter());
        if (processor == nullptr)
            return;

        processor->enableAllBuses();
        parameters = std::make_unique<ClapParameterBridge> (*processor, host);
        processor->addListener (this);
    });

    if (processor == nullptr)
        return false;

    if (! parameters->hasUniqueIds())
    {
        host.logMessage (CLAP_LOG_ERROR, "Two parameters share one CLAP parameter id");
        return false;
    }

    if (processor->hasEditor())
        gui = std::make_unique<ClapGui> (*processor, host, *eventLoop);

    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    if (processor == nullptr || sampleRate <= 0.0 || maxFrames == 0)
        return false;

    const auto blockSize = static_cast<int> (maxFrames);
    callOnMessageThread ([&] {
        processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    });
    midi.ensureSize (256);
    active.store (true);
    return true;
}

void ClapPlugin::deactivate()
{
    if (processor == nullptr || ! active.exchange (false))
        return;

    callOnMessageThread ([this] { processor->releaseResources(); });
}

void ClapPlugin::reset()
{
    if (processor != nullptr)
        processor->reset();
}

const void* ClapPlugin::getExtension (const char* id) const
{
    return Callbacks::extensionTable (id, processor == nullptr || processor->hasEditor());
}

//==============================================================================
clap_process_status ClapPlugin::process (const clap_process& data)
{
    if (processor == nullptr)
        return CLAP_PROCESS_ERROR;

    parameters->applyInputEvents (data.in_events);
    const auto audioDone = processAudio (data);
    parameters->writeOutputEvents (data.out_events);

    if (parameters->hasUndeliveredHostChanges())
        requestCallbackOnce();

    return audioDone ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
}

bool ClapPlugin::processAudio (const clap_process& data)
{
    if (data.audio_outputs_count == 0 || data.audio_outputs == nullptr || data.frames_count == 0)
        return true;

    auto& output = data.audio_outputs[0];
    const auto* input = data.audio_inputs_count > 0 ? data.audio_inputs : nullptr;
    if (output.data32 == nullptr)
        return false;

    const auto frames = static_cast<int> (data.frames_count);
    const auto numChannels = static_cast<int> (juce::jmin (output.channel_count, static_cast<uint32_t> (maxChannels)));

    // JUCE processes in place: the output buffers carry the input.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = output.data32[channel];
        if (destination == nullptr)
            return false;

        const float* source = nullptr;
        if (input != nullptr && input->data32 != nullptr && static_cast<uint32_t> (channel) < input->channel_count)
            source = input->data32[channel];

        if (source == nullptr)
            juce::FloatVectorOperations::clear (destination, frames);
        else if (source != destination)
            std::memcpy (destination, source, sizeof (float) * static_cast<size_t> (frames));

        channels[static_cast<size_t> (channel)] = destination;
    }

    buffer.setDataToReferTo (channels.data(), numChannels, frames);
    midi.clear();

    if (parameters->isHostBypassed())
        processor->processBlockBypassed (buffer, midi);
    else
        processor->processBlock (buffer, midi);

    output.constant_mask = 0;
    return true;
}

void ClapPlugin::flushParameters (const clap_input_events* in, const clap_output_events* out)
{
    if (parameters == nullptr)
        return;

    parameters->applyInputEvents (in);
    parameters->writeOutputEvents (out);

    if (! parameters->hasUndeliveredHostChanges())
        return;

    // Inactive, a flush comes on the main thread and can tell the listeners
    // at once; active, it is on the audio thread and must leave that to later.
    if (active.load())
    {
        requestCallbackOnce();
        return;
    }

    callOnMessageThread ([this] { parameters->deliverHostChanges(); });
}

void ClapPlugin::requestCallbackOnce()
{
    if (! callbackRequested.exchange (true))
        host.requestCallback();
}

void ClapPlugin::onMainThread()
{
    callbackRequested.store (false);

    if (parameters != nullptr)
        callOnMessageThread ([this] { parameters->deliverHostChanges(); });

    if (latencyChanged.exchange (false))
    {
        // Latency may only change while inactive; an active plug-in asks for a restart.
        if (active.load())
        {
            if (clapHost.request_restart != nullptr)
                clapHost.request_restart (&clapHost);
        }
        else
        {
            host.latencyChanged();
        }
    }

    if (stateChanged.exchange (false))
        host.markStateDirty();

    if (parameterTextChanged.exchange (false))
        host.rescanParameterValues();
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // May come on any thread: remember it and answer on the host's main thread.
    if (details.latencyChanged)
        latencyChanged.store (true);
    if (details.nonParameterStateChanged)
        stateChanged.store (true);
    if (details.parameterInfoChanged)
        parameterTextChanged.store (true);

    if (details.latencyChanged || details.nonParameterStateChanged || details.parameterInfoChanged)
        requestCallbackOnce();
}

//==============================================================================
uint32_t ClapPlugin::countAudioPorts (bool isInput) const
{
    return processor != nullptr ? static_cast<uint32_t> (processor->getBusCount (isInput)) : 0;
}

bool ClapPlugin::getAudioPort (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    auto* bus = processor != nullptr ? processor->getBus (isInput, static_cast<int> (index)) : nullptr;
    if (bus == nullptr)
        return false;

    std::memset (&info, 0, sizeof (info));
    const auto numChannels = bus->getNumberOfChannels();
    info.id = index;
    bus->getName().copyToUTF8 (info.name, sizeof (info.name));
    info.flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0u;
    info.channel_count = static_cast<uint32_t> (numChannels);
    info.port_type = numChannels == 2 ? CLAP_PORT_STEREO : (numChannels == 1 ? CLAP_PORT_MONO : nullptr);

    // Processing happens in place, so a port may share its buffers with the
    // port of the same index and width on the other side.
    const auto* other = processor->getBus (! isInput, static_cast<int> (index));
    info.in_place_pair = other != nullptr && other->getNumberOfChannels() == numChannels ? index : CLAP_INVALID_ID;
    return true;
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock state;
    callOnMessageThread ([&] {
        // The state tree must see the host's latest values first.
        parameters->deliverHostChanges();
        processor->getStateInformation (state);
    });

    auto* data = static_cast<const char*> (state.getData());
    auto remaining = static_cast<uint64_t> (state.getSize());
    while (remaining > 0)
    {
        const auto written = stream.write (&stream, data, remaining);
        if (written <= 0)
            return false;

        data += written;
        remaining -= static_cast<uint64_t> (written);
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    juce::MemoryBlock state;
    char chunk[4096];
    for (;;)
    {
        const auto read = stream.read (&stream, chunk, sizeof (chunk));
        if (read < 0)
            return false;
        if (read == 0)
            break;

        state.append (chunk, static_cast<size_t> (read));
        if (state.getSize() > maxStateBytes)
            return false;
    }

    if (! isHostMainThread())
    {
        // A host that loads on another thread may hold its main thread (JUCE's
        // message thread on Windows) until this returns: waiting for the
        // message thread here could hang both. The processor restores on any
        // thread: the values are set here, the rest follows on the message
        // thread. The host hears of the values on its main thread.
        loadStateHere (state);
        parameterTextChanged.store (true);
        requestCallbackOnce();
        return true;
    }

    callOnMessageThread ([&] {
        parameters->deliverHostChanges();
        loadStateHere (state);
    });

    host.rescanParameterValues();
    return true;
}

void ClapPlugin::loadStateHere (const juce::MemoryBlock& state)
{
    // The host gave these values; it asks for them afterwards instead of
    // hearing them back as edits.
    parameters->setEditsSuppressedOnThisThread (true);
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    parameters->setEditsSuppressedOnThisThread (false);
}

bool ClapPlugin::isHostMainThread() const
{
    return std::this_thread::get_id() == hostMainThread || juce::MessageManager::existsAndIsCurrentThread();
}

uint32_t ClapPlugin::getLatency() const
{
    return processor != nullptr ? static_cast<uint32_t> (juce::jmax (0, processor->getLatencySamples())) : 0;
}
} // namespace QRV::Clap
