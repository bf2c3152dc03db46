// The factory library: the generator's output is fixed by the definitions alone, the bundle holds
// that output, the installed library has the layout the start-up selection expects, and every
// factory preset loads into an instrument exactly as defined and plays an audible, finite note.
// QUORX_FACTORY_REPORT=1 prints each preset's level and brightness (for voicing the sounds).
#include "KeywordIds.h"
#include "FactorySounds.h"

#include "FactoryLibrary.h"
#include "KeywordTable.h"
#include "ParamIds.h"
#include "PresetTree.h"
#include "TestQuorx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
using quorxtest::WrittenIds;
namespace fs = std::filesystem;
using quorxtest::FakeHost;
using quorxtest::TestQuorx;

constexpr int kRate = 44100;
// Audible: above -50 dBFS over the held note. Sane: no sample beyond +12 dBFS.
constexpr float kAudible = 0.0032f;
constexpr float kLoudest = 4.0f;

// Binary mode keeps the bytes as they are on disk, since the results are compared byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<FactorySounds::Bank> Definitions()
{
    std::vector<FactorySounds::Bank> banks;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT only works in functions that return void. After a
    // parse error the test goes on with whatever banks were filled in.
    EXPECT_TRUE(FactorySounds::Parse(ReadText(QUORX_FACTORY_SOUNDS), banks, error)) << error;
    return banks;
}

// Every file under a folder, by relative path.
std::map<std::string, std::string> Files(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadText(entry.path());
    return files;
}

// The first path whose presence or bytes differ; empty when the trees are the same.
std::string FirstDifference(const std::map<std::string, std::string>& a,
                            const std::map<std::string, std::string>& b)
{
    for (const auto& [path, bytes] : a)
    {
        const auto other = b.find(path);
        if (other == b.end() || other->second != bytes)
            return path;
    }
    // The first loop cannot see paths that exist only in b: with a = {x}, b = {x, y} and equal
    // bytes for x, it is this loop that returns y.
    for (const auto& entry : b)
        if (a.count(entry.first) == 0)
            return entry.first;
    return "";
}

class ScratchFolder
{
  public:
    explicit ScratchFolder(const std::string& name) : path(quorxtest::TestDataRoot::path() / name)
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal; an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Points the data root at a folder of its own for one test, with the factory library installed.
class InstalledLibrary
{
  public:
    // The data root has to be in place before a TestQuorx is built, because the instrument's
    // constructor already selects a preset from the library. The tests declare this object first,
    // so it also outlives the instrument.
    InstalledLibrary() : mScratch("factory-install")
    {
        ::setenv("QUORX_DATA_ROOT", mScratch.path.c_str(), 1);
        product = juce::File(mScratch.path.string()).getChildFile("Preferences/Quorx2");
        result = FactoryLibrary::InstallFactoryLibraryIfEmpty(juce::File(QUORX_FACTORY_RESOURCES), product);
    }
    // The body runs before mScratch is destroyed, so the data root is back at the shared folder by
    // the time this one is deleted.
    ~InstalledLibrary() { ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1); }

    juce::File product;
    FactoryLibrary::Result result;

  private:
    ScratchFolder mScratch;
};

struct Measure
{
    float peak = 0.0f;
    float heldRms = 0.0f;    // while the key is down
    float attackRms = 0.0f;  // first 100 ms
    float lateRms = 0.0f;    // last 200 ms of the hold
    float tailRms = 0.0f;    // 300..800 ms after the release
    float centroid = 0.0f;   // Hz, of 2048 held samples from 0.5 s on
    float early = 0.0f;      // the same from 20 ms on
    float pitch = 0.0f;      // rising zero crossings per second, 0.5..1.5 s
    float earlyPitch = 0.0f; // the same, 20..120 ms
    bool finite = true;
};

// The end is clamped to the samples there are, and a range starting at or past it gives 0. Testing
// to > from first also keeps the unsigned subtraction from wrapping.
double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The magnitude-weighted mean frequency of a plain DFT. Bins lie 44100 / 2048, about 21.5 Hz,
// apart, so bin 20 counts as about 431 Hz. Bin 0 is left out so that a DC offset cannot pull the
// result down. Too few samples or pure silence give 0.
float Centroid(const std::vector<float>& x, size_t from)
{
    constexpr size_t n = 2048;
    if (from + n > x.size())
        return 0.0f;
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < n / 2; ++k)
    {
        std::complex<double> bin = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
            bin += window * x[from + i] * std::polar(1.0, -2.0 * M_PI * double(k * i) / double(n));
        }
        const double magnitude = std::abs(bin);
        weighted += magnitude * double(k) * kRate / double(n);
        total += magnitude;
    }
    return total > 0.0 ? float(weighted / total) : 0.0f;
}

