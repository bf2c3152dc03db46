// Quorx: the engine part of the voice parameters 0..495 (eight blocks of 62), the position lists
// that say which voice positions play each block, the patch references that rebuild them, and
// the cord flags and patch cords the voice setters share.
#include "Quorx.h"
#include "StoredValues.h"

#include "ParamConverters.h"
#include "ParamIds.h"
#include "ProgramRecordAccess.h"

using namespace quorx::params;
using quorx::record::LoadFloat;
using namespace quorx::stored;

namespace
{
// The slots and messages of one synthesis line (I, II) of a voice block.
struct Line
{
    int width, noise, accord; // oscillator: pulse width, noise, chord offset
    int highCutoff, highResonance, lowCutoff, lowResonance;
    int vcfLevel, vcaLevel, sineLevel;
    int lfoRate, lfoWave, lfoSync, pwmDepth;
    long oscCode, highCode, lowCode, vcaCode, pwmCode;
    int64_t levelInput, sineInput; // voice-mixer inputs of the line and its sine
    Quorx::CordFlag sineFlag, pwmFlag;
    int64_t pwmSource, pwmInput; // per-voice LFO into the oscillator's PWM input
};

// clang-format off
constexpr Line kLines[2] = {
    // oscillator | filters | vcf, vca, sine levels | LFO rate, wave, sync, PWM depth | codes | mixer inputs | flags | PWM cord
    {1,  3,  4,    5,  6,  7,  8,  9,  10, 2,  15, 17, 19, 16, kMsgOscShape1, kMsgFilter1, kMsgFilter3, kMsgVcaLevel1, kMsgPwmDepth1, 0, 1, Quorx::kCordSine1, Quorx::kCordPwm1, 29, 4},
    {40, 42, 43,   44, 45, 46, 47, 48, 49, 41, 54, 56, 58, 55, kMsgOscShape2, kMsgFilter2, kMsgFilter4, kMsgVcaLevel2, kMsgPwmDepth2, 2, 3, Quorx::kCordSine2, Quorx::kCordPwm2, 30, 12},
};
// clang-format on

// Envelope slots: filter envelopes (0, 2) take their initial and attack levels from the block and
// sustain at 0; amplifier envelopes (1, 3) start at 0, attack to 1 and take their sustain level.
struct Envelope
{
    int attack, decay, release, initialLevel, attackLevel, sustainLevel; // -1: fixed value
};
constexpr Envelope kEnvelopes[4] = {
    {20, 21, 23, 24, 25, -1}, {26, 27, 29, -1, -1, 28}, {59, 60, 62, 63, 64, -1}, {65, 66, 68, -1, -1, 67}};

constexpr int kDetuneSlot = 80;
constexpr int kMixSlot = 81;
constexpr int kLineLinkSlot = 79;
constexpr int kFirstModulationLocal = 52;
constexpr int kFirstPatchReferenceFloat = 1136;

// The voice block a stored patch reference names: integer part, clamped to 0..7 (NaN: 0).
int BlockOf(float reference)
{
    if (!(reference >= 0.0f))
        return 0;
    if (reference >= 7.0f)
        return 7;
    return static_cast<int>(reference);
}

bool ValidBlock(int block)
{
    return block >= 0 && block < Quorx::kNbBlocks;
}
} // namespace

// --- Shared state ---------------------------------------------------------------------------------

int Quorx::ListedPositions(int block, int* positions) const
{
    if (!ValidBlock(block))
        return 0;
    int64_t count = mPositionCount[block].load(std::memory_order_acquire);
    if (count > kNbPositions)
        count = kNbPositions;
    int listed = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t position = mPositions[block][i].load(std::memory_order_relaxed);
        if (position >= 0 && position < kNbPositions)
            positions[listed++] = static_cast<int>(position);
    }
    return listed;
}

void Quorx::ClearPositionLists()
{
    for (int block = 0; block < kNbBlocks; ++block)
    {
        mPositionCount[block].store(0, std::memory_order_release);
        for (auto& entry : mPositions[block])
            entry.store(-1, std::memory_order_relaxed);
    }
}

void Quorx::AddPosition(int block, int position)
{
    if (!ValidBlock(block) || position < 0 || position >= kNbPositions)
        return;
    const int64_t count = mPositionCount[block].load(std::memory_order_relaxed);
    if (count >= kNbPositions)
        return;
    mPositions[block][count].store(position, std::memory_order_relaxed);
    mPositionCount[block].store(count + 1, std::memory_order_release);
}

void Quorx::SetAllPositionsToBlock(int block)
{
    ClearPositionLists();
    const int target = BlockOf(static_cast<float>(block));
    for (int position = 0; position < kNbPositions; ++position)
        AddPosition(target, position);
}

float Quorx::BlockSlot(int block, int slot) const
{
    if (mProgram == nullptr || !ValidBlock(block) || slot < 0 || slot >= ParamSem::kNbFloats)
        return 0.0f;
    return LoadFloat(mProgram->sem[block].slot(slot));
}

