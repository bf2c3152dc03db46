// AudioEffect: the AEffect record, its plain-function trampolines and the 1.x dispatcher.
#include "audioeffect.h"
#include "aeffeditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Connects a C host to a C++ plug-in object through the AEffect record embedded in that object.
// The constructor fills the record with static functions and a pointer back to the object; each of
// those functions recovers the object and forwards to a virtual method. Opcodes go through
// dispatchEffectClass to dispatcher, which calls the plug-in or its editor and returns the answer.
// In the other direction, methods call audioMaster, which may be null, and pass the same record.
// The object lives until the host sends effClose, which deletes it together with its editor.
const char* const kStandaloneVendor = "VelorinStandalone";
const char* const kAudioUnitVendor = "VelorinAudioUnit";
constexpr int kHostVendorBufferSize = 136;

// A null record or a null object field gives nullptr, and the trampolines then answer 0 or do
// nothing.
AudioEffect* objectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}
} // namespace

// The record is filled before the host is called, because that call hands out &cEffect and the
// host may read it at once. The rate of 44100 and the block size of 1024 hold until the host sends
// its own values through dispatcher.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : sampleRate(44100.0f), editor(nullptr), audioMaster(audioMaster), numPrograms(numPrograms),
      numParams(numParams), curProgram(0), blockSize(1024)
{
    // Fields not set below, such as initialDelay, stay 0 until their setters run.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    // objectOf casts this void pointer straight back to AudioEffect*, so it must be stored as
    // exactly that type. A derived pointer could have a different address under multiple
    // inheritance.
    cEffect.object = this;
    cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;

    // Our own hosts name themselves through the vendor string; a host that does not answer
    // leaves the single space in place.
    if (audioMaster)
    {
        char vendor[kHostVendorBufferSize] = " ";
        audioMaster(&cEffect, audioMasterGetVendorString, 0, 0, vendor, 0.0f);
        // Keeps strcmp inside the buffer even when the host fills it without a terminator.
        vendor[kHostVendorBufferSize - 1] = 0;
        standaloneHost = std::strcmp(vendor, kStandaloneVendor) == 0;
        audioUnitHost = std::strcmp(vendor, kAudioUnitVendor) == 0;
    }
}

AudioEffect::~AudioEffect()
{
    // Runs after the derived plug-in's own members are gone, so an editor's destructor must not
    // reach into them through its effect pointer. Deleting nullptr is harmless when no editor was
    // set.
    delete editor;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is stored first, so a host that reads the parameter back during the callback gets
    // the new one.
    setParameter(index, value);
    if (audioMaster)
        audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // The flag follows the pointer both ways, so nullptr withdraws the editor. The installed
    // editor must come from new and have no other owner, since the destructor deletes it.
    editor = newEditor;
    if (editor)
        cEffect.flags |= effFlagsHasEditor;
    else
        cEffect.flags &= ~effFlagsHasEditor;
}

namespace
{
// Changes one capability bit and leaves the others as they are, so the setters below can be called
// in any order.
void setFlag(AEffect& e, VstInt32 flag, bool state)
{
    if (state)
        e.flags |= flag;
    else
        e.flags &= ~flag;
}
} // namespace

void AudioEffect::canProcessReplacing(bool state)
{
    setFlag(cEffect, effFlagsCanReplacing, state);
}
void AudioEffect::canDoubleReplacing(bool state)
{
    setFlag(cEffect, effFlagsCanDoubleReplacing, state);
}
void AudioEffect::programsAreChunks(bool state)
{
    setFlag(cEffect, effFlagsProgramChunks, state);
}
void AudioEffect::hasVu(bool state)
{
    setFlag(cEffect, effFlagsHasVu, state);
}
void AudioEffect::hasClip(bool state)
{
    setFlag(cEffect, effFlagsHasClip, state);
}
void AudioEffect::canMono(bool state)
{
    setFlag(cEffect, effFlagsCanMono, state);
}

