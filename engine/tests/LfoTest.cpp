// The global LFO and the per-voice LFO bank, measured from their outputs: waveform ranges, the rate
// laws, tempo sync, retrigger, the random start, the mono programming and the guards.
#include "Allocations.h"
#include "Lfo.h"
#include "LfoPoly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
// The tests drive a per-voice bank and a global LFO one block at a time and judge them by the
// numbers left in their output buffers. Poly and Global wrap the two classes with the same small
// vocabulary: set a waveform and rate, render blocks, read the first output sample. Signal and
// Gate stand in for the buffers of cords and are connected by address, so changing their contents
// between blocks changes what the LFO reads next. VitesseMesuree turns two successive saw values
// into a rate in Hz, which lets the rate tests compare the output itself with the rate the class
// reports. An output has to be taken before its value can be read.
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
constexpr long kFs = 44100;
constexpr double kDt = static_cast<double>(kB) / kFs; // one block, s
constexpr double kPi = 3.14159265358979323846;

// A control signal of one value, as a cord source.
struct Signal
{
    // The array holds the guard cells first, then the block, and data points just past the guard,
    // so indices -9 to 43 are valid. The descriptor points into the object itself: a copied or
    // moved Signal would still describe the old storage, so it must stay in place while connected.
    float mem[kG + kB] = {};
    BufferAudio desc;
    explicit Signal(float v = 0.0f)
    {
        desc.kind = 1;
        desc.data = mem + kG;
        desc.guard = kG;
        desc.length = kB;
        Regle(v);
    }
    // Writes the first cell and leaves the others at zero. The connected LFO sees the new value
    // without being connected again.
    void Regle(float v) { desc.data[0] = v; }
};

// A gate record, as the engine's note handling keeps it.
struct Gate
{
    int64_t mem[kG + kB] = {};
    BufferAudio desc;
    Gate()
    {
        desc.kind = 1;
        desc.gate = mem + kG;
        desc.guard = kG;
        desc.length = kB;
        desc.elementKind = kElementGate;
    }
    // Sets both flags at once, so a call with one argument also clears the retrigger flag left by
    // an earlier call.
    void Regle(int64_t on, int64_t retrigger = 0)
    {
        desc.gate[kGateOn] = on;
        desc.gate[kGateRetrigger] = retrigger;
    }
};

// Per-voice bank as the engine builds it (32 slots, B 44, G 9), with its own pure sine table.
struct Poly
{
    std::unique_ptr<CLfoPoly> b = std::make_unique<CLfoPoly>();
    ParamLfoPoly p;
    // Null until Active has been called for the slot. Valeur and Precedente dereference it
    // unchecked, so Active must come first.
    const BufferAudio* sortie[kNbrVoies] = {};

    explicit Poly(long fs = kFs)
    {
        p.slotCount = 32;
        p.blockLength = kB;
        p.guardLength = kG;
        // EXPECT rather than ASSERT, because ASSERT macros return from the enclosing function with
        // a value and cannot be used in a constructor.
        EXPECT_EQ(b->Init(&p, CLfoPoly::kIdBanque, fs), 0);
    }
    // The same parameter block is reused for each call, with the sizes from the constructor left
    // in it. Sync, tempo and division are rewritten every time, so a call that omits them turns
    // sync off again rather than keeping a previous setting.
    void Regle(int64_t slot, int64_t forme, float rate, int64_t sync = 0, float tempo = 120.0f,
               int64_t division = 1)
    {
        p.slot = slot;
        p.waveform = forme;
        p.rate = rate;
        p.tempoSync = sync;
        p.tempo = tempo;
        p.division = division;
        b->Parametrage(&p, CLfoPoly::kCodeReglage);
    }
    // Takes the value output of a slot, which starts the slot's LFO.
    const BufferAudio* Active(int64_t slot)
    {
        sortie[slot] = b->GetAdrOutput(CLfoPoly::kSortieValeur, slot);
        return sortie[slot];
    }
    float Valeur(int64_t slot) const { return sortie[slot]->data[0]; }
    // Reads the last guard cell, just before the block, which the mono test uses to check that the
    // guard is copied along with the value.
    float Precedente(int64_t slot) const { return sortie[slot]->data[-1]; }
    void Blocs(int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            b->GestionLfo();
    }
};

// The global LFO with its value output taken in the constructor, so it runs from the first block
// without a call like Poly's Active.
struct Global
{
    CLfo l;
    ParamLfo p;
    const BufferAudio* sortie = nullptr;
    Signal modulation;

