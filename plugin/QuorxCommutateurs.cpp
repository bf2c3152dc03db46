// Quorx: the engine part of the voice switches 1000..1351 (eight blocks of 44): waveform sets,
// footage and sync, filter types, per-voice LFO waveforms, trigger modes and sync, the stage
// switches of both lines, the link of line II into line I, and the modulation-matrix selectors.
#include "Quorx.h"
#include "StoredValues.h"

#include "ParamIds.h"
#include "ProgramRecordAccess.h"

using quorx::record::StoreFloat;
using namespace quorx::stored;

namespace
{
// The oscillator's footage by sixths of the stored value, in semitones.
int64_t Footage(float x)
{
    if (!(x >= 1.0f / 6.0f))
        return 24; // below 1/6, and a NaN
    if (x < 1.0f / 3.0f)
        return 19;
    if (x < 0.5f)
        return 12;
    if (x < 2.0f / 3.0f)
        return 7;
    if (x < 5.0f / 6.0f)
        return 0;
    return -12;
}

// The slots and messages of one line's switches.
struct SwitchLine
{
    int sawTri, square, keyboard, footage; // waveform set
    int filterType;
    long waveCode, filterTypeCode;
    int lfoTrigger;          // trigger mode of the line's per-voice LFO
    int64_t lfoGateInput;    // that LFO's retrigger input, fed by the gate (source 22)
    Quorx::CordFlag lfoGate; // the gate cord is in
};
constexpr SwitchLine kSwitchLines[2] = {
    {32, 33, 34, 0, 38, kMsgOscWave1, kMsgPoles1, 18, 76, Quorx::kCordLfoGate1},
    {71, 72, 73, 39, 77, kMsgOscWave2, kMsgPoles2, 57, 77, Quorx::kCordLfoGate2},
};
constexpr int64_t kGateSource = 22;
constexpr int kSynchroSlot = 78;

// Line link: line II's oscillator and line I's oscillator mixed in mixer channel 4, whose output
// (18) becomes line I's head.
constexpr int kLineLinkSlot = 79;
constexpr int kMixSlot = 81;
constexpr int64_t kOscillator1 = 0, kOscillator2 = 3, kLinkMixOut = 18;
constexpr int64_t kLinkMixIn1 = 51, kLinkMixIn2 = 52, kAmplifier2 = 64;

// Matrix slot k: its output is source 32 + k, its input is input 102 + k. The selectors pick an
// engine input (destination) and source by table index; the last entries mean none.
constexpr int kFirstMatrixSlot = ParamSem::kNbScalars; // slot 82 + 3 k: destination, 83 + 3 k: source
constexpr int kNbDestinations = 39;                    // 38 = none
constexpr int64_t kDestinations[kNbDestinations - 1] = {
    2,  5,  6,  14, 10, 13, 17, 18, 33, 34, 25, 26, 41, 42, 63, 70, 54, 56, 72,
    74, 73, 75, 82, 86, 90, 94, 98, 84, 88, 92, 96, 100, 91, 95, 99, 93, 97, 101};
constexpr int kNbSources = 15; // 13 and 14 = none
constexpr int kNoSource = 13;
constexpr int64_t kSources[13] = {29, 30, 31, 12, 13, 14, 15, 24, 25, 26, 23, 27, 19};
constexpr int64_t kFirstMatrixOutput = 32;
constexpr int64_t kFirstMatrixInput = 102;
constexpr int kMatrixOnFloat = 1277; // "TRAPPE_MODUL"

// The table index a stored selector names: its integer part, or -1 when it lies outside
// 0..count-1 (a NaN, an infinity and a huge value included).
int SelectorIndex(float x, int count)
{
    if (!(x > -1.0f && x < static_cast<float>(count)))
        return -1;
    return static_cast<int>(x); // toward zero: -0.5 is 0
}
} // namespace