VstInt32 AudioEffect::getMasterVersion()
{
    // Starts at 1 so that a missing host and a host answering 0 give the same result.
    VstInt32 version = 1;
    if (audioMaster)
    {
        version = static_cast<VstInt32>(audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f));
        if (version == 0)
            version = 1;
    }
    return version;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return audioMaster
               ? static_cast<VstInt32>(audioMaster(&cEffect, audioMasterCurrentId, 0, 0, nullptr, 0.0f))
               : 0;
}

void AudioEffect::masterIdle()
{
    if (audioMaster)
        audioMaster(&cEffect, audioMasterIdle, 0, 0, nullptr, 0.0f);
}

// The host answers 0 for a connected pin.
bool AudioEffect::isInputConnected(VstInt32 input)
{
    // Without a host the pin counts as connected, so a plug-in that skips unconnected pins still
    // processes it.
    return audioMaster ? audioMaster(&cEffect, audioMasterPinConnected, input, 0, nullptr, 0.0f) == 0 : true;
}

bool AudioEffect::isOutputConnected(VstInt32 output)
{
    // The value argument tells the sides apart: 1 here asks about an output, 0 above about an
    // input.
    return audioMaster ? audioMaster(&cEffect, audioMasterPinConnected, output, 1, nullptr, 0.0f) == 0 : true;
}

namespace
{
// Formats into local space first, so that snprintf limits the long text and vst_strncpy then cuts
// it to maxLen characters. A null text or negative maxLen leaves the caller's memory untouched;
// the sign test must precede the cast, which would turn -1 into a huge size.
void formatBounded(char* text, VstInt32 maxLen, const char* format, double value)
{
    if (!text || maxLen < 0)
        return;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, value);
    vst_strncpy(text, buffer, static_cast<decltype(sizeof(0))>(maxLen));
}
} // namespace

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen)
{
    // The logarithm has no finite value at zero or below, so silence is shown as minus infinity.
    // Otherwise a gain of 0.5 gives -6.02 and a gain of 1 gives 0.00.
    if (value <= 0.0f)
    {
        if (text && maxLen >= 0)
            vst_strncpy(text, "-oo", static_cast<decltype(sizeof(0))>(maxLen));
        return;
    }
    formatBounded(text, maxLen, "%.2f", 20.0 * std::log10(static_cast<double>(value)));
}

// samples: a period in samples, shown as a frequency at the current rate.
void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen)
{
    // At a rate of 44100, a period of 100 samples shows as 441.00. A period of 0 shows as 0.00
    // instead of dividing by zero.
    const double hz = samples != 0.0f ? static_cast<double>(sampleRate) / samples : 0.0;
    formatBounded(text, maxLen, "%.2f", hz);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen)
{
    // At a rate of 44100, 441 samples show as 10.00.
    const double ms = sampleRate > 0.0f ? samples * 1000.0 / sampleRate : 0.0;
    formatBounded(text, maxLen, "%.2f", ms);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    formatBounded(text, maxLen, "%.2f", value);
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen)
{
    if (!text || maxLen < 0)
        return;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    vst_strncpy(text, buffer, static_cast<decltype(sizeof(0))>(maxLen));
}

