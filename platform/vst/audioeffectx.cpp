// AudioEffectX: the 2.x dispatcher and the host calls of the extended protocol.
#include "audioeffectx.h"
#include "aeffeditor.h"

#include <cstring>
#include <new>

// Adds the 2.x protocol on top of AudioEffect, in both directions. Host opcodes enter the
// dispatcher override, which unpacks the generic arguments, calls one virtual method and turns its
// result into an integer; opcodes it does not know go on to the base dispatcher. Plug-in requests
// take the opposite path through callHost, which supplies the shared record and covers the case of
// no host. The last functions manage speaker arrangements, whose variable length means they must
// be allocated, copied and released with this group's own helpers.
AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

AudioEffectX::~AudioEffectX() = default;

// Every host request in this class goes through here. Without a host the answer is 0, which the
// wrappers below turn into false, a null pointer or a count of zero.
VstIntPtr AudioEffectX::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// Called virtually from dispatchEffectClass, so this switch sees an opcode before the 1.x one
// does. v stays 0 when a case lacks the pointer or editor it needs, which the host reads as not
// supported.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    VstIntPtr v = 0;
    switch (opcode)
    {
    case effProcessEvents:
        if (ptr)
            v = processEvents(static_cast<VstEvents*>(ptr));
        break;
    case effCanBeAutomated:
        v = canParameterBeAutomated(index) ? 1 : 0;
        break;
    case effString2Parameter:
        // A null ptr is passed on deliberately possible: hosts may send one just to ask whether
        // the parameter accepts text, so an override must handle it.
        v = string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
        break;
    case effGetNumProgramCategories:
        v = getNumCategories();
        break;
    case effGetProgramNameIndexed:
        // value carries the category and index the program within it, so their order is swapped in
        // the call. The lambda's 1 or 0 comes back through answerText as the opcode's answer.
        v = answerText(
            ptr, kVstMaxProgNameLen,
            [&](char* t)
            { return VstIntPtr(getProgramNameIndexed(static_cast<VstInt32>(value), index, t) ? 1 : 0); });
        break;
    case effCopyProgram:
        v = copyProgram(index) ? 1 : 0;
        break;
    case effConnectInput:
        // The hook returns nothing, so the answer is 1 whatever the plug-in does with the news.
        // value is non-zero on connect and zero on disconnect.
        inputConnected(index, value != 0);
        v = 1;
        break;
    case effConnectOutput:
        outputConnected(index, value != 0);
        v = 1;
        break;
    case effGetInputProperties:
        if (ptr)
            v = getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        break;
    case effGetOutputProperties:
        if (ptr)
            v = getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        break;
    case effGetPlugCategory:
        v = static_cast<VstIntPtr>(getPlugCategory());
        break;
    case effGetCurrentPosition:
        v = reportCurrentPosition();
        break;
    case effGetDestinationBuffer:
        // Pointers travel to the host as VstIntPtr, so a buffer address is converted on the way
        // out.
        v = ToVstPtr<float>(reportDestinationBuffer());
        break;
    case effOfflineNotify:
        v = offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<VstInt32>(value), index != 0) ? 1 : 0;
        break;
    case effOfflinePrepare:
        v = offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effOfflineRun:
        v = offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effProcessVarIo:
        v = processVariableIo(static_cast<VstVariableIo*>(ptr)) ? 1 : 0;
        break;
    case effSetSpeakerArrangement:
        // The input arrangement arrives as an address packed into value, the output arrangement in
        // ptr.
        v = setSpeakerArrangement(FromVstPtr<VstSpeakerArrangement>(value),
                                  static_cast<VstSpeakerArrangement*>(ptr))
                ? 1
                : 0;
        break;
    case effSetBlockSizeAndSampleRate:
        // One opcode carries both settings: the block size in value and the rate in opt.
        setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
        v = 1;
        break;
    case effSetBypass:
        v = setBypass(value != 0) ? 1 : 0;
        break;
    case effGetEffectName:
        // The override writes into scratch space, and answerText cuts the text to the opcode's
        // limit. Returning false gives the host 0, but whatever is in the scratch space is still
        // copied, an empty text if nothing was written.
        v = answerText(ptr, kVstMaxEffectNameLen,
                       [&](char* t) { return VstIntPtr(getEffectName(t) ? 1 : 0); });
        break;
    case effGetErrorText:
        v = answerText(ptr, 256, [&](char* t) { return VstIntPtr(getErrorText(t) ? 1 : 0); });
        break;
    case effGetVendorString:
        v = answerText(ptr, kVstMaxVendorStrLen,
                       [&](char* t) { return VstIntPtr(getVendorString(t) ? 1 : 0); });
        break;
    case effGetProductString:
        v = answerText(ptr, kVstMaxProductStrLen,
                       [&](char* t) { return VstIntPtr(getProductString(t) ? 1 : 0); });
        break;
    case effGetVendorVersion:
        v = getVendorVersion();
        break;
    case effVendorSpecific:
        v = vendorSpecific(index, value, ptr, opt);
        break;
    case effCanDo:
        // The plug-in's integer is passed on unchanged, because the protocol distinguishes yes, no
        // and don't know, which a bool could not carry.
        if (ptr)
            v = canDo(static_cast<char*>(ptr));
        break;
    case effGetTailSize:
        v = getGetTailSize();
        break;
    case effIdle:
        v = fxIdle();
        break;
    case effGetIcon:
        v = ToVstPtr<void>(getIcon());
        break;
    case effSetViewPosition:
        v = setViewPosition(index, static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effGetParameterProperties:
        if (ptr)
            v = getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
        break;
    case effKeysRequired:
        v = keysRequired() ? 1 : 0;
        break;
    case effGetVstVersion:
        v = getVstVersion();
        break;
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor)
        {
            // index: character, value: virtual key, opt: modifiers.
            VstKeyCode keyCode = {index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
            // Both opcodes share the unpacking above and differ only in the hook called. The
            // answer tells the host whether the editor used the key, so that it can handle an
            // unused one itself.
            const bool used =
                opcode == effEditKeyDown ? editor->onKeyDown(keyCode) : editor->onKeyUp(keyCode);
            v = used ? 1 : 0;
        }
        break;
    case effSetEditKnobMode:
        if (editor)
            v = editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effGetMidiProgramName:
        if (ptr)
            v = getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
        break;
    case effGetCurrentMidiProgram:
        // Answers -1 without a buffer, since 0 would be a valid program index.
        v = ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
        break;
    case effGetMidiProgramCategory:
        if (ptr)
            v = getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
        break;
    case effHasMidiProgramsChanged:
        v = hasMidiProgramsChanged(index) ? 1 : 0;
        break;
    case effGetMidiKeyName:
        if (ptr)
            v = getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
        break;
    case effBeginSetProgram:
        v = beginSetProgram() ? 1 : 0;
        break;
    case effEndSetProgram:
        v = endSetProgram() ? 1 : 0;
        break;
    case effGetSpeakerArrangement:
        // Both addresses are needed, because the method writes through each of them: value holds
        // where the input pointer goes, ptr where the output pointer goes.
        if (value && ptr)
            v = getSpeakerArrangement(FromVstPtr<VstSpeakerArrangement*>(value),
                                      static_cast<VstSpeakerArrangement**>(ptr))
                    ? 1
                    : 0;
        break;
    case effShellGetNextPlugin:
        // The number returned by the override is the answer, while the name goes to ptr. Hosts
        // repeat this call to list a shell's plug-ins and stop at 0.
        v = answerText(ptr, kVstMaxProductStrLen, [&](char* t) { return VstIntPtr(getNextShellPlugin(t)); });
        break;
    case effStartProcess:
        v = startProcess();
        break;
    case effStopProcess:
        v = stopProcess();
        break;
    case effSetTotalSampleToProcess:
        v = setTotalSampleToProcess(static_cast<VstInt32>(value));
        break;
    case effSetPanLaw:
        v = setPanLaw(static_cast<VstInt32>(value), opt) ? 1 : 0;
        break;
    case effBeginLoadBank:
        // Passed on as an integer rather than reduced to 1 or 0, so a negative refusal stays
        // distinct from 0.
        v = beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
        break;
    case effBeginLoadProgram:
        v = beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
        break;
    case effSetProcessPrecision:
        v = setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
        break;
    case effGetNumMidiInputChannels:
        v = getNumMidiInputChannels();
        break;
    case effGetNumMidiOutputChannels:
        v = getNumMidiOutputChannels();
        break;
    default:
        // The base class handles the 1.x opcodes and answers 0 to those it does not know either. A
        // plug-in that overrides dispatcher should forward in the same way, or the opcodes it
        // leaves out stop working.
        v = AudioEffect::dispatcher(opcode, index, value, ptr, opt);
        break;
    }
    return v;
}

