// ParamQuor: the one message record through which the instrument drives the engine, and the
// engine's message codes (CQuor::Parametrage).
#pragma once

#include <cstdint>

struct ParamQuor
{
    float sampleRate = 0.0f; // Hz (code 2, Init)
    int64_t count = 0;       // cards (code 104); output channels for Init
    int64_t selector = 0;    // code 1: 105 note on, else note off; 0/1 switches; LFO program
    int64_t note = 0;        // key, -1 all notes off (code 1); key or negative (code 81)
    int64_t velocity = 0;    // code 1
    int64_t channel = 0;     // MIDI channel 0..15, -1 on-screen keyboard (code 1)
    float envelope[6] = {};  // attack, decay, release, initial, attack level, sustain
    int64_t position = 0;    // voice position 0..7
    int64_t fixedPitch = 0;  // codes 17/18
    float width = 0.0f;      // codes 7/8: pulse width 0..0.99
    float factor = 0.0f;     // codes 9, 16, 19, 20, 113, 114
    int64_t semitones = 0;   // codes 7, 8, 17-20: index into the semitone table
    int64_t waveA = 0;       // codes 17/18: the three waveform switches
    int64_t waveB = 0;
    int64_t waveC = 0;
    int64_t oscOption = 0;   // code 17
    float resonance = 0.0f;  // codes 3-6
    float cutoff = 0.0f;     // codes 3-6
    int64_t option = 0;      // code-dependent switch or mode
    float bend = 0.0f;       // code 86: -1..1; code 103: range 0..1
    float controller = 0.0f; // codes 85, 100: 0..1
    float pressure = 0.0f;   // code 81: 0..1
    float glideTime = 0.0f;  // code 52
    int64_t which = 0;       // element selector (codes 51, 53, 55, 87, 102)
    float amount = 0.0f;     // level, gain or amount
    float pan = 0.0f;        // code 67: 0..1
    float valueA = 0.0f;
    float valueB = 0.0f;
    float valueC = 0.0f;
    float valueD = 0.0f;
    float rate = 0.0f;       // Hz (codes 53, 57, 65, 80)
    int64_t waveform = 0;    // LFO waveform (53, 57); chorus type (80)
    int64_t tempoSync = 0;   // codes 53, 96, 97
    float tempo = 0.0f;      // beats per minute
    int64_t division = 0;    // n > 0: n steps per beat; n < 0: one step per -n beats
    int64_t zone = 0;        // keyboard zone 0..3 (code 83: 4 or more = none)
    int64_t zoneChannel = 0; // 0..15, 16 = all channels
    int64_t zoneLowKey = 0;
    int64_t zoneHighKey = 0;
    int64_t zoneMode = 0; // voice assignment mode
    int64_t arpOn = 0;
    int64_t arpHold = 0;
    float periodMs = 0.0f; // arpeggiator step (96), delay time (97)
    int64_t arpOctaves = 0;
    int64_t arpRepeats = 0;
    int64_t mode = 0; // arpeggio pattern (96), sustain mode (99), wah switch (101)
};

// `selector` values of code 1.
inline constexpr int64_t kNoteOnSelector = 105;
inline constexpr int64_t kNoteOffSelector = 112;

// Message codes of CQuor::Parametrage, grouped like hexadecimal decades. No 54, no 84.
enum QuorMessage : long
{
    kMsgNote = 1,       // note on / off / all off into the note ring
    kMsgSampleRate = 2, // sample rate: coefficients, then ChgtFreqEch
    kMsgFilter1 = 3,    // cutoff and resonance of F1 .. F4
    kMsgFilter2 = 4,
    kMsgFilter3 = 5,
    kMsgFilter4 = 6,
    kMsgOscShape1 = 7,        // pulse width, factor B, noise level of line I
    kMsgOscShape2 = 8,        // the same for line II
    kMsgPitchFactorA1 = 9,    // pitch factor A of line I (never sent)
    kMsgPitchFactorA2 = 16,   // pitch factor A of line II
    kMsgOscWave1 = 17,        // fixed pitch, option, waves, factor E of line I
    kMsgOscWave2 = 18,        // fixed pitch, waves, factor E of line II
    kMsgPitchFactorsCD1 = 19, // pitch factors C and D of line I
    kMsgPitchFactorsCD2 = 20,
    kMsgPwmDepth1 = 21, // pulse-width modulation depth of oscillator I
    kMsgPwmDepth2 = 22,
    kMsgOscFm1 = 23, // FM and FM-depth amounts of oscillator bank I
    kMsgOscFm2 = 24,
    kMsgFilterAmounts1 = 25, // amounts of inputs 19 and 18 of F1 (F2 32, F3 33, F4 34)
    kMsgFilterAmounts2 = 32,
    kMsgFilterAmounts3 = 33,
    kMsgFilterAmounts4 = 34,
    kMsgFilterFm1 = 35, // FM and FM-depth amounts of F1 .. F4
    kMsgFilterFm2 = 36,
    kMsgFilterFm3 = 37,
    kMsgFilterFm4 = 38,
    kMsgVcaLevel1 = 39, // amplifier level of line I (II 40)
    kMsgVcaLevel2 = 40,
    kMsgVcaAmount5First = 41, // amplifier amount 5 of line I (II 48)
    kMsgVcaAmount5Second = 48,
    kMsgVcaAmounts1 = 49, // amplifier amounts 8 and 7 of line I (II 50)
    kMsgVcaAmounts2 = 50,
    kMsgMatrixAmount = 51,
    kMsgGlide = 52,           // glide time, touch pitch depth, glissando
    kMsgLfoPoly = 53,         // per-voice LFO settings
    kMsgEnvelope = 55,        // six values of one envelope
    kMsgKeyboardScaling = 56, // the four keyboard-scaling slopes
    kMsgLfoGlobal = 57,       // global LFO rate and waveform
    kMsgLfoGlobalDepth = 64,
    kMsgRingMod = 65,
    kMsgFilterOffset = 66, // cutoff offset and resonance base of all filters
    kMsgPan = 67,
    kMsgLevel = 68,
    kMsgBalance = 69,
    kMsgMasterVolume = 70,
    kMsgPortamentoSwitch = 71,
    kMsgRingSend = 72,
    kMsgEffectsSend = 73,
    kMsgChorus = 80,
    kMsgPressure = 81,
    kMsgZone = 82,
    kMsgZonePosition = 83,
    kMsgWheel = 85,
    kMsgPitchBend = 86,
    kMsgMixerGain = 87,
    kMsgPoles1 = 88, // 12/24 dB mode of line I's filters (II 89)
    kMsgPoles2 = 89,
    kMsgArpeggiator = 96,
    kMsgDelay = 97,
    kMsgSustainPedal = 98,
    kMsgSustainSettings = 99,
    kMsgExpression = 100,
    kMsgExpressionMode = 101,
    kMsgLfoPolyProgram = 102,
    kMsgBendRange = 103,
    kMsgCardCount = 104,
    kMsgMasterTune = 113,
    kMsgDetuneSpread = 114,
};