    Global()
    {
        p.blockLength = kB;
        p.guardLength = kG;
        EXPECT_EQ(l.Init(&p, CLfo::kIdBanque, kFs), 0);
        sortie = l.GetAdrOutput(CLfo::kSortieValeur);
    }
    void Regle(int64_t forme, float rate)
    {
        p.waveform = forme;
        p.rate = rate;
        l.Parametrage(&p, CLfo::kCodeReglage);
    }
    // Depth goes in as a parameter and the value through the connected signal. The last argument,
    // 28, identifies the connection, and the same number has to be given to LibereAdrInput to undo
    // it.
    void Module(float valeur, float profondeur)
    {
        p.depth = profondeur;
        l.Parametrage(&p, CLfo::kCodeProfondeur);
        modulation.Regle(valeur);
        l.SetAdrBufferModulation(CLfo::kEntreeVitesse, &modulation.desc, 0, 28);
    }
    float Valeur() const { return sortie->data[0]; }
};

// Rate from the rising saw: it climbs 2 rate dt per block, and drops by 2 when it wraps.
template <class Rend, class Lit> double VitesseMesuree(Rend rend, Lit lit, double dt = kDt)
{
    // The first render gives a starting point, the second the step. At 500 Hz the step is 2 * 500
    // * 0.00099773 = 0.9977: from 0.5 the saw lands on -0.5023, the difference is -1.0023, and
    // adding 2 gives 0.9977 back. One wrap at most can be undone, so the rate must stay below one
    // cycle per block.
    rend();
    const float a = lit();
    rend();
    double d = static_cast<double>(lit()) - a;
    if (d < 0.0)
        d += 2.0;
    return d / (2.0 * dt);
}
} // namespace

// --- Waveforms

TEST(Lfo, EveryWaveformStaysInItsRange)
{
    const struct
    {
        int64_t forme;
        float bas, haut;      // range
        bool deuxValeurs;     // only the two ends occur
    } cases[] = {
        {kLfoSinus, -1.0f, 1.0f, false},       {kLfoCarre, 0.0f, 1.0f, true},
        {kLfoScieMontante, -1.0f, 1.0f, false}, {kLfoScieDescendante, -1.0f, 1.0f, false},
        {kLfoTriangle, -1.0f, 1.0f, false},     {kLfoAleatoire, 0.0f, 1.0f, false},
        {kLfoEchantillonne, 0.0f, 1.0f, false},
    };
    for (const auto& c : cases)
    {
        for (float rate : {0.7f, 9.0f, 130.0f, 500.0f})
        for (float fs : {22050.0f, 44100.0f}) // at 22050 Hz one block can cover a whole cycle
        {
            // New objects for each combination, so no phase or extreme carries over from the
            // previous one. Index 0 in the arrays below is the voice, index 1 the global LFO.
            Poly v;
            v.b->ChgtFreq(fs);
            v.Regle(3, c.forme, rate);
            v.Active(3);
            Global g;
            g.l.ChgtFreq(fs);
            g.Regle(c.forme, rate);
            // Starting values lie outside every range in the table, on the wrong side, so the
            // first sample replaces both.
            float bas[2] = {10.0f, 10.0f}, haut[2] = {-10.0f, -10.0f};
            std::set<float> vues[2];
            for (int i = 0; i < 3000; ++i)
            {
                v.Blocs(1);
                g.l.GestionLfo();
                const float x[2] = {v.Valeur(3), g.Valeur()};
                for (int k = 0; k < 2; ++k)
                {
                    // Checked before the extremes are updated, since a NaN compares false and
                    // std::min and std::max would let it pass unnoticed.
                    ASSERT_TRUE(std::isfinite(x[k]));
                    bas[k] = std::min(bas[k], x[k]);
                    haut[k] = std::max(haut[k], x[k]);
                    // Three distinct values are enough to prove that a waveform is not two-valued,
                    // so the set stops growing there.
                    if (vues[k].size() < 3)
                        vues[k].insert(x[k]);
                }
            }
            for (int k = 0; k < 2; ++k)
            {
                const char* quel = k == 0 ? "voice" : "global";
                EXPECT_GE(bas[k], c.bas) << c.forme << " " << rate << " Hz at " << fs << " " << quel;
                EXPECT_LE(haut[k], c.haut) << c.forme << " " << rate << " Hz at " << fs << " " << quel;
                if (c.deuxValeurs)
                    EXPECT_EQ(vues[k], (std::set<float>{c.bas, c.haut})) << c.forme << " " << quel;
                else if (rate < 10.0f && c.forme != kLfoEchantillonne)
                {
                    // Slow enough for the whole range to be visited.
                    EXPECT_LT(bas[k], c.bas + 0.05f * (c.haut - c.bas)) << c.forme << " " << quel;
                    // The margin is 5% of the range: above 0.9 for a waveform from -1 to 1, above
                    // 0.95 for one from 0 to 1. Sample and hold is left out because at 0.7 Hz it
                    // takes only a couple of values in these 3000 blocks, too few to come near
                    // both ends.
                    EXPECT_GT(haut[k], c.haut - 0.05f * (c.haut - c.bas)) << c.forme << " " << quel;
                }
            }
        }
    }
}

