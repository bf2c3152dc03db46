// Plug-in side of the VST 2.4 protocol, 2.x part: AudioEffectX with events, pins, names, host
// queries and the 2.x opcodes.
#ifndef QUORX_VST_AUDIOEFFECTX_H
#define QUORX_VST_AUDIOEFFECTX_H

#include "audioeffect.h"

// Extends AudioEffect with the VST 2.x surface that a plug-in overrides. Traffic runs both ways:
// dispatcher() takes opcodes coming from the host, while methods such as beginEdit(),
// updateBlockSize() and canHostDo() carry requests out to it. The inline defaults mostly answer 0,
// false or null, so a subclass overrides just the features it has and the rest read as
// unsupported. A few defaults do carry meaning, such as canParameterBeAutomated(),
// getNumCategories() and getCurrentMidiProgram(). blockSize and sampleRate are shared with the
// base class.
class AudioEffectX : public AudioEffect
{
  public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~AudioEffectX() override;

    // The meaning of index, value, ptr and opt depends on the opcode, so ptr may be cast only
    // after the opcode is known.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Events and parameters
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    // True for whatever index is passed, with no range check; override it to exclude single
    // parameters.
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    // False tells the host that the text was not taken, so the parameter keeps its value.
    virtual bool string2parameter(VstInt32 index, char* text) { return false; }
    virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* p) { return false; }
    // Opens an edit gesture on one parameter. Pair it with endEdit() on the same index, with the
    // automated changes in between, so the host can record them as one gesture.
    virtual bool beginEdit(VstInt32 index); // audioMasterBeginEdit
    virtual bool endEdit(VstInt32 index);   // audioMasterEndEdit

    // Programs
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool copyProgram(VstInt32 destination) { return false; }
    // Brackets a program change together with endSetProgram(); an override that suspends work here
    // has to resume it there.
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // By VST convention 1 accepts the bank, -1 refuses it and 0 means the check is not
    // implemented. beginLoadProgram() answers in the same way.
    virtual VstInt32 beginLoadBank(VstPatchChunkInfo* ptr) { return 0; }
    virtual VstInt32 beginLoadProgram(VstPatchChunkInfo* ptr) { return 0; }

    // Connections and configuration
    virtual bool ioChanged();           // audioMasterIOChanged
    virtual double updateSampleRate();  // asks the host, keeps its answer when positive
    virtual VstInt32 updateBlockSize(); // likewise
    virtual VstInt32 getInputLatency();
    virtual VstInt32 getOutputLatency();
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput,
                                       VstSpeakerArrangement* pluginOutput)
    {
        // False refuses the proposed layout and neither argument is read. An override that returns
        // true must really run with both arrangements.
        return false;
    }
    // The results are passed out as addresses, so the arrangements they point to must outlive the
    // call.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                       VstSpeakerArrangement** pluginOutput);
    virtual bool setBypass(bool onOff) { return false; }
    virtual bool setProcessPrecision(VstInt32 precision) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual void inputConnected(VstInt32 index, bool state) {}
    virtual void outputConnected(VstInt32 index, bool state) {}
    // Writes both fields directly and calls no setter. A subclass that computes filters or buffers
    // from these values must override this method too, or that state stays at the old rate and
    // size.
    virtual void setBlockSizeAndSampleRate(VstInt32 newBlockSize, float newSampleRate)
    {
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
    }

    // Real time
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter); // null when the host has none
    virtual VstInt32 getCurrentProcessLevel();
    virtual VstInt32 getAutomationState();
    virtual bool sendVstEventsToHost(VstEvents* events);
    virtual VstInt32 reportCurrentPosition() { return 0; }
    virtual float* reportDestinationBuffer() { return nullptr; }

    // Offline
    virtual bool offlineRead(VstOfflineTask* offline, VstOfflineOption option, bool readSource = true);
    virtual bool offlineWrite(VstOfflineTask* offline, VstOfflineOption option);
    virtual bool offlineStart(VstAudioFile* ptr, VstInt32 numAudioFiles, VstInt32 numNewAudioFiles);
    virtual VstInt32 offlineGetCurrentPass();
    virtual VstInt32 offlineGetCurrentMetaPass();
    virtual bool offlineNotify(VstAudioFile* ptr, VstInt32 numAudioFiles, bool start) { return false; }
    virtual bool offlinePrepare(VstOfflineTask* offline, VstInt32 count) { return false; }
    virtual bool offlineRun(VstOfflineTask* offline, VstInt32 count) { return false; }

    // Other
    virtual bool processVariableIo(VstVariableIo* varIo) { return false; }
    virtual bool setPanLaw(VstInt32 type, float val) { return false; }
    // Echoes the count to accept it: 44100 in gives 44100 back.
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }
    // A shell plug-in writes the next name and returns its id; 0 ends the enumeration, so the
    // default lists nothing.
    virtual VstInt32 getNextShellPlugin(char* name) { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    // By VST convention 0 leaves the tail unspecified and 1 means no tail, so 0 does not promise
    // silence after the input ends.
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 fxIdle() { return 0; }
    virtual void* getIcon() { return nullptr; }
    virtual bool setViewPosition(VstInt32 x, VstInt32 y) { return false; }
    virtual bool keysRequired() { return false; }
    virtual bool getErrorText(char* text) { return false; }

    // Identity
    virtual bool getEffectName(char* name) { return false; }    // kVstMaxEffectNameLen
    // The default leaves text unwritten, so a caller must not read the buffer after false.
    virtual bool getVendorString(char* text) { return false; }  // kVstMaxVendorStrLen
    virtual bool getProductString(char* text) { return false; } // kVstMaxProductStrLen
    virtual VstInt32 getVendorVersion() { return 0; }
    // The meaning of the arguments is private to plug-in and host; 0 is the answer for a request
    // that is not recognised.
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
    {
        return 0;
    }
    // 1: can do, -1: cannot, 0: does not know.
    virtual VstInt32 canDo(char* text) { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstPlugCategory getPlugCategory();

    // Host queries
    virtual bool getHostVendorString(char* text);  // text: kVstMaxVendorStrLen bytes
    virtual bool getHostProductString(char* text); // text: kVstMaxProductStrLen bytes
    virtual VstInt32 getHostVendorVersion();
    virtual VstIntPtr hostVendorSpecific(VstInt32 lArg1, VstIntPtr lArg2, void* ptrArg, float floatArg);
    virtual VstInt32 canHostDo(char* text); // 1, -1 or 0 as for canDo
    virtual VstInt32 getHostLanguage();
    virtual void* getDirectory();
    virtual bool updateDisplay();
    virtual bool sizeWindow(VstInt32 width, VstInt32 height); // audioMasterSizeWindow
    virtual bool openFileSelector(VstFileSelect* ptr);
    virtual bool closeFileSelector(VstFileSelect* ptr);

    // MIDI programs and keys
    virtual VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* midiProgramName) { return 0; }
    // -1 rather than 0, because 0 is a valid program index and would claim that the first program
    // is selected.
    virtual VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* currentProgram) { return -1; }
    virtual VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) { return 0; }
    virtual bool hasMidiProgramsChanged(VstInt32 channel) { return false; }
    virtual bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) { return false; }

    // Flags
    virtual void isSynth(bool state = true);
    virtual void noTail(bool state = true);

    // Early-protocol host calls
    virtual void wantEvents(VstInt32 filter = 1); // audioMasterWantMidi
    virtual VstInt32 getNumAutomatableParameters();
    virtual VstInt32 getParameterQuantization();
    virtual bool needIdle();
    // Integer result with four decimal places: 120 bpm comes back as 1200000, so divide by 10000.0
    // to keep the fraction.
    virtual VstInt32 tempoAt(VstInt32 pos); // bpm * 10000
    virtual void setOutputSamplerate(float samplerate);
    virtual VstSpeakerArrangement* getInputSpeakerArrangement();
    virtual VstSpeakerArrangement* getOutputSpeakerArrangement();
    virtual void* openWindow(VstWindow* window);
    virtual bool closeWindow(VstWindow* window);
    virtual bool getChunkFile(void* nativePath);

    // Speaker arrangement helpers
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 nbChannels);
    // Takes the address of the pointer so that the caller's own variable can be changed; use it
    // for what allocateArrangement() handed out.
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool copySpeaker(VstSpeakerProperties* to, VstSpeakerProperties* from);
    virtual bool matchArrangement(VstSpeakerArrangement** to, VstSpeakerArrangement* from);

  private:
    // Takes the host callback's arguments without the effect pointer. The defaults let a plain
    // query name just its opcode, while a request with a payload fills in the arguments it needs.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
};

#endif // QUORX_VST_AUDIOEFFECTX_H
