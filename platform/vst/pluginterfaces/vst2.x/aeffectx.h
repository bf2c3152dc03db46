// VST 2.x extensions of the plug-in ABI: events, time info, pins, speakers, MIDI program names,
// parameter properties, key codes, file selection and the 2.x opcodes in both directions.
// Like aeffect.h it includes no system header, so that it may be included inside a namespace.
#ifndef QUORX_VST2_AEFFECTX_H
#define QUORX_VST2_AEFFECTX_H

#include "aeffect.h"

#pragma pack(push, 8)

enum Vst2StringConstants
{
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100
};

//------------------------------------------------------------------------------------------------
// Events

// Generic time-stamped event; 32 bytes.
struct VstEvent
{
    VstInt32 type;        // VstEventTypes
    VstInt32 byteSize;    // size of the event minus type and byteSize
    VstInt32 deltaFrames; // sample offset within the current block
    VstInt32 flags;
    char data[16];
};

enum VstEventTypes
{
    kVstMidiType = 1,
    kVstAudioType,     // deprecated
    kVstVideoType,     // deprecated
    kVstParameterType, // deprecated
    kVstTriggerType,   // deprecated
    kVstSysExType
};

// A block of events; the events array really holds numEvents pointers.
struct VstEvents
{
    VstInt32 numEvents;  //  0
    VstIntPtr reserved;  //  8
    VstEvent* events[2]; // 16
};

// One MIDI message of up to three bytes; 32 bytes.
struct VstMidiEvent
{
    VstInt32 type;        //  0  kVstMidiType
    VstInt32 byteSize;    //  4  sizeof (VstMidiEvent)
    VstInt32 deltaFrames; //  8
    VstInt32 flags;       // 12  VstMidiEventFlags
    VstInt32 noteLength;  // 16  in frames, 0 if unknown
    VstInt32 noteOffset;  // 20
    char midiData[4];     // 24  status, data 1, data 2, zero
    char detune;          // 28  cents, -64..63
    char noteOffVelocity; // 29
    char reserved1;       // 30
    char reserved2;       // 31
};

enum VstMidiEventFlags
{
    kVstMidiEventIsRealtime = 1 << 0
};

// A system exclusive dump; 48 bytes.
struct VstMidiSysexEvent
{
    VstInt32 type;        //  0  kVstSysExType
    VstInt32 byteSize;    //  4
    VstInt32 deltaFrames; //  8
    VstInt32 flags;       // 12
    VstInt32 dumpBytes;   // 16
    VstIntPtr resvd1;     // 24
    char* sysexDump;      // 32
    VstIntPtr resvd2;     // 40
};

//------------------------------------------------------------------------------------------------
// Time info (audioMasterGetTime); 88 bytes.

struct VstTimeInfo
{
    double samplePos;            //  0  always valid
    double sampleRate;           //  8  always valid
    double nanoSeconds;          // 16
    double ppqPos;               // 24  quarter notes
    double tempo;                // 32  beats per minute
    double barStartPos;          // 40
    double cycleStartPos;        // 48
    double cycleEndPos;          // 56
    VstInt32 timeSigNumerator;   // 64
    VstInt32 timeSigDenominator; // 68
    VstInt32 smpteOffset;        // 72
    VstInt32 smpteFrameRate;     // 76  VstSmpteFrameRate
    VstInt32 samplesToNextClock; // 80
    VstInt32 flags;              // 84  VstTimeInfoFlags
};

enum VstTimeInfoFlags
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

enum VstSmpteFrameRate
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

//------------------------------------------------------------------------------------------------
// Variable i/o (effProcessVarIo), languages, precision

struct VstVariableIo
{
    float** inputs;
    float** outputs;
    VstInt32 numSamplesInput;
    VstInt32 numSamplesOutput;
    VstInt32* numSamplesInputProcessed;
    VstInt32* numSamplesOutputProcessed;
};

enum VstHostLanguage
{
    kVstLangEnglish = 1,
    kVstLangGerman,
    kVstLangFrench,
    kVstLangItalian,
    kVstLangSpanish,
    kVstLangJapanese
};

enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64
};

//------------------------------------------------------------------------------------------------
// Parameter properties (effGetParameterProperties); 152 bytes.

struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    VstInt32 flags; // VstParameterFlags
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    VstInt16 displayIndex;
    VstInt16 category; // 0: none, else group index + 1
    VstInt16 numParametersInCategory;
    VstInt16 reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

enum VstParameterFlags
{
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6
};

//------------------------------------------------------------------------------------------------
// Pins (effGetInputProperties, effGetOutputProperties); 128 bytes.

struct VstPinProperties
{
    char label[kVstMaxLabelLen];           //   0
    VstInt32 flags;                        //  64  VstPinPropertiesFlags
    VstInt32 arrangementType;              //  68  VstSpeakerArrangementType
    char shortLabel[kVstMaxShortLabelLen]; //  72
    char future[48];                       //  80
};

enum VstPinPropertiesFlags
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
    kPlugCategMaxCount
};

//------------------------------------------------------------------------------------------------
// MIDI program and key names

struct MidiProgramName
{
    VstInt32 thisProgramIndex;
    char name[kVstMaxNameLen];
    char midiProgram; // -1 off, 0..127
    char midiBankMsb;
    char midiBankLsb;
    char reserved;
    VstInt32 parentCategoryIndex; // -1: none
    VstInt32 flags;               // VstMidiProgramNameFlags
};

enum VstMidiProgramNameFlags
{
    kMidiIsOmni = 1
};

struct MidiProgramCategory
{
    VstInt32 thisCategoryIndex;
    char name[kVstMaxNameLen];
    VstInt32 parentCategoryIndex;
    VstInt32 flags;
};

struct MidiKeyName
{
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

//------------------------------------------------------------------------------------------------
// Speakers

// 112 bytes.
struct VstSpeakerProperties
{
    float azimuth;   // radians
    float elevation; // radians
    float radius;    // metres
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type; // VstSpeakerType
    char future[28];
};

// Holds numChannels speakers; the array is declared with eight and may be longer.
struct VstSpeakerArrangement
{
    VstInt32 type; // VstSpeakerArrangementType
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};

enum VstSpeakerType
{
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL,
    kSpeakerR,
    kSpeakerC,
    kSpeakerLfe,
    kSpeakerLs,
    kSpeakerRs,
    kSpeakerLc,
    kSpeakerRc,
    kSpeakerS,
    kSpeakerCs = kSpeakerS,
    kSpeakerSl,
    kSpeakerSr,
    kSpeakerTm,
    kSpeakerTfl,
    kSpeakerTfc,
    kSpeakerTfr,
    kSpeakerTrl,
    kSpeakerTrc,
    kSpeakerTrr,
    kSpeakerLfe2
};

// User-defined speakers count down from -1.
enum
{
    kSpeakerU32 = -32,
    kSpeakerU31,
    kSpeakerU30,
    kSpeakerU29,
    kSpeakerU28,
    kSpeakerU27,
    kSpeakerU26,
    kSpeakerU25,
    kSpeakerU24,
    kSpeakerU23,
    kSpeakerU22,
    kSpeakerU21,
    kSpeakerU20,
    kSpeakerU19,
    kSpeakerU18,
    kSpeakerU17,
    kSpeakerU16,
    kSpeakerU15,
    kSpeakerU14,
    kSpeakerU13,
    kSpeakerU12,
    kSpeakerU11,
    kSpeakerU10,
    kSpeakerU9,
    kSpeakerU8,
    kSpeakerU7,
    kSpeakerU6,
    kSpeakerU5,
    kSpeakerU4,
    kSpeakerU3,
    kSpeakerU2,
    kSpeakerU1
};

enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo,         // L R
    kSpeakerArrStereoSurround, // Ls Rs
    kSpeakerArrStereoCenter,   // Lc Rc
    kSpeakerArrStereoSide,     // Sl Sr
    kSpeakerArrStereoCLfe,     // C Lfe
    kSpeakerArr30Cine,         // L R C
    kSpeakerArr30Music,        // L R S
    kSpeakerArr31Cine,         // L R C Lfe
    kSpeakerArr31Music,        // L R Lfe S
    kSpeakerArr40Cine,         // L R C S
    kSpeakerArr40Music,        // L R Ls Rs
    kSpeakerArr41Cine,         // L R C Lfe S
    kSpeakerArr41Music,        // L R Lfe Ls Rs
    kSpeakerArr50,             // L R C Ls Rs
    kSpeakerArr51,             // L R C Lfe Ls Rs
    kSpeakerArr60Cine,         // L R C Ls Rs Cs
    kSpeakerArr60Music,        // L R Ls Rs Sl Sr
    kSpeakerArr61Cine,         // L R C Lfe Ls Rs Cs
    kSpeakerArr61Music,        // L R Lfe Ls Rs Sl Sr
    kSpeakerArr70Cine,         // L R C Ls Rs Lc Rc
    kSpeakerArr70Music,        // L R C Ls Rs Sl Sr
    kSpeakerArr71Cine,         // L R C Lfe Ls Rs Lc Rc
    kSpeakerArr71Music,        // L R C Lfe Ls Rs Sl Sr
    kSpeakerArr80Cine,         // L R C Ls Rs Lc Rc Cs
    kSpeakerArr80Music,        // L R C Ls Rs Cs Sl Sr
    kSpeakerArr81Cine,         // L R C Lfe Ls Rs Lc Rc Cs
    kSpeakerArr81Music,        // L R C Lfe Ls Rs Cs Sl Sr
    kSpeakerArr102,            // L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2
    kNumSpeakerArr
};

