// Both plug-in shared objects played through their entry as a host plays them: a fresh instance
// sounds a note in tune on both lines and releases it; pitch bend and its range, the modulation
// wheel and expression act as their settings say; the ten-output build gives each voice position
// an output of its own. Pitch is measured on the rendered audio.
#include "ModuleLibrary.h"
#include "PitchMeasure.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace quorxtest::pitch;

constexpr VstInt32 kBlock = 512;
// A fresh instance's note: a saw and a square at the default levels (position level 0.5, master
// volume 0.5), about -37 dBFS RMS with both lines; silence is 20 dB below the quietest line.
constexpr double kTone = 0.003;
constexpr float kSilence = 0.001f;

struct Build
{
    const char* name;
    const char* path;
    int outputs;
};
void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name;
}
const Build kBuilds[] = {{"stereo", QUORX_VST_PATH, 2}, {"multi", QUORX_VST_MULTI_PATH, 10}};

// The frequency of the component near `nominal` in consecutive windows of `window` seconds.
std::vector<double> FrequencyTrack(const Signal& x, size_t begin, size_t end, double nominal, double window)
{
    std::vector<double> track;
    const size_t step = static_cast<size_t>(window * kRate);
    for (size_t at = begin; at + step <= end; at += step)
        track.push_back(MeanFrequency(x, at, at + step, nominal));
    return track;
}

class PlayModuleTest : public ::testing::TestWithParam<Build>
{
  protected:
    std::unique_ptr<VstTestHost> fresh()
    {
        quorxtest::UseEmptyUserLibrary(); // a fresh instance on the default program
        auto host = std::make_unique<VstTestHost>();
        std::string error;
        EXPECT_TRUE(host->load(GetParam().path, &error)) << error;
        host->setSampleRate(static_cast<float>(kRate));
        host->setBlockSize(kBlock);
        host->resume();
        return host;
    }

    // Renders `seconds` into one signal per output.
    static void render(VstTestHost& host, double seconds, std::vector<Signal>& out)
    {
        const int outputs = host.effect()->numOutputs;
        out.resize(static_cast<size_t>(outputs));
        const size_t frames = static_cast<size_t>(seconds * kRate);
        for (size_t done = 0; done < frames;)
        {
            const VstInt32 n = static_cast<VstInt32>(std::min<size_t>(kBlock, frames - done));
            host.processReplacing(n);
            for (int c = 0; c < outputs; ++c)
                out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), host.output(c), host.output(c) + n);
            done += static_cast<size_t>(n);
        }
    }

    // Sets a voice parameter of every block, so that it holds whichever position plays the note.
    static void setEveryBlock(VstTestHost& host, int local, float value)
    {
        for (int block = 0; block < 8; ++block)
            host.setParameter(62 * block + local, value);
    }

    // A chunk of the current program with some program floats changed (ids the host cannot set).
    static void setFloats(VstTestHost& host, const std::vector<std::pair<int, float>>& floats)
    {
        std::vector<std::uint8_t> chunk = host.getChunk();
        ASSERT_EQ(chunk.size(), 5396u);
        for (const auto& [index, value] : floats)
            std::memcpy(chunk.data() + 4 * index, &value, 4);
        host.setChunk(chunk);
    }

    static VstTestHost::MidiMessage bend(int value)
    {
        VstTestHost::MidiMessage m;
        m.bytes[0] = 0xE0;
        m.bytes[1] = static_cast<std::uint8_t>(value & 0x7F);
        m.bytes[2] = static_cast<std::uint8_t>((value >> 7) & 0x7F);
        return m;
    }
};

constexpr int kVolumeVca1 = 19, kVolumeVca2 = 43;
constexpr int kVibAmountVco = 497;
constexpr int kZone1Channel = 1211; // program float: 0..15 one MIDI channel, 16 every channel

