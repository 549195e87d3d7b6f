/*
 * Turns a parameter's ID text into a CLAP id by a 31-multiplier hash, top bit cleared.
 */
#include "ClapParameterId.h"

namespace QRV::Clap
{
clap_id clapParameterIdFor (const juce::String& parameterId)
{
    uint32_t hash = 0;
    for (auto text = parameterId.getCharPointer(); ! text.isEmpty();)
        hash = hash * 31u + static_cast<uint32_t> (text.getAndAdvance());

    return hash & 0x7fffffffu;
}
} // namespace QRV::Clap
