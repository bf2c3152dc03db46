// VST 2.4 plug-in ABI, core part: basic types, the AEffect record, the 1.x opcodes and flags.
// Written from the protocol's public facts; layouts match what x86_64 Linux hosts and plug-ins use.
// Deliberately includes no system header: JUCE includes this file inside its own namespace.
#ifndef QUORX_VST2_AEFFECT_H
#define QUORX_VST2_AEFFECT_H

// Every name of the protocol is always declared; hosts and plug-ins that ask for the deprecated
// ones to be hidden get them all the same.
#ifndef VST_FORCE_DEPRECATED
#define VST_FORCE_DEPRECATED 0
#endif
#ifndef DECLARE_VST_DEPRECATED
#define DECLARE_VST_DEPRECATED(name) name
#endif

#ifndef VST_2_1_EXTENSIONS
#define VST_2_1_EXTENSIONS 1
#endif
#ifndef VST_2_2_EXTENSIONS
#define VST_2_2_EXTENSIONS 1
#endif
#ifndef VST_2_3_EXTENSIONS
#define VST_2_3_EXTENSIONS 1
#endif
#ifndef VST_2_4_EXTENSIONS
#define VST_2_4_EXTENSIONS 1
#endif

#define kVstVersion 2400

// Plain C calling convention on every Unix target.
#ifndef VSTCALLBACK
#define VSTCALLBACK
#endif

#if defined(__x86_64__) || defined(__aarch64__) || defined(_WIN64) || defined(__LP64__)
#define VST_64BIT_PLATFORM 1
#else
#define VST_64BIT_PLATFORM 0
#endif

// Four-character code as a big-endian integer: CCONST('V','s','t','P') == 0x56737450.
#define CCONST(a, b, c, d)                                                                                   \
    ((((VstInt32)(a)) << 24) | (((VstInt32)(b)) << 16) | (((VstInt32)(c)) << 8) | (((VstInt32)(d)) << 0))

#pragma pack(push, 8)

typedef char VstInt8;
typedef short VstInt16;
typedef int VstInt32;
typedef long long VstInt64;
#if VST_64BIT_PLATFORM
typedef VstInt64 VstIntPtr; // pointer-sized: values and results of the dispatcher carry pointers
#else
typedef VstInt32 VstIntPtr;
#endif

struct AEffect;

typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                    VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                    VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect* effect, VstInt32 index, float parameter);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

#define kEffectMagic CCONST('V', 's', 't', 'P')

// The record a plug-in hands to its host. 192 bytes on 64-bit targets; offsets in comments.
struct AEffect
{
    VstInt32 magic;                                  //   0  kEffectMagic
    AEffectDispatcherProc dispatcher;                //   8
    AEffectProcessProc process;                      //  16  accumulating, deprecated
    AEffectSetParameterProc setParameter;            //  24
    AEffectGetParameterProc getParameter;            //  32
    VstInt32 numPrograms;                            //  40
    VstInt32 numParams;                              //  44
    VstInt32 numInputs;                              //  48
    VstInt32 numOutputs;                             //  52
    VstInt32 flags;                                  //  56  VstAEffectFlags
    VstIntPtr resvd1;                                //  64  the host's own
    VstIntPtr resvd2;                                //  72  the host's own
    VstInt32 initialDelay;                           //  80  latency in samples
    VstInt32 realQualities;                          //  84  deprecated
    VstInt32 offQualities;                           //  88  deprecated
    float ioRatio;                                   //  92  deprecated
    void* object;                                    //  96  the plug-in's class instance
    void* user;                                      // 104
    VstInt32 uniqueID;                               // 112
    VstInt32 version;                                // 116
    AEffectProcessProc processReplacing;             // 120
    AEffectProcessDoubleProc processDoubleReplacing; // 128
    char future[56];                                 // 136
};

enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1, // deprecated
    effFlagsHasVu = 1 << 2,   // deprecated
    effFlagsCanMono = 1 << 3, // deprecated
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,   // deprecated
    effFlagsExtHasBuffer = 1 << 11, // deprecated
    effFlagsCanDoubleReplacing = 1 << 12
};

enum AEffectOpcodes
{
    effOpen = 0,
    effClose,           // 1
    effSetProgram,      // 2   value: program
    effGetProgram,      // 3
    effSetProgramName,  // 4   ptr: text
    effGetProgramName,  // 5   ptr: kVstMaxProgNameLen bytes
    effGetParamLabel,   // 6   ptr: kVstMaxParamStrLen bytes
    effGetParamDisplay, // 7
    effGetParamName,    // 8
    effGetVu,           // 9   deprecated
    effSetSampleRate,   // 10  opt: rate
    effSetBlockSize,    // 11  value: frames
    effMainsChanged,    // 12  value: 0 off, 1 on
    effEditGetRect,     // 13  ptr: ERect**
    effEditOpen,        // 14  ptr: native window
    effEditClose,       // 15
    effEditDraw,        // 16  deprecated
    effEditMouse,       // 17  deprecated; index: x, value: y
    effEditKey,         // 18  deprecated
    effEditIdle,        // 19
    effEditTop,         // 20  deprecated
    effEditSleep,       // 21  deprecated
    effIdentify,        // 22  deprecated
    effGetChunk,        // 23  ptr: void**, index: 1 for a single program; answers the byte size
    effSetChunk,        // 24  ptr: data, value: byte size, index: 1 for a single program
    effNumOpcodes       // 25
};

enum AudioMasterOpcodes
{
    audioMasterAutomate = 0, // index: parameter, opt: value
    audioMasterVersion,      // 1
    audioMasterCurrentId,    // 2
    audioMasterIdle,         // 3
    audioMasterPinConnected  // 4  deprecated; answers 0 for connected
};

enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

// Copies at most maxLen characters and always terminates: dst must hold maxLen + 1 bytes.
inline char* vst_strncpy(char* dst, const char* src, decltype(sizeof(0)) maxLen)
{
    decltype(sizeof(0)) i = 0;
    if (src)
        for (; i < maxLen && src[i]; ++i)
            dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// Appends so that dst holds at most maxLen characters in all; dst must hold maxLen + 1 bytes.
inline char* vst_strncat(char* dst, const char* src, decltype(sizeof(0)) maxLen)
{
    decltype(sizeof(0)) n = 0;
    while (n < maxLen && dst[n])
        ++n;
    if (src)
        for (decltype(sizeof(0)) i = 0; n < maxLen && src[i]; ++i)
            dst[n++] = src[i];
    dst[n] = 0;
    return dst;
}

// A pointer carried in a VstIntPtr value or result, and back.
template <class T> inline T* FromVstPtr(VstIntPtr& arg)
{
    return reinterpret_cast<T*>(arg);
}
template <class T> inline VstIntPtr ToVstPtr(T* ptr)
{
    return reinterpret_cast<VstIntPtr>(ptr);
}

// Editor rectangle in pixels.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#pragma pack(pop)

#endif // QUORX_VST2_AEFFECT_H
