#pragma once

#include "UnitState.h"

#include <string>

namespace SimUnit
{

/** The unit's data datagram:
        {"knobs":[[v0,f0],[v1,f1],...,[v22,f22]], "comp":[m0,m1]}
    one [value, override flag] pair per parameter number 0 to 22 in order, the flag 0 or 1,
    then a comma, exactly one space and "comp", so that the first "]]," ends the knobs and the
    meter member starts four characters after it. "comp" entry 1 is the first channel's gain
    reduction, entry 0 the second's. */
class StreamDatagram
{
public:
    static std::string build (const UnitState::Knobs& knobs, int meterEntry0, int meterEntry1);

    /** One of several broken datagrams, chosen by `index` (cycled), for stream fault tests. */
    static std::string malformed (unsigned index);

    /** The value the unit reports for a stored one: "Autogain" (5) is kept as received (0 or
        255) but reported as a normalised 0 or 1, as every switch is. */
    static int reportedValue (int number, int storedValue);
};

} // namespace SimUnit
