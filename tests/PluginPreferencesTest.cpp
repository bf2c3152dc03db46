// The tuning and pop-up preferences of the plug-in shared object from one run to the next: read
// from the preferences file into the program at start, written back by the last instance before
// it shuts the toolkit down.
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Program floats of the preferences.
constexpr int kMasterTune = 1336;
constexpr int kFirstDetune = 1337; // detune 1..8
constexpr int kPopupOver = 1346;
constexpr int kPopupClic = 1347;

std::filesystem::path prefsFile()
{
    return quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "QUORX2.prefs";
}

void writePrefs(const std::string& text)
{
    std::filesystem::create_directories(prefsFile().parent_path());
    std::ofstream(prefsFile(), std::ios::binary | std::ios::trunc) << text;
}

// The file's pairs, keys as written.
std::map<std::string, std::string> readPrefs()
{
    std::map<std::string, std::string> pairs;
    std::ifstream in(prefsFile(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
    {
        const size_t colon = line.find(':');
        pairs[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + 1);
    }
    return pairs;
}

float floatAt(const std::vector<std::uint8_t>& chunk, int index)
{
    float value = 0.0f;
    std::memcpy(&value, chunk.data() + 4 * size_t(index), sizeof value);
    return value;
}

void setFloatAt(std::vector<std::uint8_t>& chunk, int index, float value)
{
    std::memcpy(chunk.data() + 4 * size_t(index), &value, sizeof value);
}

std::unique_ptr<VstTestHost> load()
{
    auto host = std::make_unique<VstTestHost>();
    std::string error;
    EXPECT_TRUE(host->load(QUORX_VST_PATH, &error)) << error;
    return host;
}

TEST(PluginPreferences, AMissingOrEmptyFileGivesTheDefaults)
{
    for (const char* what : {"missing", "empty"})
    {
        std::filesystem::remove(prefsFile());
        if (std::strcmp(what, "empty") == 0)
            writePrefs("");
        auto host = load();
        ASSERT_TRUE(host->isLoaded()) << what;
        const std::vector<std::uint8_t> chunk = host->getChunk();
        ASSERT_GT(chunk.size(), size_t(4 * kPopupClic + 4)) << what;
        EXPECT_FLOAT_EQ(floatAt(chunk, kMasterTune), 0.5f) << what;
        for (int v = 0; v < 8; ++v)
            EXPECT_FLOAT_EQ(floatAt(chunk, kFirstDetune + v), 0.5f) << what << ", detune " << v + 1;
        EXPECT_FLOAT_EQ(floatAt(chunk, kPopupOver), 0.0f) << what;
        EXPECT_FLOAT_EQ(floatAt(chunk, kPopupClic), 0.0f) << what;
        host.reset();
        EXPECT_TRUE(std::filesystem::is_regular_file(prefsFile())) << what << ": the file is made";
    }
}

TEST(PluginPreferences, TuningAndPopupsSurviveTheLastInstance)
{
    writePrefs("mastertune:0.25\nPOPUPCLIC:1\ngarbage\n");
    {
        auto host = load();
        ASSERT_TRUE(host->isLoaded());
        std::vector<std::uint8_t> chunk = host->getChunk();
        EXPECT_FLOAT_EQ(floatAt(chunk, kMasterTune), 0.25f);
        EXPECT_FLOAT_EQ(floatAt(chunk, kFirstDetune), 0.5f);
        EXPECT_FLOAT_EQ(floatAt(chunk, kPopupClic), 1.0f) << "keys are read without regard to case";

        // The host restores a program whose tuning differs: the instance's tuning changed.
        setFloatAt(chunk, kMasterTune, 0.75f);
        setFloatAt(chunk, kFirstDetune + 3, 0.125f);
        setFloatAt(chunk, kPopupOver, 1.0f);
        host->setChunk(chunk);
        // The last instance closes; the module stays loaded, so only the instance's own shut-down
        // can have written the file.
        host->close();
        const auto pairs = readPrefs();
        ASSERT_EQ(pairs.count("mastertune"), 1u);
        EXPECT_FLOAT_EQ(std::stof(pairs.at("mastertune")), 0.75f);
        ASSERT_EQ(pairs.count("detune4"), 1u);
        EXPECT_FLOAT_EQ(std::stof(pairs.at("detune4")), 0.125f);
        ASSERT_EQ(pairs.count("popupover"), 1u);
        EXPECT_FLOAT_EQ(std::stof(pairs.at("popupover")), 1.0f);
        EXPECT_EQ(pairs.count("garbage"), 1u) << "entries the plug-in does not know are kept";
    }
    // The next run reads what the last one wrote.
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    const std::vector<std::uint8_t> chunk = host->getChunk();
    EXPECT_FLOAT_EQ(floatAt(chunk, kMasterTune), 0.75f);
    EXPECT_FLOAT_EQ(floatAt(chunk, kFirstDetune + 3), 0.125f);
    EXPECT_FLOAT_EQ(floatAt(chunk, kPopupOver), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(chunk, kPopupClic), 1.0f);
    host.reset();
    std::filesystem::remove(prefsFile());
}
} // namespace
