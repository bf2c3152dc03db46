// MIDI control maps through the built plug-in and the test host: configurations in the data
// folder drive parameters from controllers and NRPNs with the glide, RPN 0/0 sets the bend range,
// the chunk chooses the configuration, damaged files of the control folder neither stop the start
// nor get overwritten, and the audio thread keeps going while a host thread switches
// configurations.
#include "HangGuard.h"
#include "ParamIds.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

constexpr size_t kChunkSize = 5396;
constexpr size_t kConfigurationIdOffset = 5392;

fs::path controlFolder()
{
    return quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "control";
}

// A fresh control folder holding the given files (name, text); none at all when files is null.
void prepareControlFolder(const std::vector<std::pair<std::string, std::string>>* files)
{
    std::error_code ignored;
    fs::remove_all(controlFolder(), ignored);
    if (files == nullptr)
        return;
    fs::create_directories(controlFolder());
    for (const auto& [name, text] : *files)
        std::ofstream(controlFolder() / name, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string configuration(int id, const std::string& controls)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map name=\"ignored\" id=\"" + std::to_string(id) +
           "\"><map name=\"map\">" + controls + "</map></map>\n";
}

std::string control(const char* type, int id, const std::string& entries)
{
    return std::string("<control type=\"") + type + "\" id=\"" + std::to_string(id) + "\">" + entries +
           "</control>";
}

std::string entry(int parameter, const char* min = "0", const char* max = "1")
{
    return "<entry param=\"" + std::to_string(parameter) + "\" min=\"" + min + "\" max=\"" + max + "\"/>";
}

// The glide as the smoothing computes it: 1 ms far from the target, 8 ms near it, at 44100 steps
// a second, landing exactly within 0.005.
std::vector<float> referenceGlide(float from, float to)
{
    const float fast = static_cast<float>(1.0 - std::exp(-1.0 / double(44.1f)));
    const float slow = static_cast<float>(1.0 - std::exp(-1.0 / double(352.8f)));
    std::vector<float> steps;
    for (float current = from;;)
    {
        const float diff = to - current;
        const float next = current + diff * (std::fabs(diff) > 0.05f ? fast : slow);
        if (std::fabs(next - to) < 0.005f)
        {
            steps.push_back(to);
            return steps;
        }
        steps.push_back(current = next);
    }
}

float programFloat(const std::vector<std::uint8_t>& chunk, int id)
{
    const int index = ParamFloatIndex(id);
    float value = -1.0f;
    if (index >= 0 && chunk.size() == kChunkSize)
        std::memcpy(&value, chunk.data() + 4 * index, sizeof value);
    return value;
}

std::int32_t chunkConfigurationId(const std::vector<std::uint8_t>& chunk)
{
    std::int32_t id = -2;
    if (chunk.size() == kChunkSize)
        std::memcpy(&id, chunk.data() + kConfigurationIdOffset, sizeof id);
    return id;
}

class ControlMapPluginTest : public ::testing::Test
{
  protected:
    std::unique_ptr<VstTestHost> load()
    {
        auto host = std::make_unique<VstTestHost>();
        std::string error;
        EXPECT_TRUE(host->load(QUORX_VST_PATH, &error)) << error;
        if (host->isLoaded())
        {
            host->setSampleRate(44100.0f);
            host->setBlockSize(64);
            host->resume();
            host->prepareBuffers(512);
        }
        return host;
    }

    static void cc(VstTestHost& host, int number, int value)
    {
        host.sendMidi({VstTestHost::controller(0, 0, number, value)});
    }
    // Renders until every glide has settled: each callback makes at least one mapping step, and a
    // glide takes fewer than 1000.
    static void settle(VstTestHost& host)
    {
        for (int i = 0; i < 1000; ++i)
            host.processReplacing(1);
    }
};

// Configuration "glide" (id 3), the only one and so the default.
const std::vector<std::pair<std::string, std::string>> kGlideFiles = {
    {"glide.xml",
     configuration(3, control("cc", 20, entry(10)) + control("cc", 21, entry(11, "0.25", "0.75")) +
                          control("nrpn", 128 + 2 * 128 + 2, entry(12, "0", "0.5")) +
                          control("cc", 6, entry(13)) + control("cc", 38, entry(14)) +
                          control("cc", 22, entry(ParamIds::kPitchBend)))}};

TEST_F(ControlMapPluginTest, AControllerGlidesItsParameterWithTheSmoothingSteps)
{
    prepareControlFolder(&kGlideFiles);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    host->setParameter(10, 0.7f);
    host->processReplacing(1);
    EXPECT_EQ(host->getParameter(10), 0.7f) << "untouched until its controller moves";

    cc(*host, 20, 127);
    const std::vector<float> reference = referenceGlide(0.0f, 1.0f);
    ASSERT_EQ(reference.size(), 939u) << "0 to 1 in 939 mapping steps";
    size_t position = 0; // index in the reference of the last value seen
    float previous = -1.0f;
    for (int callback = 0; callback < 2000 && host->getParameter(10) != 1.0f; ++callback)
    {
        host->processReplacing(1);
        const float value = host->getParameter(10);
        if (value == previous)
            continue;
        // Every value the parameter takes is one of the glide's steps, in order.
        while (position < reference.size() && reference[position] != value)
            ++position;
        ASSERT_LT(position, reference.size()) << "value " << value << " is no step of the glide";
        previous = value;
    }
    EXPECT_EQ(host->getParameter(10), 1.0f) << "lands exactly";
    EXPECT_EQ(position, reference.size() - 1);
    settle(*host);
    EXPECT_EQ(host->getParameter(10), 1.0f);

    cc(*host, 21, 0);
    settle(*host);
    EXPECT_EQ(host->getParameter(11), 0.25f) << "mapped into its range";
    cc(*host, 21, 127);
    settle(*host);
    EXPECT_EQ(host->getParameter(11), 0.75f);
}

TEST_F(ControlMapPluginTest, NrpnSequencesDriveTheirParameterAndDataEntryIsNeverMapped)
{
    prepareControlFolder(&kGlideFiles);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    for (int id : {12, 13, 14})
        host->setParameter(id, 0.9f);
    cc(*host, 6, 127); // nothing selected: used up by the parser
    cc(*host, 38, 127);
    settle(*host);
    EXPECT_EQ(host->getParameter(13), 0.9f);
    EXPECT_EQ(host->getParameter(14), 0.9f);

    host->sendMidi({VstTestHost::controller(0, 0, 99, 2), VstTestHost::controller(0, 0, 98, 2),
                    VstTestHost::controller(0, 0, 6, 127)});
    settle(*host);
    EXPECT_EQ(host->getParameter(12), 0.5f) << "NRPN 2/2 is control 128 + 258";
    cc(*host, 6, 0); // the selection persists
    settle(*host);
    EXPECT_EQ(host->getParameter(12), 0.0f);
    EXPECT_EQ(host->getParameter(13), 0.9f) << "controller 6 is data entry, not a mapped control";
    cc(*host, 38, 0);
    settle(*host);
    EXPECT_EQ(host->getParameter(14), 0.9f);
}

TEST_F(ControlMapPluginTest, Rpn00SetsThePitchBendRange)
{
    prepareControlFolder(&kGlideFiles);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    struct Case
    {
        int semitones;
        float range;
        float enabled;
    };
    const Case cases[] = {
        {12, 0.5f, 1.0f}, {0, 0.0f, 0.0f}, {24, 1.0f, 1.0f}, {48, 1.0f, 1.0f}, {2, 2.0f / 24.0f, 1.0f}};
    for (const Case& c : cases)
    {
        host->sendMidi({VstTestHost::controller(0, 0, 101, 0), VstTestHost::controller(0, 0, 100, 0),
                        VstTestHost::controller(0, 0, 6, c.semitones)});
        host->processReplacing(64);
        const std::vector<std::uint8_t> chunk = host->getChunk();
        EXPECT_EQ(programFloat(chunk, ParamIds::kBendRange), c.range) << c.semitones;
        EXPECT_EQ(programFloat(chunk, ParamIds::kBendRangeSwitch), c.enabled) << c.semitones;
    }
}

TEST_F(ControlMapPluginTest, FilesBindOnlyParametersMidiMayDrive)
{
    prepareControlFolder(&kGlideFiles);
    {
        auto host = load();
        ASSERT_TRUE(host->isLoaded());
        host->setParameter(ParamIds::kPitchBend, 0.5f);
        cc(*host, 22, 127);
        settle(*host);
        EXPECT_EQ(host->getParameter(ParamIds::kPitchBend), 0.5f);
    }
    // Written back at the last release, without the refused entry, under the file's name.
    const std::string saved = readFile(controlFolder() / "glide.xml");
    EXPECT_NE(saved.find("<map name=\"glide\" id=\"3\">"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("param=\"546\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<entry param=\"11\" min=\"0.25\" max=\"0.75\"/>"), std::string::npos) << saved;
    EXPECT_NE(readFile(controlFolder() / "configurations.props").find("val=\"glide\""), std::string::npos);
}

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// What is at path, without following a link: its kind, and the bytes of a regular file.
std::string entryAt(const fs::path& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return "nothing";
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    return "a file of " + readFile(path);
}

// Every start-up with one damaged file beside the configuration "glide": the instance starts,
// "glide" is the default and drives its parameter, and the damaged file is as it was after the
// last release (a properties file the parser must not see is written anew, as a missing one is).
TEST_F(ControlMapPluginTest, DamagedControlFilesNeitherStopTheStartNorGetOverwritten)
{
    struct Case
    {
        const char* what;
        const char* file;
        std::function<void(const fs::path&)> make;
        bool rewritten;
    };
    const auto put = [](const std::string& bytes)
    { return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; }; };
    const auto fifo = [](const fs::path& p) { ASSERT_TRUE(quorxtest::makeFifo(p.string())); };
    const Case cases[] = {
        {"a configuration nested 50 000 deep", "deep.xml", put(repeated("<map>", 50000)), false},
        {"another program's XML first in name order", "a.xml",
         put("<?xml version=\"1.0\"?>\n<settings id=\"0\"><map name=\"map\"/></settings>\n"), false},
        {"a configuration that is not UTF-8", "0.xml",
         put("<map name=\"\xE9\" id=\"0\"><map name=\"map\"/></map>"), false},
        {"a FIFO as a configuration", "0.xml", fifo, false},
        {"a FIFO as the properties file", "configurations.props", fifo, false},
        {"a folder as the properties file", "configurations.props",
         [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a properties file nested 50 000 deep", "configurations.props",
         put("<PROPERTIES><VALUE name=\"x\">" + repeated("<v>", 50000) + "</VALUE></PROPERTIES>"), true},
    };
    for (const Case& c : cases)
    {
        prepareControlFolder(&kGlideFiles);
        const fs::path path = controlFolder() / c.file;
        c.make(path);
        const std::string before = entryAt(path);
        {
            std::unique_ptr<VstTestHost> host;
            ASSERT_TRUE(quorxtest::returnsWithin([&] { host = load(); }, {path.string()}))
                << c.what << ": the start blocked";
            ASSERT_TRUE(host->isLoaded()) << c.what;
            EXPECT_EQ(chunkConfigurationId(host->getChunk()), 3) << c.what;
            host->setParameter(10, 0.0f);
            cc(*host, 20, 127);
            settle(*host);
            EXPECT_EQ(host->getParameter(10), 1.0f) << c.what;
            ASSERT_TRUE(quorxtest::returnsWithin([&] { host.reset(); }, {path.string()}))
                << c.what << ": the release blocked";
        }
        if (c.rewritten)
            EXPECT_NE(readFile(path).find("val=\"glide\""), std::string::npos) << c.what;
        else
            EXPECT_EQ(entryAt(path), before) << c.what;
        EXPECT_NE(readFile(controlFolder() / "glide.xml").find("<map name=\"glide\" id=\"3\">"),
                  std::string::npos)
            << c.what;
    }
}

// Configurations "a" (id 3: cc 20 -> 10) and "b" (id 5: cc 20 -> 11), "b" the default.
const std::vector<std::pair<std::string, std::string>> kTwoFiles = {
    {"a.xml", configuration(3, control("cc", 20, entry(10)))},
    {"b.xml", configuration(5, control("cc", 20, entry(11)))},
    {"configurations.props", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                             "name=\"default\" val=\"b\"/>\n</PROPERTIES>\n"}};

TEST_F(ControlMapPluginTest, EveryInstanceWithoutAChunkStartsOnTheDefault)
{
    prepareControlFolder(&kTwoFiles);
    auto first = load();
    auto second = load();
    ASSERT_TRUE(first->isLoaded() && second->isLoaded());
    for (VstTestHost* host : {first.get(), second.get()})
    {
        EXPECT_EQ(chunkConfigurationId(host->getChunk()), 5);
        host->setParameter(11, 0.0f);
        cc(*host, 20, 127);
        settle(*host);
        EXPECT_EQ(host->getParameter(11), 1.0f) << "the default's controls drive every instance";
    }
}

TEST_F(ControlMapPluginTest, TheChunkChoosesTheConfiguration)
{
    prepareControlFolder(&kTwoFiles);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    std::vector<std::uint8_t> chunk = host->getChunk();
    ASSERT_EQ(chunk.size(), kChunkSize);

    const std::int32_t a = 3;
    std::memcpy(chunk.data() + kConfigurationIdOffset, &a, sizeof a);
    host->setChunk(chunk);
    EXPECT_EQ(chunkConfigurationId(host->getChunk()), 3);
    host->setParameter(10, 0.0f);
    host->setParameter(11, 0.0f);
    cc(*host, 20, 127);
    settle(*host);
    EXPECT_EQ(host->getParameter(10), 1.0f);
    EXPECT_EQ(host->getParameter(11), 0.0f);

    const std::int32_t unknown = 77; // no such configuration: the shared empty one
    std::memcpy(chunk.data() + kConfigurationIdOffset, &unknown, sizeof unknown);
    host->setChunk(chunk);
    host->setParameter(10, 0.0f);
    cc(*host, 20, 127);
    settle(*host);
    EXPECT_EQ(host->getParameter(10), 0.0f);

    // A chunk too short to hold an id selects the default.
    host->setChunk(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + 100));
    EXPECT_EQ(chunkConfigurationId(host->getChunk()), 5);
}

TEST_F(ControlMapPluginTest, AFreshInstallationGetsItsControlFolder)
{
    prepareControlFolder(nullptr);
    {
        auto host = load();
        ASSERT_TRUE(host->isLoaded());
        EXPECT_TRUE(fs::is_directory(controlFolder()));
        cc(*host, 20, 127);
        host->processReplacing(64);
        EXPECT_EQ(chunkConfigurationId(host->getChunk()), 0) << "no configuration: the chunk's id stays";
    }
    EXPECT_TRUE(fs::exists(controlFolder() / "configurations.props")) << "the folder is written at the end";
}

// The audio thread renders and takes controllers and NRPNs while a host thread loads chunks that
// switch configurations. Under ThreadSanitizer this proves the locking.
TEST_F(ControlMapPluginTest, ConcurrentChunkLoadsWhileControllersDriveTheMaps)
{
    prepareControlFolder(&kTwoFiles);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    std::vector<std::uint8_t> chunk = host->getChunk();
    ASSERT_EQ(chunk.size(), kChunkSize);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (int i = 0; !stop.load() || i < 400; ++i)
            {
                host->sendMidi({VstTestHost::controller(0, 0, 20, i % 128),
                                VstTestHost::controller(1, 0, 99, 2), VstTestHost::controller(2, 0, 98, 2),
                                VstTestHost::controller(3, 0, 6, i % 128)});
                host->processReplacing(64);
            }
        });
    for (int i = 0; i < 60; ++i)
    {
        const std::int32_t id = (i % 3 == 0) ? 3 : (i % 3 == 1 ? 5 : 9);
        std::memcpy(chunk.data() + kConfigurationIdOffset, &id, sizeof id);
        host->setChunk(chunk);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(host->outputsFinite());
    for (int id : {10, 11})
        EXPECT_TRUE(host->getParameter(id) >= 0.0f && host->getParameter(id) <= 1.0f);
}
} // namespace
