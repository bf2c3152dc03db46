// Display texts of parameter values (units, decimals, switch labels) for the editor's value pop-ups.
#include "ParamDisplay.h"

#include "ParamConverters.h"
#include "ParamText.h"

#include <cmath>

namespace quorx::params
{
namespace
{

// Turns one stored parameter value into the text the editor shows. ParamToValue chooses one of
// four text functions by id range, reads the value through Stored and, for ids repeated per voice,
// passes a local number. The text functions run the value through the matching converter and
// append to one TextWriter, which bounds all output to the caller's buffer. Some texts also depend
// on a second stored value, a sync switch or the chorus type, which is read from the same program.
// An id that no branch handles keeps the empty text set by the writer's constructor.
constexpr int kChorusType = 2042;
constexpr int kDelaySync = 2044;
constexpr int kArpSync = 2083;

// Stored value as shown: a NaN (corrupt chunk or file) reads as 0, like the converters do.
float Stored(const ProgramValues& program, int id)
{
    // Switch values and displayed values both come through here, so the comparisons and the
    // integer cast further down never meet a NaN. Infinities and out-of-range values still pass.
    const float v = program(id);
    return std::isnan(v) ? 0.0f : v;
}

bool On(float v)
{
    // Exactly 0.5 counts as on, the same threshold ParamName uses for the chorus type.
    return v >= 0.5f;
}

void Number(TextWriter& w, float value, int decimals, const char* unit)
{
    // The unit brings its own leading space, and some units also end in one that belongs to the
    // text.
    w.Fixed(static_cast<double>(value), decimals).Append(unit);
}

// 20 log10 of the converter's gain, "-200 dB" when the stored value is at or below 0 (or the gain is
// not positive, which the curves only reach there).
void GainText(TextWriter& w, float v, float (*gain)(float))
{
    // The converter is skipped for stored values at or below 0, so its result there never matters.
    const float g = v > 0.0f ? gain(v) : 0.0f;
    // Written as a negated test so that a NaN gain also takes this branch. Without it a zero gain
    // would reach log10 and print as "-inf dB".
    if (!(g > 0.0f))
    {
        w.Append("-200 dB");
        return;
    }
    // A gain of 1 gives "0.00 dB" and a gain of 3 gives "9.54 dB".
    Number(w, static_cast<float>(20.0 * std::log10(static_cast<double>(g))), 2, " dB");
}

void TempoText(TextWriter& w, long n)
{
    // The sign selects division or multiplication: -8 gives "Tempo/8" and 9 gives "Tempo*9". Zero
    // appends nothing.
    if (n < 0)
        w.Append("Tempo/").Int(-n);
    else if (n > 0)
        w.Append("Tempo*").Int(n);
}

// Labels by threshold: below bounds[0] labels[0], from bounds[k - 1] labels[k]; a value equal to a
// bound takes the upper label.
template <typename T, int N> const char* Pick(T v, const T (&bounds)[N], const char* const (&labels)[N + 1])
{
    // Counts the bounds reached, so they must be in ascending order. With kSixths, 0.5 passes
    // three bounds and takes label 3, "Saw up". Values below the first bound, negative ones
    // included, take label 0, and the array sizes tie N bounds to N + 1 labels at compile time.
    int k = 0;
    while (k < N && v >= bounds[k])
        ++k;
    return labels[k];
}

// Sixths and thirds as the nearest floats.
constexpr float kSixths[5] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
constexpr float kThirds[2] = {1.0f / 3.0f, 2.0f / 3.0f};
constexpr float kQuarters[3] = {0.25f, 0.5f, 0.75f};
// Pick needs the value and the bounds to have one type, so the caller must widen its float to
// double for this table.
constexpr double kFifths[4] = {0.2, 0.4, 0.6, 0.8};

constexpr const char* kWaveLabels[6] = {"Rand", "Noise", "Square", "Saw up", "Saw down", "Sine"};
constexpr const char* kModeLabels[3] = {"mono", "trigg", "free"};
constexpr const char* kRangeLabels[6] = {"+ 2 octaves", "+ 1 octave 1 fifth", "+ 1 octave", "+ 1 fifth",
                                         "Default",     "- 1 octave"};
constexpr const char* kArpModeLabels[5] = {"key match ", "Random ", "backward-forward ", "decreasing ",
                                           "increassing"};
constexpr const char* kOctaveLabels[4] = {"1 octave  ", "2 octaves ", "3 octaves ", "4 octaves "};
constexpr const char* kRepeatLabels[4] = {"1 Repeat ", "2 Repeat ", "3 Repeat ", "4 Repeat "};

void VoiceText(TextWriter& w, int local, int voice, const ProgramValues& program, float v)
{
    switch (local)
    {
    case 0:
    case 24:
    {
        // Each voice owns 44 extra ids from 1000, with its two LFO syncs at offsets 9 and 19. Id
        // 86 is voice 1, local 24, so its switch is 1000 + 44 + 19 = 1063.
        const int syncId = 1000 + 44 * voice + (local == 0 ? 9 : 19);
        if (On(Stored(program, syncId)))
            TempoText(w, ParamToSyncLfo(v));
        else
            Number(w, ParamToLfoSpeed(v), 2, " Hz");
        break;
    }
    case 1:
    case 25:
        Number(w, ParamToAmountPwm(v), 4, " ");
        break;
    case 2:
    case 26:
        Number(w, ParamToWidth(v), 4, " ");
        break;
    case 3:
    case 27:
        GainText(w, v, ParamToVolNoise);
        break;
    case 4:
    case 6:
    case 28:
    case 30:
        Number(w, ParamToFreq(v), 2, " Hz");
        break;
    case 5:
    case 7:
    case 29:
    case 31:
        Number(w, ParamToResonnance(v), 4, " ");
        break;
    case 8:
    case 32:
        GainText(w, v, ParamToVolVcf);
        break;
    case 9:
    case 33:
        GainText(w, v, ParamToVolSinus);
        break;
    case 19:
    case 43:
        GainText(w, v, ParamToVolVca);
        break;
    case 10:
    case 34:
        Number(w, ParamToInitialLevel(v), 4, " ");
        break;
    case 11:
    case 35:
        Number(w, ParamToAttaqueLevel(v), 4, " ");
        break;
    case 12:
    case 15:
    case 36:
    case 39:
        Number(w, ParamToMilliSecAttaque(v), 2, " ms");
        break;
    case 13:
    case 16:
    case 37:
    case 40:
        Number(w, ParamToMilliSecDecay(v), 2, " ms");
        break;
    case 14:
    case 18:
    case 38:
    case 42:
        Number(w, ParamToMilliSecRelease(v), 2, " ms");
        break;
    case 17:
    case 20:
    case 22:
    case 41:
    case 44:
    case 46:
        Number(w, v, 4, " ");
        break;
    case 21:
    case 23:
    case 45:
        Number(w, 60.0f * v, 2, " dB ");
        break;
    // Separate from locals 21, 23 and 45 because its unit has no trailing space.
    case 47:
        Number(w, 60.0f * v, 2, " dB");
        break;
    case 48: // detune in cents of the reversed knob
        // Subtracting 1 makes a neutral pitch factor read as 0. Because of the reversal, stored 0
        // gives a positive number and stored 1 a negative one.
        Number(w, static_cast<float>((ParamToFineTune(1.0f - v) - 1.0f) * 33.33), 4, " cent");
        break;
    case 49:
        // Maps 0..1 onto -1..1, so 0.25 shows as -0.5000.
        Number(w, 2.0f * v - 1.0f, 4, " ");
        break;
    case 50:
    case 51:
        w.Int(ParamToAccord(v)).Append(" semitone");
        break;
    default: // 52..61, modulation amounts
        Number(w, ParamToGainModul(v), 4, " ");
        break;
    }
}

void GlobalText(TextWriter& w, int id, const ProgramValues& program, float v)
{
    if (id >= 522 && id <= 529)
    {
        // Both sides share one text: 0.25 gives "0.75 L 0.25 R".
        Number(w, 1.0f - v, 2, " L ");
        Number(w, v, 2, " R");
        return;
    }
    if (id >= 530 && id <= 537)
    {
        // The top is written out because the curve ends at 0.997241, which would show as "-0.02
        // dB" instead of "0.0 dB".
        if (v <= 0.0f)
            w.Append("-200 dB");
        else if (static_cast<double>(v) > 0.9999)
            w.Append("0.0 dB");
        else
            GainText(w, v, ParamTodBVolMulti);
        return;
    }
    if (id >= 538 && id <= 545)
    {
        Number(w, ParamToFineTune(v), 4, " ");
        return;
    }
    switch (id)
    {
    case 496:
        // This knob is stored reversed, like the others below that pass 1 - v: stored 0 reads the
        // curve at 1 and shows "60.00 Hz".
        Number(w, ParamToFreqVib(1.0f - v), 2, " Hz");
        break;
    case 497:
    case 498:
        Number(w, ParamToVibAmount(1.0f - v), 4, " ");
        break;
    case 499:
    case 502:
    case 504:
    case 507:
    case 508:
    case 509:
    case 510:
        Number(w, 1.0f - v, 4, " ");
        break;
    case 500:
        Number(w, ParamToMilliSecAttRing(1.0f - v), 2, " ms");
        break;
    case 501:
        Number(w, ParamToMilliSecDecRing(1.0f - v), 2, " ms");
        break;
    case 503: // half the rate the ring modulator is sent
        // Stored 0 reads the curve's 6000 and shows "3000.00 Hz".
        Number(w, ParamToFreqRing(1.0f - v) * 0.5f, 2, " Hz");
        break;
    case 505:
    case 506:
        Number(w, ParamToBrillance(v), 4, " ");
        break;
    case 511:
    case 512:
    case 513:
    case 514:
    case 546:
        Number(w, 2.0f * v - 1.0f, 4, " ");
        break;
    case 515:
        GainText(w, v, ParamToVolGen);
        break;
    case 516:
        Number(w, ParamToMilliSecPort(v), 2, " ms");
        break;
    case 517: // the chorus runs at a tenth of the tremolo's rate
        // With the value at 1, tremolo shows "20.00 Hz" and chorus "2.00 Hz".
        Number(w, On(Stored(program, kChorusType)) ? ParamToLowFreq(v) : ParamToLowFreq(v) * 0.1f, 2, " Hz");
        break;
    case 518:
    case 520:
    case 521:
    case 547:
        Number(w, v, 4, " ");
        break;
    case 519:
        if (On(Stored(program, kDelaySync)))
            TempoText(w, ParamToSyncLfo(v));
        else
            Number(w, ParamToMilliSecDelaiSte(v), 2, " ms");
        break;
    default: // 548, expression: no display
        break;
    }
}

void ExtraText(TextWriter& w, int local, float v)
{
    switch (local)
    {
    case 7:
    case 17:
        w.Append(Pick(v, kSixths, kWaveLabels));
        break;
    case 8:
    case 18:
        w.Append(Pick(v, kThirds, kModeLabels));
        break;
    case 20:
    case 21:
        w.Append(Pick(v, kSixths, kRangeLabels));
        break;
    default:
        break;
    }
}

void PerformanceText(TextWriter& w, int id, const ProgramValues& program, float v)
{
    if (id >= 2052 && id <= 2059)
    {
        // The sign is forced, so the centre reads "+0 semitones " and the top "+36 semitones ".
        w.Int(ParamToTransposeMulti(v), true).Append(" semitones ");
        return;
    }
    if (id >= 2097 && id <= 2104)
    {
        Number(w, v, 4, " %");
        return;
    }
    switch (id)
    {
    case 2040:
        w.Append(Pick(v, kSixths, kWaveLabels));
        break;
    case 2047:
        Number(w, ParamToMilliSecSustain(v), 2, " ms");
        break;
    case 2081:
        w.Append(Pick(static_cast<double>(v), kFifths, kArpModeLabels));
        break;
    case 2082: // the knob runs reversed: 1 is the fastest step
        // Stored 1 gives "Tempo*8" when synced and "0.20 ms " when not; stored 0 gives "Tempo/9"
        // when synced.
        if (On(Stored(program, kArpSync)))
            TempoText(w, ParamToSyncArp(1.0f - v));
        else
            Number(w, ParamToMilliSecDelaiSte(1.0f - v), 2, " ms ");
        break;
    case 2085:
        w.Append(Pick(v, kQuarters, kOctaveLabels));
        break;
    case 2087:
        w.Append(Pick(v, kQuarters, kRepeatLabels));
        break;
    case 2090: // bend range, semitones / 24; below one semitone the bend is linear
    {
        // Only the top needs a cap, since negative values fall into the linear branch. A value of
        // 0.5 gives 12 semitones, and single digits are padded, as in "02 semitone".
        const float c = 24.0f * (v > 1.0f ? 1.0f : v);
        if (c < 1.0f)
            w.Append("QR Linear Mode ");
        else
            w.Int(static_cast<long>(c + 0.5f), false, 2).Append(" semitone");
        break;
    }
    case 2105:
        Number(w, ParamToFineTune(v), 4, "");
        break;
    default:
        break;
    }
}

} // namespace

char* ParamToValue(int id, const ProgramValues& program, char* text, std::size_t capacity)
{
    TextWriter w(text, capacity);
    // 8 voices of 62 ids fill 0..495, so the remainder is the local number and the quotient the
    // voice, 0..7. The extra ids split the same way by 44. Ids between the ranges, such as 1500,
    // match no branch.
    if (id >= 0 && id <= 495)
        VoiceText(w, id % 62, id / 62, program, Stored(program, id));
    else if (id >= 496 && id <= 548)
        GlobalText(w, id, program, Stored(program, id));
    else if (id >= 1000 && id <= 1351)
        ExtraText(w, (id - 1000) % 44, Stored(program, id));
    else if (id >= 2000 && id <= 2108)
        PerformanceText(w, id, program, Stored(program, id));
    return text;
}

char* GetParameterDisplay(int, char* text, std::size_t capacity)
{
    // The temporary writer's constructor does the whole job by terminating the buffer at its first
    // byte.
    TextWriter(text, capacity);
    return text;
}

} // namespace quorx::params
