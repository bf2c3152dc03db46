// The built plug-in started on a data folder made by one start-up, with one file of it damaged in
// turn: random bytes, an empty file, a directory, a FIFO, a 100 MB file or another program's file in
// place of the preferences, the tree cache, a control map, the configurations or a file of the
// start-up preset. The start and the release finish, the instance plays its note in tune, and the
// user's other files stay as they were.
#include "HangGuard.h"
#include "PitchMeasure.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace quorxtest::pitch;

constexpr std::chrono::seconds kGuard{30}; // a guard against a hang, not a speed limit
constexpr VstInt32 kBlock = 512;
constexpr double kTone = 0.003; // well below any factory sound, well above silence

// The files of each role, relative to the product folder. The preset files are those of the
// start-up preset (Classics/Welcome), read at every start; the control map is the user's own.
struct Role
{
    const char* name;
    const char* file;
};
const Role kRoles[] = {
    {"preferences", "QUORX2.prefs"},
    {"tree cache", "pqtz.dat"},
    {"session marker", "session.dat"}, // gone after a clean release: left by a crashed session
    {"control map", "control/user.xml"},
    {"configurations", "control/configurations.props"},
    {"sub-bank name", "save/P0/NomPreset"},
    {"bank name", "save/P0/B8/NomBanque"},
    {"preset name", "save/P0/B8/I19/NomInstrument"},
    {"parameters", "save/P0/B8/I19/Parametres"},
    {"patch", "save/P0/B8/I19/Patch1"},
};

enum class Damage
{
    randomBytes,
    empty,
    directory,
    fifo,
    huge,
    foreign
};
const char* NameOf(Damage damage)
{
    switch (damage)
    {
    case Damage::randomBytes: return "random bytes";
    case Damage::empty: return "an empty file";
    case Damage::directory: return "a directory";
    case Damage::fifo: return "a FIFO";
    case Damage::huge: return "a 100 MB file";
    case Damage::foreign: return "another program's file";
    }
    return "?";
}
const Damage kDamages[] = {Damage::randomBytes, Damage::empty, Damage::directory,
                           Damage::fifo,        Damage::huge,  Damage::foreign};

struct Case
{
    Role role;
    Damage damage;
};
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.role.name << " as " << NameOf(c.damage);
}
std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Role& role : kRoles)
        for (const Damage damage : kDamages)
            cases.push_back({role, damage});
    return cases;
}

// A user's own control map, so that the control folder holds one to damage.
const char kUserMap[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"user\" id=\"7\"><map name=\"map\">"
                        "<control type=\"cc\" id=\"20\"><entry param=\"10\" min=\"0\" max=\"1\"/></control>"
                        "</map></map>\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Regular files under a folder, relative path to contents; other kinds of file by a marker.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string relative = fs::relative(entry.path(), folder).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status))
            files[relative] = ReadFile(entry.path());
        else if (fs::is_directory(status))
            files[relative] = "<directory>";
        else
            files[relative] = "<special>";
    }
    return files;
}

// What the case left, measured inside the guard.
struct Start
{
    bool loaded = false, finite = false;
    double rms = 0.0, strongest = 0.0, nominal = 440.0, mean = 0.0;
    std::string error, program; // program: "bank/sub-bank/preset" of the chunk
};

constexpr size_t kPathNameOffset = 5192; // zero-padded in the chunk
constexpr size_t kPathNameSize = 98;

