// Quorx: the stages that the voice switches put into and take out of each synthesis line (high-pass
// filter, low-pass filter, sine stage through the voice mixer), and the voice preselections: the
// built-in line settings and the per-line user memory.
#include "Quorx.h"

#include "ProgramRecordAccess.h"

using quorx::record::LoadFloat;
using quorx::record::StoreFloat;

namespace
{
// The engine sources (outputs) and inputs of one line's chain: head -> [high-pass] -> [low-pass] ->
// amplifier input, or with the sine stage in -> mixer input, the mixer output then feeding the
// amplifier and the oscillator's second output the mixer's second input.
struct Chain
{
    int64_t head;                 // oscillator output (line I: 18, the third mixer output, while linked)
    int64_t highIn, highOut;      // high-pass filter
    int64_t lowIn, lowOut;        // low-pass filter
    int64_t mixIn, mixSecondIn;   // voice-mixer inputs of the line and of the oscillator's second output
    int64_t mixOut, secondOutput; // mixer output of the line; the oscillator's second output
    int64_t ampIn;                // amplifier audio input
    Quorx::CordFlag sine, high, low;
};

constexpr Chain kChains[2] = {
    {0, 22, 6, 38, 8, 47, 48, 16, 1, 57, Quorx::kCordSine1, Quorx::kCordHighPass1, Quorx::kCordLowPass1},
    {3, 30, 7, 46, 9, 49, 50, 17, 4, 64, Quorx::kCordSine2, Quorx::kCordHighPass2, Quorx::kCordLowPass2},
};
constexpr int64_t kLinkedHead = 18; // line I's head while line II is linked into it

// --- Preselections ----------------------------------------------------------------------------------
// A line is 39 consecutive slots of a voice block (line I from slot 0, line II from slot 39); the
// preselections write the relative slots below and leave the footage (0) and the oscillator
// transpose (4) alone.
constexpr int kLineSlots = 39;
constexpr int kNbRowSlots = 26;
// width, sine level, noise, high-pass cutoff and resonance, low-pass cutoff and resonance, touch
// (velocity brilliance and level, aftertouch brilliance and level), LFO speed, PWM depth, filter
// envelope (attack, decay, release, initial and attack level), amplifier envelope (attack, decay,
// sustain, release), saw, square, sine stage, high-pass stage.
constexpr int kRowSlots[kNbRowSlots] = {1,  2,  3,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                                        20, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 35, 36};
// Levels at full, the slots no parameter reads, the fixed-pitch switch off and the low-pass stage
// in: the same for every preselection.
constexpr struct
{
    int slot;
    float value;
} kCommonSlots[] = {{9, 1.0f}, {10, 1.0f}, {22, 0.0f}, {30, 0.0f}, {31, 1.0f}, {34, 0.0f}, {37, 1.0f}};

using Row = float[kNbRowSlots];

// clang-format off
// Each row in the order of kRowSlots. Times through the envelope curves: attack 0.3 ~ 10 ms, 0.5 ~
// 50 ms, 0.7 ~ 200 ms, 0.8 ~ 500 ms; decay 0.5 ~ 200 ms, 0.7 ~ 800 ms; release 0.3 ~ 100 ms, 0.5 ~
// 500 ms, 0.7 ~ 2 s. Cutoffs: 0.4 ~ 150 Hz, 0.6 ~ 500 Hz, 0.7 ~ 1.2 kHz, 0.8 ~ 2.6 kHz, 1 open.
constexpr Row kPreselections[2][Quorx::kNbPreselections] = {
    { // line I
        // 0: filtered saw through the high-pass, medium decay: the instrument's classic voice
        {0, 0, 0, 0.4946874f, 0.50125f, 0.739375f, 0.3828125f, 0.1796875f, 0.25f, 0, 0.09375f, 0.5f, 0,
         0.37725f, 0.4871875f, 0.50375f, 0.875f, 0.48875f, 0.4315625f, 0.7734375f, 0.5703125f, 0.1015325f,
         1, 0, 0, 1},
        // 1: brass: saw, low-pass opened by a slow filter envelope, velocity brightens
        {0, 0, 0, 0, 0, 0.62f, 0.35f, 0.4f, 0.3f, 0.3f, 0.1f, 0.5f, 0,
         0.52f, 0.62f, 0.45f, 0, 0.9f, 0.42f, 0.6f, 0.8f, 0.4f, 1, 0, 0, 0},
        // 2: strings: pulse with slow PWM, slow attack and long release
        {0.2f, 0, 0, 0, 0, 0.78f, 0.15f, 0.1f, 0.2f, 0.1f, 0.3f, 0.45f, 0.35f,
         0.7f, 0.7f, 0.6f, 0, 0.6f, 0.72f, 0.7f, 0.9f, 0.62f, 0, 1, 0, 0},
        // 3: bass: square, closed resonant low-pass with a fast full envelope sweep
        {0, 0, 0, 0, 0, 0.45f, 0.5f, 0.5f, 0.4f, 0, 0, 0.5f, 0,
         0, 0.5f, 0.2f, 0, 1, 0.05f, 0.6f, 0.6f, 0.15f, 0, 1, 0, 0},
        // 4: lead: saw, resonant low-pass, full sustain, aftertouch brightens
        {0, 0, 0, 0, 0, 0.7f, 0.6f, 0.3f, 0.2f, 0.5f, 0.2f, 0.5f, 0,
         0.3f, 0.55f, 0.3f, 0, 0.8f, 0.15f, 0.5f, 1, 0.35f, 1, 0, 0, 0},
        // 5: soft pad: saw with the sine stage, slow envelopes
        {0, 0.45f, 0, 0, 0, 0.68f, 0.2f, 0, 0.15f, 0.1f, 0.3f, 0.5f, 0,
         0.8f, 0.85f, 0.7f, 0, 0.7f, 0.8f, 0.8f, 0.85f, 0.7f, 1, 0, 1, 0},
        // 6: pluck: narrow pulse thinned by the high-pass, no sustain
        {0.7f, 0, 0, 0.35f, 0, 0.72f, 0.25f, 0.6f, 0.5f, 0, 0, 0.5f, 0,
         0, 0.45f, 0.35f, 0, 0.9f, 0, 0.66f, 0, 0.45f, 0, 1, 0, 1},
        // 7: organ: square and sine, open filter, gate-like envelope
        {0, 0.55f, 0, 0, 0, 0.85f, 0, 0, 0, 0, 0, 0.5f, 0,
         0, 0, 0, 0, 0, 0.1f, 0.3f, 1, 0.12f, 0, 1, 1, 0},
        // 8: bell: strong sine over a dark saw, long decay without sustain
        {0, 0.7f, 0, 0, 0, 0.55f, 0.3f, 0.5f, 0.6f, 0, 0, 0.5f, 0,
         0, 0.75f, 0.7f, 0, 0.85f, 0, 0.88f, 0, 0.75f, 1, 0, 1, 0},
        // 9: wind: noise and saw through a resonant band (high-pass and low-pass), slow swell
        {0, 0, 0.6f, 0.6f, 0.5f, 0.8f, 0.55f, 0, 0.2f, 0.4f, 0.4f, 0.5f, 0,
         0.75f, 0.8f, 0.7f, 0, 0.6f, 0.82f, 0.8f, 0.8f, 0.72f, 1, 0, 0, 1},
        // 10: flute: square and sine with a little breath noise, dark low-pass
        {0, 0.35f, 0.1f, 0, 0, 0.6f, 0.1f, 0.2f, 0.3f, 0.2f, 0.4f, 0.5f, 0,
         0.5f, 0.6f, 0.4f, 0, 0.7f, 0.58f, 0.6f, 0.9f, 0.38f, 0, 1, 1, 0},
    },
    { // line II: companions of the line I settings of the same number
        // 0: bright resonant saw through the high-pass, organ-like envelope
        {0, 0, 0, 0.5865624f, 0.673125f, 0.9284375f, 0.8984375f, 0.0234375f, 0.078125f, 0, 0.27125f, 0.5f, 0,
         0, 0, 0.035f, 0, 0, 0.08f, 0, 1, 0.205f, 1, 0, 0, 1},
        // 1: brass, second layer: square, a little brighter and slower
        {0, 0, 0, 0, 0, 0.66f, 0.25f, 0.35f, 0.3f, 0.3f, 0.1f, 0.5f, 0,
         0.56f, 0.65f, 0.45f, 0, 0.85f, 0.45f, 0.6f, 0.75f, 0.42f, 0, 1, 0, 0},
        // 2: strings, second layer: saw, slow attack
        {0, 0, 0, 0, 0, 0.75f, 0.1f, 0.1f, 0.2f, 0.1f, 0.3f, 0.5f, 0,
         0.72f, 0.7f, 0.6f, 0, 0.55f, 0.75f, 0.7f, 0.9f, 0.65f, 1, 0, 0, 0},
        // 3: sub bass: sine stage under a closed square
        {0, 0.6f, 0, 0, 0, 0.35f, 0, 0.3f, 0.4f, 0, 0, 0.5f, 0,
         0, 0.45f, 0.2f, 0, 0.5f, 0.05f, 0.65f, 0.7f, 0.15f, 0, 1, 1, 0},
        // 4: lead, second layer: pulse with light PWM
        {0.4f, 0, 0, 0, 0, 0.72f, 0.45f, 0.3f, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f,
         0.3f, 0.55f, 0.3f, 0, 0.75f, 0.15f, 0.5f, 1, 0.35f, 0, 1, 0, 0},
        // 5: airy pad: saw above a high-pass, very slow attack
        {0, 0, 0.05f, 0.5f, 0.2f, 0.82f, 0.3f, 0, 0.1f, 0.2f, 0.3f, 0.5f, 0,
         0.85f, 0.85f, 0.75f, 0, 0.65f, 0.85f, 0.8f, 0.9f, 0.75f, 1, 0, 0, 1},
        // 6: pluck body: saw, fast filter decay, no sustain
        {0, 0, 0, 0, 0, 0.58f, 0.4f, 0.6f, 0.5f, 0, 0, 0.5f, 0,
         0, 0.4f, 0.3f, 0, 0.95f, 0, 0.6f, 0, 0.4f, 1, 0, 0, 0},
        // 7: organ, upper drawbar: square and sine, thinned by the high-pass
        {0, 0.4f, 0, 0.4f, 0, 0.9f, 0, 0, 0, 0, 0, 0.5f, 0,
         0, 0, 0, 0, 0, 0.1f, 0.3f, 1, 0.12f, 0, 1, 1, 1},
        // 8: bell partial: narrow pulse through a resonant high-pass, long decay
        {0.8f, 0, 0, 0.55f, 0.6f, 0.88f, 0.2f, 0.4f, 0.6f, 0, 0, 0.5f, 0,
         0, 0.7f, 0.6f, 0, 0.7f, 0, 0.85f, 0, 0.72f, 0, 1, 0, 1},
        // 9: noise sweep: noise through a resonant low-pass swept by a slow envelope
        {0, 0, 0.8f, 0, 0, 0.5f, 0.75f, 0, 0.2f, 0.3f, 0.3f, 0.5f, 0,
         0.85f, 0.88f, 0.75f, 0, 1, 0.8f, 0.8f, 0.7f, 0.75f, 1, 0, 0, 0},
        // 10: breath: noise and square in a band between the high-pass and the low-pass
        {0, 0, 0.35f, 0.65f, 0.3f, 0.75f, 0.3f, 0.2f, 0.3f, 0.2f, 0.4f, 0.5f, 0,
         0.5f, 0.55f, 0.35f, 0, 0.6f, 0.55f, 0.55f, 0.6f, 0.35f, 0, 1, 0, 1},
    },
};
// The neutral setting: open low-pass, saw, full sustain, everything else off.
constexpr Row kNeutral = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
// clang-format on

constexpr int kUserRecall = 11;
// Relative slots every preselection resets: LFO waveform 1 (sine), trigger mode 0, sync 0, filter type 0.
constexpr struct
{
    int slot;
    float value;
} kResetSlots[] = {{17, 1.0f}, {18, 0.0f}, {19, 0.0f}, {38, 0.0f}};
constexpr int kSynchroSlot = 78;
constexpr int kLineLinkSlot = 79;
} // namespace

