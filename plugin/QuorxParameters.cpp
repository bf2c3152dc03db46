// Quorx: parameter reads and writes of the program record, the chunk, and the MIDI-learn test.
#include "Quorx.h"

#include "ParamIds.h"
#include "ProgramRecordAccess.h"
#include "QuorxEdit.h"

#include <cstring>

namespace
{
// Program floats are written by the audio, host and editor threads: each float is read and
// written whole (relaxed atomics on its bits, a plain move on x86).
inline void StoreFloat(float& slot, float value)
{
    __atomic_store(&slot, &value, __ATOMIC_RELAXED);
}
inline float LoadFloat(const float& slot)
{
    float value;
    __atomic_load(&slot, &value, __ATOMIC_RELAXED);
    return value;
}
} // namespace

float Quorx::SelectionValue(int64_t index, int64_t count)
{
    // An empty list has no entry to point at: 0 rather than a division by zero.
    if (count <= 0)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(count);
}

float Quorx::getParameterEx(int id, const ParamProgramme* program) const
{
    const ParamProgramme* source = program != nullptr ? program : mProgram;
    if (source == nullptr)
        return 0.0f;
    const int index = ParamFloatIndex(id);
    if (index < 0)
        return 0.0f;
    // The slot itself, read whole (the const floatAt would copy it with a plain read first).
    return LoadFloat(const_cast<ParamProgramme*>(source)->floatAt(index));
}

void Quorx::setParameterEx(int id, float value, ParamProgramme* program)
{
    ParamProgramme* target = program != nullptr ? program : mProgram;
    if (target == nullptr)
        return;
    const int index = ParamFloatIndex(id);
    if (index >= 0)
        StoreFloat(target->floatAt(index), value);
    if (target != mProgram)
        return;

    // The editor hears of the change before the engine follows it.
    if (QuorxEdit* edit = getInstrumentEditor())
        edit->setParameter(id, value);
    if (id >= ParamIds::kFirstTuning && id <= ParamIds::kLastTuning)
        mTuningChanged = true;
    ApplyParameter(id, value);
}

namespace
{
// Voice-extra locals whose switches rewire patch cords: the sine, high-pass and low-pass stages of
// both lines, the line link and the twenty matrix selectors.
bool IsCordSwitch(int local)
{
    return (local >= 3 && local <= 5) || (local >= 13 && local <= 15) || local == 22 || local >= 24;
}
} // namespace

void Quorx::ApplyParameter(int id, float value)
{
    using namespace ParamIds;
    constexpr int kLastVoice = kFirstGlobal - 1;                                 // 495
    constexpr int kLastVoiceExtra = kFirstVoiceExtra + 8 * kVoiceExtraBlock - 1; // 1351
    constexpr int kLastPatchReference = kFirstPerformance + 7;                   // 2007

    if (id >= 0 && id <= kLastVoice)
    {
        ApplyVoiceParameter(id / kVoiceBlock, id % kVoiceBlock);
    }
    else if (id >= kFirstGlobal && id < kNbVstParameters)
    {
        ApplyGlobalParameter(id, value); // hook: global parameters
    }
    else if (id >= kFirstVoiceExtra && id <= kLastVoiceExtra)
    {
        const int voice = (id - kFirstVoiceExtra) / kVoiceExtraBlock;
        const int local = (id - kFirstVoiceExtra) % kVoiceExtraBlock;
        if (IsCordSwitch(local))
        {
            ApplyConnections(voice, local, value); // hook: stage switches, line link, matrix
        }
        else if (!ApplyVoiceSwitch(voice, local, value)) // hook: waveforms, filter types, LFO modes
        {
            // Until the switches are handled, an LFO setting still reaches the LFO.
            int positions[kNbPositions];
            const int count = ListedPositions(voice, positions);
            const int which = (local >= 7 && local <= 9) ? 0 : (local >= 17 && local <= 19) ? 1 : -1;
            for (int i = 0; which >= 0 && i < count; ++i)
            {
                ParamQuor record{};
                record.position = positions[i];
                SendVoiceLfo(record, voice, which);
            }
        }
    }
    else if (id >= kFirstPerformance && id <= kLastPatchReference)
    {
        ApplyPatchReferences();
    }
    else if (id > kLastPatchReference && id <= kLastPerformance)
    {
        ApplyGlobalParameter(id, value); // hook: performance parameters
    }
}

float Quorx::getParameter(VstInt32 id)
{
    return getParameterEx(id, nullptr);
}

void Quorx::setParameter(VstInt32 id, float value)
{
    setParameterEx(id, value, nullptr);
}

void Quorx::setParameterAutomated(VstInt32 id, float value)
{
    if (id < ParamIds::kNbVstParameters)
        AudioEffectX::setParameterAutomated(id, value);
    else
        setParameter(id, value);
}

float Quorx::getParameterValue(int id, const ParamProgramme* program) const
{
    return getParameterEx(id, program);
}

void Quorx::setParameterValue(int id, ParamProgramme* program, float value)
{
    setParameterEx(id, value, program);
}

bool Quorx::TestParametreMidi(int id)
{
    long local = 0, voice = 0, kind = 0, base = 0;
    TransformIndexMultiToIndexVoix(id, local, voice, kind, base);
    switch (kind)
    {
    case ParamIds::kKindVoice:
        return true;
    case ParamIds::kKindGlobal:
        return local != 50 && local != 51; // pitch bend and modulation wheel are fixed controllers
    case ParamIds::kKindVoiceExtra:
        switch (local)
        {
        case 0:
        case 1:
        case 2:
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 16:
        case 17:
        case 19:
        case 20:
        case 21:
        case 23:
            return true;
        default:
            return false;
        }
    default:
        return (local >= 40 && local <= 51) || (local >= 81 && local <= 87);
    }
}

VstInt32 Quorx::getChunk(void** data, bool isPreset)
{
    if (mProgram == nullptr)
    {
        *data = nullptr;
        return 0;
    }
    const int id = mControlManager.getClient().getCurrentId();
    if (id >= 0)
        quorx::record::StoreControlMapId(*mProgram, id);
    // The host copies what it is handed while the audio thread may change the live record: it
    // gets a copy taken word by word.
    quorx::record::CopyRecord(mChunkCopy, *mProgram);
    *data = &mChunkCopy;
    return static_cast<VstInt32>(sizeof(ParamProgramme));
}

void Quorx::QuorxDefaut()
{
    if (mProgram == nullptr)
        return;
    // Made aside and copied in word by word: the fields the defaults leave alone keep their values.
    ParamProgramme fresh;
    quorx::record::CopyRecord(fresh, *mProgram);
    fresh.controlMapId = 0;
    fresh.setToDefaultV1();
    quorx::record::CopyRecord(*mProgram, fresh);
}

ParamProgramme Quorx::getDefaultChunk() const
{
    return makeDefaultChunk();
}

ParamProgramme Quorx::getCurrentChunk() const
{
    ParamProgramme copy{};
    if (mProgram != nullptr)
        quorx::record::CopyRecord(copy, *mProgram);
    return copy;
}