// Loads the plug-in, plays A 440 and releases it. The note is measured over whole periods of
// the fresh instance's vibrato, as the play test does, near the A it sounds: a damaged bank can
// hide the start-up preset, and the instance then starts on another that may sound an octave off.
Start StartAndPlay()
{
    Start start;
    VstTestHost host;
    start.loaded = host.load(QUORX_VST_PATH, &start.error);
    if (!start.loaded)
        return start;
    host.setSampleRate(static_cast<float>(kRate));
    host.setBlockSize(kBlock);
    host.resume();
    host.prepareBuffers(kBlock);
    const std::vector<std::uint8_t> chunk = host.getChunk();
    if (chunk.size() >= kPathNameOffset + kPathNameSize)
    {
        const char* text = reinterpret_cast<const char*>(chunk.data() + kPathNameOffset);
        start.program.assign(text, strnlen(text, kPathNameSize));
    }
    host.processReplacing(kBlock);
    host.sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
    const size_t begin = static_cast<size_t>(0.3 * kRate);
    const size_t end = begin + static_cast<size_t>(2 * kVibratoPeriod * kRate);
    Signal left;
    bool finite = true;
    while (left.size() < end)
    {
        host.processReplacing(kBlock);
        finite = finite && host.outputsFinite();
        left.insert(left.end(), host.output(0), host.output(0) + kBlock);
    }
    host.sendMidi({VstTestHost::noteOff(0, 0, 69)});
    host.processReplacing(kBlock);
    start.finite = finite && host.outputsFinite();
    start.rms = Rms(left, begin, end);
    start.strongest = StrongestFrequency(left, begin, end, 100.0, 1000.0);
    start.nominal = 440.0 * std::exp2(std::round(std::log2(std::max(start.strongest, 1.0) / 440.0)));
    start.mean = MeanFrequency(left, begin, end, start.nominal);
    return start;
}

class DamagedDataFolderModuleTest : public ::testing::TestWithParam<Case>
{
  protected:
    // One start-up on an empty folder installs the factory library and writes the preferences,
    // the tree cache and the configurations; a second one, with the user's map added, writes
    // them as every later start finds them.
    static void SetUpTestSuite()
    {
        made = quorxtest::TestDataRoot::path() / "damaged-made";
        fs::create_directories(made);
        ::setenv("QUORX_DATA_ROOT", made.c_str(), 1);
        const fs::path product = made / "Preferences" / "Quorx2";
        for (int run = 0; run < 2; ++run)
        {
            if (run == 1)
                WriteFile(product / "control" / "user.xml", kUserMap);
            const bool returned = quorxtest::returnsWithin([] { StartAndPlay(); }, {}, kGuard);
            ASSERT_TRUE(returned);
        }
        ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
    }

