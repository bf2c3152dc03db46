// The built plug-in's first start in a data folder of its own: it installs the factory library
// and starts on the All bank's ninth sub-bank, twentieth preset, and the selection it shows is the
// preset it loaded.
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

constexpr size_t kPathNameOffset = 5192; // "bank/sub-bank/preset" in the chunk, zero-padded
constexpr size_t kPathNameSize = 98;
constexpr size_t kSelectionOffset = 4 * 1291; // 2093..2095: index / count

struct Build
{
    const char* name;
    const char* path;
};

void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name;
}

const Build kBuilds[] = {{"stereo", QUORX_VST_PATH}, {"multi", QUORX_VST_MULTI_PATH}};

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A name file's first token.
std::string NameIn(const fs::path& file)
{
    const std::string text = Read(file);
    return text.substr(0, text.find_first_of(std::string(" \0", 2)));
}

// Each test points the plug-in at a data root of its own, with nothing in it yet.
class FactoryStartupModuleTest : public ::testing::TestWithParam<Build>
{
  protected:
    void SetUp() override
    {
        static int counter = 0;
        root = quorxtest::TestDataRoot::path() / ("factory-startup-" + std::to_string(++counter));
        fs::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        product = root / "Preferences" / "Quorx2";
    }
    void TearDown() override { ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1); }

    struct Start
    {
        std::string pathName;
        float selection[3];
        float volume; // VOLUME, id 515
    };
    Start start()
    {
        VstTestHost host;
        std::string error;
        EXPECT_TRUE(host.load(GetParam().path, &error)) << error;
        const std::vector<std::uint8_t> chunk = host.getChunk();
        Start result{};
        result.volume = host.getParameter(515);
        if (chunk.size() < kPathNameOffset + kPathNameSize)
        {
            ADD_FAILURE() << "chunk of " << chunk.size() << " bytes";
            return result;
        }
        const char* text = reinterpret_cast<const char*>(chunk.data() + kPathNameOffset);
        result.pathName.assign(text, strnlen(text, kPathNameSize));
        std::memcpy(result.selection, chunk.data() + kSelectionOffset, sizeof result.selection);
        return result;
    }

    fs::path root, product;
};

TEST_P(FactoryStartupModuleTest, AnEmptyDataFolderStartsOnTheFactoryLibrarysStartPreset)
{
    const Start first = start();

    // One factory bank: the All bank's sub-banks are its own, in its order.
    ASSERT_TRUE(fs::exists(product / "save/P0/NomPreset"));
    EXPECT_NE(Read(product / "save/P0/NomPreset").find(" FACTORY"), std::string::npos);
    ASSERT_FALSE(fs::exists(product / "save/P1")) << "the expectation below assumes one bank";
    const std::string subBank = NameIn(product / "save/P0/B8/NomBanque");
    const std::string preset = NameIn(product / "save/P0/B8/I19/NomInstrument");
    ASSERT_FALSE(subBank.empty());
    ASSERT_FALSE(preset.empty());
    EXPECT_EQ(first.pathName, "All/" + subBank + "/" + preset);
    EXPECT_FLOAT_EQ(first.selection[0], 0.5f) << "the All bank, 1 of 2";
    int subBanks = 0, presets = 0;
    while (fs::exists(product / ("save/P0/B" + std::to_string(subBanks)) / "NomBanque"))
        ++subBanks;
    while (fs::exists(product / ("save/P0/B8/I" + std::to_string(presets)) / "NomInstrument"))
        ++presets;
    EXPECT_FLOAT_EQ(first.selection[1], 8.0f / float(subBanks));
    EXPECT_FLOAT_EQ(first.selection[2], 19.0f / float(presets));

    // The library is the user's now: a second start finds it and installs nothing over it.
    Write(product / "save/P0/B8/I19/NomInstrument", "Mine");
    const Start second = start();
    EXPECT_EQ(second.pathName, "All/" + subBank + "/Mine");
}

TEST_P(FactoryStartupModuleTest, ASmallLibraryStartsOnItsFirstPresetAndShowsThatSelection)
{
    // Fewer than nine sub-banks and twenty presets: the first of each is loaded and shown.
    Write(product / "save/P0/NomPreset", "User");
    Write(product / "save/P0/B0/NomBanque", "Pads");
    Write(product / "save/P0/B0/I0/NomInstrument", "Warm");
    Write(product / "save/P0/B0/I0/Parametres", "VOLUME 0.25\n");
    Write(product / "save/P0/B0/I1/NomInstrument", "Cold");
    Write(product / "save/P0/B0/I1/Parametres", "");
    const Start first = start();
    EXPECT_EQ(first.pathName, "All/Pads/Warm");
    EXPECT_EQ(first.volume, 0.25f) << "the preset shown is the one loaded";
    EXPECT_FLOAT_EQ(first.selection[0], 0.5f);
    EXPECT_EQ(first.selection[1], 0.0f);
    EXPECT_EQ(first.selection[2], 0.0f);
    EXPECT_FALSE(fs::exists(product / "save/P1")) << "a user library gets no factory banks";
}

// A host that scans in parallel starts several processes at once on a data folder without a
// library: every one of them starts on the whole factory library, however their starts interleave.
TEST_P(FactoryStartupModuleTest, ProcessesStartingTogetherEachFindTheWholeLibrary)
{
    constexpr int kRounds = 20, kProcesses = 8;
    for (int round = 0; round < kRounds; ++round)
    {
        const fs::path data = root / ("round-" + std::to_string(round));
        fs::create_directories(data);
        ::setenv("QUORX_DATA_ROOT", data.c_str(), 1);
        // The processes wait on a pipe whose writing end closes once they all run.
        int gate[2];
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i)
        {
            const std::string result = (data / ("start-" + std::to_string(i))).string();
            char* arguments[] = {const_cast<char*>(QUORX_START_PROBE_PATH), const_cast<char*>(GetParam().path),
                                 const_cast<char*>(result.c_str()), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, gate[0], 0);
            pid_t child = 0;
            EXPECT_EQ(posix_spawn(&child, QUORX_START_PROBE_PATH, &actions, nullptr, arguments, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            if (child > 0)
                children.push_back(child);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (const pid_t child : children)
        {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": status " << status;
        }
        ASSERT_EQ(children.size(), size_t(kProcesses));

        const fs::path library = data / "Preferences" / "Quorx2" / "save";
        const std::string subBank = NameIn(library / "P0/B8/NomBanque");
        const std::string preset = NameIn(library / "P0/B8/I19/NomInstrument");
        ASSERT_FALSE(subBank.empty()) << "round " << round;
        int subBanks = 0, presets = 0;
        while (fs::exists(library / ("P0/B" + std::to_string(subBanks)) / "NomBanque"))
            ++subBanks;
        while (fs::exists(library / ("P0/B8/I" + std::to_string(presets)) / "NomInstrument"))
            ++presets;
        std::ostringstream expected;
        expected.precision(9);
        expected << "All/" << subBank << "/" << preset << "\n"
                 << 0.5f << " " << 8.0f / float(subBanks) << " " << 19.0f / float(presets) << "\n";
        for (int i = 0; i < kProcesses; ++i)
            EXPECT_EQ(Read(data / ("start-" + std::to_string(i))), expected.str())
                << "round " << round << ", process " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, FactoryStartupModuleTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info)
                         { return std::string(info.param.name); });
} // namespace