// One note held for 1.5 s, then released for 1 s: the left output.
Measure PlayNote(TestQuorx& q, int note)
{
    constexpr int kBlock = 512;
    // Integer division gives 129 blocks held and 86 released. The hold is therefore 66048 samples,
    // slightly under 1.5 s, and the windows below are counted from that actual release sample.
    const int held = kRate * 3 / 2 / kBlock, released = kRate / kBlock;
    std::vector<float> left;
    q.sendMidi({{0, 0x90, static_cast<uint8_t>(note), 100}});
    Measure m;
    for (int b = 0; b < held + released; ++b)
    {
        if (b == held)
            q.sendMidi({{0, 0x80, static_cast<uint8_t>(note), 0}});
        q.render(kBlock, 0.0f);
        // Peak and finiteness cover every channel and the release as well, while the other
        // measures use the left channel alone. A NaN or infinity only clears the flag, so peak
        // itself stays finite.
        for (const auto& channel : q.buffers)
            for (float s : channel)
            {
                if (!std::isfinite(s))
                    m.finite = false;
                else
                    m.peak = std::max(m.peak, std::fabs(s));
            }
        left.insert(left.end(), q.buffers[0].begin(), q.buffers[0].end());
    }
    const size_t release = size_t(held) * kBlock;
    m.heldRms = float(Rms(left, 0, release));
    m.attackRms = float(Rms(left, 0, kRate / 10));
    m.lateRms = float(Rms(left, release - kRate / 5, release));
    m.tailRms = float(Rms(left, release + kRate * 3 / 10, release + kRate * 8 / 10));
    m.centroid = Centroid(left, kRate / 2);
    m.early = Centroid(left, kRate / 50);
    auto crossings = [&left](size_t from, size_t to)
    {
        int count = 0;
        for (size_t i = from + 1; i < to && i < left.size(); ++i)
            count += left[i - 1] < 0.0f && left[i] >= 0.0f ? 1 : 0;
        // One crossing is worth about 1 Hz over the long window but 10 Hz over the 4410 samples of
        // the early one, so earlyPitch is much coarser than pitch.
        return float(count) * float(kRate) / float(to - from);
    };
    m.pitch = crossings(kRate / 2, release);
    m.earlyPitch = crossings(kRate / 50, kRate * 12 / 100);
    return m;
}

TEST(FactoryLibrary, TheGeneratorWritesTheSameBytesEveryTimeAndTheBundleHoldsThem)
{
    const auto banks = Definitions();
    ScratchFolder first("factory-first"), second("factory-second");
    std::string error;
    ASSERT_TRUE(FactorySounds::Write(banks, first.path.string(), error)) << error;
    ASSERT_TRUE(FactorySounds::Write(banks, second.path.string(), error)) << error;
    // Output of an earlier run is replaced, not merged.
    fs::create_directories(second.path / "P7/B0");
    ASSERT_TRUE(FactorySounds::Write(banks, second.path.string(), error)) << error;
    const auto written = Files(first.path);
    EXPECT_EQ(FirstDifference(Files(second.path), written), "");
    // Once the definitions change the output, this fails until the bundle's factory folder is
    // generated again.
    EXPECT_EQ(FirstDifference(Files(fs::path(QUORX_FACTORY_RESOURCES) / "factory"), written), "")
        << "the bundle's factory folder is the generator's output for the current definitions";
}