TEST_P(PlayModuleTest, AFreshInstancePlaysA440InTuneOnEachLineAndReleasesIt)
{
    const struct
    {
        const char* what;
        float line1, line2;
        double lowest;
    } lines[] = {{"both lines", 1.0f, 1.0f, LowestTuning()},
                 {"line I alone", 1.0f, 0.0f, kCentre * kCentre},
                 {"line II alone", 0.0f, 1.0f, LowestTuning()}};
    for (const auto& line : lines)
    {
        auto host = fresh();
        setEveryBlock(*host, kVolumeVca1, line.line1);
        setEveryBlock(*host, kVolumeVca2, line.line2);
        std::vector<Signal> out;
        render(*host, 0.2, out);
        // After the engine's first block (its effects bus settles there) nothing sounds.
        EXPECT_LT(Peak(out[0], kBlock, out[0].size()), kSilence) << line.what << ": silent before the note";

        host->sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
        out.clear();
        render(*host, 2.0, out);
        ASSERT_TRUE(host->outputsFinite());
        const size_t begin = static_cast<size_t>(0.3 * kRate);
        const size_t end = begin + static_cast<size_t>(3 * kVibratoPeriod * kRate);
        // The ten-output build tells which position (first-card slot) took the note: its output
        // alone sounds; the stereo build allows the spread of any position.
        int slot = 7;
        if (GetParam().outputs == 10)
        {
            int sounding = 0;
            for (int p = 0; p < 8; ++p)
                if (Rms(out[static_cast<size_t>(2 + p)], begin, end) > kTone)
                {
                    slot = p;
                    ++sounding;
                }
            EXPECT_EQ(sounding, 1) << line.what << ": one voice output carries the note";
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            const Signal& x = out[static_cast<size_t>(channel)];
            EXPECT_GT(Rms(x, begin, end), kTone) << line.what << ", channel " << channel << ": a tone sounds";
            const double strongest = StrongestFrequency(x, begin, end, 200.0, 1000.0);
            EXPECT_NEAR(strongest, 440.0, 25.0) << line.what << ": the fundamental leads, no octave off";
            const double f = MeanFrequency(x, begin, end, 440.0);
            EXPECT_GE(f, 440.0 * line.lowest - kJitterHz) << line.what << ", channel " << channel;
            EXPECT_LE(f, 440.0 * HighestTuning(slot) + kJitterHz) << line.what << ", channel " << channel;
        }

        host->sendMidi({VstTestHost::noteOff(0, 0, 69)});
        out.clear();
        render(*host, 1.0, out);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT(Peak(out[static_cast<size_t>(channel)], static_cast<size_t>(0.5 * kRate), out[0].size()), kSilence)
                << line.what << ": released after the note off";
    }
}

TEST_P(PlayModuleTest, PitchBendFollowsItsRangeAndTheRangeFollowsTheBendSensitivity)
{
    auto host = fresh();
    host->setParameter(kVibAmountVco, 1.0f); // no vibrato: the pitch holds still
    host->sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
    std::vector<Signal> out;
    render(*host, 0.5, out);
    const size_t window = static_cast<size_t>(0.5 * kRate);
    out.clear();
    render(*host, 0.6, out);
    const double centre = MeanFrequency(out[0], 0, window, 440.0);
    ASSERT_NEAR(centre, 440.0, 10.0);

    const struct
    {
        const char* what;
        std::vector<VstTestHost::MidiMessage> midi;
        double semitones;
    } steps[] = {
        {"a quarter up: half the 24-semitone range", {bend(12288)}, 12.0},
        {"a quarter down", {bend(4096)}, -12.0},
        {"centre", {bend(8192)}, 0.0},
        {"sensitivity 2 semitones, a quarter up",
         {VstTestHost::controller(0, 0, 101, 0), VstTestHost::controller(0, 0, 100, 0),
          VstTestHost::controller(0, 0, 6, 2), bend(12288)},
         1.0},
        {"full down at 2 semitones", {bend(0)}, -2.0},
    };
    for (const auto& step : steps)
    {
        host->sendMidi(step.midi);
        out.clear();
        render(*host, 0.8, out); // the bend glides to its target
        const double expected = centre * std::pow(2.0, step.semitones / 12.0);
        const size_t begin = static_cast<size_t>(0.3 * kRate);
        EXPECT_NEAR(MeanFrequency(out[0], begin, begin + window, expected), expected, expected * 0.003) << step.what;
    }
}

TEST_P(PlayModuleTest, TheWheelDeepensTheVibratoOnlyWhenItIsRoutedThere)
{
    for (bool routed : {false, true})
    {
        auto host = fresh();
        host->setParameter(kVibAmountVco, 1.0f); // no vibrato of its own
        if (routed)
            setFloats(*host, {{1265, 1.0f}}); // "MODUL_TO_VIB": the wheel joins the pressure
        host->sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
        std::vector<Signal> out;
        render(*host, 0.3, out);
        double spread[2];
        for (int wheel = 0; wheel < 2; ++wheel)
        {
            host->sendMidi({VstTestHost::controller(0, 0, 1, wheel == 0 ? 0 : 127)});
            out.clear();
            render(*host, 1.3, out);
            const std::vector<double> track =
                FrequencyTrack(out[0], static_cast<size_t>(0.4 * kRate), out[0].size(), 440.0, 0.025);
            ASSERT_FALSE(track.empty());
            const auto [lo, hi] = std::minmax_element(track.begin(), track.end());
            spread[wheel] = *hi - *lo;
        }
        EXPECT_LT(spread[0], 3.0) << (routed ? "routed" : "not routed") << ": steady with the wheel down";
        if (routed)
            EXPECT_GT(spread[1], 20.0) << "the wheel up brings a vibrato of its depth";
        else
            EXPECT_LT(spread[1], 3.0) << "the wheel alone goes nowhere by default";
    }
}