// --- Stages ---------------------------------------------------------------------------------------

void Quorx::ConnectStage(int line, LineStage stage, long on, long position)
{
    if (position < 0 || position >= kNbPositions || line < 0 || line > 1)
        return;
    const Chain& c = kChains[line];
    const int64_t q = position;
    const bool in = on == 1;
    const CordFlag flag = stage == kStageSine ? c.sine : stage == kStageHighPass ? c.high : c.low;
    if (ExchangeCordFlag(position, flag, in) == in)
        return; // already in the state asked for

    const bool high = GetCordFlag(position, c.high);
    const bool low = GetCordFlag(position, c.low);
    const int64_t head = line == 0 && GetCordFlag(position, kCordLineLink) ? kLinkedHead : c.head;
    const int64_t end = GetCordFlag(position, c.sine) ? c.mixIn : c.ampIn;

    switch (stage)
    {
    case kStageHighPass: // between the head and the low-pass filter or the end
        if (in)
        {
            if (low)
            {
                Unpatch(c.lowIn, head, q);
                Patch(head, c.highIn, q);
                Patch(c.highOut, c.lowIn, q);
            }
            else
            {
                Unpatch(end, head, q);
                Patch(c.highOut, end, q);
                Patch(head, c.highIn, q);
            }
        }
        else
        {
            Unpatch(c.highIn, head, q);
            const int64_t next = low ? c.lowIn : end;
            Unpatch(next, c.highOut, q);
            Patch(head, next, q);
        }
        break;

    case kStageLowPass: // between the high-pass filter (or the head) and the end
    {
        const int64_t before = high ? c.highOut : head;
        if (in)
        {
            Unpatch(end, before, q);
            Patch(c.lowOut, end, q);
            Patch(before, c.lowIn, q);
        }
        else
        {
            Unpatch(c.lowIn, before, q);
            Unpatch(end, c.lowOut, q);
            Patch(before, end, q);
        }
        break;
    }

    case kStageSine: // the end of the chain moves between the amplifier and the voice mixer
    {
        const int64_t last = low ? c.lowOut : high ? c.highOut : head;
        if (in)
        {
            Unpatch(c.ampIn, last, q);
            Patch(last, c.mixIn, q);
            Patch(c.mixOut, c.ampIn, q);
            Patch(c.secondOutput, c.mixSecondIn, q);
        }
        else
        {
            Unpatch(c.mixIn, last, q);
            Unpatch(c.ampIn, c.mixOut, q);
            Patch(last, c.ampIn, q);
            Unpatch(c.mixSecondIn, c.secondOutput, q);
        }
        break;
    }
    }
}

