/*
 * Declares a chainable builder of parameter-value events; list() is a view that reads this object,
 * so the object must outlive the plug-in's use of it.
 */
#pragma once

#include <vector>

#include "ClapAbi.h"

namespace QrvClapTest
{
// Parameter events for the plug-in, in time order.
class InputEvents
{
public:
    InputEvents();

    // The time is the event's sample offset within the block, 0 by default.
    InputEvents& value (clap_id id, double value, uint32_t time = 0);
    const clap_input_events* list() const { return &events; }
    bool isEmpty() const { return values.empty(); }

private:
    static uint32_t size (const clap_input_events* list);
    static const clap_event_header* get (const clap_input_events* list, uint32_t index);

    std::vector<clap_event_param_value> values;
    clap_input_events events {};
};
} // namespace QrvClapTest