TEST_P(PlayModuleTest, ExpressionSetsTheLevelOnlyWithTheExpressionPedalOn)
{
    for (bool pedal : {false, true})
    {
        auto host = fresh();
        if (pedal)
            setFloats(*host, {{1268, 1.0f}}); // "PEDALE_EXPRESSION"
        // Line I alone: with both, the lines (1.2 cents apart) beat slowly and move the level.
        setEveryBlock(*host, kVolumeVca2, 0.0f);
        host->sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
        std::vector<Signal> out;
        render(*host, 0.3, out);
        double level[2];
        for (int expression = 0; expression < 2; ++expression)
        {
            host->sendMidi({VstTestHost::controller(0, 0, 11, expression == 0 ? 0 : 127)});
            out.clear();
            render(*host, 0.2 + 2 * kVibratoPeriod, out);
            // Over whole periods of the global LFO, which also moves the level (tremolo).
            level[expression] = Rms(out[0], static_cast<size_t>(0.2 * kRate), out[0].size());
        }
        ASSERT_GT(level[1], kTone);
        if (pedal)
            EXPECT_LT(level[0], level[1] * 0.05) << "expression 0 leaves about -36 dB";
        else
            EXPECT_NEAR(level[0], level[1], level[1] * 0.1) << "without the pedal the level stays";
    }
}

// The level of the component at f over [begin, end): a Hann-windowed single-bin transform,
// scaled so that a sine of amplitude a gives about a.
double ToneLevel(const Signal& x, size_t begin, size_t end, double f)
{
    std::complex<double> sum = 0.0;
    double weights = 0.0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
    {
        const double t = static_cast<double>(i - begin);
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * t / static_cast<double>(end - begin));
        sum += window * static_cast<double>(x[i]) * std::polar(1.0, -2.0 * kPi * f * t / kRate);
        weights += window;
    }
    return weights > 0.0 ? 2.0 * std::abs(sum) / weights : 0.0;
}

double KeyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A panic button sends a note off for every key of a channel or more, and all notes off: far more
// releases than one buffer's queue holds, so most of them are owed to later buffers. The note
// played in the next buffer still sounds, the notes released fall silent, and a release owed to a
// key never ends that key's next note.
TEST_P(PlayModuleTest, TheNoteAfterAPanicSoundsAndTheReleasedNotesFallSilent)
{
    using Midi = std::vector<VstTestHost::MidiMessage>;
    auto offs = [](int channels, bool allNotesOff)
    {
        Midi midi;
        for (int channel = 0; channel < channels; ++channel)
        {
            for (int key = 0; key < 128; ++key)
                midi.push_back(VstTestHost::noteOff(0, channel, key));
            if (allNotesOff)
                midi.push_back(VstTestHost::controller(0, channel, 123, 0));
        }
        return midi;
    };
    auto with = [](Midi midi, const VstTestHost::MidiMessage& last)
    {
        midi.push_back(last);
        return midi;
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> held; // (channel, key) played before the panic
        Midi panic;                            // one buffer
        std::optional<std::pair<int, int>> next; // the note of the buffer after, if any
    } cases[] = {
        {"two channels of note offs", {{0, 60}, {1, 64}}, offs(2, false), std::nullopt},
        {"two channels of note offs, then a note", {{0, 60}, {1, 64}}, offs(2, false), std::pair{0, 69}},
        {"sixteen channels of note offs and all notes off, then a note",
         {{0, 60}, {1, 64}},
         offs(16, true),
         std::pair{5, 69}},
        {"a key released beyond the full queue", {{15, 69}}, with(offs(2, false), VstTestHost::noteOff(0, 15, 69)),
         std::nullopt},
        {"a key released beyond the full queue and played again",
         {{15, 69}},
         with(offs(2, false), VstTestHost::noteOff(0, 15, 69)),
         std::pair{15, 69}},
        {"all notes off beyond the full queue, then a note on another channel",
         {{0, 60}, {1, 64}},
         with(offs(2, false), VstTestHost::controller(0, 3, 123, 0)),
         std::pair{7, 69}},
    };
    for (const auto& c : cases)
    {
        auto host = fresh();
        host->setParameter(kVibAmountVco, 1.0f); // no vibrato: each note keeps to its frequency
        setFloats(*host, {{kZone1Channel, 16.0f}}); // the first zone plays every channel
        Midi held;
        for (const auto& [channel, key] : c.held)
            held.push_back(VstTestHost::noteOn(0, channel, key, 100));
        host->sendMidi(held);
        std::vector<Signal> out;
        render(*host, 0.3, out);
        ASSERT_GT(Rms(out[0], static_cast<size_t>(0.1 * kRate), out[0].size()), kTone) << c.what << ": the notes sound";

        host->sendMidi(c.panic);
        render(*host, static_cast<double>(kBlock) / kRate, out);
        if (c.next)
            host->sendMidi({VstTestHost::noteOn(0, c.next->first, c.next->second, 100)});
        out.clear();
        render(*host, 1.5, out);
        ASSERT_TRUE(host->outputsFinite()) << c.what;
        // Once the released notes have died away.
        const size_t begin = static_cast<size_t>(1.0 * kRate), end = out[0].size();
        for (int channel = 0; channel < 2; ++channel)
        {
            const Signal& x = out[static_cast<size_t>(channel)];
            if (!c.next)
            {
                EXPECT_LT(Peak(x, begin, end), kSilence) << c.what << ", channel " << channel << ": all released";
                continue;
            }
            EXPECT_GT(Rms(x, begin, end), kTone) << c.what << ", channel " << channel << ": the next note sounds";
            const double played = ToneLevel(x, begin, end, KeyFrequency(c.next->second));
            if (played < kSilence)
                continue; // it does not sound: said above
            for (const auto& note : c.held)
            {
                if (note.second == c.next->second)
                    continue; // played again
                EXPECT_LT(ToneLevel(x, begin, end, KeyFrequency(note.second)), 0.05 * played)
                    << c.what << ", channel " << channel << ": key " << note.second << " was released";
            }
        }
    }
}

class PlayTenOutputTest : public PlayModuleTest
{
};

TEST_P(PlayTenOutputTest, EachPositionSoundsOnItsOwnOutput)
{
    auto host = fresh();
    host->setParameter(kVibAmountVco, 1.0f);
    const int notes[8] = {45, 50, 55, 60, 64, 69, 74, 79};
    std::vector<VstTestHost::MidiMessage> chord;
    for (int note : notes)
        chord.push_back(VstTestHost::noteOn(0, 0, note, 100));
    host->sendMidi(chord);
    std::vector<Signal> out;
    render(*host, 1.0, out);
    const size_t begin = static_cast<size_t>(0.4 * kRate), end = out[0].size();
    EXPECT_GT(Rms(out[0], begin, end), kTone);
    std::vector<bool> taken(8, false);
    for (int p = 0; p < 8; ++p)
    {
        const Signal& voice = out[static_cast<size_t>(2 + p)];
        ASSERT_GT(Rms(voice, begin, end), kTone) << "output " << 2 + p;
        const double strongest = StrongestFrequency(voice, begin, end, 80.0, 1000.0);
        int match = -1;
        for (int n = 0; n < 8; ++n)
        {
            const double f = 440.0 * std::pow(2.0, (notes[n] - 69) / 12.0);
            if (std::fabs(strongest - f) < f * 0.03)
                match = n;
        }
        ASSERT_GE(match, 0) << "output " << 2 + p << " at " << strongest << " Hz plays none of the notes";
        EXPECT_FALSE(taken[static_cast<size_t>(match)]) << "two outputs play note " << notes[match];
        taken[static_cast<size_t>(match)] = true;
        const double f = 440.0 * std::pow(2.0, (notes[match] - 69) / 12.0);
        const double mean = MeanFrequency(voice, begin, end, f);
        EXPECT_GE(mean, f * LowestTuning() - kJitterHz) << "output " << 2 + p;
        EXPECT_LE(mean, f * HighestTuning(p) + kJitterHz) << "output " << 2 + p << " (slot " << p << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, PlayModuleTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Builds, PlayTenOutputTest, ::testing::Values(kBuilds[1]),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });
} // namespace
