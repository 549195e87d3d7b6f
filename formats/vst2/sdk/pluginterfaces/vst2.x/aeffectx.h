/*
    Velmorav2's own declarations of the VST 2.4 binary interface: the 2.x
    extensions (events, time info, pins, speakers, parameter properties and
    the extended opcodes).

    Written from the interface's public facts; see aeffect.h.
*/

#ifndef QRV_VST2_AEFFECTX_H_INCLUDED
#define QRV_VST2_AEFFECTX_H_INCLUDED

// Quoted, so it is always the sibling file, never one from another include path.
#include "aeffect.h"

#ifndef QRV_OWN_VST2_INTERFACE
 #error "aeffect.h is not the project's own (formats/vst2/sdk): a foreign VST2 header was picked up."
#endif

#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(push, 8)
#endif

//------------------------------------------------------------------------------
// String buffer sizes of the 2.x structures.
enum Vst2StringConstants
{
    // These lengths size the char arrays of the structures below. Changing one changes those
    // structures' sizes and trips the checks at the end of the file. For example, a longer
    // kVstMaxLabelLen moves VstPinProperties::arrangementType away from offset 68.
    kVstMaxNameLen       = 64,
    kVstMaxLabelLen      = 64,
    kVstMaxShortLabelLen = 8,
    // kVstMaxCategLabelLen is the length of VstParameterProperties::categoryLabel. That array
    // starts at offset 112, so 112 + 24 + 16 bytes of future make the struct's 152.
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen   = 100
};

//------------------------------------------------------------------------------
// Events (effProcessEvents, audioMasterProcessEvents).

// Common head of every event; byteSize is the size of the whole event.
struct VstEvent
{
    // The same four 32-bit fields open VstMidiEvent and VstMidiSysexEvent. A reader can therefore
    // take type from any event through this head before treating the event as the kind that type
    // names.
    VstInt32 type;          // VstEventTypes
    VstInt32 byteSize;
    VstInt32 deltaFrames;   // sample offset inside the current block
    VstInt32 flags;
    // The 16 header bytes plus these 16 make 32, the size of VstMidiEvent, as the checks at the
    // end require.
    char data[16];
};

// These are the values for VstEvent::type; only 1 and 6 are not marked deprecated here.
enum VstEventTypes
{
    kVstMidiType      = 1,
    kVstAudioType     = 2,  // deprecated
    kVstVideoType     = 3,  // deprecated
    kVstParameterType = 4,  // deprecated
    kVstTriggerType   = 5,  // deprecated
    kVstSysExType     = 6
};

// events is really variable length: numEvents pointers follow the header.
struct VstEvents
{
    // On 64-bit, the 4-byte count is followed by 4 bytes of padding, so reserved sits at 8 and
    // events at 16; on 32-bit they sit at 4 and 8. A block of 5 events on 64-bit thus takes 16 + 5
    // × 8 = 96 bytes.
    VstInt32 numEvents;
    VstIntPtr reserved;     // zero
    struct VstEvent* events[2];
};

