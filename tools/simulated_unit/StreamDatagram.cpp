#include "StreamDatagram.h"

#include <array>

namespace SimUnit
{
namespace
{
constexpr int autogainNumber = 5;
} // namespace

std::string StreamDatagram::build (const UnitState::Knobs& knobs, int meterEntry0, int meterEntry1)
{
    std::string text = "{\"knobs\":[";
    for (int number = 0; number < UnitState::knobCount; ++number)
    {
        const auto index = static_cast<std::size_t> (number);
        if (number > 0)
            text += ",";
        text += "[" + std::to_string (reportedValue (number, knobs.values[index])) + ","
                + (knobs.overridden[index] ? "1" : "0") + "]";
    }
    text += "], \"comp\":[" + std::to_string (meterEntry0) + "," + std::to_string (meterEntry1) + "]}";
    return text;
}

std::string StreamDatagram::malformed (unsigned index)
{
    static const std::array<const char*, 5> variants {
        "{\"knobs\":[], \"comp\":[-100,-200]}",                  // no "]]," to cut at
        "{\"knobs\":[[10,0],[20,0]],\"comp\":[-100,-200]}",      // no space: meter text loses a character
        "{\"knobs\":[[10,0],[20,0]], \"comp\":[-100,",           // truncated meter part
        "{\"knobs\":[7,[20,0]], \"comp\":[-100,-200]}",          // knobs element that is no array
        "\x01\xff not json ]], at all",                            // binary garbage around the cut mark
    };
    return variants[index % variants.size()];
}

int StreamDatagram::reportedValue (int number, int storedValue)
{
    if (number == autogainNumber)
        return storedValue != 0 ? 1 : 0;
    return storedValue;
}

} // namespace SimUnit
