#pragma once

#include <cstddef>

#include "Vst2Interface.h"

namespace QRV
{
// Stands in front of JUCE's VST2 dispatcher and makes every text a host hands
// in through it valid UTF-8, NUL-terminated and bounded before JUCE reads it:
// JUCE's UTF-8 reading (effString2Parameter) trusts its input and writes past
// its buffer on an overlong or cut-off sequence, and its other reads run to
// the first NUL however far that is. Every other opcode goes through as it
// came.
class Vst2HostText
{
public:
    // The most of a host's text that is read, per opcode. A program name has
    // the interface's own limit (the terminating zero included); a value's
    // text has none, and is a few dozen bytes.
    static constexpr std::size_t maxProgramNameBytes = Vst2::kVstMaxProgNameLen;
    static constexpr std::size_t maxParameterTextBytes = 1024;
    static constexpr std::size_t maxCanDoBytes = 256;

    // Puts the check in front of the effect's dispatcher (JUCE's, the same
    // function for every instance).
    static void install (Vst2::AEffect& effect);

private:
    static Vst2::VstIntPtr VSTCALLBACK dispatch (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                                 Vst2::VstIntPtr value, void* ptr, float opt);
    static Vst2::AEffectDispatcherProc wrapped (Vst2::AEffectDispatcherProc juceDispatcher = nullptr);
};
} // namespace QRV
