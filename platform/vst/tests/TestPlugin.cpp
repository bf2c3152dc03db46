// A tiny instrument built on our AudioEffectX and entry, for the entry and host tests: a held
// note sounds as a constant level on both outputs.
#include "audioeffectx.h"

#include <cstring>

namespace
{
// Turns MIDI notes into a gate and lets a test read back what the host told the plug-in.
// processEvents sets the gate, and both process methods read it for each sample, at a level that
// parameter 0 or a chunk can change. The query codes here are indexes for vendorSpecific, which
// answers with a plain number.
constexpr VstInt32 kFlagsQuery = CCONST('f', 'l', 'g', 's');
constexpr VstInt32 kTempoQuery = CCONST('t', 'm', 'p', 'o');    // tempo * 1000, or -1 without time info
constexpr VstInt32 kPositionQuery = CCONST('s', 'p', 'o', 's'); // sample position

class TestPlugin : public AudioEffectX
{
  public:
    explicit TestPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 2)
    {
        setNumInputs(0);
        setNumOutputs(2);
        setUniqueID(CCONST('Q', 't', 's', 't'));
        canProcessReplacing();
        programsAreChunks();
        isSynth();
    }

    void processReplacing(float**, float** outputs, VstInt32 sampleFrames) override
    {
        for (VstInt32 i = 0; i < sampleFrames; ++i)
            outputs[0][i] = outputs[1][i] = held ? level : 0.0f;
    }

    // Adds to what the buffers already hold, where processReplacing overwrites them.
    void process(float**, float** outputs, VstInt32 sampleFrames) override
    {
        for (VstInt32 i = 0; i < sampleFrames; ++i)
        {
            outputs[0][i] += held ? level : 0.0f;
            outputs[1][i] += held ? level : 0.0f;
        }
    }

    // The gate follows the last note event in the list: keys are not told apart and event offsets
    // are not read, so a change covers the whole next block.
    VstInt32 processEvents(VstEvents* events) override
    {
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            VstEvent* e = (&events->events[0])[i];
            if (e->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<VstMidiEvent*>(e);
            // Drops the channel and any sign extension of the byte: 0x93 becomes 0x90. A note on
            // with velocity 0 counts as a release below.
            const int status = midi->midiData[0] & 0xF0;
            const int velocity = midi->midiData[2] & 0x7F;
            if (status == 0x90 && velocity > 0)
                held = true;
            else if (status == 0x80 || status == 0x90)
                held = false;
        }
        return 1;
    }

    void resume() override { wantEvents(); }
    void setParameter(VstInt32 index, float value) override
    {
        if (index == 0)
            level = value;
    }
    float getParameter(VstInt32 index) override { return index == 0 ? level : 0.0f; }

    // The host gets a pointer into this object, so the bytes live no longer than the instance and
    // the next call rewrites them; those after level stay zero.
    VstInt32 getChunk(void** data, bool) override
    {
        std::memcpy(chunk, &level, sizeof(level));
        *data = chunk;
        return sizeof(chunk);
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool) override
    {
        // A shorter chunk leaves the level as it was.
        if (byteSize >= static_cast<VstInt32>(sizeof(level)))
            std::memcpy(&level, data, sizeof(level));
        return 1;
    }

    bool getEffectName(char* name) override
    {
        vst_strncpy(name, "QuorxTestPlugin", kVstMaxEffectNameLen - 1);
        return true;
    }
    VstInt32 canDo(char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1; }

    // Reports what the base class learnt from the host: its flags and its time info.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void*, float) override
    {
        if (index == kFlagsQuery)
            return (standaloneHost ? 1 : 0) | (audioUnitHost ? 2 : 0);
        if (index == kTempoQuery || index == kPositionQuery)
        {
            // value is passed on as the time-info filter; a tempo of 120.5 comes back as 120500.
            const VstTimeInfo* time = getTimeInfo(static_cast<VstInt32>(value));
            if (!time)
                return -1;
            return static_cast<VstIntPtr>(index == kTempoQuery ? time->tempo * 1000.0 : time->samplePos);
        }
        return 0;
    }

  private:
    bool held = false;
    float level = 0.25f;
    char chunk[8] = {};
};
} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    // No effect exists yet, hence the null first argument; createInstance has already turned away
    // a null callback.
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return new TestPlugin(audioMaster);
}