TEST(FactoryLibrary, NineNamedSubBanksAndTwentyPresetsInTheNinthForTheStartUpSelection)
{
    const auto banks = Definitions();
    std::vector<std::string> allBank; // sub-bank names in the All bank's order
    std::map<std::string, size_t> presetsByName;
    std::set<std::string> presetNames;
    for (const auto& bank : banks)
        for (const auto& subBank : bank.subBanks)
        {
            // The lookup has to come before the += below, because operator[] creates the entry; in
            // the other order no name would look new and allBank would stay empty. A name used in
            // several banks keeps its first position, and its presets add up.
            if (presetsByName.count(subBank.name) == 0)
                allBank.push_back(subBank.name);
            presetsByName[subBank.name] += subBank.presets.size();
            EXPECT_GE(subBank.presets.size(), 4u) << subBank.name;
            for (const auto& preset : subBank.presets)
                EXPECT_TRUE(presetNames.insert(preset.name).second) << "preset name twice: " << preset.name;
        }
    // ASSERT, because allBank[8] would read past the end of a shorter list. The ninth sub-bank
    // then needs 20 presets for index 19 to exist.
    ASSERT_GE(allBank.size(), 9u);
    EXPECT_GE(presetsByName[allBank[8]], 20u);

    FakeHost::get().reset();
    InstalledLibrary library;
    ASSERT_EQ(library.result, FactoryLibrary::Result::Installed);
    TestQuorx q;
    const int count = Quorx::ptree->GetNbBank();
    // The All bank is not in this count. Factory banks take indices 0 to count - 1 and the All
    // bank follows, so with two factory banks it would be index 2.
    ASSERT_EQ(count, int(banks.size()));
    for (int b = 0; b < count; ++b)
        EXPECT_FALSE(Quorx::ptree->IsBankWritable(b)) << "factory banks are read-only";
    // The constructor's second load: the All bank, its ninth sub-bank, its twentieth preset.
    EXPECT_EQ(q.GetIndiceFichier(), count);
    EXPECT_EQ(q.GetIndiceBanque(), 8);
    EXPECT_EQ(q.GetIndiceInstrument(), 19);
    const std::string path(q.getProgramRecord()->pathName);
    EXPECT_EQ(path, "All/" + allBank[8] + "/" + Quorx::ptree->lectureNomInstrument(count, 8, 19));
}

TEST(FactoryLibrary, EveryFactoryPresetLoadsAsDefinedAndPlaysAnAudibleFiniteNote)
{
    const auto banks = Definitions();
    const bool report = std::getenv("QUORX_FACTORY_REPORT") != nullptr;
    const std::vector<int> ids = WrittenIds();
    FakeHost::get().reset();
    InstalledLibrary library;
    ASSERT_EQ(library.result, FactoryLibrary::Result::Installed);
    TestQuorx q;
    q.resume();
    int played = 0;
    for (size_t b = 0; b < banks.size(); ++b)
        for (size_t s = 0; s < banks[b].subBanks.size(); ++s)
            for (size_t p = 0; p < banks[b].subBanks[s].presets.size(); ++p)
            {
                const auto& preset = banks[b].subBanks[s].presets[p];
                const std::string what = banks[b].subBanks[s].name + "/" + preset.name;
                // The loop indices serve as preset indices because folders are written in the
                // order of the definitions. A failed load ends the test, since the checks below
                // would then look at some other preset.
                ASSERT_EQ(q.SetIndicePreset(long(b), long(s), long(p)), 0) << what;
                for (int id : ids)
                {
                    const float defined = preset.program.floatAt(ParamFloatIndex(id));
                    // Compared without tolerance: a value has to come through the preset file and
                    // the load exactly as parsed.
                    ASSERT_EQ(q.getParameter(id), defined) << what << " id " << id;
                }
                // Basses are played at MIDI note 36, two octaves below the 60 used for the rest
                // (about 65 Hz instead of 262). The choice hangs on the sub-bank's name, so
                // renaming it changes the note.
                const int note = banks[b].subBanks[s].name == "Basses" ? 36 : 60;
                const Measure m = PlayNote(q, note);
                EXPECT_TRUE(m.finite) << what;
                EXPECT_GT(m.heldRms, kAudible) << what;
                EXPECT_LT(m.peak, kLoudest) << what;
                if (report)
                    std::printf("%-26s peak %5.3f held %6.4f attack %6.4f late %6.4f tail %6.4f centroid "
                                "%5.0f/%5.0f Hz"
                                " crossings %5.0f/%5.0f Hz\n",
                                what.c_str(), m.peak, m.heldRms, m.attackRms, m.lateRms, m.tailRms, m.early,
                                m.centroid, m.earlyPitch, m.pitch);
                ++played;
            }
    // Nine sub-banks of at least four presets, plus the 16 that bring the ninth to twenty, make
    // 52. Without this, loops that ran over too few presets would still pass.
    EXPECT_GE(played, 9 * 4 + 16);
}
} // namespace
