#pragma once

#include <cstdint>
#include <string>

#include "Vst2Interface.h"

namespace QrvHostTextTest
{
// A built VST2 as a plain host loads it, free of JUCE: the binary opened,
// VSTPluginMain called with a host callback that answers only the version,
// the effect opened and resumed; suspended, closed and unloaded when it goes.
// Every call goes through the effect's own dispatcher, as a host's does.
class Vst2Plugin
{
public:
    explicit Vst2Plugin (const std::string& path);
    ~Vst2Plugin();

    bool isLoaded() const { return effect != nullptr; }
    const std::string& getError() const { return error; }

    // What the binary exports under that name; nullptr when nothing.
    void* symbol (const char* name) const;

    Vst2::VstIntPtr dispatch (Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr,
                              float opt = 0.0f) const;

    // A text the plug-in writes (a parameter's name or display, the program
    // name), into a buffer far larger than the interface asks for.
    std::string textOf (Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0) const;
    int parameterIndex (const std::string& name) const;
    float parameter (int index) const;
    void setParameter (int index, float normalised) const;

    Vst2::AEffect* effect = nullptr;

private:
    static Vst2::VstIntPtr VSTCALLBACK hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32,
                                                     Vst2::VstIntPtr, void*, float);

    void* handle = nullptr;
    std::string error;

    Vst2Plugin (const Vst2Plugin&) = delete;
    Vst2Plugin& operator= (const Vst2Plugin&) = delete;
};
} // namespace QrvHostTextTest