float Quorx::ProgramFloat(int index) const
{
    if (mProgram == nullptr || !ParamProgrammeV1::hasFloat(index))
        return 0.0f;
    return LoadFloat(mProgram->floatAt(index));
}

bool Quorx::GetCordFlag(int position, CordFlag flag) const
{
    if (position < 0 || position >= kNbPositions || flag < 0 || flag >= kNbCordFlags)
        return false;
    return mCordFlags[position][flag].load(std::memory_order_relaxed) != 0;
}

bool Quorx::ExchangeCordFlag(int position, CordFlag flag, bool on)
{
    if (position < 0 || position >= kNbPositions || flag < 0 || flag >= kNbCordFlags)
        return on; // no such flag: report it already in the state asked for, so nothing is rewired
    return mCordFlags[position][flag].exchange(on ? 1 : 0, std::memory_order_relaxed) != 0;
}

void Quorx::Patch(int64_t source, int64_t input, int64_t position)
{
    ParamQuor record{};
    record.selector = source;
    record.which = input;
    record.position = position;
    SendEngine(record, kCordPatch);
}

void Quorx::Unpatch(int64_t input, int64_t source, int64_t position)
{
    ParamQuor record{};
    record.selector = source;
    record.which = input;
    record.position = position;
    SendEngine(record, kCordFree);
}

void Quorx::ResetParameterState()
{
    for (auto& position : mCordFlags)
        for (auto& flag : position)
            flag.store(0, std::memory_order_relaxed);
    for (int k = 0; k < kNbMatrixSlots; ++k)
        for (int q = 0; q < kNbPositions; ++q)
        {
            mMatrixInput[k][q].store(-1, std::memory_order_relaxed);
            mMatrixSource[k][q].store(-1, std::memory_order_relaxed);
        }
}

// --- Messages -------------------------------------------------------------------------------------

void Quorx::SendVoiceLfo(ParamQuor& record, int block, int which)
{
    const Line& line = kLines[which != 0 ? 1 : 0];
    const float rate = BlockSlot(block, line.lfoRate);
    record.which = which != 0 ? 1 : 0;
    record.waveform = LfoWaveform(BlockSlot(block, line.lfoWave));
    if (BlockSlot(block, line.lfoSync) >= 0.5f)
    {
        record.division = ParamToSyncLfo(rate);
        record.tempo = static_cast<float>(CurrentTempo());
        record.tempoSync = 1;
    }
    else
    {
        record.tempo = 120.0f;
        record.tempoSync = 0;
        record.division = 1;
    }
    record.rate = ParamToLfoSpeed(rate);
    SendEngine(record, kMsgLfoPoly);
}