//------------------------------------------------------------------------------------------------
// Offline processing

enum VstOfflineTaskFlags
{
    kVstOfflineUnvalidParameter = 1 << 0,
    kVstOfflineNewFile = 1 << 1,
    kVstOfflinePlugError = 1 << 10,
    kVstOfflineInterleavedAudio = 1 << 11,
    kVstOfflineTempOutputFile = 1 << 12,
    kVstOfflineFloatOutputFile = 1 << 13,
    kVstOfflineRandomWrite = 1 << 14,
    kVstOfflineStretch = 1 << 15,
    kVstOfflineNoThread = 1 << 16
};

struct VstOfflineTask
{
    char processName[96];
    double readPosition;
    double writePosition;
    VstInt32 readCount;
    VstInt32 writeCount;
    VstInt32 sizeInputBuffer;
    VstInt32 sizeOutputBuffer;
    void* inputBuffer;
    void* outputBuffer;
    double positionToProcessFrom;
    double numFramesToProcess;
    double maxFramesToWrite;
    void* extraBuffer;
    VstInt32 value;
    VstInt32 index;
    double numFramesInSourceFile;
    double sourceSampleRate;
    double destinationSampleRate;
    VstInt32 numSourceChannels;
    VstInt32 numDestinationChannels;
    VstInt32 sourceFormat;
    VstInt32 destinationFormat;
    char outputText[512];
    double progress;
    VstInt32 progressMode;
    char progressText[100];
    VstInt32 flags; // VstOfflineTaskFlags
    VstInt32 returnValue;
    void* hostOwned;
    void* plugOwned;
    char future[1024];
};

enum VstOfflineOption
{
    kVstOfflineAudio = 0,
    kVstOfflinePeaks,
    kVstOfflineParameter,
    kVstOfflineMarker,
    kVstOfflineCursor,
    kVstOfflineSelection,
    kVstOfflineQueryFiles
};

enum VstAudioFileFlags
{
    kVstOfflineReadOnly = 1 << 0,
    kVstOfflineNoRateConversion = 1 << 1,
    kVstOfflineNoChannelChange = 1 << 2,
    kVstOfflineCanProcessSelection = 1 << 10,
    kVstOfflineNoCrossfade = 1 << 11,
    kVstOfflineWantRead = 1 << 12,
    kVstOfflineWantWrite = 1 << 13,
    kVstOfflineWantWriteMarker = 1 << 14,
    kVstOfflineWantMoveCursor = 1 << 15,
    kVstOfflineWantSelect = 1 << 16
};

struct VstAudioFile
{
    VstInt32 flags; // VstAudioFileFlags
    void* hostOwned;
    void* plugOwned;
    char name[kVstMaxFileNameLen];
    VstInt32 uniqueId;
    double sampleRate;
    VstInt32 numChannels;
    double numFrames;
    VstInt32 format;
    double editCursorPosition;
    double selectionStart;
    double selectionSize;
    VstInt32 selectedChannelsMask;
    VstInt32 numMarkers;
    VstInt32 timeRulerUnit;
    double timeRulerOffset;
    double tempo;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 ticksPerBlackNote;
    VstInt32 smpteFrameRate;
    char future[64];
};

