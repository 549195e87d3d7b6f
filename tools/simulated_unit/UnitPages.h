#pragma once

#include "FaultSettings.h"
#include "UnitState.h"

#include <string>

namespace SimUnit
{

/** The unit's HTTP pages. Turns one request's bytes into the whole response, applying what
    "/knob?" and "/balance?" carry to the unit's state.

    "/dinfo":   a page of at least 200 characters naming the device VELMOR and carrying the
                serial number as SNR: "<serial>".
    "/info":    {"port": <data port>} - the digits begin seven characters after "port".
    "/knob?n/v/n/v...": each pair sets control n to v (rounded); "OK".
    "/balance?x": stores x; "OK".
    other:      404 with "Error 404". */
class UnitPages
{
public:
    UnitPages (UnitState& state, const FaultSettings& faults);

    std::string respond (const std::string& request);

    /** The target of a request line "GET <target> HTTP/1.1"; empty when there is none. */
    static std::string requestTarget (const std::string& request, std::string& method);

    static std::string response (int status, const std::string& reason, const std::string& body,
                                 const std::string& contentType = "text/html");

private:
    std::string deviceInfoPage() const;
    std::string dataPortPage() const;
    std::string applyKnobs (const std::string& pairs);
    std::string applyBalance (const std::string& value);

    UnitState& state;
    const FaultSettings& faults;
};

} // namespace SimUnit
