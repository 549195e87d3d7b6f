/*
 * Presents a vector of parameter-value events to a plug-in as a clap_input_events list. The
 * constructor points ctx at this object so that the static size and get find the vector again, and
 * value appends one event and returns the builder for chaining.
 */
#include "InputEvents.h"

namespace QrvClapTest
{
InputEvents::InputEvents()
{
    events.ctx = this;
    events.size = size;
    events.get = get;
}

InputEvents& InputEvents::value (clap_id id, double newValue, uint32_t time)
{
    clap_event_param_value event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.cookie = nullptr;
    // In CLAP, -1 for note_id, port_index, channel and key is the wildcard, so the change is not
    // tied to any one note.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = newValue;
    values.push_back (event);
    return *this;
}

uint32_t InputEvents::size (const clap_input_events* list)
{
    return static_cast<uint32_t> (static_cast<const InputEvents*> (list->ctx)->values.size());
}

const clap_event_header* InputEvents::get (const clap_input_events* list, uint32_t index)
{
    const auto& values = static_cast<const InputEvents*> (list->ctx)->values;
    return index < values.size() ? &values[index].header : nullptr;
}
} // namespace QrvClapTest