// Brackets a user's gesture on a parameter: beginEdit when the control is grabbed,
// setParameterAutomated while it moves, endEdit on release. Hosts use the pair to group the
// changes.
bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}
bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

// The host reads the channel counts and delay from the record, so change those fields before
// calling this.
bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

double AudioEffectX::updateSampleRate()
{
    // The host answers as an integer, so any fraction of the rate is lost. Zero, which is also the
    // answer without a host, keeps the previous rate instead of overwriting it.
    const VstIntPtr rate = callHost(audioMasterGetSampleRate);
    if (rate > 0)
        sampleRate = static_cast<float>(rate);
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    // As with the rate, only a positive answer replaces the stored size. The field is set
    // directly, so an override of setBlockSize is not run.
    const VstIntPtr size = callHost(audioMasterGetBlockSize);
    if (size > 0)
        blockSize = static_cast<VstInt32>(size);
    return blockSize;
}

VstInt32 AudioEffectX::getInputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetInputLatency));
}
VstInt32 AudioEffectX::getOutputLatency()
{
    return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency));
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                         VstSpeakerArrangement** pluginOutput)
{
    *pluginInput = nullptr;
    *pluginOutput = nullptr;
    // Both outputs are cleared before this, so a host that ignores the false result still finds
    // null pointers.
    return false;
}

