// The tuning and pop-up preferences of the plug-in shared object from one run to the next: read
// from the preferences file into the program at start, written back by the last instance before
// it shuts the toolkit down. A damaged or odd file, or a chunk, never blocks the start, crashes it
// or puts the tuning out of its range.
#include "HangGuard.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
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

// The preference keys and their program floats.
struct Key
{
    const char* name;
    int index;
    float defaultValue;
};
const Key kKeys[] = {{"mastertune", kMasterTune, 0.5f}, {"detune1", kFirstDetune, 0.5f},
                     {"detune2", kFirstDetune + 1, 0.5f}, {"detune3", kFirstDetune + 2, 0.5f},
                     {"detune4", kFirstDetune + 3, 0.5f}, {"detune5", kFirstDetune + 4, 0.5f},
                     {"detune6", kFirstDetune + 5, 0.5f}, {"detune7", kFirstDetune + 6, 0.5f},
                     {"detune8", kFirstDetune + 7, 0.5f}, {"popupover", kPopupOver, 0.0f},
                     {"popupclic", kPopupClic, 0.0f}};

// What a new instance took from the preferences: each key's program float.
std::map<std::string, float> startValues()
{
    std::map<std::string, float> values;
    auto host = load();
    if (!host->isLoaded())
        return values;
    const std::vector<std::uint8_t> chunk = host->getChunk();
    if (chunk.size() < size_t(4 * kPopupClic + 4))
        return values;
    for (const Key& key : kKeys)
        values[key.name] = floatAt(chunk, key.index);
    return values;
}

// Every key's value: the given ones, the others at their defaults.
void expectValues(const std::map<std::string, float>& got, const std::map<std::string, float>& given)
{
    ASSERT_EQ(got.size(), std::size(kKeys)) << "the instance did not start";
    for (const Key& key : kKeys)
    {
        const auto it = given.find(key.name);
        const float expected = it != given.end() ? it->second : key.defaultValue;
        EXPECT_FLOAT_EQ(got.at(key.name), expected) << key.name;
    }
}

