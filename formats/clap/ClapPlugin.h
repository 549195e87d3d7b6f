#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "ClapAbi.h"
#include "HostEventLoop.h"
#include "HostExtensions.h"

namespace QRV::Clap
{
class ClapGui;
class ClapParameterBridge;

// One CLAP plug-in instance: the processor from createPluginFilter() behind
// the clap_plugin interface and its extensions.
//
// Threads: main-thread calls come on the host's main thread. While an editor
// is open in a host that drives the loop, that thread is JUCE's message thread
// and the calls run on it directly; otherwise JUCE's own message thread runs
// the loop and does the processor's part of each call while the host's
// thread waits (callOnMessageThread). A state load on another thread (some
// validating hosts do that) waits for no other thread. process, and flush
// while active, run on the audio thread: they take no lock and allocate nothing.
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    static constexpr int maxChannels = 16;
    static constexpr size_t maxStateBytes = 64u << 20;

    ClapPlugin (const clap_host& host, const clap_plugin_descriptor& descriptor);
    ~ClapPlugin() override;

    static ClapPlugin* from (const clap_plugin* plugin);
    const clap_plugin* getClapPlugin() const { return &plugin; }

    // [main thread]
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void onMainThread();
    const void* getExtension (const char* id) const;

    // [audio thread]
    bool startProcessing() { return processor != nullptr; }
    void stopProcessing() {}
    void reset();
    clap_process_status process (const clap_process& data);

    // Extensions
    uint32_t countAudioPorts (bool isInput) const;
    bool getAudioPort (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    bool saveState (const clap_ostream& stream);
    bool loadState (const clap_istream& stream);
    uint32_t getLatency() const;
    void flushParameters (const clap_input_events* in, const clap_output_events* out);
    void onTimer() { eventLoop->onTimer(); }
    void onFd (int fd) { eventLoop->onFd (fd); }

    ClapParameterBridge* getParameters() const { return parameters.get(); }
    ClapGui* getGui() const { return gui.get(); }
    juce::AudioProcessor* getProcessor() const { return processor.get(); }
    const HostEventLoop& getEventLoop() const { return *eventLoop; }

private:
    bool processAudio (const clap_process& data);
    void requestCallbackOnce();
    void loadStateHere (const juce::MemoryBlock& state);
    bool isHostMainThread() const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    clap_plugin plugin;
    const clap_host& clapHost;
    HostExtensions host;

    // Declared in the order they must come up, and go down in reverse.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<HostEventLoop> eventLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterBridge> parameters;
    std::unique_ptr<ClapGui> gui;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::array<float*, maxChannels> channels {};

    std::atomic<bool> active { false };
    std::atomic<bool> callbackRequested { false };
    std::atomic<bool> latencyChanged { false };
    std::atomic<bool> stateChanged { false };
    std::atomic<bool> parameterTextChanged { false }; // the host rescans values and texts

    std::thread::id hostMainThread; // the thread init came on

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
} // namespace QRV::Clap
