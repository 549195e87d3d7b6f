/*
 * Maps the processor's parameters, plus one host-bypass entry, to CLAP parameter ids, values,
 * texts and events. The constructor builds one Entry per parameter, adds the bypass entry last,
 * and sorts an id index that every id lookup searches. Host values go in through applyValue and
 * reach the parameter's listeners later in deliverHostChanges. Edits made in the plug-in arrive as
 * listener callbacks and are queued, and writeOutputEvents turns them into output events. The last
 * entry is always the bypass, and several methods rely on that position.
 */
#include "ClapParameterBridge.h"

#include "ClapParameterId.h"
#include "base/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace QRV::Clap
{
ClapParameterBridge::ClapParameterBridge (juce::AudioProcessor& processorToWrap, const HostExtensions& hostExtensions)
    : processor (processorToWrap),
      host (hostExtensions),
      hostChanges (static_cast<size_t> (processorToWrap.getParameters().size()) + 1)
{
    for (auto* parameter : processor.getParameters())
        addEntry (*parameter);

    // Added after every processor parameter, so its index is always entries.size() - 1; the
    // listener callbacks reject that index.
    addHostBypassEntry();
    // Sized after the bypass entry is added, one flag per entry.
    changePending = std::make_unique<std::atomic<bool>[]> (entries.size());
    buildIdIndex();

    // Listeners are added only once entries and the id index exist, so no callback can arrive
    // before lookups work.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

ClapParameterBridge::~ClapParameterBridge()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

//==============================================================================
void ClapParameterBridge::addEntry (juce::AudioProcessorParameter& parameter)
{
    Entry entry {};
    const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter);
    // A parameter without an ID uses its index, as text, as the hash input.
    entry.id = clapParameterIdFor (withId != nullptr ? withId->getParameterID() : juce::String (parameter.getParameterIndex()));
    entry.parameter = &parameter;
    entry.ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);
    entry.minimum = 0.0;
    entry.maximum = 1.0;

    bool stepped = parameter.isDiscrete() || parameter.isBoolean();
    if (entry.ranged != nullptr)
    {
        const auto& range = entry.ranged->getNormalisableRange();
        entry.minimum = range.start;
        entry.maximum = range.end;
        // A ranged parameter with a step of 1 or more is stepped, for example 0 to 10 in steps of
        // 1.
        stepped = stepped || range.interval >= 1.0f;
    }

    // A parameter without a range keeps the 0 to 1 span, so its plain value is its normalised
    // value.
    entry.defaultValue = toPlain (entry, parameter.getDefaultValue());
    entry.flags = (stepped ? CLAP_PARAM_IS_STEPPED : 0u) | (parameter.isAutomatable() ? CLAP_PARAM_IS_AUTOMATABLE : 0u);
    // Choice parameters are also marked as enums.
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
        entry.flags |= CLAP_PARAM_IS_ENUM;

    entries.push_back (entry);
}

void ClapParameterBridge::addHostBypassEntry()
{
    Entry entry {};
    entry.id = clapParameterIdFor (hostBypassParameterId);
    // A null parameter marks the bypass entry everywhere else in this class.
    entry.parameter = nullptr;
    entry.ranged = nullptr;
    entry.flags = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_BYPASS;
    entry.minimum = 0.0;
    entry.maximum = 1.0;
    entry.defaultValue = 0.0;
    entries.push_back (entry);
}

void ClapParameterBridge::buildIdIndex()
{
    for (uint32_t i = 0; i < entries.size(); ++i)
        idIndex.emplace_back (entries[i].id, i);

    // Sorting by id then index brings equal ids together, so one adjacent_find reveals any
    // collision; the index is still built, and hasUniqueIds reports the result.
    std::sort (idIndex.begin(), idIndex.end());
    uniqueIds = std::adjacent_find (idIndex.begin(), idIndex.end(), [] (const auto& a, const auto& b) {
                    return a.first == b.first;
                }) == idIndex.end();
}

int ClapParameterBridge::findIndex (clap_id id) const
{
    // Binary search over the sorted pairs; an id that is absent, or that matches a pair with a
    // different id, gives -1.
    const auto found = std::lower_bound (idIndex.begin(), idIndex.end(), id,
                                         [] (const auto& item, clap_id wanted) { return item.first < wanted; });
    if (found == idIndex.end() || found->first != id)
        return -1;

    return static_cast<int> (found->second);
}