void Quorx::ConnectSinus1(long on, long position)
{
    ConnectStage(0, kStageSine, on, position);
}
void Quorx::ConnectSinus2(long on, long position)
{
    ConnectStage(1, kStageSine, on, position);
}
void Quorx::ConnectFiltreHight1(long on, long position)
{
    ConnectStage(0, kStageHighPass, on, position);
}
void Quorx::ConnectFiltreHight2(long on, long position)
{
    ConnectStage(1, kStageHighPass, on, position);
}
void Quorx::ConnectFiltreLow1(long on, long position)
{
    ConnectStage(0, kStageLowPass, on, position);
}
void Quorx::ConnectFiltreLow2(long on, long position)
{
    ConnectStage(1, kStageLowPass, on, position);
}

// --- Preselections --------------------------------------------------------------------------------

void Quorx::SetPreselection(long line, long preset, long block)
{
    if (block < 0 || block >= kNbBlocks || mProgram == nullptr)
        return;
    // The editor's thread: the engine is ours for the whole change, which silences it first.
    EngineAccess access(*this, false);
    mEngine.PanicReStart();

    const int l = line == 0 ? 0 : 1;
    ParamSem& sem = mProgram->sem[block];
    float* memory = mPreselectionMemory[block][l];
    auto slot = [&sem, l](int relative) -> float& { return sem.slot(kLineSlots * l + relative); };

    if (preset < 0)
    {
        for (int r = 0; r < kLineSlots; ++r)
            memory[r] = LoadFloat(slot(r));
        return;
    }
    if (preset == kUserRecall)
    {
        for (int r = 0; r < kLineSlots; ++r)
            StoreFloat(slot(r), memory[r]);
    }
    else
    {
        const Row& row = preset < kNbPreselections ? kPreselections[l][preset] : kNeutral;
        for (int i = 0; i < kNbRowSlots; ++i)
            StoreFloat(slot(kRowSlots[i]), row[i]);
        for (const auto& common : kCommonSlots)
            StoreFloat(slot(common.slot), common.value);
    }
    for (const auto& reset : kResetSlots)
        StoreFloat(slot(reset.slot), reset.value);
    StoreFloat(sem.slot(kSynchroSlot), 0.0f);
    StoreFloat(sem.slot(kLineLinkSlot), 0.0f);

    // The line again, in the order that sends the filters before the levels and the switches last.
    const int c = ParamIds::kVoiceBlock * static_cast<int>(block);
    const int x = ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * static_cast<int>(block);
    auto reapply = [this](int id) { setParameter(id, getParameter(id)); };
    const int voiceFirst = l == 0 ? 0 : 24; // locals of the line's voice parameters
    for (int d = 0; d <= 9; ++d)
        reapply(c + voiceFirst + d);
    reapply(c + voiceFirst + 19);
    for (int d = 10; d <= 18; ++d)
        reapply(c + voiceFirst + d);
    for (int d = 20; d <= 22; ++d)
        reapply(c + voiceFirst + d);
    const int switchFirst = l == 0 ? 0 : 10;
    for (int e : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        reapply(x + switchFirst + e);
    reapply(x + 23);
    reapply(x + 22);
}
