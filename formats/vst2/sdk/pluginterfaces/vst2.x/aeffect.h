/*
    Velmorav2's own declarations of the VST 2.4 binary interface: core part
    (AEffect, basic types, core opcodes and flags).

    Written from the interface's public facts (layouts, opcode numbers,
    constant values) so the JUCE VST2 wrapper and host can be built without
    a third-party SDK. Only the binary interface matters here: names follow
    the ones JUCE expects, values follow what hosts and plug-ins exchange.

    JUCE includes this inside `namespace Vst2`, so nothing here may include
    a system header (its declarations would land in that namespace).
*/

#ifndef QRV_VST2_AEFFECT_H_INCLUDED
#define QRV_VST2_AEFFECT_H_INCLUDED

// Set only by this file: aeffectx.h and vstfxstore.h refuse to build without
// it, so a foreign copy found first on the include path fails loudly.
#define QRV_OWN_VST2_INTERFACE 1

// A foreign VST2 header already seen in this translation unit would clash
// with these declarations in ways that are hard to read; stop early instead.
#if defined(__aeffect__) || defined(__aeffectx__) || defined(__vstfxstore__)
 #error "Another VST2 interface header was included before the project's own (formats/vst2/sdk)."
#endif

//------------------------------------------------------------------------------
// Calling convention and packing: cdecl on Windows, the platform default
// elsewhere; structures use 8-byte packing, which on 64-bit Linux equals the
// natural alignment.
#ifndef VSTCALLBACK
 #if defined(_WIN32)
  #define VSTCALLBACK __cdecl
 #else
  #define VSTCALLBACK
 #endif
#endif

#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(push, 8)
#endif

//------------------------------------------------------------------------------
// Integer types. VstIntPtr must be pointer sized and, on 64-bit, the very type
// JUCE uses for pointer_sized_int (long long), or the callback types differ.
typedef short     VstInt16;
typedef int       VstInt32;
typedef long long VstInt64;

#if defined(_WIN64) || defined(__LP64__) || defined(__x86_64__) || defined(__aarch64__) \
    || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8)
 typedef VstInt64 VstIntPtr;
#else
 typedef VstInt32 VstIntPtr;
#endif

// Interface version reported through effGetVstVersion and audioMasterVersion.
#define kVstVersion 2400

//------------------------------------------------------------------------------
struct AEffect;

typedef VstIntPtr (VSTCALLBACK* audioMasterCallback) (struct AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (VSTCALLBACK* AEffectDispatcherProc) (struct AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                        VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (struct AEffect* effect, float** inputs, float** outputs,
                                                VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (struct AEffect* effect, double** inputs, double** outputs,
                                                      VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (struct AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (struct AEffect* effect, VstInt32 index);

//------------------------------------------------------------------------------
// 'VstP', stored in AEffect::magic.
enum { kEffectMagic = 0x56737450 };

// The instance a plug-in's VSTPluginMain returns; the host owns nothing in it
// but resvd1/resvd2.
struct AEffect
{
    VstInt32 magic;                                   // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;                       // accumulating process, deprecated in 2.4
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;

    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                                   // VstAEffectFlags

    VstIntPtr resvd1;                                 // reserved for the host, zero on creation
    VstIntPtr resvd2;

    VstInt32 initialDelay;                            // latency in samples
    VstInt32 realQualities;                           // deprecated
    VstInt32 offQualities;                            // deprecated
    float ioRatio;                                    // deprecated

    void* object;                                     // the plug-in's own instance
    void* user;

    VstInt32 uniqueID;
    VstInt32 version;

    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;  // 2.4

    char future[56];                                  // zero
};

//------------------------------------------------------------------------------
enum VstAEffectFlags
{
    effFlagsHasEditor          = 1 << 0,
    effFlagsHasClip            = 1 << 1,   // deprecated
    effFlagsHasVu              = 1 << 2,   // deprecated
    effFlagsCanMono            = 1 << 3,   // deprecated
    effFlagsCanReplacing       = 1 << 4,
    effFlagsProgramChunks      = 1 << 5,
    effFlagsIsSynth            = 1 << 8,
    effFlagsNoSoundInStop      = 1 << 9,
    effFlagsExtIsAsync         = 1 << 10,  // deprecated
    effFlagsExtHasBuffer       = 1 << 11,  // deprecated
    effFlagsCanDoubleReplacing = 1 << 12
};

// Host to plug-in, through AEffect::dispatcher (1.0 set; aeffectx.h continues).
enum AEffectOpcodes
{
    effOpen           = 0,
    effClose          = 1,
    effSetProgram     = 2,
    effGetProgram     = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel  = 6,
    effGetParamDisplay = 7,
    effGetParamName   = 8,
    effGetVu          = 9,   // deprecated
    effSetSampleRate  = 10,
    effSetBlockSize   = 11,
    effMainsChanged   = 12,
    effEditGetRect    = 13,
    effEditOpen       = 14,
    effEditClose      = 15,
    effEditDraw       = 16,  // deprecated
    effEditMouse      = 17,  // deprecated
    effEditKey        = 18,  // deprecated
    effEditIdle       = 19,
    effEditTop        = 20,  // deprecated
    effEditSleep      = 21,  // deprecated
    effIdentify       = 22,  // deprecated
    effGetChunk       = 23,
    effSetChunk       = 24,
    effNumOpcodes     = 25
};

// Plug-in to host, through audioMasterCallback (1.0 set; aeffectx.h continues).
enum AudioMasterOpcodes
{
    audioMasterAutomate     = 0,
    audioMasterVersion      = 1,
    audioMasterCurrentId    = 2,
    audioMasterIdle         = 3,
    audioMasterPinConnected = 4   // deprecated
};

// Buffer sizes (including the terminating zero) for dispatcher string replies.
enum VstStringConstants
{
    kVstMaxProgNameLen   = 24,
    kVstMaxParamStrLen   = 8,
    kVstMaxVendorStrLen  = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

//------------------------------------------------------------------------------
#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(pop)
#endif

#ifdef __cplusplus
static_assert (sizeof (VstInt32) == 4 && sizeof (VstInt16) == 2 && sizeof (VstInt64) == 8, "VST2 integer sizes");
static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr must be pointer sized");
static_assert (sizeof (AEffect) == (sizeof (void*) == 8 ? 192 : 144), "AEffect layout");

 #if defined(__GNUC__)
  #define QRV_VST2_AT(type, field, at64, at32) \
      static_assert (__builtin_offsetof (type, field) == (sizeof (void*) == 8 ? (at64) : (at32)), #type "::" #field " offset")
  QRV_VST2_AT (AEffect, dispatcher, 8, 4);
  QRV_VST2_AT (AEffect, numPrograms, 40, 20);
  QRV_VST2_AT (AEffect, flags, 56, 36);
  QRV_VST2_AT (AEffect, resvd2, 72, 44);
  QRV_VST2_AT (AEffect, initialDelay, 80, 48);
  QRV_VST2_AT (AEffect, object, 96, 64);
  QRV_VST2_AT (AEffect, uniqueID, 112, 72);
  QRV_VST2_AT (AEffect, processReplacing, 120, 80);
  QRV_VST2_AT (AEffect, processDoubleReplacing, 128, 84);
  QRV_VST2_AT (AEffect, future, 136, 88);
 #else
  #define QRV_VST2_AT(type, field, at64, at32) static_assert (true, "")
 #endif
#endif

#endif // QRV_VST2_AEFFECT_H_INCLUDED