// One byte is kept back for the terminator: a capacity of 8 leaves room for seven characters.
// capacity must be at least 1, which answerText checks before calling.
void AudioEffect::copyBounded(char* dst, const char* src, VstInt32 capacity)
{
    vst_strncpy(dst, src, static_cast<decltype(sizeof(0))>(capacity - 1));
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    VstIntPtr v = 0;
    switch (opcode)
    {
    case effOpen:
        open();
        break;
    case effClose:
        close();
        break;
    case effSetProgram:
        // The range is checked at full pointer width before the cast, so a large value cannot wrap
        // into a valid number. With 16 programs, 0 to 15 pass and 16 is ignored.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        break;
    case effGetProgram:
        v = getProgram();
        break;
    case effSetProgramName:
        if (ptr)
            setProgramName(static_cast<char*>(ptr));
        break;
    case effGetProgramName:
        // Name and label texts go through answerText, so an override may write more than the
        // host's buffer holds. The lambda's 0 becomes the opcode's answer, but v stays 0 here
        // anyway.
        answerText(ptr, kVstMaxProgNameLen,
                   [&](char* t)
                   {
                       getProgramName(t);
                       return VstIntPtr(0);
                   });
        break;
    case effGetParamLabel:
        answerText(ptr, kVstMaxParamStrLen,
                   [&](char* t)
                   {
                       getParameterLabel(index, t);
                       return VstIntPtr(0);
                   });
        break;
    case effGetParamDisplay:
        answerText(ptr, kVstMaxParamStrLen,
                   [&](char* t)
                   {
                       getParameterDisplay(index, t);
                       return VstIntPtr(0);
                   });
        break;
    case effGetParamName:
        answerText(ptr, kVstMaxParamStrLen,
                   [&](char* t)
                   {
                       getParameterName(index, t);
                       return VstIntPtr(0);
                   });
        break;
    case effGetVu:
        // Scales a level to an integer: 1.0 becomes 32767 and 0.5 becomes 16383, as the cast drops
        // the fraction.
        v = static_cast<VstIntPtr>(getVu() * 32767.0f);
        break;
    case effSetSampleRate:
        setSampleRate(opt);
        break;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        break;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        break;
    case effEditGetRect:
        if (editor && ptr)
            v = editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        break;
    case effEditOpen:
        if (editor)
            v = editor->open(ptr) ? 1 : 0;
        break;
    case effEditClose:
        if (editor)
            editor->close();
        break;
    case effEditIdle:
        if (editor)
            editor->idle();
        break;
    case effEditDraw:
        if (editor)
            editor->draw(static_cast<ERect*>(ptr));
        break;
    case effEditMouse:
        // index: x, value: y; our own hosts also pass the button in opt.
        if (editor)
        {
            // The flags come from the vendor string read in the constructor. For other hosts opt
            // is not read, and the plain mouse hook runs.
            if (standaloneHost || audioUnitHost)
                v = editor->mouseEx(index, static_cast<VstInt32>(value), static_cast<VstInt32>(opt));
            else
                v = editor->mouse(index, static_cast<VstInt32>(value));
        }
        break;
    case effEditKey:
        if (editor)
            v = editor->key(static_cast<VstInt32>(value));
        break;
    case effEditTop:
        if (editor)
            editor->top();
        break;
    case effEditSleep:
        if (editor)
            editor->sleep();
        break;
    case effIdentify:
        v = CCONST('N', 'v', 'E', 'f');
        break;
    case effGetChunk:
        if (ptr)
        {
            *static_cast<void**>(ptr) = nullptr; // a plug-in that answers 0 leaves no stale pointer
            v = getChunk(static_cast<void**>(ptr), index != 0);
        }
        break;
    case effSetChunk:
        // The plug-in judges the size; only what cannot be a chunk at all stops here.
        if (value >= 0 && value <= 0x7fffffff && (ptr || value == 0))
            v = setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        break;
    default:
        break;
    }
    return v;
}

VstIntPtr AudioEffect::dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt)
{
    AudioEffect* ae = objectOf(e);
    if (!ae)
        return 0;
    // Nothing may unwind into the host, which is plain C.
    try
    {
        // The plug-in's close() runs first, while the object is whole. After the delete, neither
        // ae nor the record inside it may be used again, so the answer is a constant.
        if (opcode == effClose)
        {
            ae->dispatcher(opcode, index, value, ptr, opt);
            delete ae;
            return 1;
        }
        return ae->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    AudioEffect* ae = objectOf(e);
    return ae ? ae->getParameter(index) : 0.0f;
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* ae = objectOf(e))
        ae->setParameter(index, value);
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* ae = objectOf(e))
        ae->process(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (AudioEffect* ae = objectOf(e))
        ae->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                              VstInt32 sampleFrames)
{
    if (AudioEffect* ae = objectOf(e))
        ae->processDoubleReplacing(inputs, outputs, sampleFrames);
}