// At 22050 Hz a 500 Hz saw moves about 2 per block: its wrap must bring it back into range
// every time, or it drifts away and the clamped output freezes at one end.
TEST(Lfo, FastRampsKeepCyclingAtLowSampleRates)
{
    const struct
    {
        int64_t forme;
        float rate;
    } cases[] = {{kLfoScieMontante, 300.0f}, {kLfoScieMontante, 500.0f}, {kLfoScieDescendante, 500.0f},
                 {kLfoTriangle, 200.0f},     {kLfoTriangle, 300.0f},     {kLfoCarre, 300.0f}};
    for (const auto& c : cases)
    {
        const int64_t forme = c.forme;
        const float rate = c.rate;
        {
            Global g;
            g.l.ChgtFreq(22050.0f);
            g.Regle(forme, rate);
            std::set<float> fin;
            for (int i = 0; i < 5000; ++i)
            {
                g.l.GestionLfo();
                // Only the last ten of 5000 blocks are kept, so a slow drift has had time to reach
                // an end. The 500 Hz saw moves 1.9955 per block, 0.0045 short of a full turn, so
                // even there the ten values differ.
                if (i >= 4990)
                    fin.insert(g.Valeur());
            }
            EXPECT_GE(fin.size(), 2u) << forme << " " << rate << " Hz still moves";
            if (forme != kLfoCarre)
            {
                // The set is sorted: the smallest value must be off the top and the largest off
                // the bottom, which rules out an output resting against either end. The square is
                // excluded because its two values are the ends.
                EXPECT_LT(*fin.begin(), 0.999f) << forme << " " << rate;
                EXPECT_GT(*fin.rbegin(), -0.999f) << forme << " " << rate;
            }
        }
    }
}

// Compares 900 blocks, about 0.9 s, with formulas for one cycle, so no second cycle starts and the
// formulas need no wrap at 1 s.
TEST(Lfo, ShapesOverOneCycle)
{
    // 1 Hz from a retrigger: rising saw from 0 by 2 dt per block, falling saw mirrored, the triangle
    // falls first, the square starts high, the sine follows sin(2 pi f t).
    Gate gate;
    for (int64_t forme : {kLfoSinus, kLfoCarre, kLfoScieMontante, kLfoScieDescendante, kLfoTriangle})
    {
        Poly v;
        v.Regle(0, forme, 1.0f);
        v.Active(0);
        v.b->SetAdrBufferModulation(CLfoPoly::kEntreeRetrigger, &gate.desc, 0, 22);
        // The gate is shared by the waveforms and was left high by the previous one. It must be
        // seen low for a few blocks, or the next Regle(1) would not be a rising edge for the new
        // bank.
        gate.Regle(0);
        v.Blocs(3);
        gate.Regle(1);
        for (int64_t n = 1; n <= 900; ++n)
        {
            v.Blocs(1);
            // The restart happens in the first block of the loop, and that block already advances
            // the phase, so block n shows the shape at n block lengths, not n - 1.
            const double tt = static_cast<double>(n) * kDt; // time since the cycle start
            double attendu;
            switch (forme)
            {
            case kLfoSinus:
                attendu = std::sin(2.0 * kPi * tt);
                break;
            case kLfoCarre:
                attendu = tt < 0.5 ? 1.0 : 0.0;
                break;
            case kLfoScieMontante:
                attendu = 2.0 * tt <= 1.0 ? 2.0 * tt : 2.0 * tt - 2.0;
                break;
            case kLfoScieDescendante:
                attendu = 2.0 * tt <= 1.0 ? -2.0 * tt : 2.0 - 2.0 * tt;
                break;
            default: // from 0 down to -1, up to 1, down again
                attendu = tt <= 0.25 ? -4.0 * tt : (tt <= 0.75 ? -2.0 + 4.0 * tt : 4.0 - 4.0 * tt);
                break;
            }
            // Within one block's step of the ideal shape (the turns fall between blocks).
            const double pas = forme == kLfoTriangle ? 4.0 * kDt : 2.0 * kDt;
            // Near the half cycle the square jumps by 1, and a jump one block early or late would
            // exceed the tolerance. Blocks 501 and 502, at 0.49986 s and 0.50086 s, are skipped.
            if (forme == kLfoCarre && std::fabs(tt - 0.5) < kDt)
                continue;
            // Same reason as for the square, with a jump of 2 where the saws wrap.
            if ((forme == kLfoScieMontante || forme == kLfoScieDescendante) && std::fabs(tt - 0.5) < kDt)
                continue;
            ASSERT_NEAR(v.Valeur(0), attendu, pas + 1e-5) << "waveform " << forme << " block " << n;
        }
    }
}

