/*
 * Drives one CLAP plug-in instance as a host would: the constructor creates and initialises the
 * factory's first plug-in and fetches its params, state and gui extensions, and the destructor
 * deactivates and destroys it. process needs a successful activate first, and processSilence feeds
 * it two silent channels of blockSize frames. Saved state passes through a vector in capped
 * chunks, so the plug-in must handle short reads and writes.
 */
#include "ClapInstance.h"

#include "ClapModule.h"
#include "TestHost.h"

#include <algorithm>
#include <cstring>

namespace QrvClapTest
{
namespace
{
    // Read position over a saved state. bytesPerRead caps each read, so 250 bytes with a cap of
    // 100 come back as 100, 100 and 50, and then 0 at the end.
    struct ReadCursor
    {
        const std::vector<uint8_t>* data;
        size_t position;
        size_t bytesPerRead;
    };

    int64_t writeToVector (const clap_ostream* stream, const void* buffer, uint64_t size)
    {
        auto& data = *static_cast<std::vector<uint8_t>*> (stream->ctx);
        const auto* bytes = static_cast<const uint8_t*> (buffer);
        // Takes at most 1000 bytes per call, as a host may.
        const auto taken = std::min<uint64_t> (size, 1000);
        data.insert (data.end(), bytes, bytes + taken);
        return static_cast<int64_t> (taken);
    }

    int64_t readFromVector (const clap_istream* stream, void* buffer, uint64_t size)
    {
        auto& cursor = *static_cast<ReadCursor*> (stream->ctx);
        const auto left = cursor.data->size() - cursor.position;
        const auto given = std::min<uint64_t> ({ size, left, cursor.bytesPerRead });
        std::memcpy (buffer, cursor.data->data() + cursor.position, given);
        cursor.position += given;
        return static_cast<int64_t> (given);
    }
}

ClapInstance::ClapInstance (const ClapModule& module, TestHost& host)
{
    if (module.factory == nullptr || module.factory->get_plugin_count (module.factory) == 0)
        return;

    // Only the factory's first descriptor is used.
    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    plugin = module.factory->create_plugin (module.factory, host.clapHost(), descriptor->id);
    if (plugin == nullptr)
        return;

    // On any early return isReady stays false and the extension pointers stay null.
    initialised = plugin->init (plugin);
    if (! initialised)
        return;

    host.attach (plugin);
    params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    gui = extension<clap_plugin_gui> (CLAP_EXT_GUI);
}

ClapInstance::~ClapInstance()
{
    if (plugin == nullptr)
        return;

    deactivate();
    plugin->destroy (plugin);
}

bool ClapInstance::activate()
{
    // Frame counts from 1 up to blockSize are allowed. If start_processing fails, active stays
    // true, so deactivate still calls the plug-in's deactivate.
    active = plugin->activate (plugin, sampleRate, 1, blockSize);
    processing = active && plugin->start_processing (plugin);
    return processing;
}

void ClapInstance::deactivate()
{
    // Processing is stopped before deactivation. Clearing both flags makes a second call do
    // nothing, such as the destructor's call after an explicit one.
    if (processing)
        plugin->stop_processing (plugin);
    if (active)
        plugin->deactivate (plugin);

    processing = active = false;
}

clap_process_status ClapInstance::process (std::vector<std::vector<float>>& input,
                                           std::vector<std::vector<float>>& output, const InputEvents& events,
                                           OutputEvents& received, bool inPlace)
{
    std::vector<float*> inputPointers, outputPointers;
    // Output pointers are built first so that, in place, each input channel can take the output
    // pointer of the same index. This needs no more inputs than outputs.
    for (auto& channel : output)
        outputPointers.push_back (channel.data());
    for (auto& channel : input)
        inputPointers.push_back (inPlace ? outputPointers[inputPointers.size()] : channel.data());

    if (inPlace)
        for (size_t channel = 0; channel < input.size(); ++channel)
            output[channel] = input[channel];

    clap_audio_buffer inputBuffer { inputPointers.data(), nullptr, static_cast<uint32_t> (inputPointers.size()), 0, 0 };
    clap_audio_buffer outputBuffer { outputPointers.data(), nullptr, static_cast<uint32_t> (outputPointers.size()), 0, 0 };

    clap_process data {};
    // -1 tells the plug-in that no steady time is known. frames_count comes from the first output
    // channel and is 0 when there are no outputs.
    data.steady_time = -1;
    data.frames_count = static_cast<uint32_t> (output.empty() ? 0 : output.front().size());
    data.transport = nullptr;
    data.audio_inputs = &inputBuffer;
    data.audio_outputs = &outputBuffer;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = events.list();
    data.out_events = received.list();
    return plugin->process (plugin, &data);
}

clap_process_status ClapInstance::processSilence (const InputEvents& events, OutputEvents& received)
{
    std::vector<std::vector<float>> input (2, std::vector<float> (blockSize, 0.0f));
    std::vector<std::vector<float>> output (2, std::vector<float> (blockSize, 0.0f));
    return process (input, output, events, received);
}

void ClapInstance::flush (const InputEvents& events, OutputEvents& received)
{
    params->flush (plugin, events.list(), received.list());
}

std::vector<uint8_t> ClapInstance::saveState() const
{
    std::vector<uint8_t> data;
    clap_ostream stream { &data, writeToVector };
    // On failure the partial bytes are dropped, so an empty result also stands for a failed save.
    if (! state->save (plugin, &stream))
        data.clear();
    return data;
}

bool ClapInstance::loadState (const std::vector<uint8_t>& data, size_t bytesPerRead) const
{
    ReadCursor cursor { &data, 0, bytesPerRead };
    clap_istream stream { &cursor, readFromVector };
    return state->load (plugin, &stream);
}

double ClapInstance::value (clap_id id) const
{
    // The return of get_value is not checked, so -1.0 is what a call that writes nothing leaves.
    double result = -1.0;
    params->get_value (plugin, id, &result);
    return result;
}

std::vector<clap_param_info> ClapInstance::parameters() const
{
    std::vector<clap_param_info> infos (params->count (plugin));
    for (uint32_t i = 0; i < infos.size(); ++i)
        params->get_info (plugin, i, &infos[i]);
    return infos;
}

clap_id ClapInstance::idOf (const std::string& name) const
{
    // Each lookup re-reads every parameter info and returns the first id whose name matches.
    for (const auto& info : parameters())
        if (name == info.name)
            return info.id;
    return CLAP_INVALID_ID;
}
} // namespace QrvClapTest
