/*
 * Declares the receiving end of a plug-in's output events: list() is what the host passes in, and
 * received keeps each accepted event.
 */
#pragma once

#include <vector>

#include "ClapAbi.h"

namespace QrvClapTest
{
// The events the plug-in sends back.
class OutputEvents
{
public:
    struct Event
    {
        uint16_t type;
        clap_id id;
        double value;

        bool operator== (const Event& other) const
        {
            // Values compare exactly, so a test must expect the very value the plug-in pushed.
            return type == other.type && id == other.id && value == other.value;
        }
    };

    OutputEvents();

    const clap_output_events* list() const { return &events; }
    std::vector<Event> received;

private:
    static bool tryPush (const clap_output_events* list, const clap_event_header* event);

    clap_output_events events {};
};
} // namespace QrvClapTest
