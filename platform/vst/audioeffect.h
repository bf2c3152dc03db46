// Plug-in side of the VST 2.4 protocol, 1.x part: the AudioEffect base class behind an AEffect.
#ifndef QUORX_VST_AUDIOEFFECT_H
#define QUORX_VST_AUDIOEFFECT_H

#include "pluginterfaces/vst2.x/aeffectx.h"

class AEffEditor;

class AudioEffect
{
  public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect(); // deletes the editor

    // Host flags set by the constructor from the host's vendor string.
    bool standaloneHost = false; // "VelorinStandalone"
    bool audioUnitHost = false;  // "VelorinAudioUnit"

    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    // setParameter, then tells the host (audioMasterAutomate).
    virtual void setParameterAutomated(VstInt32 index, float value);

    AEffect* getAeffect() { return &cEffect; }
    // Installs the editor (not deleting a previous one) and sets effFlagsHasEditor accordingly.
    virtual void setEditor(AEffEditor* newEditor);
    virtual AEffEditor* getEditor() { return editor; }

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name) {}
    virtual void getProgramName(char* name) { *name = 0; }

    virtual void getParameterLabel(VstInt32 index, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }

    // The plug-in's state: *data points at memory the plug-in owns until the next call.
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    virtual void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    virtual void canProcessReplacing(bool state = true);
    virtual void canDoubleReplacing(bool state = true);
    virtual void programsAreChunks(bool state = true);

    virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }
    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}
    // Accumulating render of the early protocol: adds into the outputs.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {}

    // Host queries.
    virtual VstInt32 getMasterVersion(); // 1 when the host gives no version
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();
    virtual bool isInputConnected(VstInt32 input);
    virtual bool isOutputConnected(VstInt32 output);

    // Value to text helpers; text must hold maxLen + 1 bytes.
    virtual void dB2string(float value, char* text, VstInt32 maxLen);
    virtual void Hz2string(float samples, char* text, VstInt32 maxLen);
    virtual void ms2string(float samples, char* text, VstInt32 maxLen);
    virtual void float2string(float value, char* text, VstInt32 maxLen);
    virtual void int2string(VstInt32 value, char* text, VstInt32 maxLen);

    // Early-protocol flags and queries.
    virtual float getVu() { return 0.0f; }
    virtual void hasVu(bool state = true);
    virtual void hasClip(bool state = true);
    virtual void canMono(bool state = true);
    virtual void setRealtimeQualities(VstInt32 qualities) { cEffect.realQualities = qualities; }
    virtual void setOfflineQualities(VstInt32 qualities) { cEffect.offQualities = qualities; }

    // Routes the 1.x opcodes to the operations above.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // The plain functions stored in the AEffect; effClose deletes the object.
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);
    static float getParameterClass(AEffect* e, VstInt32 index);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                            VstInt32 sampleFrames);

  protected:
    // Lets fill (returning the opcode's result) write a text into scratch space, then copies it
    // into the host's buffer of capacity bytes, the protocol's limit for the opcode, cut and
    // terminated. Answers 0 without a buffer.
    template <class Fill> static VstIntPtr answerText(void* hostBuffer, VstInt32 capacity, Fill fill);
    static void copyBounded(char* dst, const char* src, VstInt32 capacity);
    enum
    {
        kTextScratchSize = 2048 // generous room for what an override may write
    };

    float sampleRate;
    AEffEditor* editor;
    audioMasterCallback audioMaster;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram;
    VstInt32 blockSize;
    AEffect cEffect;

  private:
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
};

template <class Fill> VstIntPtr AudioEffect::answerText(void* hostBuffer, VstInt32 capacity, Fill fill)
{
    if (!hostBuffer || capacity <= 0)
        return 0;
    char scratch[kTextScratchSize] = {};
    const VstIntPtr result = fill(scratch);
    scratch[kTextScratchSize - 1] = 0;
    copyBounded(static_cast<char*>(hostBuffer), scratch, capacity);
    return result;
}

// Defined by the plug-in; the entry functions call it once per instance.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

#endif // QUORX_VST_AUDIOEFFECT_H
