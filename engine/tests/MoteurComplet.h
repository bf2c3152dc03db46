// Whole-engine set-ups shared by the engine tests and the benchmarks: the smallest message set
// that makes a position play, the heaviest patch (both lines through high-pass, low-pass and
// mixer, LFOs, matrix, ring bus, chorus, delay and the expression stage all working), and a
// render of every output over many host blocks.
#pragma once

#include "MoteurTest.h"

#include <initializer_list>

class ReglageMoteur
{
  public:
    explicit ReglageMoteur(CQuor& moteur) : q(moteur) {}

    void Envoie(long code) { q.Parametrage(&p, code); }

    // Zone 0 takes every channel and key and plays the given positions; the other zones none.
    void Zone0(std::initializer_list<int64_t> positions, int64_t mode = 1)
    {
        p.zone = 0;
        p.zoneChannel = 16;
        p.zoneLowKey = 0;
        p.zoneHighKey = 127;
        p.zoneMode = mode;
        p.selector = 0;
        Envoie(kMsgZone);
        for (int64_t pos : positions)
        {
            p.position = pos;
            p.zone = 0;
            Envoie(kMsgZonePosition);
        }
    }
    void Cartes(int64_t n)
    {
        p.count = n;
        Envoie(kMsgCardCount);
    }

    // The same six envelope values for E1..E4 of one position: times in ms, levels 0..1.
    void Enveloppes(int64_t pos, float attaque, float decay, float release, float initial, float niveau,
                    float sustain)
    {
        const float v[6] = {attaque, decay, release, initial, niveau, sustain};
        for (int64_t e = 0; e < 4; ++e)
        {
            p.which = e;
            p.position = pos;
            for (int i = 0; i < 6; ++i)
                p.envelope[i] = v[i];
            Envoie(kMsgEnvelope);
        }
    }

    // What a position needs to sound at the key's pitch: the waveform switches of both lines,
    // their pitch factors at unity (B, C, D, E; A is 1 from Init), a given line balance and the
    // effects send. Line I carries a saw alone, line II a square.
    void VoixMinimale(int64_t pos, float balance = 1.0f, int64_t effets = 0)
    {
        p.position = pos;
        p.fixedPitch = 0;
        p.oscOption = 0;
        p.semitones = 0;
        p.waveA = 1;
        p.waveB = 0;
        p.waveC = 0;
        Envoie(kMsgOscWave1);
        p.waveA = 0;
        p.waveB = 1;
        Envoie(kMsgOscWave2);
        p.width = 0.5f;
        p.amount = 0.0f; // no noise
        Envoie(kMsgOscShape1);
        Envoie(kMsgOscShape2);
        p.factor = 1.0f;
        Envoie(kMsgPitchFactorsCD1);
        Envoie(kMsgPitchFactorsCD2);
        p.amount = balance;
        Envoie(kMsgBalance);
        p.selector = effets;
        Envoie(kMsgEffectsSend);
    }

    // Both lines of a position with every stage in: oscillator -> high-pass -> low-pass -> mixer
    // (with the oscillator's sine output on the second mixer input) -> amplifier. These are the
    // cords the instrument leaves after switching the three stages of each line in.
    void LignesCompletes(int64_t pos)
    {
        q.LibereConnectionEntree(57, 0, pos);
        q.LibereConnectionEntree(64, 3, pos);
        const int64_t cordons[][2] = {
            {0, 22}, {6, 38}, {8, 47}, {1, 48}, {16, 57}, // line I
            {3, 30}, {7, 46}, {9, 49}, {4, 50}, {17, 64}, // line II
        };
        for (const auto& c : cordons)
            q.ValideConnection(c[0], c[1], pos);
        p.position = pos;
        const float gains[4] = {0.8f, 0.3f, 0.8f, 0.3f}; // line and sine level of each line
        for (int64_t i = 0; i < 4; ++i)
        {
            p.which = i;
            p.amount = gains[i];
            Envoie(kMsgMixerGain);
        }
        p.option = 1; // 24 dB filters
        Envoie(kMsgPoles1);
        Envoie(kMsgPoles2);
        p.cutoff = 60.0f;
        p.resonance = 0.8f;
        Envoie(kMsgFilter1);
        Envoie(kMsgFilter2);
        p.cutoff = 2500.0f;
        p.resonance = 1.2f;
        Envoie(kMsgFilter3);
        p.cutoff = 1800.0f;
        Envoie(kMsgFilter4);
        p.amount = 0.8f;
        Envoie(kMsgVcaLevel1);
        Envoie(kMsgVcaLevel2);
        p.valueA = 0.15f; // the global LFO's tremolo on both amplifiers
        Envoie(kMsgVcaAmount5First);
        Envoie(kMsgVcaAmount5Second);
    }

