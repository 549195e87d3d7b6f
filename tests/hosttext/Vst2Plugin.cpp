/*
 * Loads a built VST2 binary the way a plain host does and drives it only through the effect's
 * function pointers. The constructor opens the library, calls VSTPluginMain with a host callback,
 * checks the returned effect and then opens and resumes it. `isLoaded` reports whether the effect
 * pointer survived those checks, and `dispatch`, `parameter` and `setParameter` dereference that
 * pointer. The destructor suspends and closes the effect only when it is set, then unloads the
 * library.
 */
#include "Vst2Plugin.h"

#include "SharedLibrary.h"

#include <vector>

namespace QrvHostTextTest
{
namespace SharedLibrary = QrvClapTest::SharedLibrary;

Vst2Plugin::Vst2Plugin (const std::string& path)
{
    // On failure `SharedLibrary::open` fills `error`; `effect` stays null, so `isLoaded` is false
    // and the destructor sends nothing.
    handle = SharedLibrary::open (path, error);
    if (handle == nullptr)
        return;

    using Main = Vst2::AEffect* (VSTCALLBACK*) (Vst2::audioMasterCallback);
    auto* main = reinterpret_cast<Main> (symbol ("VSTPluginMain"));
    if (main == nullptr)
    {
        error = "no VSTPluginMain";
        return;
    }

    effect = main (hostCallback);
    // The magic number and dispatcher are checked before the first dispatch. Resetting `effect` on
    // failure keeps the destructor from dispatching to a bad effect.
    if (effect == nullptr || effect->magic != Vst2::kEffectMagic || effect->dispatcher == nullptr)
    {
        effect = nullptr;
        error = "VSTPluginMain gave no effect";
        return;
    }

    // Opens, sets the sample rate (passed in `opt`) and the block size (passed in `value`), then
    // resumes, in the order a host uses.
    dispatch (Vst2::effOpen, 0, 0, nullptr);
    dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (Vst2::effSetBlockSize, 0, 512, nullptr);
    dispatch (Vst2::effMainsChanged, 0, 1, nullptr);
}

Vst2Plugin::~Vst2Plugin()
{
    if (effect != nullptr)
    {
        // Suspends before closing, the reverse of the constructor's last steps.
        dispatch (Vst2::effMainsChanged, 0, 0, nullptr);
        dispatch (Vst2::effClose, 0, 0, nullptr);
    }

    if (handle != nullptr)
        SharedLibrary::close (handle);
}

void* Vst2Plugin::symbol (const char* name) const
{
    return handle != nullptr ? SharedLibrary::symbol (handle, name) : nullptr;
}

Vst2::VstIntPtr Vst2Plugin::dispatch (Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr,
                                      float opt) const
{
    // No null check here: callers must only dispatch after `isLoaded` is true.
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string Vst2Plugin::textOf (Vst2::VstInt32 opcode, Vst2::VstInt32 index) const
{
    std::vector<char> text (1024, '\0');
    dispatch (opcode, index, 0, text.data());
    // Forces a terminating zero even if the plug-in wrote none, so `data()` is read no further
    // than the vector.
    text.back() = '\0';
    return text.data();
}

int Vst2Plugin::parameterIndex (const std::string& name) const
{
    // Returns the first parameter whose name matches exactly, or -1 when none does.
    for (int i = 0; i < effect->numParams; ++i)
        if (textOf (Vst2::effGetParamName, i) == name)
            return i;
    return -1;
}

float Vst2Plugin::parameter (int index) const { return effect->getParameter (effect, index); }

void Vst2Plugin::setParameter (int index, float normalised) const { effect->setParameter (effect, index, normalised); }

Vst2::VstIntPtr VSTCALLBACK Vst2Plugin::hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32,
                                                     Vst2::VstIntPtr, void*, float)
{
    // Only `audioMasterVersion` is answered; every other host opcode gets 0.
    return opcode == Vst2::audioMasterVersion ? kVstVersion : 0;
}
} // namespace QrvHostTextTest