// filter is a set of flags naming the time fields wanted. The result may be null, always so
// without a host. The host owns the structure, so copy what is needed rather than keep the
// pointer.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    VstIntPtr answer = callHost(audioMasterGetTime, 0, filter);
    return FromVstPtr<VstTimeInfo>(answer);
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

VstInt32 AudioEffectX::getAutomationState()
{
    return static_cast<VstInt32>(callHost(audioMasterGetAutomationState));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as accepted, unlike the other wrappers, which take any
    // non-zero value.
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::offlineRead(VstOfflineTask* offline, VstOfflineOption option, bool readSource)
{
    // index tells the host which side to read: 1 for the source file, 0 for the destination.
    return callHost(audioMasterOfflineRead, readSource ? 1 : 0, option, offline) != 0;
}

bool AudioEffectX::offlineWrite(VstOfflineTask* offline, VstOfflineOption option)
{
    return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}

bool AudioEffectX::offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles)
{
    // The two counts are crossed on purpose: the protocol puts the number of new files in index
    // and the total in value.
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, ptr) != 0;
}

VstInt32 AudioEffectX::offlineGetCurrentPass()
{
    return static_cast<VstInt32>(callHost(audioMasterOfflineGetCurrentPass));
}

VstInt32 AudioEffectX::offlineGetCurrentMetaPass()
{
    return static_cast<VstInt32>(callHost(audioMasterOfflineGetCurrentMetaPass));
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Relies on the flag set by isSynth, so a plug-in that is an instrument need not override
    // this.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    // A null text stops here and the host is not asked. The buffer's size is not passed on, so the
    // caller must provide the room the protocol demands for this string.
    return text && callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    return text && callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg)
{
    return callHost(audioMasterVendorSpecific, lArg1, lArg2, ptrArg, floatArg);
}

VstInt32 AudioEffectX::canHostDo(char* text)
{
    // A null question answers 0 without reaching the host; otherwise the host's integer, which may
    // be negative, is returned as it is.
    return text ? static_cast<VstInt32>(callHost(audioMasterCanDo, 0, 0, text)) : 0;
}

VstInt32 AudioEffectX::getHostLanguage()
{
    return static_cast<VstInt32>(callHost(audioMasterGetLanguage));
}

