// The binary's VST2 entry point. JUCE's own is renamed by the build
// (cmake/Formats.cmake) and called from here, so that the host-text check
// stands in front of its dispatcher before the host's first call.
#include "Vst2HostText.h"

extern "C" Vst2::AEffect* qrvJuceVstPluginMain (Vst2::audioMasterCallback audioMaster);

#if defined(_WIN32)
 #define QRV_VST2_EXPORT extern "C" __declspec (dllexport)
#else
 #define QRV_VST2_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

QRV_VST2_EXPORT Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster);
QRV_VST2_EXPORT Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster)
{
    auto* effect = qrvJuceVstPluginMain (audioMaster);
    if (effect != nullptr)
        QRV::Vst2HostText::install (*effect);
    return effect;
}
