// Fuzz target: arbitrary bytes handed to the instrument as a VST chunk (effSetChunk), raw or laid
// over a valid record in either byte order; then the instrument must read back a whole record with
// its tuning in range, answer its name within the host's buffer and render finite audio.
#include "ParamProgramme.h"
#include "audioeffect.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

VstIntPtr VSTCALLBACK HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// An instrument opened, prepared and resumed as a host does, and closed as it closes it.
struct Instrument
{
    Instrument()
    {
        AudioEffect* object = createEffectInstance(&HostCallback);
        check(object != nullptr);
        effect = object->getAeffect();
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        for (int c = 0; c < 10; ++c)
            outputs[c] = buffers[c];
    }
    ~Instrument() { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }

    void render()
    {
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        note.midiData[0] = static_cast<char>(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&note);
        effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0.0f);
        for (int block = 0; block < 3; ++block)
        {
            effect->processReplacing(effect, nullptr, outputs, kFrames);
            for (int c = 0; c < effect->numOutputs; ++c)
                for (int i = 0; i < kFrames; ++i)
                    check(std::isfinite(buffers[c][i]));
        }
        note.midiData[0] = static_cast<char>(0x80);
        effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0.0f);
        effect->processReplacing(effect, nullptr, outputs, kFrames);
    }

    static constexpr int kFrames = 128;
    AEffect* effect = nullptr;
    float buffers[10][kFrames] = {};
    float* outputs[10] = {};
};

// A valid record with values all over the 0..1 range, for inputs to be laid over.
std::vector<uint8_t> BaseRecord(bool swapped)
{
    ParamProgramme p{};
    p.setToDefaultV1();
    for (int i = 0; i < 1348; ++i)
        if (ParamProgrammeV1::hasFloat(i) && (i % 3) == 0)
            p.floatAt(i) = static_cast<float>((i * 29) % 97) / 96.0f;
    std::strcpy(p.pathName, "Factory/Brass/Horns 1");
    std::strcpy(p.programName, "Fuzz");
    p.controlMapId = 1;
    if (swapped)
        p.swapChunk(sizeof p);
    std::vector<uint8_t> bytes(sizeof p);
    std::memcpy(bytes.data(), &p, sizeof p);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh instrument per input: every run starts from the same state and reproduces alone.
    Instrument instrument;
    AEffect* e = instrument.effect;

    // First byte: 0 the bytes are the chunk; 1, 2 they are laid (xor) over a native or a
    // byte-reversed record, which keeps most of it valid.
    std::vector<uint8_t> chunk;
    const int mode = size > 0 ? data[0] % 3 : 0;
    const uint8_t* body = size > 0 ? data + 1 : data;
    const size_t length = size > 0 ? size - 1 : 0;
    if (mode == 0)
    {
        chunk.assign(body, body + length); // exactly the host's bytes, so a read past them is caught
    }
    else
    {
        chunk = BaseRecord(mode == 2);
        for (size_t i = 0; i < length && i < chunk.size(); ++i)
            chunk[i] ^= body[i];
    }
    e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()),
                  chunk.empty() ? nullptr : chunk.data(), 0.0f);

    void* out = nullptr;
    check(e->dispatcher(e, effGetChunk, 0, 0, &out, 0.0f) == static_cast<VstIntPtr>(sizeof(ParamProgramme)));
    check(out != nullptr);
    // The tuning taken (floats 1336..1344) lies in 0..1: it goes on to the preferences file and to
    // every later instance.
    for (int i = 1336; i <= 1344; ++i)
    {
        float tuning;
        std::memcpy(&tuning, static_cast<const uint8_t*>(out) + 4 * i, sizeof tuning);
        check(tuning >= 0.0f && tuning <= 1.0f);
    }
    char name[kVstMaxProgNameLen + 8];
    std::memset(name, 0x7F, sizeof name);
    e->dispatcher(e, effGetProgramName, 0, 0, name, 0.0f);
    check(std::memchr(name, '\0', kVstMaxProgNameLen) != nullptr);
    for (size_t i = kVstMaxProgNameLen; i < sizeof name; ++i)
        check(name[i] == 0x7F);

    instrument.render();
    return 0;
}