// Counts the rises of the trigger gate over about a second, then checks the gate against the
// square sample by sample.
TEST(Lfo, TriggerGateIsHighInTheFirstHalfOfEachCycle)
{
    Poly v;
    v.Regle(2, kLfoScieMontante, 2.0f);
    v.Active(2);
    const BufferAudio* trig = v.b->GetAdrOutput(CLfoPoly::kSortieTrigger, 2);
    int64_t fronts = 0, precedent = trig->gate[kGateOn];
    for (int i = 0; i < 1002; ++i) // one second
    {
        v.Blocs(1);
        const int64_t g = trig->gate[kGateOn];
        ASSERT_TRUE(g == 0 || g == 1);
        if (g == 1 && precedent == 0)
            ++fronts;
        precedent = g;
    }
    // The starting phase is random and the run is not exactly a second, so one rise more or less
    // than 2 is accepted.
    EXPECT_NEAR(fronts, 2, 1) << "one gate per cycle";

    // With the square the gate is the square's complement: high while it reads 0.
    v.Regle(2, kLfoCarre, 3.0f);
    for (int i = 0; i < 500; ++i)
    {
        v.Blocs(1);
        ASSERT_EQ(trig->gate[kGateOn], v.Valeur(2) == 0.0f ? 1 : 0) << i;
    }
}

TEST(Lfo, CycleFlagCountsCycles)
{
    for (int64_t forme : {kLfoSinus, kLfoScieMontante, kLfoTriangle, kLfoEchantillonne})
    {
        Poly v;
        v.Regle(7, forme, 10.0f);
        v.Active(7);
        // Discards a flag that activation may have left, so that the sum counts only cycles ended
        // inside the loop. GetEtat clears what it reads and must therefore be called once per
        // block here.
        v.b->GetEtat(7);
        int64_t cycles = 0;
        for (int i = 0; i < 1002; ++i)
        {
            v.Blocs(1);
            cycles += v.b->GetEtat(7);
        }
        EXPECT_NEAR(cycles, 10, 1) << forme;
        EXPECT_EQ(v.b->GetEtat(7), 0) << "reading clears the flag";
    }
}

// --- Rates

TEST(Lfo, GlobalRateFollows64PowerOfModulationCappedAt500Hz)
{
    // Rate = base * 64^(value * depth): 5 Hz with 0.5 gives 5 * 8 = 40, 2 Hz with -0.5 gives 2 / 8
    // = 0.25, and 3 Hz with 0.25 at depth 2 gives 24. 100 Hz with 1 would give 6400 and is held at
    // 500; the value 40 checks that an enormous power ends at the same cap.
    const struct
    {
        float base, valeur, profondeur;
        double attendu;
    } cases[] = {
        {5.0f, 0.5f, 1.0f, 40.0},  {100.0f, 1.0f, 1.0f, 500.0}, {5.0f, 0.0f, 1.0f, 5.0},
        {5.0f, 1.0f, 0.0f, 5.0},   {2.0f, -0.5f, 1.0f, 0.25},   {3.0f, 0.25f, 2.0f, 24.0},
        {1.0f, 40.0f, 1.0f, 500.0},
    };
    for (const auto& c : cases)
    {
        Global g;
        g.Regle(kLfoScieMontante, c.base);
        g.Module(c.valeur, c.profondeur);
        const double mesure = VitesseMesuree([&] { g.l.GestionLfo(); }, [&] { return g.Valeur(); });
        // The reported rate is held to a much tighter tolerance than the measured one, which comes
        // from the difference of two float outputs.
        EXPECT_NEAR(g.l.GetVitesse(), c.attendu, 1e-9 * c.attendu) << c.base << " " << c.valeur;
        EXPECT_NEAR(mesure, c.attendu, 2e-4 * c.attendu) << c.base << " " << c.valeur;
    }

    // The modulation returns to 0, then goes away: 5 Hz again both times.
    Global g;
    g.Regle(kLfoSinus, 5.0f);
    g.Module(0.5f, 1.0f);
    g.l.GestionLfo();
    EXPECT_DOUBLE_EQ(g.l.GetVitesse(), 40.0);
    g.modulation.Regle(0.0f);
    g.l.GestionLfo();
    EXPECT_DOUBLE_EQ(g.l.GetVitesse(), 5.0);
    g.modulation.Regle(0.5f);
    g.l.GestionLfo();
    // The signal still holds 0.5 at this point, so the return to 5 Hz can only come from the
    // release.
    g.l.LibereAdrInput(CLfo::kEntreeVitesse, 0, 28);
    g.l.GestionLfo();
    EXPECT_DOUBLE_EQ(g.l.GetVitesse(), 5.0);
}

