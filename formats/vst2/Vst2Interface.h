#pragma once

// The project's own VST2 declarations (sdk/), in the namespace JUCE's
// wrapper gives them.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2