void Quorx::ApplyVoiceParameter(int block, int local)
{
    int positions[kNbPositions];
    const int count = ListedPositions(block, positions);
    auto s = [this, block](int slot) { return BlockSlot(block, slot); };

    // Locals 24..47 and 51 are line II's counterparts of line I's.
    const bool second = (local >= 24 && local <= 47) || local == 51;
    const Line& line = kLines[second ? 1 : 0];

    for (int i = 0; i < count; ++i)
    {
        const int q = positions[i];
        ParamQuor m{};
        m.position = q;
        switch (local)
        {
        case 0:  // LFO1_SPEED
        case 24: // LFO2_SPEED
            SendVoiceLfo(m, block, second ? 1 : 0);
            break;

        case 1:  // LFO1_DEPTH_PWM
        case 25: // LFO2_DEPTH_PWM
        {
            const float depth = s(line.pwmDepth);
            m.which = second ? 1 : 0;
            m.valueA = ParamToAmountPwm(depth);
            SendEngine(m, line.pwmCode);
            // The LFO feeds the pulse width only while a depth is set.
            if (depth != 0.0f)
            {
                if (!ExchangeCordFlag(q, line.pwmFlag, true))
                    Patch(line.pwmSource, line.pwmInput, q);
            }
            else if (ExchangeCordFlag(q, line.pwmFlag, false))
            {
                Unpatch(line.pwmInput, line.pwmSource, q);
            }
            break;
        }

        case 2: // OSC1_WIDTH, OSC1_NOISE, OSC1_ACCORD
        case 3:
        case 50:
        case 26: // OSC2_WIDTH, OSC2_NOISE, OSC2_ACCORD
        case 27:
        case 51:
            m.width = 1.0f - ParamToWidth(s(line.width));
            m.amount = ParamToVolNoise(s(line.noise));
            m.semitones = ParamToAccord(s(line.accord));
            SendEngine(m, line.oscCode);
            break;

        case 4: // high-pass and low-pass of line I
        case 5:
        case 6:
        case 7:
        case 28: // of line II
        case 29:
        case 30:
        case 31:
            m.cutoff = ParamToFreq(s(line.highCutoff));
            m.resonance = ParamToResonnance(s(line.highResonance));
            SendEngine(m, line.highCode);
            m.cutoff = ParamToFreq(s(line.lowCutoff));
            m.resonance = ParamToResonnance(s(line.lowResonance));
            SendEngine(m, line.lowCode);
            break;

        case 8: // LEVEL_VCF1, VOLUME_VCA1
        case 19:
        case 32: // LEVEL_VCF2, VOLUME_VCA2
        case 43:
        {
            const float vcf = ParamToVolVcf(s(line.vcfLevel));
            const float vca = ParamToVolVca(s(line.vcaLevel));
            if (!GetCordFlag(q, line.sineFlag))
            {
                m.amount = vcf * vca;
                SendEngine(m, line.vcaCode);
            }
            else
            {
                // With the sine stage in, the filter level goes to the line's mixer input.
                m.amount = vcf;
                m.which = line.levelInput;
                SendEngine(m, kMsgMixerGain);
                m.amount = vca;
                if (second)
                    m.valueA = 0.0f;
                SendEngine(m, line.vcaCode);
            }
            break;
        }

        case 9:  // OSC1_SINUS
        case 33: // OSC2_SINUS
            m.amount = ParamToVolSinus(s(line.sineLevel));
            m.which = line.sineInput;
            SendEngine(m, kMsgMixerGain);
            break;

        case 10: // envelope 0: INIT_LEVEL_VCF1 .. RELEASE_TEMPS_VCF1
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: // envelope 1: ATTACK_TEMPS_VCA1 .. RELEASE_TEMPS_VCA1
        case 16:
        case 17:
        case 18:
        case 34: // envelope 2
        case 35:
        case 36:
        case 37:
        case 38:
        case 39: // envelope 3
        case 40:
        case 41:
        case 42:
        {
            const int which = local <= 14 ? 0 : local <= 18 ? 1 : local <= 38 ? 2 : 3;
            const Envelope& e = kEnvelopes[which];
            m.which = which;
            m.envelope[0] = ParamToMilliSecAttaque(s(e.attack));
            m.envelope[1] = ParamToMilliSecDecay(s(e.decay));
            m.envelope[2] = ParamToMilliSecRelease(s(e.release));
            m.envelope[3] = e.initialLevel >= 0 ? -ParamToInitialLevel(s(e.initialLevel)) : 0.0f;
            m.envelope[4] = e.attackLevel >= 0 ? ParamToAttaqueLevel(s(e.attackLevel)) : 1.0f;
            m.envelope[5] = e.sustainLevel >= 0 ? Unit(s(e.sustainLevel)) : 0.0f;
            SendEngine(m, kMsgEnvelope);
            break;
        }

        case 20: // INITIAL_BRILLANCE1, AFTER_BRILLANCE1, INITIAL_BRILLANCE2, AFTER_BRILLANCE2
        case 22:
        case 44:
        case 46:
            m.valueA = Unit(s(11));
            m.valueB = Unit(s(13));
            SendEngine(m, kMsgFilterAmounts1);
            SendEngine(m, kMsgFilterAmounts3);
            m.valueA = Unit(s(50));
            m.valueB = Unit(s(52));
            SendEngine(m, kMsgFilterAmounts2);
            SendEngine(m, kMsgFilterAmounts4);
            break;

        case 21: // INITIAL_LEVEL1, AFTER_LEVEL1, INITIAL_LEVEL2, AFTER_LEVEL2
        case 23:
        case 45:
        case 47:
            m.valueA = Unit(s(12));
            m.valueB = Unit(s(14));
            SendEngine(m, kMsgVcaAmounts1);
            m.valueA = Unit(s(51));
            m.valueB = Unit(s(53));
            SendEngine(m, kMsgVcaAmounts2);
            break;

        case 48: // DETUNE, reversed: 0 sharpens to 1.032354, 1 flattens to 0.97
            m.factor = ParamToFineTune(1.0f - s(kDetuneSlot));
            SendEngine(m, kMsgPitchFactorA2);
            break;

        case 49: // MIXE
        {
            const float mix = Unit(s(kMixSlot));
            if (s(kLineLinkSlot) >= 0.5f)
            {
                // Line II feeds line I: the balance is made in the voice mixer.
                m.amount = mix;
                m.which = 4;
                SendEngine(m, kMsgMixerGain);
                m.amount = 1.0f - mix;
                m.which = 5;
                SendEngine(m, kMsgMixerGain);
            }
            else
            {
                m.amount = mix;
                SendEngine(m, kMsgBalance);
            }
            break;
        }

        default: // 52..61: amount of modulation slot k
        {
            const int k = local - kFirstModulationLocal;
            if (k < 0 || k >= kNbMatrixSlots)
                return;
            const float amount = s(ParamSem::kNbScalars + 3 * k + 2);
            m.which = k;
            m.amount = amount == 1.0f ? 1.0f : amount == -1.0f ? -1.0f : ParamToGainModul(amount);
            SendEngine(m, kMsgMatrixAmount);
            break;
        }
        }
    }
}

// --- Patch references -----------------------------------------------------------------------------

void Quorx::ApplyPatchReferences()
{
    ClearPositionLists();
    for (int position = 0; position < kNbPositions; ++position)
        AddPosition(BlockOf(ProgramFloat(kFirstPatchReferenceFloat + position)), position);
    // Each block's values reach the positions that play it now.
    setSinglePatch();
}
