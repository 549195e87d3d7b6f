/*
    Velmorav2's own declarations of the VST 2.4 binary interface: the preset
    and bank file layouts (.fxp / .fxb), also embedded in VST3 state when a
    VST3 build replaces a VST2 one.

    Written from the interface's public facts; see aeffect.h. All fields are
    stored big-endian in files: the structures describe the layout only.
*/

#ifndef QRV_VST2_VSTFXSTORE_H_INCLUDED
#define QRV_VST2_VSTFXSTORE_H_INCLUDED

// Quoted, so it is always the sibling file, never one from another include path.
#include "aeffect.h"

#ifndef QRV_OWN_VST2_INTERFACE
 #error "aeffect.h is not the project's own (formats/vst2/sdk): a foreign VST2 header was picked up."
#endif

#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(push, 8)
#endif

// Four-character codes, as read big-endian.
enum
{
    cMagic           = 0x43636e4b,  // 'CcnK', every preset/bank chunk
    fMagic           = 0x4678436b,  // 'FxCk', preset of parameter values
    bankMagic        = 0x4678426b,  // 'FxBk', bank of parameter presets
    chunkPresetMagic = 0x46504368,  // 'FPCh', preset holding an opaque chunk
    chunkBankMagic   = 0x46424368   // 'FBCh', bank holding an opaque chunk
};

// One program (.fxp). byteSize excludes chunkMagic and byteSize themselves;
// params and chunk are variable length.
struct fxProgram
{
    VstInt32 chunkMagic;        // cMagic
    VstInt32 byteSize;
    VstInt32 fxMagic;           // fMagic or chunkPresetMagic
    VstInt32 version;           // 1
    VstInt32 fxID;              // the plug-in's uniqueID
    VstInt32 fxVersion;         // the plug-in's version
    VstInt32 numParams;
    char prgName[28];

    union
    {
        float params[1];        // fMagic
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;                 // chunkPresetMagic
    } content;
};

// A bank (.fxb). The fixed header is 156 bytes, so an opaque chunk starts at
// byte 160.
struct fxBank
{
    VstInt32 chunkMagic;        // cMagic
    VstInt32 byteSize;
    VstInt32 fxMagic;           // bankMagic or chunkBankMagic
    VstInt32 version;           // 1, or 2 with currentProgram
    VstInt32 fxID;
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    VstInt32 currentProgram;    // version 2
    char future[124];

    union
    {
        struct fxProgram programs[1];   // bankMagic
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;                         // chunkBankMagic
    } content;
};

#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(pop)
#endif

#ifdef __cplusplus
static_assert (sizeof (fxProgram) == 64, "fxProgram layout");
static_assert (sizeof (fxBank) == 156 + sizeof (fxProgram), "fxBank layout");
QRV_VST2_AT (fxProgram, prgName, 28, 28);
QRV_VST2_AT (fxProgram, content, 56, 56);
QRV_VST2_AT (fxBank, future, 32, 32);
QRV_VST2_AT (fxBank, content.data.chunk, 160, 160);
#endif

#endif // QRV_VST2_VSTFXSTORE_H_INCLUDED