    // Both per-voice LFOs on the pulse widths, the global LFO on the pitch, and all ten matrix
    // channels fed from LFOs, envelopes and controllers into filters, oscillators and amplifiers.
    void Modulations(int64_t pos)
    {
        p.position = pos;
        for (int64_t l = 0; l < 2; ++l)
        {
            p.which = l;
            p.rate = l == 0 ? 3.0f : 5.5f;
            p.waveform = l == 0 ? 64 : 68;
            p.tempoSync = 0;
            p.tempo = 120.0f;
            p.division = 1;
            Envoie(kMsgLfoPoly);
        }
        p.valueA = 0.2f;
        Envoie(kMsgPwmDepth1);
        Envoie(kMsgPwmDepth2);
        q.ValideConnection(29, 4, pos);
        q.ValideConnection(30, 12, pos);

        // Matrix inputs 102..111 and where each channel's output goes.
        const int64_t matrice[10][3] = {
            // source, matrix input, destination input
            {29, 102, 17}, // LFO 1 -> F1 cutoff
            {13, 103, 33}, // E2 -> F3 cutoff
            {24, 104, 41}, // velocity -> F4 cutoff
            {19, 105, 2},  // key position -> oscillator I pitch
            {30, 106, 10}, // LFO 2 -> oscillator II pitch
            {12, 107, 18}, // E1 -> F1 resonance
            {14, 108, 25}, // E3 -> F2 cutoff
            {15, 109, 42}, // E4 -> F4 resonance
            {23, 110, 63}, // wheel -> amplifier I gain
            {25, 111, 70}, // pressure -> amplifier II gain
        };
        for (int64_t c = 0; c < 10; ++c)
        {
            q.ValideConnection(matrice[c][0], matrice[c][1], pos);
            q.ValideConnection(32 + c, matrice[c][2], pos);
            p.which = c;
            p.amount = 0.05f;
            Envoie(kMsgMatrixAmount);
        }
    }

    // Global parts: LFO, oscillator FM, ring modulator, chorus, delay, expression and wah.
    void EffetsGlobaux()
    {
        p.rate = 0.7f;
        p.waveform = 64;
        Envoie(kMsgLfoGlobal);
        p.valueA = 0.3f;
        Envoie(kMsgLfoGlobalDepth);
        p.valueA = 0.01f;
        p.valueB = 0.01f;
        Envoie(kMsgOscFm1);
        Envoie(kMsgOscFm2);

        p.rate = 250.0f;
        p.valueA = 0.6f;
        p.envelope[0] = 10.0f;
        p.envelope[1] = 400.0f;
        p.envelope[4] = 0.5f;
        p.option = 1;
        Envoie(kMsgRingMod);

        p.rate = 0.8f;
        p.valueA = 0.5f;
        p.waveform = 1;
        p.option = 1;
        Envoie(kMsgChorus);

        p.tempoSync = 0;
        p.tempo = 120.0f;
        p.division = 1;
        p.periodMs = 330.0f;
        p.amount = 0.6f; // feedback
        p.valueA = 0.4f; // mix
        p.option = 1;
        Envoie(kMsgDelay);

        p.controller = 0.6f;
        Envoie(kMsgExpression);
        p.selector = 1;
        p.mode = 1; // wah with the expression stage
        Envoie(kMsgExpressionMode);
    }

    // Every position of zone 0 with the heaviest patch; even positions go through the ring bus,
    // odd ones straight to the effects bus, both into chorus and delay.
    void Complet(int64_t cartes)
    {
        Zone0({0, 1, 2, 3, 4, 5, 6, 7});
        Cartes(cartes);
        for (int64_t pos = 0; pos < kNbrPositions; ++pos)
        {
            VoixMinimale(pos, 0.5f, 1);
            p.position = pos;
            p.fixedPitch = 0;
            p.oscOption = 0;
            p.semitones = 0;
            p.waveA = 1;
            p.waveB = 1;
            p.waveC = 1;
            Envoie(kMsgOscWave1);
            Envoie(kMsgOscWave2);
            p.width = 0.4f;
            p.amount = 0.1f; // some noise on both lines
            Envoie(kMsgOscShape1);
            Envoie(kMsgOscShape2);
            p.factor = 1.003f;
            Envoie(kMsgPitchFactorA2);
            p.pan = static_cast<float>(pos) / 7.0f;
            Envoie(kMsgPan);
            p.selector = pos % 2 == 0 ? 1 : 0;
            Envoie(kMsgRingSend);
            Enveloppes(pos, 5.0f, 300.0f, 150.0f, 0.0f, 1.0f, 0.7f);
            LignesCompletes(pos);
            Modulations(pos);
        }
        EffetsGlobaux();
    }

    void On(int64_t key, int64_t vel = 100)
    {
        p.selector = kNoteOnSelector;
        p.note = key;
        p.velocity = vel;
        p.channel = 0;
        Envoie(kMsgNote);
    }
    void Off(int64_t key)
    {
        p.selector = kNoteOffSelector;
        p.note = key;
        p.velocity = 64;
        p.channel = 0;
        Envoie(kMsgNote);
    }

    ParamQuor p;
    CQuor& q;
};

// Pulls `n` samples of every output, one host block of `bloc` samples at a time.
inline std::vector<std::vector<float>> Rend(CQuor& q, int64_t n, int64_t bloc = 64)
{
    std::vector<std::vector<float>> sortie(kSortiesMax);
    Sorties s(bloc);
    int64_t fait = 0;
    while (fait < n)
    {
        const int64_t k = Tire(q, s, 0, std::min(bloc, n - fait));
        for (int64_t o = 0; o < kSortiesMax; ++o)
            sortie[o].insert(sortie[o].end(), s.buf[o].begin(), s.buf[o].begin() + k);
        fait += k;
    }
    return sortie;
}