const ClapParameterBridge::Entry* ClapParameterBridge::find (clap_id id) const
{
    const auto index = findIndex (id);
    return index < 0 ? nullptr : &entries[static_cast<size_t> (index)];
}

double ClapParameterBridge::toPlain (const Entry& entry, float normalised) const
{
    if (entry.ranged != nullptr)
        return entry.ranged->convertFrom0to1 (normalised);

    return normalised;
}

float ClapParameterBridge::toNormalised (const Entry& entry, double plain) const
{
    // Out-of-range host values are clamped first: 1.7 for a 0 to 1 parameter becomes 1.0.
    const auto clamped = juce::jlimit (entry.minimum, entry.maximum, plain);
    if (entry.ranged != nullptr)
        return entry.ranged->convertTo0to1 (static_cast<float> (clamped));

    return static_cast<float> (clamped);
}

//==============================================================================
bool ClapParameterBridge::getInfo (uint32_t index, clap_param_info& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    // Zeroing leaves the unused name bytes as zeros and the cookie null, so the host passes no
    // cookie back.
    std::memset (&info, 0, sizeof (info));
    info.id = entry.id;
    info.flags = entry.flags;
    info.cookie = nullptr;
    info.min_value = entry.minimum;
    info.max_value = entry.maximum;
    info.default_value = entry.defaultValue;

    // The name is shortened to leave room for its terminator, and copyToUTF8 cuts it again to the
    // buffer's size.
    const auto name = entry.parameter != nullptr ? entry.parameter->getName (CLAP_NAME_SIZE - 1) : juce::String (hostBypassName);
    name.copyToUTF8 (info.name, sizeof (info.name));
    return true;
}

bool ClapParameterBridge::getValue (clap_id id, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr)
        return false;

    // The bypass has no parameter and reports 1.0 when bypassed and 0.0 otherwise.
    value = entry->parameter != nullptr ? toPlain (*entry, entry->parameter->getValue()) : (isHostBypassed() ? 1.0 : 0.0);
    return true;
}

bool ClapParameterBridge::valueToText (clap_id id, double value, char* text, uint32_t capacity) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr || capacity == 0)
        return false;

    juce::String shown;
    if (entry->parameter == nullptr)
    {
        shown = value >= 0.5 ? "On" : "Off";
    }
    else
    {
        // The parameter's text is built from its normalised value, and its label is added after a
        // space, as in "3.5 dB".
        shown = entry->parameter->getText (toNormalised (*entry, value), CLAP_NAME_SIZE);
        const auto label = entry->parameter->getLabel();
        if (label.isNotEmpty())
            shown << " " << label;
    }

    shown.copyToUTF8 (text, capacity);
    return true;
}

bool ClapParameterBridge::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* entry = find (id);
    if (entry == nullptr || text == nullptr)
        return false;

    // The host's text is a C string of any bytes: JUCE's own UTF-8 reading
    // trusts it and runs past its buffer on an overlong or cut-off sequence.
    const auto typed = Utf8Text::decodeUpToNul (text, maxTextBytes).trim();
    if (entry->parameter != nullptr)
    {
        // Always succeeds for a real parameter: getValueForText decides what unreadable text
        // means.
        value = toPlain (*entry, entry->parameter->getValueForText (typed));
        return true;
    }

    // The bypass accepts on or off words in any case, after trimming; other text fails and leaves
    // value unchanged.
    const auto word = typed.toLowerCase();
    if (word == "on" || word == "1" || word == "true" || word == "yes")
        value = 1.0;
    else if (word == "off" || word == "0" || word == "false" || word == "no")
        value = 0.0;
    else
        return false;

    return true;
}

//==============================================================================
void ClapParameterBridge::applyInputEvents (const clap_input_events* events)
{
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    const auto numEvents = events->size (events);
    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = events->get (events, i);
        // Only core parameter-value events of at least that event's size are read, so the cast
        // never covers a shorter event.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            continue;

        const auto& change = *reinterpret_cast<const clap_event_param_value*> (header);
        const auto index = findIndex (change.param_id);
        // Events for unknown ids are skipped.
        if (index >= 0)
            applyValue (static_cast<uint32_t> (index), change.value);
    }
}