bool Quorx::ApplyVoiceSwitch(int voice, int local, float /*value*/)
{
    int positions[kNbPositions];
    const int count = ListedPositions(voice, positions);
    auto s = [this, voice](int slot) { return BlockSlot(voice, slot); };

    switch (local)
    {
    case 0: // OSC1_SAW_TRI, OSC1_SQR, OSC1_KEYB, RANGE1, OSC1_SYNCHRO
    case 1:
    case 2:
    case 20:
    case 23:
    case 10: // OSC2_SAW_TRI, OSC2_SQR, OSC2_KEYB, RANGE2
    case 11:
    case 12:
    case 21:
    {
        const bool second = (local >= 10 && local <= 12) || local == 21;
        const SwitchLine& line = kSwitchLines[second ? 1 : 0];
        const float sawTri = s(line.sawTri);
        for (int i = 0; i < count; ++i)
        {
            ParamQuor m{};
            m.position = positions[i];
            // The saw/triangle switch in thirds: off, triangle, saw.
            m.waveA = sawTri >= 2.0f / 3.0f ? 1 : 0;
            m.waveC = sawTri >= 1.0f / 3.0f && sawTri < 2.0f / 3.0f ? 1 : 0;
            m.waveB = On(s(line.square)) ? 1 : 0;
            m.fixedPitch = On(s(line.keyboard)) ? 1 : 0;
            if (!second)
                m.oscOption = On(s(kSynchroSlot)) ? 1 : 0;
            m.semitones = Footage(s(line.footage));
            SendEngine(m, line.waveCode);
        }
        return true;
    }

    case 6:  // FILTRE1_TYPE
    case 16: // FILTRE2_TYPE
    {
        const SwitchLine& line = kSwitchLines[local == 16 ? 1 : 0];
        for (int i = 0; i < count; ++i)
        {
            ParamQuor m{};
            m.position = positions[i];
            m.option = On(s(line.filterType)) ? 1 : 0;
            SendEngine(m, line.filterTypeCode);
        }
        return true;
    }

    case 7: // LFO1_WAVE, LFO1_TRIGG, LFO1_SYNC
    case 8:
    case 9:
    case 17: // LFO2_WAVE, LFO2_TRIGG, LFO2_SYNC
    case 18:
    case 19:
    {
        const int which = local >= 17 ? 1 : 0;
        const SwitchLine& line = kSwitchLines[which];
        const float trigger = s(line.lfoTrigger);
        for (int i = 0; i < count; ++i)
        {
            const int q = positions[i];
            ParamQuor m{};
            m.position = q;
            SendVoiceLfo(m, voice, which);
            // Trigger modes by thirds: one LFO for the block (every position follows the first
            // listed), one per voice restarted by its gate, one per voice running free.
            if (!(trigger >= 1.0f / 3.0f))
            {
                if (ExchangeCordFlag(q, line.lfoGate, false))
                    Unpatch(line.lfoGateInput, kGateSource, q);
                m.selector = positions[0];
            }
            else if (trigger < 2.0f / 3.0f)
            {
                if (!ExchangeCordFlag(q, line.lfoGate, true))
                    Patch(kGateSource, line.lfoGateInput, q);
                m.selector = -1;
            }
            else
            {
                if (ExchangeCordFlag(q, line.lfoGate, false))
                    Unpatch(line.lfoGateInput, kGateSource, q);
                m.selector = -1;
            }
            m.which = which;
            SendEngine(m, kMsgLfoPolyProgram);
        }
        return true;
    }

    default:
        return false;
    }
}