struct VstAudioFileMarker
{
    double position;
    char name[32];
    VstInt32 type;
    VstInt32 id;
    VstInt32 reserved;
};

//------------------------------------------------------------------------------------------------
// Windows (deprecated) and keys

struct VstWindow
{
    char title[128];
    VstInt16 xPos;
    VstInt16 yPos;
    VstInt16 width;
    VstInt16 height;
    VstInt32 style; // 0: with title, 1: without
    void* parent;
    void* userHandle;
    void* winHandle;
    char future[104];
};

// Key event of effEditKeyDown/effEditKeyUp: index carries the character, value the virtual key,
// opt the modifiers. 8 bytes.
struct VstKeyCode
{
    VstInt32 character;
    unsigned char virt;     // VstVirtualKey
    unsigned char modifier; // VstModifierKey
};

enum VstVirtualKey
{
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS
};

enum VstModifierKey
{
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3
};

//------------------------------------------------------------------------------------------------
// File selection (audioMasterOpenFileSelector)

struct VstFileType
{
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

struct VstFileSelect
{
    VstInt32 command; // VstFileSelectCommand
    VstInt32 type;    // VstFileSelectType
    VstInt32 macCreator;
    VstInt32 nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    VstInt32 sizeReturnPath;
    char** returnMultiplePaths;
    VstInt32 nbReturnPath;
    VstIntPtr reserved;
    char future[116];
};

enum VstFileSelectCommand
{
    kVstFileLoad = 0,
    kVstFileSave,
    kVstMultipleFilesLoad,
    kVstDirectorySelect
};

enum VstFileSelectType
{
    kVstFileType = 0
};

//------------------------------------------------------------------------------------------------
// Bank and program loading, pan law, process levels, automation states

struct VstPatchChunkInfo
{
    VstInt32 version;
    VstInt32 pluginUniqueID;
    VstInt32 pluginVersion;
    VstInt32 numElements; // programs of a bank, parameters of a program
    char future[48];
};

enum VstPanLawType
{
    kLinearPanLaw = 0,
    kEqualPowerPanLaw
};

enum VstProcessLevels
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser,
    kVstProcessLevelRealtime,
    kVstProcessLevelPrefetch,
    kVstProcessLevelOffline
};

enum VstAutomationStates
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff,
    kVstAutomationRead,
    kVstAutomationWrite,
    kVstAutomationReadWrite
};

//------------------------------------------------------------------------------------------------
// Opcodes

// Host to plug-in, continuing AEffectOpcodes.
enum AEffectXOpcodes
{
    effProcessEvents = effSetChunk + 1, // 25  ptr: VstEvents*
    effCanBeAutomated,                  // 26  index: parameter
    effString2Parameter,                // 27  index: parameter, ptr: text
    effGetNumProgramCategories,         // 28  deprecated
    effGetProgramNameIndexed,           // 29  index: program, value: category, ptr: text
    effCopyProgram,                     // 30  deprecated; index: destination
    effConnectInput,                    // 31  deprecated
    effConnectOutput,                   // 32  deprecated
    effGetInputProperties,              // 33  index: pin, ptr: VstPinProperties*
    effGetOutputProperties,             // 34
    effGetPlugCategory,                 // 35
    effGetCurrentPosition,              // 36  deprecated
    effGetDestinationBuffer,            // 37  deprecated
    effOfflineNotify,                   // 38
    effOfflinePrepare,                  // 39
    effOfflineRun,                      // 40
    effProcessVarIo,                    // 41
    effSetSpeakerArrangement,           // 42  value: input arrangement, ptr: output arrangement
    effSetBlockSizeAndSampleRate,       // 43  deprecated
    effSetBypass,                       // 44
    effGetEffectName,                   // 45  ptr: kVstMaxEffectNameLen bytes
    effGetErrorText,                    // 46  deprecated
    effGetVendorString,                 // 47  ptr: kVstMaxVendorStrLen bytes
    effGetProductString,                // 48  ptr: kVstMaxProductStrLen bytes
    effGetVendorVersion,                // 49
    effVendorSpecific,                  // 50
    effCanDo,                           // 51  ptr: text; answers 1 yes, -1 no, 0 unknown
    effGetTailSize,                     // 52
    effIdle,                            // 53  deprecated
    effGetIcon,                         // 54  deprecated
    effSetViewPosition,                 // 55  deprecated
    effGetParameterProperties,          // 56
    effKeysRequired,                    // 57  deprecated
    effGetVstVersion,                   // 58
    effEditKeyDown,                     // 59  2.1
    effEditKeyUp,                       // 60
    effSetEditKnobMode,                 // 61
    effGetMidiProgramName,              // 62
    effGetCurrentMidiProgram,           // 63
    effGetMidiProgramCategory,          // 64
    effHasMidiProgramsChanged,          // 65
    effGetMidiKeyName,                  // 66
    effBeginSetProgram,                 // 67
    effEndSetProgram,                   // 68
    effGetSpeakerArrangement,           // 69  2.3
    effShellGetNextPlugin,              // 70
    effStartProcess,                    // 71
    effStopProcess,                     // 72
    effSetTotalSampleToProcess,         // 73
    effSetPanLaw,                       // 74
    effBeginLoadBank,                   // 75
    effBeginLoadProgram,                // 76
    effSetProcessPrecision,             // 77  2.4
    effGetNumMidiInputChannels,         // 78
    effGetNumMidiOutputChannels         // 79
};