void ClapParameterBridge::applyValue (uint32_t index, double plain)
{
    const auto& entry = entries[index];
    if (entry.parameter == nullptr)
    {
        // The bypass is only a flag that processing reads; no listener hears of it.
        hostBypassed.store (plain >= 0.5, std::memory_order_relaxed);
        return;
    }

    entry.parameter->setValue (toNormalised (entry, plain));

    // Only the first change since the last delivery queues the index; later changes only set the
    // value, which delivery reads when it sends.
    if (! changePending[index].exchange (true))
        hostChanges.push (index);
}

void ClapParameterBridge::deliverHostChanges()
{
    uint32_t index = 0;
    while (hostChanges.pop (index))
    {
        // Cleared before the value is read: a change that comes in meanwhile
        // queues the index again and is delivered with its own value.
        changePending[index].store (false);

        auto* parameter = entries[index].parameter;
        // Marks the entry so that parameterValueChanged, called by the send below, does not echo
        // the host's own change back as an edit.
        deliveringEntry.store (static_cast<int> (index));
        // The parameter is never null here because the bypass index is never queued.
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
        deliveringEntry.store (-1);
    }
}

//==============================================================================
bool ClapParameterBridge::editsAreSuppressedHere() const
{
    return editsSuppressedOn.load() == std::this_thread::get_id();
}

void ClapParameterBridge::parameterValueChanged (int parameterIndex, float newValue)
{
    if (editsAreSuppressedHere() || parameterIndex == deliveringEntry.load() || parameterIndex < 0
        || parameterIndex >= static_cast<int> (entries.size()) - 1)
        return;

    const auto index = static_cast<uint32_t> (parameterIndex);
    queueEdit ({ Edit::Kind::value, index, toPlain (entries[index], newValue) });
}

void ClapParameterBridge::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (editsAreSuppressedHere() || parameterIndex < 0 || parameterIndex >= static_cast<int> (entries.size()) - 1)
        return;

    // Gesture events carry no value.
    queueEdit ({ gestureIsStarting ? Edit::Kind::begin : Edit::Kind::end, static_cast<uint32_t> (parameterIndex), 0.0 });
}

void ClapParameterBridge::queueEdit (Edit edit)
{
    {
        const juce::SpinLock::ScopedLockType lock (editLock);
        // The lock lets several threads queue; a full queue drops the edit and sets the overflow
        // flag instead.
        if (! edits.push (edit))
            editsOverflowed.store (true);
    }

    // Asked outside the lock, so the host calls flush and the edit goes out even while no
    // processing is running.
    host.requestFlush();
}

void ClapParameterBridge::writeOutputEvents (const clap_output_events* events)
{
    Edit edit {};
    // Edits go out in the order they were queued; one the host refuses is dropped.
    while (edits.pop (edit))
        pushEvent (events, edit);

    // After an overflow the dropped edits are not known, so every parameter's current value is
    // sent instead, and the flag is cleared.
    if (editsOverflowed.exchange (false))
        pushAllValues (events);
}

bool ClapParameterBridge::pushEvent (const clap_output_events* events, const Edit& edit) const
{
    if (events == nullptr || events->try_push == nullptr)
        return false;

    const auto id = entries[edit.entry].id;
    if (edit.kind == Edit::Kind::value)
    {
        clap_event_param_value event {};
        // Sample time 0 and no flags; the -1 note, port, channel and key make the change apply to
        // the whole parameter rather than to one note.
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        event.cookie = nullptr;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = edit.value;
        return events->try_push (events, &event.header);
    }

    clap_event_param_gesture event {};
    const auto type = edit.kind == Edit::Kind::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = id;
    return events->try_push (events, &event.header);
}

void ClapParameterBridge::pushAllValues (const clap_output_events* events) const
{
    // Stops before the last entry, the bypass, which has no parameter to read.
    for (uint32_t i = 0; i + 1 < entries.size(); ++i)
        pushEvent (events, { Edit::Kind::value, i, toPlain (entries[i], entries[i].parameter->getValue()) });
}
} // namespace QRV::Clap