struct VstMidiEvent
{
    // This is field for field the same head as VstEvent: 24 bytes of 32-bit fields in all, so
    // midiData sits at offset 24 on both word sizes.
    VstInt32 type;          // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;         // VstMidiEventFlags
    VstInt32 noteLength;    // in samples, 0 if unknown
    VstInt32 noteOffset;
    char midiData[4];       // up to 3 bytes used, the 4th is zero
    char detune;            // cents, -64..+63
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

enum VstMidiEventFlags
{
    kVstMidiEventIsRealtime = 1 << 0
};

struct VstMidiSysexEvent
{
    // Again VstEvent's head: type, byteSize, deltaFrames and flags in the same order.
    VstInt32 type;          // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    // On 64-bit, dumpBytes ends at 20 and resvd1 is aligned up to 24, which puts sysexDump at 32
    // and makes the whole event 48 bytes. On 32-bit there is no padding, giving 24 and 32.
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//------------------------------------------------------------------------------
// Transport and time (audioMasterGetTime).

struct VstTimeInfo
{
    // Eight doubles fill the first 64 bytes, so timeSigNumerator starts at 64 and the six 32-bit
    // fields end at 88 on both word sizes.
    double samplePos;           // always valid
    double sampleRate;          // always valid
    double nanoSeconds;         // system time
    double ppqPos;              // in quarter notes
    double tempo;               // in BPM
    double barStartPos;         // last bar start, in quarter notes
    double cycleStartPos;       // loop start, in quarter notes
    double cycleEndPos;         // loop end, in quarter notes
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;       // in 1/80 frames
    VstInt32 smpteFrameRate;    // VstSmpteFrameRate
    VstInt32 samplesToNextClock;
    // The Valid bits of VstTimeInfoFlags mark which of the optional fields above hold a value. For
    // example, 1026 = kVstTransportPlaying (2) | kVstTempoValid (1024) means playing, with tempo
    // the only optional field set.
    VstInt32 flags;             // VstTimeInfoFlags
};

enum VstTimeInfoFlags
{
    // Bits 4 and 5 have no name here; the values jump from 1 << 3 to 1 << 6.
    kVstTransportChanged     = 1,
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    kVstAutomationWriting    = 1 << 6,
    kVstAutomationReading    = 1 << 7,
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

// Values 8 and 9 have no name; the last four are set explicitly from 10.
enum VstSmpteFrameRate
{
    kVstSmpte24fps    = 0,
    kVstSmpte25fps    = 1,
    kVstSmpte2997fps  = 2,
    kVstSmpte30fps    = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps   = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps   = 10,  // 23.976
    kVstSmpte249fps   = 11,  // 24.976
    kVstSmpte599fps   = 12,  // 59.94
    kVstSmpte60fps    = 13
};

//------------------------------------------------------------------------------
// Editor size in pixels; effEditGetRect hands back a pointer to one the
// plug-in keeps.
struct ERect
{
    // These are edges, not a position and a size. A 640 by 400 editor at the origin is top 0, left
    // 0, bottom 400, right 640, and its width is right - left. Four 16-bit fields give 8 bytes.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

//------------------------------------------------------------------------------
// Variable-rate processing (effProcessVarIo).
struct VstVariableIo
{
    float** inputs;
    float** outputs;
    VstInt32 numSamplesInput;
    VstInt32 numSamplesOutput;
    VstInt32* numSamplesInputProcessed;
    VstInt32* numSamplesOutputProcessed;
};

//------------------------------------------------------------------------------
// Extended opcodes, continuing AEffectOpcodes.
enum AEffectXOpcodes
{
    // Each opcode is one more than the one before, starting from effSetChunk (24) + 1 = 25, which
    // also equals effNumOpcodes in aeffect.h. Adding or removing an entry shifts all that follow,
    // among them effString2Parameter (27) and effCanDo (51), which Vst2HostText::dispatch switches
    // on.
    effProcessEvents = effSetChunk + 1,     // 25
    effCanBeAutomated,                      // 26
    // Vst2HostText::dispatch hands JUCE this opcode's text only after decoding it up to
    // maxParameterTextBytes. It answers a null text itself: 1 for an index from 0 below numParams,
    // 0 otherwise.
    effString2Parameter,                    // 27
    effGetNumProgramCategories,             // 28, deprecated
    effGetProgramNameIndexed,               // 29
    effCopyProgram,                         // 30, deprecated
    effConnectInput,                        // 31, deprecated
    effConnectOutput,                       // 32, deprecated
    effGetInputProperties,                  // 33
    effGetOutputProperties,                 // 34
    effGetPlugCategory,                     // 35
    effGetCurrentPosition,                  // 36, deprecated
    effGetDestinationBuffer,                // 37, deprecated
    effOfflineNotify,                       // 38
    effOfflinePrepare,                      // 39
    effOfflineRun,                          // 40
    effProcessVarIo,                        // 41
    effSetSpeakerArrangement,               // 42
    effSetBlockSizeAndSampleRate,           // 43, deprecated
    effSetBypass,                           // 44
    effGetEffectName,                       // 45
    effGetErrorText,                        // 46, deprecated
    effGetVendorString,                     // 47
    effGetProductString,                    // 48
    effGetVendorVersion,                    // 49
    effVendorSpecific,                      // 50
    // Vst2HostText::dispatch answers a null text here with 0 and passes any other text on, decoded
    // up to maxCanDoBytes.
    effCanDo,                               // 51
    effGetTailSize,                         // 52
    effIdle,                                // 53, deprecated
    effGetIcon,                             // 54, deprecated
    effSetViewPosition,                     // 55, deprecated
    effGetParameterProperties,              // 56
    effKeysRequired,                        // 57, deprecated
    effGetVstVersion,                       // 58
    effEditKeyDown,                         // 59
    effEditKeyUp,                           // 60
    effSetEditKnobMode,                     // 61
    effGetMidiProgramName,                  // 62
    effGetCurrentMidiProgram,               // 63
    effGetMidiProgramCategory,              // 64
    effHasMidiProgramsChanged,              // 65
    effGetMidiKeyName,                      // 66
    effBeginSetProgram,                     // 67
    effEndSetProgram,                       // 68
    effGetSpeakerArrangement,               // 69
    effShellGetNextPlugin,                  // 70
    effStartProcess,                        // 71
    effStopProcess,                         // 72
    effSetTotalSampleToProcess,             // 73
    effSetPanLaw,                           // 74
    effBeginLoadBank,                       // 75
    effBeginLoadProgram,                    // 76
    effSetProcessPrecision,                 // 77
    effGetNumMidiInputChannels,             // 78
    effGetNumMidiOutputChannels             // 79
};

// Extended host opcodes, continuing AudioMasterOpcodes (5 is unused).
enum AudioMasterOpcodesX
{
    // audioMasterPinConnected (4) + 2 = 6, and each entry after counts on by one. That puts
    // audioMasterCanDo at 37 and audioMasterGetInputSpeakerArrangement at 49, as their comments
    // say.
    audioMasterWantMidi = audioMasterPinConnected + 2,  // 6, deprecated
    audioMasterGetTime,                                 // 7
    audioMasterProcessEvents,                           // 8
    audioMasterSetTime,                                 // 9, deprecated
    audioMasterTempoAt,                                 // 10, deprecated
    audioMasterGetNumAutomatableParameters,             // 11, deprecated
    audioMasterGetParameterQuantization,                // 12, deprecated
    audioMasterIOChanged,                               // 13
    audioMasterNeedIdle,                                // 14, deprecated
    audioMasterSizeWindow,                              // 15
    audioMasterGetSampleRate,                           // 16
    audioMasterGetBlockSize,                            // 17
    audioMasterGetInputLatency,                         // 18
    audioMasterGetOutputLatency,                        // 19
    audioMasterGetPreviousPlug,                         // 20, deprecated
    audioMasterGetNextPlug,                             // 21, deprecated
    audioMasterWillReplaceOrAccumulate,                 // 22, deprecated
    audioMasterGetCurrentProcessLevel,                  // 23
    audioMasterGetAutomationState,                      // 24
    audioMasterOfflineStart,                            // 25
    audioMasterOfflineRead,                             // 26
    audioMasterOfflineWrite,                            // 27
    audioMasterOfflineGetCurrentPass,                   // 28
    audioMasterOfflineGetCurrentMetaPass,               // 29
    audioMasterSetOutputSampleRate,                     // 30, deprecated
    audioMasterGetOutputSpeakerArrangement,             // 31, deprecated
    audioMasterGetVendorString,                         // 32
    audioMasterGetProductString,                        // 33
    audioMasterGetVendorVersion,                        // 34
    audioMasterVendorSpecific,                          // 35
    audioMasterSetIcon,                                 // 36, deprecated
    audioMasterCanDo,                                   // 37
    audioMasterGetLanguage,                             // 38
    audioMasterOpenWindow,                              // 39, deprecated
    audioMasterCloseWindow,                             // 40, deprecated
    audioMasterGetDirectory,                            // 41
    audioMasterUpdateDisplay,                           // 42
    audioMasterBeginEdit,                               // 43
    audioMasterEndEdit,                                 // 44
    audioMasterOpenFileSelector,                        // 45
    audioMasterCloseFileSelector,                       // 46
    audioMasterEditFile,                                // 47, deprecated
    audioMasterGetChunkFile,                            // 48, deprecated
    audioMasterGetInputSpeakerArrangement               // 49, deprecated
};

//------------------------------------------------------------------------------
enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,           // 1
    kPlugCategSynth,            // 2
    kPlugCategAnalysis,         // 3
    kPlugCategMastering,        // 4
    kPlugCategSpacializer,      // 5
    kPlugCategRoomFx,           // 6
    kPlugSurroundFx,            // 7
    kPlugCategRestoration,      // 8
    kPlugCategOfflineProcess,   // 9
    kPlugCategShell,            // 10
    kPlugCategGenerator,        // 11
    // kPlugCategMaxCount (12) counts the categories 0 to 11 and is not a category itself.
    kPlugCategMaxCount          // 12
};

// Replies to audioMasterGetCurrentProcessLevel.
enum VstProcessLevels
{
    kVstProcessLevelUnknown  = 0,
    kVstProcessLevelUser     = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline  = 4
};

// Replies to audioMasterGetAutomationState.
enum VstAutomationStates
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff         = 1,
    kVstAutomationRead        = 2,
    kVstAutomationWrite       = 3,
    kVstAutomationReadWrite   = 4
};

// Replies to audioMasterGetLanguage.
enum VstHostLanguage
{
    // Only the first value is set; German through Japanese count on from it as 2 through 6.
    kVstLangEnglish = 1,
    kVstLangGerman,
    kVstLangFrench,
    kVstLangItalian,
    kVstLangSpanish,
    kVstLangJapanese
};

// effSetPanLaw
enum VstPanLawType
{
    kLinearPanLaw = 0,
    kEqualPowerPanLaw
};

//------------------------------------------------------------------------------
// Parameter properties (effGetParameterProperties).
struct VstParameterProperties
{
    // Three floats take 12 bytes and label 64 more, so flags is at 76. The four 32-bit integers
    // end at 96, where shortLabel starts, and the four 16-bit fields after it run from 104 to 112,
    // where categoryLabel starts.
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags;             // VstParameterFlags
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    VstInt16 displayIndex;
    VstInt16 category;          // 0 = none, else category index + 1
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

enum VstParameterFlags
{
    kVstParameterIsSwitch                = 1 << 0,
    kVstParameterUsesIntegerMinMax       = 1 << 1,
    kVstParameterUsesFloatStep           = 1 << 2,
    kVstParameterUsesIntStep             = 1 << 3,
    kVstParameterSupportsDisplayIndex    = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp                 = 1 << 6
};

//------------------------------------------------------------------------------
// Pins (effGetInputProperties, effGetOutputProperties).
struct VstPinProperties
{
    // label (64 bytes) and flags end at 68, where arrangementType is checked. shortLabel takes 72
    // to 80, and future adds 48 bytes more, for 128.
    char label[kVstMaxLabelLen];
    VstInt32 flags;             // VstPinPropertiesFlags
    VstInt32 arrangementType;   // VstSpeakerArrangementType
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags
{
    kVstPinIsActive   = 1 << 0,
    kVstPinIsStereo   = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

//------------------------------------------------------------------------------
// MIDI programs and key names (effGetMidiProgramName and friends).
struct MidiProgramName
{
    // 4 bytes, the 64-byte name and four single chars make 72. The two 32-bit fields then bring
    // MidiProgramName to the 80 checked at the end.
    VstInt32 thisProgramIndex;
    char name[kVstMaxNameLen];
    char midiProgram;           // -1 if unused
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex;
    VstInt32 flags;             // VstMidiProgramNameFlags
};

enum VstMidiProgramNameFlags
{
    kMidiIsOmni = 1
};

// With no single chars between the fields, 4 + 64 + 4 + 4 = 76 bytes, four fewer than
// MidiProgramName.
struct MidiProgramCategory
{
    VstInt32 thisCategoryIndex;
    char name[kVstMaxNameLen];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

// Two 32-bit fields come before the name and two after: 4 + 4 + 64 + 4 + 4 = 80.
struct MidiKeyName
{
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

//------------------------------------------------------------------------------
// Speakers (effSetSpeakerArrangement, effGetSpeakerArrangement).
struct VstSpeakerProperties
{
    // Four floats (16 bytes) and the 64-byte name put type at 80; future's 28 bytes complete 112.
    float azimuth;              // radians, -pi..pi
    float elevation;            // radians, -pi/2..pi/2
    float radius;               // metres
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;              // VstSpeakerType
    char future[28];
};

// Hosts and plug-ins allocate room for more than 8 speakers when needed and
// index past the end; 8 is the size the interface declares.
struct VstSpeakerArrangement
{
    VstInt32 type;              // VstSpeakerArrangementType
    // numChannels says how many entries of speakers are meant. With the declared 8 the struct is 8
    // + 8 × 112 = 904 bytes, while a 12-channel arrangement needs room for 8 + 12 × 112 = 1352.
    VstInt32 numChannels;
    struct VstSpeakerProperties speakers[8];
};

enum VstSpeakerType
{
    // This value is listed first but set to the largest 32-bit int, 0x7fffffff, so kSpeakerM needs
    // its own = 0 to start the count.
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL,                  // 1
    kSpeakerR,                  // 2
    kSpeakerC,                  // 3
    kSpeakerLfe,                // 4
    kSpeakerLs,                 // 5
    kSpeakerRs,                 // 6
    kSpeakerLc,                 // 7
    kSpeakerRc,                 // 8
    kSpeakerS,                  // 9
    // This is an alias: kSpeakerCs is 9, like kSpeakerS. Counting goes on from it, so kSpeakerSl
    // is 10.
    kSpeakerCs = kSpeakerS,
    kSpeakerSl,                 // 10
    kSpeakerSr,                 // 11
    kSpeakerTm,                 // 12
    kSpeakerTfl,                // 13
    kSpeakerTfc,                // 14
    kSpeakerTfr,                // 15
    kSpeakerTrl,                // 16
    kSpeakerTrc,                // 17
    kSpeakerTrr,                // 18
    kSpeakerLfe2                // 19
};

// User-defined speaker types run from -32 to -1.
enum VstUserSpeakerType
{
    // Each kSpeakerUn equals -n: starting from -32 and counting up by one, kSpeakerU17 is -17 and
    // kSpeakerU1 is -1.
    kSpeakerU32 = -32, kSpeakerU31, kSpeakerU30, kSpeakerU29, kSpeakerU28, kSpeakerU27, kSpeakerU26, kSpeakerU25,
    kSpeakerU24, kSpeakerU23, kSpeakerU22, kSpeakerU21, kSpeakerU20, kSpeakerU19, kSpeakerU18, kSpeakerU17,
    kSpeakerU16, kSpeakerU15, kSpeakerU14, kSpeakerU13, kSpeakerU12, kSpeakerU11, kSpeakerU10, kSpeakerU9,
    kSpeakerU8, kSpeakerU7, kSpeakerU6, kSpeakerU5, kSpeakerU4, kSpeakerU3, kSpeakerU2, kSpeakerU1
};

enum VstSpeakerArrangementType
{
    // The two negative values sit outside the count: kNumSpeakerArr (29) counts only
    // kSpeakerArrMono (0) through kSpeakerArr102 (28).
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,          // 1: L R
    kSpeakerArrStereoSurround,  // 2: Ls Rs
    kSpeakerArrStereoCenter,    // 3: Lc Rc
    kSpeakerArrStereoSide,      // 4: Sl Sr
    kSpeakerArrStereoCLfe,      // 5: C Lfe
    kSpeakerArr30Cine,          // 6
    kSpeakerArr30Music,         // 7
    kSpeakerArr31Cine,          // 8
    kSpeakerArr31Music,         // 9
    kSpeakerArr40Cine,          // 10
    kSpeakerArr40Music,         // 11
    kSpeakerArr41Cine,          // 12
    kSpeakerArr41Music,         // 13
    kSpeakerArr50,              // 14
    kSpeakerArr51,              // 15
    kSpeakerArr60Cine,          // 16
    kSpeakerArr60Music,         // 17
    kSpeakerArr61Cine,          // 18
    kSpeakerArr61Music,         // 19
    kSpeakerArr70Cine,          // 20
    kSpeakerArr70Music,         // 21
    kSpeakerArr71Cine,          // 22
    kSpeakerArr71Music,         // 23
    kSpeakerArr80Cine,          // 24
    kSpeakerArr80Music,         // 25
    kSpeakerArr81Cine,          // 26
    kSpeakerArr81Music,         // 27
    kSpeakerArr102,             // 28
    kNumSpeakerArr              // 29
};

//------------------------------------------------------------------------------
// Passed with effBeginLoadBank / effBeginLoadProgram.
struct VstPatchChunkInfo
{
    VstInt32 version;           // 1
    VstInt32 pluginUniqueID;
    VstInt32 pluginVersion;
    VstInt32 numElements;       // programs in a bank, parameters in a program
    // version, pluginUniqueID, pluginVersion and numElements take 16 bytes and future 48, for 64.
    char future[48];
};

//------------------------------------------------------------------------------
#if defined(__GNUC__) || defined(_MSC_VER)
 #pragma pack(pop)
#endif

#ifdef __cplusplus
// The pack(pop) above does not affect these checks, because each structure's layout was fixed
// where it was declared under the pushed packing. Any changed field type, order or array length
// shows up here as a failed build rather than as a host and plug-in reading each other's memory
// differently.
static_assert (sizeof (VstEvent) == 32 && sizeof (VstMidiEvent) == 32, "VST2 event layout");
static_assert (sizeof (VstMidiSysexEvent) == (sizeof (void*) == 8 ? 48 : 32), "VstMidiSysexEvent layout");
static_assert (sizeof (VstEvents) == (sizeof (void*) == 8 ? 32 : 16), "VstEvents layout");
static_assert (sizeof (VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert (sizeof (VstParameterProperties) == 152, "VstParameterProperties layout");
static_assert (sizeof (VstPinProperties) == 128, "VstPinProperties layout");
static_assert (sizeof (VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
// This counts the declared eight speakers only; extra entries that a host allocates are not part
// of sizeof.
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * 112, "VstSpeakerArrangement layout");
static_assert (sizeof (MidiProgramName) == 80 && sizeof (MidiProgramCategory) == 76
                   && sizeof (MidiKeyName) == 80, "MIDI name layouts");
static_assert (sizeof (VstPatchChunkInfo) == 64, "VstPatchChunkInfo layout");
static_assert (sizeof (ERect) == 8, "ERect layout");
// QRV_VST2_AT comes from aeffect.h, and each pair gives the 64-bit offset and then the 32-bit one.
// On a compiler that is neither GCC-like nor defines __GNUC__, it expands to static_assert (true,
// ""), so only the sizes above are checked there.
QRV_VST2_AT (VstEvents, events, 16, 8);
// midiData follows six 32-bit fields, so it sits at 24 whatever the pointer size.
QRV_VST2_AT (VstMidiEvent, midiData, 24, 24);
QRV_VST2_AT (VstMidiSysexEvent, sysexDump, 32, 24);
// None of the structures checked from here on holds a pointer, so each pair repeats one number.
// timeSigNumerator comes right after eight doubles.
QRV_VST2_AT (VstTimeInfo, timeSigNumerator, 64, 64);
// flags is the last of the six 32-bit fields after the doubles: 64 + 5 × 4 = 84.
QRV_VST2_AT (VstTimeInfo, flags, 84, 84);
QRV_VST2_AT (VstParameterProperties, shortLabel, 96, 96);
QRV_VST2_AT (VstParameterProperties, categoryLabel, 112, 112);
QRV_VST2_AT (VstPinProperties, arrangementType, 68, 68);
QRV_VST2_AT (VstSpeakerProperties, type, 80, 80);
// speakers follows type and numChannels, two 32-bit fields, at 8.
QRV_VST2_AT (VstSpeakerArrangement, speakers, 8, 8);
#endif

#endif // QRV_VST2_AEFFECTX_H_INCLUDED