std::string randomBytes(std::mt19937& random, size_t count)
{
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

TEST(PluginPreferences, ALineThatIsNotUtf8IsSkippedAndTheOthersRead)
{
    std::mt19937 random(24);
    struct Case
    {
        const char* what;
        std::string text;
        std::map<std::string, float> values;
    } cases[] = {
        {"a lead byte alone", "\xf0:1\n", {}},
        {"a lead byte before a good line", "\xf0:1\ndetune2:0.25\n", {{"detune2", 0.25f}}},
        {"a stray byte in a value", "mastertune:0.25\nmastertune:0.75\xff\n", {{"mastertune", 0.25f}}},
        {"a character cut short", "detune1:0.125\ndetune1:0.75\xe2\x82\n", {{"detune1", 0.125f}}},
        {"an overlong form", "detune4:0.375\ndetune4:0.875\xc0\xaf\n", {{"detune4", 0.375f}}},
        {"random bytes around good lines",
         randomBytes(random, 50000) + "\ndetune6:0.25\n" + randomBytes(random, 50000) + "\nPOPUPCLIC:1\n",
         {{"detune6", 0.25f}, {"popupclic", 1.0f}}},
        {"text in other scripts", "cl\xc3\xa9:\xc3\xa9t\xc3\xa9\ndetune8:0.875\n", {{"detune8", 0.875f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        writePrefs(c.text);
        expectValues(startValues(), c.values);
    }
    std::filesystem::remove(prefsFile());
}

TEST(PluginPreferences, ATuningValueThatIsNotANumberInsideItsRangeGivesTheDefault)
{
    struct Case
    {
        const char* key;
        const char* text;
        float value;
    } cases[] = {
        {"mastertune", "1e99999999999", 0.5f}, // beyond every float: undefined in the old scan
        {"mastertune", "-1e30", 0.5f},
        {"mastertune", "nan", 0.5f},
        {"detune1", "inf", 0.5f},
        {"detune2", "-inf", 0.5f},
        {"detune3", "hello", 0.5f},
        {"detune4", "1.5", 0.5f},
        {"detune5", "-0.25", 0.5f},
        {"detune6", "1e-99999999999", 0.0f},
        {"detune7", "0.25abc", 0.25f}, // the leading number
        {"detune8", " 1", 1.0f},
        {"mastertune", "0", 0.0f},
        {"MasterTune", "7.5e-1", 0.75f},
        {"popupover", "nan", 0.0f}, // not a number: the default
        {"popupclic", "hello", 0.0f},
        {"popupover", "1", 1.0f},
        {"popupclic", "1e99999999999", FLT_MAX}, // beyond the float range: the largest float
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + ":" + c.text);
        writePrefs(std::string(c.key) + ":" + c.text + "\n");
        std::string key = c.key;
        for (char& ch : key)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        expectValues(startValues(), {{key, c.value}});
    }
    std::filesystem::remove(prefsFile());
}

// The chunk of a machine of the other byte order: every word reversed but the names and the map id.
std::vector<std::uint8_t> otherByteOrder(std::vector<std::uint8_t> chunk)
{
    for (size_t at = 0; at + 4 <= chunk.size() && at < 5392; at += 4)
        if (at < 5192 || at >= 5340)
        {
            std::swap(chunk[at], chunk[at + 3]);
            std::swap(chunk[at + 1], chunk[at + 2]);
        }
    return chunk;
}

TEST(PluginPreferences, AChunkCannotPutATuningValueOutsideItsRange)
{
    writePrefs("mastertune:0.25\ndetune1:0.75\n");
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    std::vector<std::uint8_t> original = host->getChunk();
    // The first probe of the byte-order detection (the volume, float 1251) decides: a value in
    // range whose reversed bytes are not. Without it the master tune, the next probe, would decide.
    const std::uint32_t decidingBits = 0x3F0000C0u;
    std::memcpy(original.data() + 4 * 1251, &decidingBits, 4);
    const float bad[] = {1e30f,
                         -1e30f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         1.0001f,
                         -0.001f,
                         FLT_MAX};
    for (const bool foreign : {false, true})
        for (const float value : bad)
        {
            SCOPED_TRACE(std::string(foreign ? "other byte order, " : "") + std::to_string(value));
            std::vector<std::uint8_t> chunk = original;
            setFloatAt(chunk, kMasterTune, value);
            for (int v = 0; v < 8; ++v)
                setFloatAt(chunk, kFirstDetune + v, value);
            setFloatAt(chunk, kPopupOver, 1.0f); // the rest of the chunk is taken
            host->setChunk(foreign ? otherByteOrder(chunk) : chunk);
            const std::vector<std::uint8_t> now = host->getChunk();
            EXPECT_FLOAT_EQ(floatAt(now, kMasterTune), 0.25f) << "the previous value stays";
            EXPECT_FLOAT_EQ(floatAt(now, kFirstDetune), 0.75f);
            for (int v = 1; v < 8; ++v)
                EXPECT_FLOAT_EQ(floatAt(now, kFirstDetune + v), 0.5f) << "detune " << v + 1;
            EXPECT_FLOAT_EQ(floatAt(now, kPopupOver), 1.0f);
        }
    // The edges of the range are tuning values.
    std::vector<std::uint8_t> chunk = original;
    setFloatAt(chunk, kMasterTune, 1.0f);
    setFloatAt(chunk, kFirstDetune + 2, 0.0f);
    setFloatAt(chunk, kFirstDetune + 3, 1e30f);
    host->setChunk(chunk);
    const std::vector<std::uint8_t> now = host->getChunk();
    EXPECT_FLOAT_EQ(floatAt(now, kMasterTune), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(now, kFirstDetune + 2), 0.0f);
    EXPECT_FLOAT_EQ(floatAt(now, kFirstDetune + 3), 0.5f);

    // What the last instance writes back, and so what every later instance reads, is in range.
    host->close();
    const auto pairs = readPrefs();
    for (const Key& key : kKeys)
    {
        ASSERT_EQ(pairs.count(key.name), 1u) << key.name;
        const float value = std::stof(pairs.at(key.name));
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << key.name << ":" << pairs.at(key.name);
    }
    EXPECT_FLOAT_EQ(std::stof(pairs.at("mastertune")), 1.0f);
    EXPECT_FLOAT_EQ(std::stof(pairs.at("detune1")), 0.75f);
    EXPECT_FLOAT_EQ(std::stof(pairs.at("detune4")), 0.5f);
    host.reset();
    std::filesystem::remove(prefsFile());
}

TEST(PluginPreferences, APreferencesFileThatIsNotARegularFileNeverBlocks)
{
    namespace fs = std::filesystem;
    const fs::path target = prefsFile().parent_path() / "elsewhere.prefs";
    const std::string linked = "mastertune:0.25\n";
    // What cannot be opened leaves the defaults. The last instance then writes its tuning as for
    // any file that cannot be opened: in the file's place, where a file can take that place.
    struct Case
    {
        const char* what;
        std::function<void()> make;
        std::map<std::string, float> values;
        bool staysADirectory = false;
    } cases[] = {
        {"a directory", [] { fs::create_directories(prefsFile()); }, {}, true},
        {"a FIFO", [] { ASSERT_TRUE(quorxtest::makeFifo(prefsFile().string())); }, {}},
        {"a file of 100 MB",
         []
         {
             writePrefs("mastertune:0.25\n");
             fs::resize_file(prefsFile(), 100u << 20); // zero bytes behind the line
         },
         {}},
        {"a link to a regular file",
         [&]
         {
             std::ofstream(target, std::ios::binary | std::ios::trunc) << linked;
             fs::create_symlink(target.filename(), prefsFile());
         },
         {{"mastertune", 0.25f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove_all(prefsFile(), ignored);
        fs::create_directories(prefsFile().parent_path());
        c.make();
        for (int run = 0; run < 2; ++run)
        {
            // The second run starts on what the first one left.
            std::map<std::string, float> values;
            ASSERT_TRUE(quorxtest::returnsWithin([&] { values = startValues(); }, {prefsFile().string()}))
                << "run " << run << ": the start-up blocked";
            expectValues(values, c.values);
        }
        if (c.staysADirectory)
        {
            EXPECT_TRUE(fs::is_directory(prefsFile())) << "no file can take a directory's place";
        }
    }
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), linked)
        << "the linked file is never written through the link";
    fs::remove_all(prefsFile());
    fs::remove(target);
}

TEST(PluginPreferences, AFileOfManyKeysKeepsItsOrderAndTheFirstSpelling)
{
    // 30 000 keys the plug-in does not know, the tuning keys among them in two spellings.
    std::string text;
    std::vector<std::string> order;
    for (int i = 0; i < 30000; ++i)
    {
        if (i == 15000)
        {
            text += "MasterTune:0.25\n";
            order.push_back("MasterTune");
        }
        text += "key" + std::to_string(i) + ":" + std::to_string(i) + "\n";
        order.push_back("key" + std::to_string(i));
    }
    text += "MASTERTUNE:0.125\n"; // replaces the value, not the spelling
    writePrefs(text);
    auto host = load();
    ASSERT_TRUE(host->isLoaded());
    std::vector<std::uint8_t> chunk = host->getChunk();
    EXPECT_FLOAT_EQ(floatAt(chunk, kMasterTune), 0.125f);

    // A changed tuning makes the last instance write the set back: in its order, first spellings.
    setFloatAt(chunk, kMasterTune, 0.375f);
    host->setChunk(chunk);
    host->close();
    for (const Key& key : kKeys)
        if (std::strcmp(key.name, "mastertune") != 0)
            order.push_back(key.name);
    std::vector<std::string> written;
    std::ifstream in(prefsFile(), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        written.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(written, order);
    const auto pairs = readPrefs();
    ASSERT_EQ(pairs.count("MasterTune"), 1u);
    EXPECT_FLOAT_EQ(std::stof(pairs.at("MasterTune")), 0.375f);
    EXPECT_EQ(pairs.at("key29999"), "29999");
    host.reset();
    std::filesystem::remove(prefsFile());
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