TEST(Lfo, VoiceRateFollowsTheSumOfItsRateCords)
{
    // The cords add up before the power is taken: 0.25 + 0.25 gives 2 * 64^0.5 = 16 Hz, the same
    // as one cord of 0.5, and opposite cords cancel. With -1/3 the factor is 1/4, so 8 Hz becomes
    // 2.
    const struct
    {
        float base;
        std::vector<float> cordons;
        double attendu;
    } cases[] = {
        {2.0f, {}, 2.0},
        {2.0f, {0.5f}, 16.0},
        {2.0f, {0.25f, 0.25f}, 16.0},
        {2.0f, {0.5f, -0.5f}, 2.0},
        {8.0f, {-1.0f / 3.0f}, 2.0},
        {2.0f, {1.0f, 1.0f}, 500.0}, // 2 * 4096 Hz is held at 500 Hz
    };
    for (const auto& c : cases)
    {
        Poly v;
        v.Regle(4, kLfoScieMontante, c.base);
        v.Active(4);
        std::vector<std::unique_ptr<Signal>> cordons;
        for (size_t i = 0; i < c.cordons.size(); ++i)
        {
            // Held by pointer so that a signal keeps its address when the vector grows; the bank
            // was given the address of its descriptor.
            cordons.push_back(std::make_unique<Signal>(c.cordons[i]));
            ASSERT_EQ(v.b->SetAdrBufferModulation(CLfoPoly::kEntreeVitesse, &cordons.back()->desc, 4,
                                                  static_cast<int64_t>(30 + i)),
                      0);
        }
        const double mesure = VitesseMesuree([&] { v.Blocs(1); }, [&] { return v.Valeur(4); });
        EXPECT_NEAR(v.b->GetVitesse(4), c.attendu, 1e-5 * c.attendu) << c.base << " cords " << c.cordons.size();
        EXPECT_NEAR(mesure, c.attendu, 2e-4 * c.attendu) << c.base << " cords " << c.cordons.size();
    }

    // Freeing the cords brings back the base rate.
    Poly v;
    v.Regle(4, kLfoSinus, 2.0f);
    v.Active(4);
    Signal m(0.5f);
    v.b->SetAdrBufferModulation(CLfoPoly::kEntreeVitesse, &m.desc, 4, 33);
    v.Blocs(1);
    EXPECT_NEAR(v.b->GetVitesse(4), 16.0, 1e-5);
    v.b->LibereAdrInputMod(CLfoPoly::kEntreeVitesse, 4, 33);
    v.Blocs(1);
    EXPECT_NEAR(v.b->GetVitesse(4), 2.0, 1e-6);
}

TEST(Lfo, TempoSyncAt120Bpm)
{
    // A positive division multiplies the beats per second and a negative one divides them: 3 at 90
    // bpm gives 1.5 * 3 = 4.5 Hz, -4 at 120 bpm gives 2 / 4 = 0.5 Hz. The 7 Hz base rate passed
    // below must have no effect.
    const struct
    {
        int64_t division;
        float tempo;
        double attendu;
    } cases[] = {
        {2, 120.0f, 4.0}, {-2, 120.0f, 1.0}, {1, 120.0f, 2.0}, {4, 120.0f, 8.0},
        {-4, 120.0f, 0.5}, {3, 90.0f, 4.5}, {0, 120.0f, 0.00001}, // division 0: as good as still
    };
    for (const auto& c : cases)
    {
        Poly v;
        v.Regle(1, kLfoScieMontante, 7.0f, 1, c.tempo, c.division);
        v.Active(1);
        Signal m(0.5f); // the rate cords do not move a synced LFO
        v.b->SetAdrBufferModulation(CLfoPoly::kEntreeVitesse, &m.desc, 1, 30);
        const double mesure = VitesseMesuree([&] { v.Blocs(1); }, [&] { return v.Valeur(1); });
        EXPECT_NEAR(v.b->GetVitesse(1), c.attendu, 1e-6 * c.attendu) << c.division;
        if (c.attendu > 0.01) // slower ones move less than a float step per block
        {
            EXPECT_NEAR(mesure, c.attendu, 2e-4 * c.attendu) << c.division;
        }
    }
}

