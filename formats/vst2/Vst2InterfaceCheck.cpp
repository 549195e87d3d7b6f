// Fails the VST2 build when the wrapper would see any interface declarations
// other than ours (for instance a copy earlier on an include path).
namespace Vst2
{
struct AEffect;
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

#ifndef QRV_OWN_VST2_INTERFACE
 #error "The VST2 interface headers found are not the project's own (formats/vst2/sdk)"
#endif
