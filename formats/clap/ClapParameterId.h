#pragma once

#include <juce_core/juce_core.h>

#include "ClapAbi.h"

namespace QRV::Clap
{
// The CLAP id of a parameter, from its parameter ID text: 31 times the hash
// so far plus each code point, in 32-bit arithmetic, with the top bit
// cleared. These are the numbers JUCE's VST3 wrapper gives the same
// parameters, and they depend on nothing but the ID text, so sessions saved
// with one version find their automation in the next.
clap_id clapParameterIdFor (const juce::String& parameterId);
} // namespace QRV::Clap
