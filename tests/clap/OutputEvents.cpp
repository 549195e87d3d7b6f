/*
 * Collects what a plug-in pushes into a clap_output_events list. tryPush finds its object through
 * ctx, keeps parameter values and gesture begin and end as Event records in push order, and
 * refuses everything else with false.
 */
#include "OutputEvents.h"

namespace QrvClapTest
{
OutputEvents::OutputEvents()
{
    events.ctx = this;
    events.try_push = tryPush;
}

bool OutputEvents::tryPush (const clap_output_events* list, const clap_event_header* event)
{
    auto& self = *static_cast<OutputEvents*> (list->ctx);
    if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;

    // The size check makes sure the header really carries a whole param-value struct before it is
    // read as one.
    if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof (clap_event_param_value))
    {
        const auto& change = *reinterpret_cast<const clap_event_param_value*> (event);
        self.received.push_back ({ event->type, change.param_id, change.value });
        return true;
    }

    if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
        && event->size >= sizeof (clap_event_param_gesture))
    {
        const auto& gesture = *reinterpret_cast<const clap_event_param_gesture*> (event);
        // Gestures carry no value, so 0.0 is recorded for them.
        self.received.push_back ({ event->type, gesture.param_id, 0.0 });
        return true;
    }

    return false;
}
} // namespace QrvClapTest