void Quorx::ApplyConnections(int voice, int local, float /*value*/)
{
    int positions[kNbPositions];
    const int count = ListedPositions(voice, positions);
    auto s = [this, voice](int slot) { return BlockSlot(voice, slot); };
    auto reapply = [this](int id) { setParameter(id, getParameter(id)); };
    const int voiceBase = ParamIds::kVoiceBlock * voice;
    const int switchBase = ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * voice;
    auto linked = [this](int q) { return GetCordFlag(q, kCordLineLink); };

    switch (local)
    {
    case 3: // OSC1_ON_SIN: the levels of line I follow in the form of the new sine stage
        for (int i = 0; i < count; ++i)
            ConnectSinus1(On(s(35)) ? 1 : 0, positions[i]);
        reapply(voiceBase + 8);
        return;
    case 4: // ON_HIGHT1
        for (int i = 0; i < count; ++i)
            ConnectFiltreHight1(On(s(36)) ? 1 : 0, positions[i]);
        return;
    case 5: // ON_LOW1
        for (int i = 0; i < count; ++i)
            ConnectFiltreLow1(On(s(37)) ? 1 : 0, positions[i]);
        return;

    // Line II's own stages are out of the path while it is linked into line I; unlinking applies them.
    case 13: // OSC2_ON_SIN
        for (int i = 0; i < count; ++i)
            if (!linked(positions[i]))
                ConnectSinus2(On(s(74)) ? 1 : 0, positions[i]);
        reapply(voiceBase + 32);
        return;
    case 14: // ON_HIGHT2
        for (int i = 0; i < count; ++i)
            if (!linked(positions[i]))
                ConnectFiltreHight2(On(s(75)) ? 1 : 0, positions[i]);
        return;
    case 15: // ON_LOW2
        for (int i = 0; i < count; ++i)
            if (!linked(positions[i]))
                ConnectFiltreLow2(On(s(76)) ? 1 : 0, positions[i]);
        return;

    case 22: // OSC2_DERIVE
    {
        const bool on = On(s(kLineLinkSlot));
        float mix = s(kMixSlot);
        if (!(mix >= 0.0f))
            mix = 0.0f;
        else if (mix > 1.0f)
            mix = 1.0f;
        for (int i = 0; i < count; ++i)
        {
            const int q = positions[i];
            // Line I's first stage input.
            const int64_t first = GetCordFlag(q, kCordHighPass1) ? 22
                                  : GetCordFlag(q, kCordLowPass1) ? 38
                                  : !GetCordFlag(q, kCordSine1)   ? 57
                                                                  : 47;
            ParamQuor m{};
            m.position = q;
            if (on)
            {
                m.amount = 1.0f;
                SendEngine(m, kMsgBalance);
                m.amount = mix;
                m.which = 4;
                SendEngine(m, kMsgMixerGain);
                m.amount = 1.0f - mix;
                m.which = 5;
                SendEngine(m, kMsgMixerGain);
                if (!ExchangeCordFlag(q, kCordLineLink, true))
                {
                    ConnectFiltreHight2(0, q);
                    ConnectFiltreLow2(0, q);
                    ConnectSinus2(0, q);
                    Unpatch(kAmplifier2, kOscillator2, q);
                    Unpatch(first, kOscillator1, q);
                    Patch(kOscillator1, kLinkMixIn1, q);
                    Patch(kOscillator2, kLinkMixIn2, q);
                    Patch(kLinkMixOut, first, q);
                }
            }
            else
            {
                m.amount = mix;
                SendEngine(m, kMsgBalance);
                if (ExchangeCordFlag(q, kCordLineLink, false))
                {
                    Unpatch(kLinkMixIn1, kOscillator1, q);
                    Unpatch(kLinkMixIn2, kOscillator2, q);
                    Unpatch(first, kLinkMixOut, q);
                    Patch(kOscillator1, first, q);
                    Patch(kOscillator2, kAmplifier2, q);
                    reapply(switchBase + 15);
                    reapply(switchBase + 14);
                    reapply(switchBase + 13);
                }
            }
        }
        return;
    }

    default: // 24..43: matrix selectors, while the matrix trap door is open
    {
        if (local < 24 || local >= 24 + 2 * kNbMatrixSlots || !On(ProgramFloat(kMatrixOnFloat)))
            return;
        const int k = (local - 24) / 2;
        const int64_t output = kFirstMatrixOutput + k;
        const int64_t input = kFirstMatrixInput + k;
        if ((local - 24) % 2 == 0)
        {
            const int j = SelectorIndex(s(kFirstMatrixSlot + 3 * k), kNbDestinations);
            for (int i = 0; i < count && j >= 0; ++i)
            {
                const int q = positions[i];
                const int64_t previous = mMatrixInput[k][q].load(std::memory_order_relaxed);
                if (previous >= 0)
                    Unpatch(previous, output, q);
                if (j < kNbDestinations - 1)
                {
                    Patch(output, kDestinations[j], q);
                    mMatrixInput[k][q].store(kDestinations[j], std::memory_order_relaxed);
                }
                else
                {
                    mMatrixInput[k][q].store(-1, std::memory_order_relaxed);
                }
            }
        }
        else
        {
            const int sourceSlot = kFirstMatrixSlot + 3 * k + 1;
            const int j = SelectorIndex(s(sourceSlot), kNbSources);
            for (int i = 0; i < count; ++i)
            {
                const int q = positions[i];
                const int64_t previous = mMatrixSource[k][q].load(std::memory_order_relaxed);
                if (previous >= 0)
                    Unpatch(input, previous, q);
                if (j < 0)
                {
                    // Outside the table: no source, and the program says so from now on.
                    mMatrixSource[k][q].store(-1, std::memory_order_relaxed);
                    if (mProgram != nullptr)
                        StoreFloat(mProgram->sem[voice].slot(sourceSlot), static_cast<float>(kNoSource));
                }
                else if (j < kNoSource)
                {
                    Patch(kSources[j], input, q);
                    mMatrixSource[k][q].store(kSources[j], std::memory_order_relaxed);
                }
                else
                {
                    mMatrixSource[k][q].store(-1, std::memory_order_relaxed);
                }
            }
        }
        return;
    }
    }
}
