#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ClapAbi.h"
#include "HostExtensions.h"
#include "LockFreeQueue.h"

namespace QRV::Clap
{
// The processor's parameters as CLAP parameters, plus the host-bypass
// parameter the adapter adds (last, flagged as bypass).
//
// Values are plain values in each parameter's own range. Host changes arrive
// as events on the audio thread (or in a flush) and are set on the parameter
// at once, which is lock-free; the parameter's listeners hear of them later on
// the main thread, through a queue of parameter indices that holds each index
// at most once. Edits made in the plug-in (the editor, the unit's reports) go
// the other way, as gesture and value events through a fixed queue that the
// next process or flush call empties into the host's output list.
class ClapParameterBridge : private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr const char* hostBypassParameterId = "qrv_host_bypass";
    static constexpr const char* hostBypassName = "Host Bypass";
    static constexpr size_t editQueueCapacity = 1024;
    // The most of a host's text that text_to_value reads; a value's text is
    // a few dozen bytes.
    static constexpr size_t maxTextBytes = 1024;

    ClapParameterBridge (juce::AudioProcessor& processor, const HostExtensions& host);
    ~ClapParameterBridge() override;

    // False when two parameters would share one CLAP id.
    bool hasUniqueIds() const { return uniqueIds; }

    // [main thread]
    uint32_t count() const { return static_cast<uint32_t> (entries.size()); }
    bool getInfo (uint32_t index, clap_param_info& info) const;
    bool getValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* text, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;

    // [audio thread, or main thread while not processing]
    void applyInputEvents (const clap_input_events* events);
    void writeOutputEvents (const clap_output_events* events);
    bool isHostBypassed() const { return hostBypassed.load (std::memory_order_relaxed); }
    bool hasUndeliveredHostChanges() const { return ! hostChanges.isEmpty(); }

    // [message thread] Tells the parameters' listeners
    // about the host's changes.
    void deliverHostChanges();

    // [the thread that loads a state] While set, the changes made on the
    // calling thread are taken to come from the host (a state being loaded)
    // and are not sent back; edits on other threads still are.
    void setEditsSuppressedOnThisThread (bool suppressed)
    {
        editsSuppressedOn.store (suppressed ? std::this_thread::get_id() : std::thread::id());
    }

private:
    struct Entry
    {
        clap_id id;
        juce::AudioProcessorParameter* parameter; // null for the host bypass
        juce::RangedAudioParameter* ranged;
        uint32_t flags;
        double minimum, maximum, defaultValue;
    };

    struct Edit
    {
        enum class Kind : uint8_t { begin, value, end };
        Kind kind;
        uint32_t entry;
        double value;
    };

    void addEntry (juce::AudioProcessorParameter& parameter);
    void addHostBypassEntry();
    void buildIdIndex();
    const Entry* find (clap_id id) const;
    int findIndex (clap_id id) const;

    double toPlain (const Entry& entry, float normalised) const;
    float toNormalised (const Entry& entry, double plain) const;
    void applyValue (uint32_t index, double plain);

    void queueEdit (Edit edit);
    bool pushEvent (const clap_output_events* events, const Edit& edit) const;
    void pushAllValues (const clap_output_events* events) const;

    bool editsAreSuppressedHere() const;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessor& processor;
    HostExtensions host;
    std::vector<Entry> entries;
    std::vector<std::pair<clap_id, uint32_t>> idIndex; // sorted by id
    bool uniqueIds = true;

    std::atomic<bool> hostBypassed { false };

    // Host changes waiting for their listeners: an index is queued only while
    // its flag is clear, so the queue can never overflow.
    std::unique_ptr<std::atomic<bool>[]> changePending;
    LockFreeQueue<uint32_t> hostChanges;
    std::atomic<int> deliveringEntry { -1 };
    std::atomic<std::thread::id> editsSuppressedOn {};

    // Edits made in the plug-in; producers serialise on editLock, the consumer
    // (process or flush) takes no lock. On overflow every value is sent again.
    LockFreeQueue<Edit> edits { editQueueCapacity };
    juce::SpinLock editLock;
    std::atomic<bool> editsOverflowed { false };

    JUCE_DECLARE_NON_COPYABLE (ClapParameterBridge)
};
} // namespace QRV::Clap