    void SetUp() override
    {
        static int counter = 0;
        root = quorxtest::TestDataRoot::path() / ("damaged-" + std::to_string(++counter));
        fs::copy(made, root, fs::copy_options::recursive);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        product = root / "Preferences" / "Quorx2";
    }
    void TearDown() override
    {
        ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Replaces the file with the damage (a file missing from the made folder is created damaged).
    static void damage(const fs::path& file, Damage kind)
    {
        std::mt19937 random(0x5eed);
        switch (kind)
        {
        case Damage::randomBytes:
        {
            std::string bytes(64 * 1024, '\0');
            for (char& b : bytes)
                b = static_cast<char>(random() & 0xFF);
            WriteFile(file, bytes);
            break;
        }
        case Damage::empty: WriteFile(file, ""); break;
        case Damage::directory:
            fs::remove(file);
            fs::create_directory(file);
            break;
        case Damage::fifo:
            fs::remove(file);
            ASSERT_TRUE(quorxtest::makeFifo(file.string())) << file;
            break;
        case Damage::huge: // sparse: its first bytes are the file's own, then zeros
            if (!fs::exists(file))
                WriteFile(file, "");
            ASSERT_EQ(::truncate(file.c_str(), 100 << 20), 0) << file;
            break;
        case Damage::foreign:
            if (file.extension() == ".xml" || file.extension() == ".props")
                WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>\n");
            else
            {
                static const char kHeader[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
                std::string png(kHeader, sizeof kHeader - 1);
                for (int i = 0; i < 4096; ++i)
                    png += static_cast<char>(random() & 0xFF);
                WriteFile(file, png);
            }
            break;
        }
    }

    static fs::path made;
    fs::path root, product;
};
fs::path DamagedDataFolderModuleTest::made;

TEST_P(DamagedDataFolderModuleTest, StartsPlaysInTuneAndLeavesTheOtherFiles)
{
    const Case& c = GetParam();
    const std::string what = std::string(c.role.name) + " as " + NameOf(c.damage);
    const fs::path target = product / c.role.file;
    ASSERT_TRUE(c.role.file == std::string("session.dat") || fs::is_regular_file(target))
        << target << ": the start-up made it";
    const std::map<std::string, std::string> before = Snapshot(product);
    damage(target, c.damage);
    if (HasFatalFailure())
        return;
    const bool regular = c.damage != Damage::directory && c.damage != Damage::fifo;
    const std::string damaged = regular && c.damage != Damage::huge ? ReadFile(target) : std::string();

    Start start;
    const std::vector<std::string> fifos =
        c.damage == Damage::fifo ? std::vector<std::string>{target.string()} : std::vector<std::string>{};
    const bool returned = quorxtest::returnsWithin([&] { start = StartAndPlay(); }, fifos, kGuard);
    EXPECT_TRUE(returned) << what << ": the start or the release blocked";
    ASSERT_TRUE(start.loaded) << what << ": " << start.error;
    EXPECT_TRUE(start.finite) << what;

    // In tune: an A leads and its mean lies within the spread of the default tuning.
    const std::string on = what + ", on " + (start.program.empty() ? "the default program" : start.program);
    EXPECT_GT(start.rms, kTone) << on << ": a tone sounds";
    EXPECT_NEAR(start.strongest, start.nominal, 0.06 * start.nominal) << on << ": an A leads";
    EXPECT_GE(start.mean, start.nominal * LowestTuning() - kJitterHz) << on;
    EXPECT_LE(start.mean, start.nominal * HighestTuning(7) + kJitterHz) << on;

    // A directory or a FIFO stays, except where the plug-in writes the file anew by design: the
    // preferences at the last release, the tree cache from the folders at start.
    const bool rewritten = c.role.file == std::string("QUORX2.prefs") || c.role.file == std::string("pqtz.dat");
    if (c.damage == Damage::directory && !rewritten)
    {
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(target))) << what << ": left as it was";
    }
    if (c.damage == Damage::fifo && !rewritten)
    {
        EXPECT_TRUE(quorxtest::isFifo(target.string())) << what << ": left as it was";
    }
    // A damaged preset file or control map is skipped, never repaired or replaced.
    const bool userFile = c.role.file == std::string("control/user.xml") || fs::path(c.role.file).begin()->string() == "save";
    if (userFile && c.damage == Damage::huge)
    {
        EXPECT_EQ(fs::file_size(target), std::uintmax_t{100} << 20) << what << ": left as it was";
    }
    else if (userFile && regular)
    {
        EXPECT_TRUE(ReadFile(target) == damaged) << what << ": left as it was";
    }

    // The user's files under save/ and control/ stay byte for byte. configurations.props is
    // written at the last release by design (the default configuration), so it is compared only
    // when it was not the damaged file; the preferences, the tree cache and its marker lie outside
    // these folders and are rewritten at start or release.
    const std::map<std::string, std::string> after = Snapshot(product);
    for (const auto& [relative, bytes] : before)
    {
        if (relative.rfind("save", 0) != 0 && relative.rfind("control", 0) != 0)
            continue;
        if (relative == c.role.file)
            continue;
        const auto now = after.find(relative);
        if (now == after.end())
        {
            ADD_FAILURE() << what << ": " << relative << " was removed";
        }
        else
        {
            EXPECT_TRUE(now->second == bytes) << what << ": " << relative << " changed";
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = std::string(info.param.role.name) + "_" + NameOf(info.param.damage);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryRoleAndDamage, DamagedDataFolderModuleTest, ::testing::ValuesIn(AllCases()), CaseName);
} // namespace