// Plug-in to host, continuing AudioMasterOpcodes. Number 5 is unused.
enum AudioMasterOpcodesX
{
    audioMasterWantMidi = audioMasterPinConnected + 2, // 6   deprecated
    audioMasterGetTime,                                // 7   value: filter; answers VstTimeInfo*
    audioMasterProcessEvents,                          // 8   ptr: VstEvents*
    audioMasterSetTime,                                // 9   deprecated
    audioMasterTempoAt,                                // 10  deprecated
    audioMasterGetNumAutomatableParameters,            // 11  deprecated
    audioMasterGetParameterQuantization,               // 12  deprecated
    audioMasterIOChanged,                              // 13
    audioMasterNeedIdle,                               // 14  deprecated
    audioMasterSizeWindow,                             // 15  index: width, value: height
    audioMasterGetSampleRate,                          // 16
    audioMasterGetBlockSize,                           // 17
    audioMasterGetInputLatency,                        // 18
    audioMasterGetOutputLatency,                       // 19
    audioMasterGetPreviousPlug,                        // 20  deprecated
    audioMasterGetNextPlug,                            // 21  deprecated
    audioMasterWillReplaceOrAccumulate,                // 22  deprecated
    audioMasterGetCurrentProcessLevel,                 // 23
    audioMasterGetAutomationState,                     // 24
    audioMasterOfflineStart,                           // 25
    audioMasterOfflineRead,                            // 26
    audioMasterOfflineWrite,                           // 27
    audioMasterOfflineGetCurrentPass,                  // 28
    audioMasterOfflineGetCurrentMetaPass,              // 29
    audioMasterSetOutputSampleRate,                    // 30  deprecated
    audioMasterGetOutputSpeakerArrangement,            // 31  deprecated
    audioMasterGetVendorString,                        // 32  ptr: kVstMaxVendorStrLen bytes
    audioMasterGetProductString,                       // 33  ptr: kVstMaxProductStrLen bytes
    audioMasterGetVendorVersion,                       // 34
    audioMasterVendorSpecific,                         // 35
    audioMasterSetIcon,                                // 36  deprecated
    audioMasterCanDo,                                  // 37  ptr: text
    audioMasterGetLanguage,                            // 38
    audioMasterOpenWindow,                             // 39  deprecated
    audioMasterCloseWindow,                            // 40  deprecated
    audioMasterGetDirectory,                           // 41
    audioMasterUpdateDisplay,                          // 42
    audioMasterBeginEdit,                              // 43  index: parameter
    audioMasterEndEdit,                                // 44  index: parameter
    audioMasterOpenFileSelector,                       // 45
    audioMasterCloseFileSelector,                      // 46
    audioMasterEditFile,                               // 47  deprecated
    audioMasterGetChunkFile,                           // 48  deprecated
    audioMasterGetInputSpeakerArrangement              // 49  deprecated
};

#pragma pack(pop)

#endif // QUORX_VST2_AEFFECTX_H
