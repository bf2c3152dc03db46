// A stand-in for the instrument's bundle: a small synth that writes what its host asks of it to the
// file named by QUORX_PROBE_LOG, one line per request, so tests can see the application's requests.
#include "audioeffectx.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Lines stand in the log in the order of the host's calls, beginning with the vendor and product
// from the constructor. The audio output is silence, so the file is the only result to look at.
class ProbePlugin : public AudioEffectX
{
  public:
    explicit ProbePlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 1)
    {
        setNumInputs(0);
        setNumOutputs(2);
        setUniqueID(CCONST('Q', 'p', 'r', 'b'));
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        // Appending lets a later instance add to the lines of an earlier one. Without the
        // variable, or when the file can't be opened, log stays null and write does nothing.
        if (const char* path = std::getenv("QUORX_PROBE_LOG"))
            log = std::fopen(path, "a");
        // Zeroed, so that a host that fills in neither name still leaves valid empty strings to
        // print.
        char vendor[kVstMaxVendorStrLen] = {};
        char product[kVstMaxProductStrLen] = {};
        getHostVendorString(vendor);
        getHostProductString(product);
        write("vendor %s\nproduct %s\n", vendor, product);
    }

    ~ProbePlugin() override
    {
        if (log != nullptr)
            std::fclose(log);
    }

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override
    {
        // The request is only noted here; the base class still handles it like every other opcode
        // and supplies the result.
        if (opcode == effSetEditKnobMode)
            write("knob %d %ld\n", index, static_cast<long>(value));
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }

    void processReplacing(float**, float** outputs, VstInt32 sampleFrames) override
    {
        // Asked once per instance, in the first block; otherwise each audio block would add a
        // line.
        if (!timeReported)
        {
            timeReported = true;
            const VstTimeInfo* time = getTimeInfo(kVstTempoValid | kVstTimeSigValid);
            if (time != nullptr)
                write("time flags %d tempo %g sig %d/%d playing %d\n", time->flags, time->tempo,
                      time->timeSigNumerator, time->timeSigDenominator, (time->flags & kVstTransportPlaying) ? 1 : 0);
            else
                write("time none\n");
        }
        for (VstInt32 i = 0; i < sampleFrames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }

    VstInt32 processEvents(VstEvents* events) override
    {
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* e = events->events[i];
            if (e->type != kVstMidiType)
                continue;
            // The cast is valid only after the type check above; other event types have a
            // different layout.
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
            // midiData holds plain chars, which may be signed: without the mask a status byte of
            // 0x90 could print as ffffff90.
            write("midi %02x %02x %02x at %d\n", midi->midiData[0] & 0xFF, midi->midiData[1] & 0xFF,
                  midi->midiData[2] & 0xFF, midi->deltaFrames);
        }
        return 1;
    }

    void resume() override { wantEvents(); }

    // Hands out a pointer into this object, not a copy: it ends with the instance, and the next
    // accepted setChunk changes the bytes behind it.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        *data = chunk;
        return sizeof(chunk);
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        // Logged before the size is checked, so a chunk of the wrong size is visible too, although
        // it leaves the stored 16 bytes as they were.
        write("setchunk %d %d\n", byteSize, isPreset ? 1 : 0);
        if (byteSize == static_cast<VstInt32>(sizeof(chunk)))
            std::memcpy(chunk, data, sizeof(chunk));
        return 1;
    }

    bool getEffectName(char* name) override
    {
        // vst_strncpy puts its terminating zero at the index given as the limit, so the limit must
        // be one less than the buffer's size.
        vst_strncpy(name, "QuorxProbe", kVstMaxEffectNameLen - 1);
        return true;
    }
    VstInt32 canDo(char* text) override { return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1; }

  private:
    template <typename... Args> void write(const char* format, Args... args)
    {
        if (log == nullptr)
            return;
        std::fprintf(log, format, args...);
        // Flushed per line so that a test in another process can read it at once and nothing is
        // lost if the host is killed.
        std::fflush(log);
    }

    std::FILE* log = nullptr;
    bool timeReported = false;
    char chunk[16] = {'p', 'r', 'o', 'b', 'e'};
};
} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    // Ownership passes to the host; the SDK's dispatcher deletes the instance on effClose, which
    // also closes the log.
    return new ProbePlugin(audioMaster);
}