TEST(Lfo, RateFollowsTheSampleRate)
{
    for (float fs : {22050.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        Poly v;
        v.b->ChgtFreq(fs);
        v.Regle(0, kLfoScieMontante, 3.0f);
        v.Active(0);
        Global g;
        g.l.ChgtFreq(fs);
        g.Regle(kLfoScieMontante, 3.0f);
        // The block lasts longer or shorter with the sample rate, so its length has to be passed
        // on: with the default for 44100 Hz, 3 Hz at 22050 Hz would be measured as 6.
        const double dt = kB / static_cast<double>(fs);
        EXPECT_NEAR(VitesseMesuree([&] { v.Blocs(1); }, [&] { return v.Valeur(0); }, dt), 3.0, 1e-3) << fs;
        EXPECT_NEAR(VitesseMesuree([&] { g.l.GestionLfo(); }, [&] { return g.Valeur(); }, dt), 3.0, 1e-3) << fs;
    }
}

// A rate of 0, a duty of 0 (the saws) and rates that are not numbers must give no division by
// zero: the LFO stands still (or barely moves) and its output stays finite.
TEST(Lfo, RateZeroStandsStillAndNothingDividesByZero)
{
    for (int64_t forme : {kLfoSinus, kLfoCarre, kLfoScieMontante, kLfoScieDescendante, kLfoTriangle,
                          kLfoEchantillonne, kLfoEchantillonEntree})
    {
        for (float rate : {0.0f, -3.0f, std::nanf(""), INFINITY})
        {
            Global g;
            g.Regle(forme, rate);
            Poly v;
            v.Regle(5, forme, rate);
            v.Active(5);
            v.b->GetAdrOutput(CLfoPoly::kSortieTrigger, 5); // runs the ramp for every waveform
            g.l.GetAdrOutput(CLfo::kSortieTrigger);
            g.l.GestionLfo();
            v.Blocs(1);
            // The reference is taken after one block, so whatever starting the LFO does to the
            // output is not mistaken for movement.
            const float g0 = g.Valeur(), v0 = v.Valeur(5);
            for (int i = 0; i < 300; ++i)
            {
                g.l.GestionLfo();
                v.Blocs(1);
                ASSERT_TRUE(std::isfinite(g.Valeur()) && std::isfinite(v.Valeur(5))) << forme << " " << rate;
            }
            // An infinite rate is only required to give finite output, not to stand still. For the
            // others the global LFO must not move by a single bit, while a voice at its floor of
            // 0.00001 Hz covers some 0.000003 of a cycle in 300 blocks, far inside the tolerance.
            if (!std::isinf(rate))
            {
                EXPECT_EQ(g.Valeur(), g0) << "the global LFO stands still, waveform " << forme << " " << rate;
                EXPECT_NEAR(v.Valeur(5), v0, 1e-3f) << "a voice LFO moves at most 0.00001 Hz, " << forme;
            }
        }
    }
    Poly v;
    v.Regle(0, kLfoSinus, 0.0f);
    v.Active(0);
    v.Blocs(1);
    EXPECT_DOUBLE_EQ(v.b->GetVitesse(0), 0.00001);
}

// --- Retrigger, random start, programming

TEST(Lfo, RetriggerRestartsTheCycle)
{
    // One block after the restart: sine from phase 0, square high, saws and triangle from 0.
    const double f = 2.0;
    const struct
    {
        int64_t forme;
        double attendu;
    } cases[] = {
        {kLfoSinus, std::sin(2.0 * kPi * f * kDt)}, {kLfoCarre, 1.0},
        {kLfoScieMontante, 2.0 * f * kDt},          {kLfoScieDescendante, -2.0 * f * kDt},
        {kLfoTriangle, -4.0 * f * kDt},             {kLfoEchantillonne, 0.0},
    };
    for (const auto& c : cases)
    {
        // Gate state before and in the tested block, the retrigger flag in that block, and whether
        // the cycle must restart. A held gate restarts only with the flag set.
        const struct
        {
            const char* what;
            int64_t avant, apres, retrigger;
            bool repart;
        } fronts[] = {
            {"rising gate", 0, 1, 0, true},
            {"held gate with the retrigger flag", 1, 1, 1, true},
            {"held gate", 1, 1, 0, false},
            {"falling gate", 1, 0, 0, false},
        };
        for (const auto& fr : fronts)
        {
            // The same history twice; the reference keeps its gate as it was in the last block.
            float valeurs[2];
            for (int k = 0; k < 2; ++k)
            {
                Poly v;
                Gate gate;
                v.Regle(6, c.forme, static_cast<float>(f));
                v.Active(6);
                // Gives both runs the same start in place of a random one, without which their
                // outputs could not be compared bit for bit.
                v.b->RetriggOn(6, 0.37); // start somewhere in the cycle
                ASSERT_EQ(v.b->SetAdrBufferModulation(CLfoPoly::kEntreeRetrigger, &gate.desc, 6, 22), 0);
                gate.Regle(fr.avant);
                v.Blocs(5);
                // Only the first run receives the gate change. When a restart is expected its
                // value is compared with the ideal one; otherwise it must equal the second run,
                // whose cycle simply went on.
                if (k == 0)
                    gate.Regle(fr.apres, fr.retrigger);
                v.Blocs(1);
                valeurs[k] = v.Valeur(6);
            }
            if (fr.repart)
                EXPECT_NEAR(valeurs[0], c.attendu, 1e-5) << c.forme << ": " << fr.what;
            else
                EXPECT_EQ(valeurs[0], valeurs[1]) << c.forme << ": " << fr.what << " does not restart";
        }
    }
}

TEST(Lfo, RandomStartPlacesTheCycle)
{
    // RetriggOn(x), then one block at 1 Hz.
    const double n = 8192.0;
    // The sine starts at 8191 x steps out of 8192; leaving out the minus one would shift the 0.6
    // case by about 0.0004, well over the tolerance. The rising saw starts at -x and the falling
    // one at +x, each then moving 2 dt in the block. The square is high for x below a half.
    const struct
    {
        int64_t forme;
        double x, attendu;
    } cases[] = {
        {kLfoSinus, 0.25, std::sin(2.0 * kPi * ((n - 1.0) * 0.25 / n + kDt))},
        {kLfoSinus, 0.6, std::sin(2.0 * kPi * ((n - 1.0) * 0.6 / n + kDt))},
        {kLfoCarre, 0.2, 1.0},
        {kLfoCarre, 0.7, 0.0},
        {kLfoScieMontante, 0.3, -(0.3 - 2.0 * kDt)},
        {kLfoScieDescendante, 0.8, 0.8 - 2.0 * kDt},
        {kLfoEchantillonne, 0.6, 0.6}, // held value x, new one 0.4 s later
    };
    for (const auto& c : cases)
    {
        Poly v;
        v.Regle(9, c.forme, 1.0f);
        v.Active(9);
        v.Blocs(1);
        v.b->RetriggOn(9, c.x);
        v.Blocs(1);
        EXPECT_NEAR(v.Valeur(9), c.attendu, 1e-5) << c.forme << " x " << c.x;
    }
    Poly v;
    v.Regle(9, kLfoEchantillonne, 1.0f);
    v.Active(9);
    v.Blocs(1);
    v.b->RetriggOn(9, 0.6);
    int64_t blocs = 0;
    // The output is not read as the held value until a block has been rendered after RetriggOn,
    // hence the test on blocs. At 1 Hz a start of 0.6 leaves 0.4 s, about 401 blocks; the bound of
    // 2000 ends the loop if the value never changes.
    while (v.Valeur(9) == 0.6f || blocs == 0)
    {
        v.Blocs(1);
        ++blocs;
        ASSERT_LT(blocs, 2000);
    }
    // The last block counted is the one where the value had already changed, so it is taken off.
    EXPECT_NEAR(static_cast<double>(blocs - 1) * kDt, 0.4, 2.0 * kDt) << "the timer starts at x periods";
}

TEST(Lfo, VoicesStartedAtDifferentTimesHaveDifferentPhases)
{
    Poly v;
    for (int64_t s : {0, 1, 2})
        v.Regle(s, kLfoSinus, 1.0f);
    v.Active(0);
    v.Blocs(10);
    v.Active(1);
    v.Blocs(10);
    v.Active(2);
    v.Blocs(3);
    EXPECT_NE(v.Valeur(0), v.Valeur(1));
    EXPECT_NE(v.Valeur(1), v.Valeur(2));
    EXPECT_NE(v.Valeur(0), v.Valeur(2));

    // Releasing the sample-and-hold input draws a new start as well.
    Signal s(0.3f);
    v.b->SetAdrBufferModulation(CLfoPoly::kEntreeEchantillon, &s.desc, 1, 40);
    v.Blocs(1);
    const float avant = v.Valeur(1);
    v.Blocs(1);
    const float suite = v.Valeur(1);
    v.b->LibereAdrInputMod(CLfoPoly::kEntreeEchantillon, 1, 40);
    v.Blocs(1);
    // Extending the last two samples in a straight line predicts the next one. At 1 Hz the sine's
    // curvature departs from that line by at most about 0.00004, so a gap over 0.001 means a break
    // in phase.
    EXPECT_GT(std::fabs(v.Valeur(1) - (2.0f * suite - avant)), 1e-3f) << "the sine jumped to a new phase";
}

TEST(Lfo, SampleAndHoldOfAnInput)
{
    Poly v;
    v.Regle(3, kLfoEchantillonEntree, 10.0f);
    v.Active(3);
    v.Blocs(1);
    EXPECT_TRUE(std::isfinite(v.Valeur(3))) << "without an input";
    Signal s(0.25f);
    v.b->SetAdrBufferModulation(CLfoPoly::kEntreeEchantillon, &s.desc, 3, 40);
    v.Blocs(150); // more than a period of 0.1 s
    EXPECT_EQ(v.Valeur(3), 0.25f);
    // Clears any flag raised during the 150 blocks, otherwise the loop would stop at once and the
    // count below would start at an unknown point of the period.
    v.b->GetEtat(3);
    int64_t n = 0;
    while (v.b->GetEtat(3) == 0 && n++ < 200)
        v.Blocs(1); // up to the block that took a new value
    s.Regle(-0.5f);
    // The period of 0.1 s is about 100 blocks. 90 blocks after a new value was taken the old input
    // must still be held, and 110 blocks after it the new one must have arrived.
    v.Blocs(90);
    EXPECT_EQ(v.Valeur(3), 0.25f) << "held until the period runs out";
    v.Blocs(20);
    EXPECT_EQ(v.Valeur(3), -0.5f);
}

TEST(Lfo, AmplitudeCordsScaleTheValue)
{
    // Without a cord the gain is 1, not 0; with cords it is their sum, so a single cord at 0
    // silences the output and -1 inverts it.
    const struct
    {
        std::vector<float> cordons;
        float gain;
    } cases[] = {{{}, 1.0f}, {{0.5f}, 0.5f}, {{0.25f, 0.25f}, 0.5f}, {{-1.0f}, -1.0f}, {{0.0f}, 0.0f}};
    for (const auto& c : cases)
    {
        Poly v;
        v.Regle(8, kLfoSinus, 1.0f);
        v.Regle(9, kLfoSinus, 1.0f);
        v.Active(8);
        v.Active(9);
        // Slot 8 has no cord and serves as reference. Both slots need the same start, or their
        // ratio would not be the gain.
        v.b->RetriggOn(8, 0.2);
        v.b->RetriggOn(9, 0.2);
        std::vector<std::unique_ptr<Signal>> cordons;
        for (size_t i = 0; i < c.cordons.size(); ++i)
        {
            cordons.push_back(std::make_unique<Signal>(c.cordons[i]));
            v.b->SetAdrBufferModulation(CLfoPoly::kEntreeAmplitude, &cordons.back()->desc, 9,
                                        static_cast<int64_t>(30 + i));
        }
        for (int i = 0; i < 20; ++i)
        {
            v.Blocs(1);
            ASSERT_FLOAT_EQ(v.Valeur(9), c.gain * v.Valeur(8)) << c.cordons.size();
        }
    }
}

TEST(Lfo, MonoProgrammingCopiesTheSourceSlotExactly)
{
    Poly v;
    for (int64_t s = 0; s < kNbrVoies; ++s)
        v.Regle(s, kLfoTriangle, 1.3f);
    for (int64_t s : {2, 5, 9, 20})
    {
        v.Active(s);
        v.Blocs(7); // different phases
    }
    // If the source and a follower already agreed, the equality below would prove nothing.
    ASSERT_NE(v.Valeur(5), v.Valeur(9));
    // Followers before and after their source slot.
    for (int64_t s : {2, 5, 20})
        v.b->ProgMono(s, 9);
    // The source is also programmed to follow itself, which must leave its LFO running.
    v.b->ProgMono(9, 9);
    for (int i = 0; i < 50; ++i)
    {
        v.Blocs(1);
        for (int64_t s : {2, 5, 20})
        {
            ASSERT_EQ(v.Valeur(s), v.Valeur(9)) << s;
            ASSERT_EQ(v.Precedente(s), v.Precedente(9)) << s;
        }
    }
    EXPECT_EQ(v.b->GetSource(5), 9);
    v.b->ProgMulti(5);
    EXPECT_EQ(v.b->GetSource(5), -1);
    v.Blocs(1);
    EXPECT_NE(v.Valeur(5), v.Valeur(9)) << "multi: its own LFO again";
    EXPECT_EQ(v.Valeur(2), v.Valeur(9));
    // Slot -4 becomes 0 and source 99 becomes 31, the last of the 32 slots.
    v.b->ProgMono(-4, 99); // both clamped
    EXPECT_EQ(v.b->GetSource(0), 31);
}

TEST(Lfo, InactiveLfoOutputsReadZero)
{
    Poly v;
    v.Regle(4, kLfoScieMontante, 3.0f);
    const BufferAudio* d = v.Active(4);
    const BufferAudio* t = v.b->GetAdrOutput(CLfoPoly::kSortieTrigger, 4);
    v.Blocs(40);
    ASSERT_NE(d->data[0], 0.0f);
    EXPECT_EQ(v.b->OnOff(4), 1);
    // The two outputs count as two users. Releasing one must keep the LFO running for the other,
    // and it stops when the count reaches 0.
    v.b->LibereAdrOutput(CLfoPoly::kSortieValeur, 4);
    EXPECT_EQ(v.b->OnOff(4), 1) << "the trigger output is still used";
    v.b->LibereAdrOutput(CLfoPoly::kSortieTrigger, 4);
    v.b->LibereAdrOutput(CLfoPoly::kSortieTrigger, 4); // one release too many stays at 0
    EXPECT_EQ(v.b->OnOff(4), 0);
    EXPECT_EQ(v.b->GetNbrUsers(4), 0);
    v.Blocs(1);
    // The whole buffer is checked, guard included, so no old sample remains before the block. The
    // pointers taken earlier are still read after the release.
    for (int64_t i = -kG; i < kB; ++i)
    {
        ASSERT_EQ(d->data[i], 0.0f) << i;
        ASSERT_EQ(t->gate[i], 0) << i;
    }

    Global g;
    g.Regle(kLfoScieMontante, 3.0f);
    for (int i = 0; i < 40; ++i)
        g.l.GestionLfo();
    ASSERT_NE(g.Valeur(), 0.0f);
    g.l.LibereAdrOutput(CLfo::kSortieValeur);
    g.l.GestionLfo();
    EXPECT_EQ(g.Valeur(), 0.0f);
    EXPECT_EQ(g.sortie->data[-1], 0.0f);
}

TEST(Lfo, BlocksAllocateNothing)
{
    Poly v;
    Global g;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        v.Regle(s, 64 + s % 8, 0.5f + static_cast<float>(s));
        v.Active(s);
    }
    g.Regle(kLfoTriangle, 4.0f);
    // The count is taken once setup is done, so allocations made while building and programming
    // the LFOs are not included.
    const int64_t avant = allocations::Total();
    for (int i = 0; i < 2000; ++i)
    {
        v.b->GestionLfo();
        v.b->ResetRetrigg();
        g.l.GestionLfo();
        g.l.ResetRetrigg();
    }
    EXPECT_EQ(allocations::Total(), avant);
}