void* AudioEffectX::getDirectory()
{
    VstIntPtr answer = callHost(audioMasterGetDirectory);
    return FromVstPtr<void>(answer);
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::openFileSelector(VstFileSelect* ptr)
{
    return ptr && callHost(audioMasterOpenFileSelector, 0, 0, ptr) != 0;
}

bool AudioEffectX::closeFileSelector(VstFileSelect* ptr)
{
    return ptr && callHost(audioMasterCloseFileSelector, 0, 0, ptr) != 0;
}

// Changes only its own bit in the record, and getPlugCategory follows it from then on.
void AudioEffectX::isSynth(bool state)
{
    if (state)
        cEffect.flags |= effFlagsIsSynth;
    else
        cEffect.flags &= ~effFlagsIsSynth;
}

// Tells the host that the plug-in is silent while stopped, so it may skip processing then.
void AudioEffectX::noTail(bool state)
{
    if (state)
        cEffect.flags |= effFlagsNoSoundInStop;
    else
        cEffect.flags &= ~effFlagsNoSoundInStop;
}

void AudioEffectX::wantEvents(VstInt32 filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

VstInt32 AudioEffectX::getNumAutomatableParameters()
{
    return static_cast<VstInt32>(callHost(audioMasterGetNumAutomatableParameters));
}

VstInt32 AudioEffectX::getParameterQuantization()
{
    return static_cast<VstInt32>(callHost(audioMasterGetParameterQuantization));
}

bool AudioEffectX::needIdle()
{
    return callHost(audioMasterNeedIdle) != 0;
}

VstInt32 AudioEffectX::tempoAt(VstInt32 pos)
{
    return static_cast<VstInt32>(callHost(audioMasterTempoAt, 0, pos));
}

void AudioEffectX::setOutputSamplerate(float samplerate)
{
    // The rate travels in the float argument, so it keeps its fraction.
    callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, samplerate);
}

// The pointer belongs to the host, so it must not go to deallocateArrangement, which frees with
// delete[].
VstSpeakerArrangement* AudioEffectX::getInputSpeakerArrangement()
{
    VstIntPtr answer = callHost(audioMasterGetInputSpeakerArrangement);
    return FromVstPtr<VstSpeakerArrangement>(answer);
}

VstSpeakerArrangement* AudioEffectX::getOutputSpeakerArrangement()
{
    VstIntPtr answer = callHost(audioMasterGetOutputSpeakerArrangement);
    return FromVstPtr<VstSpeakerArrangement>(answer);
}

void* AudioEffectX::openWindow(VstWindow* window)
{
    VstIntPtr answer = callHost(audioMasterOpenWindow, 0, 0, window);
    return FromVstPtr<void>(answer);
}

bool AudioEffectX::closeWindow(VstWindow* window)
{
    return callHost(audioMasterCloseWindow, 0, 0, window) != 0;
}

bool AudioEffectX::getChunkFile(void* nativePath)
{
    return nativePath && callHost(audioMasterGetChunkFile, 0, 0, nativePath) != 0;
}

// An arrangement of n speakers is the record with its speaker array extended past eight.
bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels)
{
    // Refused before anything is released, so a negative count leaves the caller's old arrangement
    // intact.
    if (!arrangement || nbChannels < 0)
        return false;
    // Releases the previous block, so *arrangement must be null or come from this function; an
    // uninitialised pointer would be freed. If the new allocation then fails, it is left null.
    deallocateArrangement(arrangement);
    // The record already contains eight entries, so only the excess is added: 10 channels need 2
    // more, while 2 channels still get the full record.
    const VstInt32 extra = nbChannels > 8 ? nbChannels - 8 : 0;
    const size_t size =
        sizeof(VstSpeakerArrangement) + static_cast<size_t>(extra) * sizeof(VstSpeakerProperties);
    char* memory = new (std::nothrow) char[size];
    if (!memory)
        return false;
    // Zeroes the raw bytes, so the type and the speaker entries are defined before a caller fills
    // them in.
    std::memset(memory, 0, size);
    *arrangement = reinterpret_cast<VstSpeakerArrangement*>(memory);
    (*arrangement)->numChannels = nbChannels;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (!arrangement)
        return false;
    // Frees as char[] because that is how the block was allocated. Deleting nullptr is harmless,
    // and resetting the pointer afterwards lets a second call pass without freeing twice.
    delete[] reinterpret_cast<char*>(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from)
{
    if (!to || !from)
        return false;
    // A whole-record copy; the two must not overlap, as memcpy requires.
    std::memcpy(to, from, sizeof(VstSpeakerProperties));
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from)
{
    // from must not be the arrangement *to points at, because allocateArrangement frees that one
    // before anything is copied. On success *to is a new block that the caller releases with
    // deallocateArrangement.
    if (!from || !allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    // The speaker arrays run past their declared eight entries: walk them through pointers.
    VstSpeakerProperties* dst = &(*to)->speakers[0];
    VstSpeakerProperties* src = &from->speakers[0];
    // The new block was sized from the same numChannels, so dst + i stays inside it. from must
    // really hold that many entries: with 10 channels, indexes 8 and 9 lie past the declared
    // array.
    for (VstInt32 i = 0; i < from->numChannels; ++i)
        copySpeaker(dst + i, src + i);
    return true;
}
