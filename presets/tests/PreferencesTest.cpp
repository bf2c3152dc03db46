// The data folder's location and the preferences file: reading, the delayed write, and the old
// file surviving a failed write.
#include "HangGuard.h"
#include "JuceFileIO.h"
#include "PluginDataDirectory.h"
#include "PreferencesManager.h"
#include "TestDataRoot.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace
{
// Binds a preferences manager to files in a temporary data folder and compares the set it reads,
// and the bytes it writes, with exact expectations. setPreferenceFile reads a file into the set, a
// changed value marks the set as needing a save, and the write happens on a timer, through
// ensureWrittenToFile or in the destructor. Tests that want no timer set a delay of -1 before they
// bind a file; the PreferencesTimer tests keep the default delay and run the message loop
// themselves. Further tests cover how the data root is chosen from the environment.
class Preferences : public ::testing::Test
{
  protected:
    juce::File file(const char* name) const { return data.product.getChildFile(name); }
    // The bytes exactly as given (no line-end conversion).
    void put(const char* name, const std::string& text) const { data.put(name, text); }
    // Counts names that match the pattern and, separately, the same names with a leading dot, so a
    // temporary file of either form is noticed. A result of 1 means that only the preferences file
    // itself is there.
    int filesLike(const char* pattern) const
    {
        return data.product.getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                  pattern) +
               data.product.getNumberOfChildFiles(juce::File::findFiles, juce::String(".") + pattern);
    }

    TestDataRoot data;
};

// --- Data folder ----------------------------------------------------------------------------------

TEST_F(Preferences, DataRootFollowsTheEnvironmentByOneRule)
{
    // An empty string stands for a variable that is not set. In the third case the relative root
    // is passed over, and as XDG_DATA_HOME is empty too, the home folder decides.
    struct Case
    {
        const char* what;
        const char* dataRoot;
        const char* xdg;
        const char* expectedUnderHome; // null: expect expectedRoot
        const char* expectedRoot;
    } cases[] = {
        {"QUORX_DATA_ROOT wins", "/tmp/quorx-a", "/tmp/quorx-b", nullptr, "/tmp/quorx-a"},
        {"then XDG_DATA_HOME", "", "/tmp/quorx-b", nullptr, "/tmp/quorx-b"},
        {"a relative root is not used", "relative/root", "", ".local/share", nullptr},
        {"else ~/.local/share", "", "", ".local/share", nullptr},
    };
    const char* previousXdg = std::getenv("XDG_DATA_HOME");
    // The text is copied at once because a later setenv may invalidate the pointer from getenv.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string savedXdg = previousXdg != nullptr ? previousXdg : "";
    for (const auto& c : cases)
    {
        ::setenv("QUORX_DATA_ROOT", c.dataRoot, 1);
        ::setenv("XDG_DATA_HOME", c.xdg, 1);
        const juce::File expected = c.expectedRoot != nullptr
                                        ? juce::File(c.expectedRoot)
                                        : juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                              .getChildFile(c.expectedUnderHome);
        EXPECT_EQ(PluginDataDirectory::getDataRoot(), expected) << c.what;
        // Two functions work out the data root, and they must agree in each case or parts of the
        // program would use different folders.
        EXPECT_EQ(PluginDataDirectory::getDataRoot(), CJuceFileIO::GetDataRoot()) << c.what;
    }
    // A variable that was not set is removed again, since leaving it empty would be a different
    // state for the tests that follow.
    if (previousXdg != nullptr)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ::setenv("QUORX_DATA_ROOT", data.root.getFullPathName().toRawUTF8(), 1);
}

TEST_F(Preferences, ProductFolderIsCreatedUnderPreferences)
{
    // The folder is deleted first, so its presence afterwards proves that getPath creates it.
    data.product.deleteRecursively();
    const juce::File folder = PluginDataDirectory::getPath("Quorx2", "Software\\Velorin\\Quorx2", nullptr);
    EXPECT_EQ(folder, data.root.getChildFile("Preferences/Quorx2"));
    EXPECT_TRUE(folder.isDirectory());
}

// --- Reading --------------------------------------------------------------------------------------

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The set in its order, keys as stored.
Pairs pairsOf(PreferencesManagerImplementation& prefs)
{
    Pairs pairs;
    const juce::StringPairArray& all = prefs.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        pairs.emplace_back(all.getAllKeys()[i].toStdString(), all.getAllValues()[i].toStdString());
    return pairs;
}

TEST_F(Preferences, KeysIgnoreCaseAndSplitAtTheFirstColon)
{
    // Five lines give four entries: garbage has no colon and becomes a key with an empty value,
    // url keeps a:b because only the first colon splits, and the last line has no key.
    put("read.prefs", "mastertune:0.25\r\nDETUNE1:0.75\ngarbage\nurl:a:b\n:skipped\n");
    PreferencesManagerImplementation prefs;
    // A negative delay starts no timer, so the test needs no message loop and nothing is written
    // behind its back.
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("read.prefs"));
    struct Case
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"MasterTune", "0.25"}, {"detune1", "0.75"}, {"garbage", ""}, {"url", "a:b"}, {"missing", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(prefs.getPrefValueIfExists(c.key), c.value) << c.key;
    // garbage and missing both read as an empty value above; only containsKey tells a stored empty
    // value from an absent key.
    EXPECT_TRUE(prefs.containsKey("GARBAGE"));
    EXPECT_FALSE(prefs.containsKey("missing")) << "asking whether it exists stores nothing";
    EXPECT_EQ(prefs.getAllProperties().size(), 4) << "the line with an empty key is skipped";
    EXPECT_FALSE(prefs.needsToBeSaved()) << "reading schedules no write";
}

TEST_F(Preferences, ALineThatIsNotUtf8IsSkippedAndTheOthersRead)
{
    // Several cases pair a refused sequence with its closest valid neighbour: a surrogate (ED A0
    // 80) with U+D7FF just below that range, and the first code beyond the limit (F4 90 80 80)
    // with U+10FFFF. The literal after \x80 is split in two because a hex escape would otherwise
    // take the following a as another digit.
    struct Case
    {
        const char* what;
        std::string bytes;
        Pairs expected;
    } cases[] = {
        {"a lead byte alone", "\xf0:1\nmastertune:0.25\n", {{"mastertune", "0.25"}}},
        {"a lead byte at the very end", "mastertune:0.25\n\xf0", {{"mastertune", "0.25"}}},
        {"a stray continuation byte", "\x80" "a:1\nb:2\x80\nc:3\n", {{"c", "3"}}},
        {"a character cut short", "a:\xe2\x82\nb:\xe2\x82\xac\n", {{"b", "\xe2\x82\xac"}}},
        {"overlong forms", "a:\xc0\xaf\nb:\xe0\x80\xaf\nc:\xf0\x80\x80\xaf\nd:/\n", {{"d", "/"}}},
        {"a surrogate", "a:\xed\xa0\x80\nb:\xed\x9f\xbf\n", {{"b", "\xed\x9f\xbf"}}},
        {"beyond U+10FFFF", "a:\xf4\x90\x80\x80\nb:\xf4\x8f\xbf\xbf\n", {{"b", "\xf4\x8f\xbf\xbf"}}},
        {"bytes that never start a character", "a:\xc1\xbf\nb:\xf5\x80\x80\x80\nc:\xff\nd:\xfe\n", {}},
        {"a damaged line keeps an earlier value", "detune1:0.5\ndetune1:0.75\xff\n", {{"detune1", "0.5"}}},
        {"text in other scripts is kept", "cl\xc3\xa9:\xc3\xa9t\xc3\xa9\n\xe6\x97\xa5:\xf0\x9f\x8e\xb9\n",
         {{"cl\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, {"\xe6\x97\xa5", "\xf0\x9f\x8e\xb9"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        put("utf8.prefs", c.bytes);
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        prefs.setPreferenceFile(file("utf8.prefs"));
        EXPECT_EQ(pairsOf(prefs), c.expected);
        // Skipping damaged lines is not a change, so merely reading such a file does not cause it
        // to be rewritten.
        EXPECT_FALSE(prefs.needsToBeSaved());
    }
}

TEST_F(Preferences, RandomBytesGiveOnlyTheirWellFormedLines)
{
    // 100 kB of random bytes around two good lines: what is read is well-formed, the good lines among it.
    juce::Random random(24);
    std::string bytes;
    for (int part = 0; part < 2; ++part)
    {
        for (int i = 0; i < 50000; ++i)
            bytes.push_back(char(random.nextInt(256)));
        // The leading line end closes whatever random line came before, so the good line starts on
        // its own. The fixed seed gives the same bytes on each run.
        bytes += part == 0 ? "\ndetune2:0.25\n" : "\nDetune3:0.75\n";
    }
    put("random.prefs", bytes);
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("random.prefs"));
    EXPECT_EQ(prefs.getPrefValueIfExists("detune2"), "0.25");
    EXPECT_EQ(prefs.getPrefValueIfExists("detune3"), "0.75");
    for (const auto& pair : pairsOf(prefs))
    {
        // Joining key and value again restores the line as it was split, so the check covers the
        // whole line and not just its halves.
        const std::string line = pair.first + ":" + pair.second;
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(line.data(), int(line.size()))) << line;
        // The length 3 is needed because the zero byte would otherwise end the literal, and zero
        // bytes would go unchecked.
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    }
}

TEST_F(Preferences, LinesEndAsTheStreamReaderEndsThem)
{
    // The case with zero bytes states its length, as the text would otherwise stop at the first
    // zero: 4 bytes for a:1 and its end, 5 for b:2 and two ends, 3 for c:3, together 12. In the
    // last case :skipped and :: have empty keys and disappear, while a single space is a valid
    // key.
    struct Case
    {
        const char* what;
        std::string bytes;
        Pairs expected;
    } cases[] = {
        {"LF, CR LF and a lone CR", "a:1\nb:2\r\nc:3\rd:4", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"LF CR is two ends", "a:1\n\rb:2\n", {{"a", "1"}, {"b", "2"}}},
        {"CR CR LF is two ends", "a:1\r\r\nb:2", {{"a", "1"}, {"b", "2"}}},
        {"a zero byte ends a line", std::string("a:1\0b:2\0\0c:3", 12), {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"blank lines only", "\n\r\n\r\n\n", {}},
        {"no end after the last line", "a:1", {{"a", "1"}}},
        {"an empty file", "", {}},
        {"the colon rules", "url:a:b\n:skipped\n::\nk:\nbare\n \n", {{"url", "a:b"}, {"k", ""}, {"bare", ""}, {" ", ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        put("ends.prefs", c.bytes);
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        prefs.setPreferenceFile(file("ends.prefs"));
        EXPECT_EQ(pairsOf(prefs), c.expected);
    }
}

TEST_F(Preferences, ManyKeysKeepTheirOrderFirstSpellingAndLastValue)
{
    // 30 000 keys, every tenth given again later in another case with a new value.
    constexpr int kKeys = 30000;
    std::string text;
    Pairs expected;
    for (int i = 0; i < kKeys; ++i)
    {
        text += "Key" + std::to_string(i) + ":" + std::to_string(i) + "\n";
        expected.emplace_back("Key" + std::to_string(i), std::to_string(i));
    }
    for (int i = 0; i < kKeys; i += 10)
    {
        text += "KEY" + std::to_string(i) + ":again" + std::to_string(i) + "\n";
        // Only the value changes: entry 10 stays at position 10, is still spelled Key10 and now
        // holds again10.
        expected[size_t(i)].second = "again" + std::to_string(i);
    }
    put("many.prefs", text);
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("many.prefs"));
    EXPECT_EQ(pairsOf(prefs), expected);
    EXPECT_FALSE(prefs.needsToBeSaved());
    EXPECT_EQ(prefs.getPrefValueIfExists("key29990"), "again29990");

    // Bound again, to a file that changes some keys in yet another case and adds others: the set
    // keeps its entries and order, replaces case-blind and appends the new keys in the file's order.
    prefs.setPrefValue("Runtime", "1"); // a value stored since the first read
    // kEy5 and runtime match existing keys and only replace their values. new2 is appended before
    // NEW1 and ends with c, its last value, at the place where it first appeared.
    put("more.prefs", "kEy5:five\nnew2:b\nruntime:2\nNEW1:a\nnew2:c\n");
    prefs.setPreferenceFile(file("more.prefs"));
    expected[5].second = "five";
    expected.emplace_back("Runtime", "2");
    expected.emplace_back("new2", "c");
    expected.emplace_back("NEW1", "a");
    EXPECT_EQ(pairsOf(prefs), expected);

    // What is written is that set, in that order.
    ASSERT_TRUE(prefs.ensureWrittenToFile());
    // A second manager starts with an empty set, so what it reads can only come from the file,
    // which must now hold the whole set and not just the five lines put there.
    PreferencesManagerImplementation reread;
    reread.setSaveDelay(-1);
    reread.setPreferenceFile(file("more.prefs"));
    EXPECT_EQ(pairsOf(reread), expected);
}

TEST_F(Preferences, OnlyARegularFileOfBoundedSizeIsRead)
{
    namespace fs = std::filesystem;
    const fs::path folder = data.product.getFullPathName().toStdString();
    const std::string good = "mastertune:0.25\n";
    const auto padded = [&](const char* name, std::uintmax_t size)
    {
        put(name, good);
        fs::resize_file(folder / name, size); // the rest reads as zero bytes: empty lines
    };
    put("target.prefs", good);
    put("earlier.prefs", "earlier:kept\nmastertune:0.5\n");
    // The limit is inclusive: a file of exactly kMaxFileBytes is read, and one byte more is
    // refused.
    padded("at-cap.prefs", PreferencesManagerImplementation::kMaxFileBytes);
    padded("over-cap.prefs", PreferencesManagerImplementation::kMaxFileBytes + 1);
    fs::create_directory(folder / "folder.prefs");
    ASSERT_TRUE(quorxtest::makeFifo((folder / "fifo.prefs").string()));
    // The relative targets are resolved from the folder that holds the links, so they lead to the
    // files made above.
    fs::create_symlink("target.prefs", folder / "link.prefs");
    fs::create_symlink("fifo.prefs", folder / "fifo-link.prefs");

    struct Case
    {
        const char* name;
        bool read;
    } cases[] = {
        {"target.prefs", true},   {"link.prefs", true},  {"at-cap.prefs", true},      {"over-cap.prefs", false},
        {"folder.prefs", false},  {"fifo.prefs", false}, {"fifo-link.prefs", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        // The first binding gives a known set: earlier is kept and mastertune is 0.5. A readable
        // second file then changes mastertune to 0.25, while a refused one leaves 0.5, and earlier
        // stays in both cases because binding again does not clear the set.
        prefs.setPreferenceFile(file("earlier.prefs")); // entries read: nothing to write later
        // Opening a FIFO for reading can wait for a writer that never comes. The time limit turns
        // such a wait into a test failure instead of a run that hangs.
        ASSERT_TRUE(quorxtest::returnsWithin([&] { prefs.setPreferenceFile(file(c.name)); },
                                             {(folder / "fifo.prefs").string()}))
            << "binding blocked";
        // A file that cannot be opened leaves the set as it was.
        EXPECT_EQ(prefs.getPrefValueIfExists("mastertune"), c.read ? "0.25" : "0.5");
        EXPECT_EQ(prefs.getPrefValueIfExists("earlier"), "kept");
        // The new path is taken over even when nothing could be read from it.
        EXPECT_EQ(prefs.getPreferenceFile(), file(c.name));
        EXPECT_FALSE(prefs.needsToBeSaved());
    }
    // Checked after the managers are gone, so their destructors too have neither replaced the FIFO
    // and the folder nor shortened the oversized file.
    EXPECT_TRUE(quorxtest::isFifo((folder / "fifo.prefs").string()));
    EXPECT_TRUE(fs::is_directory(folder / "folder.prefs"));
    EXPECT_EQ(fs::file_size(folder / "over-cap.prefs"), PreferencesManagerImplementation::kMaxFileBytes + 1);
}

TEST_F(Preferences, IntegerValuesAreScannedWithinTheirBounds)
{
    // Blanks before the number are skipped and reading stops at the first character that does not
    // belong to it, so 0.9 gives 0. A sign followed by a blank has no digits and gives 0 as well.
    // Values out of range stick to the nearest limit: 2147483648 is one too many and gives
    // INT_MAX.
    struct Case
    {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {"12abc", 12}, // the leading integer
        {"  -7", -7},
        {"\t42\n", 42},
        {"+5", 5},
        {"- 5", 0},
        {"hello", 0},
        {"", 0},
        {"0.9", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    put("int.prefs", "");
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("int.prefs"));
    for (const Case& c : cases)
    {
        prefs.setPrefValue("popupover", c.text);
        // The default of 3 applies only to an absent key. The key is stored here, so text without
        // a number gives 0 and not 3.
        EXPECT_EQ(prefs.getPrefIntValue("popupover", 3), c.value) << '"' << c.text << '"';
    }
}

TEST_F(Preferences, EveryPairIsWrittenBackAsKeyColonValue)
{
    put("write.prefs", "garbage\nurl:a:b\n");
    {
        // The inner scope destroys the manager before the file is read, so the comparison also
        // covers anything its destructor might still write.
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1); // written on demand
        prefs.setPreferenceFile(file("write.prefs"));
        prefs.setPrefValue("mastertune", "0.5");
        EXPECT_TRUE(prefs.needsToBeSaved());
        EXPECT_TRUE(prefs.ensureWrittenToFile());
        EXPECT_FALSE(prefs.needsToBeSaved());
        EXPECT_EQ(prefs.getWriteCount(), 1);
        EXPECT_TRUE(prefs.ensureWrittenToFile()) << "nothing pending";
        EXPECT_EQ(prefs.getWriteCount(), 1);
    }
    // garbage was read as a key with an empty value and so comes back with a colon, while url
    // keeps its second colon as part of the value.
    EXPECT_EQ(file("write.prefs").loadFileAsString(), "garbage:\nurl:a:b\nmastertune:0.5\n");
    EXPECT_EQ(filesLike("write.prefs*"), 1) << "no temporary file is left";
}

TEST_F(Preferences, MissingOrEmptyFileGivesAnEmptySet)
{
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("new.prefs"));
    EXPECT_TRUE(file("new.prefs").existsAsFile()) << "a missing file is created";
    EXPECT_EQ(prefs.getAllProperties().size(), 0);
    // The second binding finds the file that the first one created, which covers an empty file as
    // well as a missing one.
    prefs.setPreferenceFile(file("new.prefs"));
    EXPECT_EQ(prefs.getAllProperties().size(), 0);
    // Unlike getPrefValueIfExists, this call stores its default under an absent key, so even a
    // read can leave a change to be saved.
    EXPECT_EQ(prefs.getPrefIntValue("popupover", 0), 0);
    EXPECT_TRUE(prefs.needsToBeSaved()) << "a default asked for is stored";
    EXPECT_EQ(prefs.getPrefValueIfExists("popupover"), "0");
}

TEST_F(Preferences, DestroyingTheManagerWritesAPendingChange)
{
    {
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1);
        prefs.setPreferenceFile(file("pending.prefs"));
        prefs.setPrefIntValue("popupclic", 1);
        // Binding has created the file, but the change is still only in memory. The text found
        // after the closing brace was therefore written by the destructor.
        EXPECT_EQ(file("pending.prefs").getSize(), 0);
    }
    EXPECT_EQ(file("pending.prefs").loadFileAsString(), "popupclic:1\n");
}

TEST_F(Preferences, ADelayOfZeroWritesEveryChangeAtOnce)
{
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(0);
    prefs.setPreferenceFile(file("now.prefs"));
    prefs.setPrefValue("detune2", "0.4");
    prefs.setPrefValue("detune3", "0.6");
    prefs.setPrefValue("detune3", "0.6"); // the same value is no change
    // Three calls give two writes, because the repeated 0.6 changes nothing.
    EXPECT_EQ(prefs.getWriteCount(), 2);
    EXPECT_EQ(file("now.prefs").loadFileAsString(), "detune2:0.4\ndetune3:0.6\n");
}

// --- The delayed write, with a running message loop --------------------------------------------

class PreferencesTimer : public Preferences
{
  protected:
    // Creates the message manager that timers depend on. As a member it is built before a test's
    // own manager and destroyed after it.
    juce::ScopedJuceInitialiser_GUI toolkit;
    // Timers fire only while this loop runs, so between calls a test can rely on no delayed write
    // taking place.
    void pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
};

TEST_F(PreferencesTimer, TwoChangesWithinTheDelayGiveOneWrite)
{
    // No delay is set, so the manager's default applies.
    PreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(file("timer.prefs"));
    prefs.setPrefValue("mastertune", "0.3");
    prefs.setPrefValue("detune1", "0.7");
    EXPECT_EQ(prefs.getWriteCount(), 0) << "nothing is written before the delay";
    // Waits in steps of 50 ms, at most 40 of them or 2 seconds, and stops at the first write, so
    // the test does not depend on the exact delay.
    for (int i = 0; i < 40 && prefs.getWriteCount() == 0; ++i)
        pump(50);
    pump(500); // room for a second write, which must not come
    EXPECT_EQ(prefs.getWriteCount(), 1);
    EXPECT_FALSE(prefs.needsToBeSaved());
    EXPECT_EQ(file("timer.prefs").loadFileAsString(), "mastertune:0.3\ndetune1:0.7\n");

    prefs.setPrefValue("detune1", "0.8");
    for (int i = 0; i < 40 && prefs.getWriteCount() == 1; ++i)
        pump(50);
    // The first write must not use up the timer: a change made after it has to schedule another.
    EXPECT_EQ(prefs.getWriteCount(), 2) << "a later change is written again";
}

TEST_F(PreferencesTimer, AFlushBeforeShutDownLeavesNoTimerBehind)
{
    PreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(file("flush.prefs"));
    prefs.setPrefValue("mastertune", "0.9");
    // What the last instance does before it shuts the toolkit down.
    EXPECT_TRUE(prefs.ensureWrittenToFile());
    EXPECT_EQ(file("flush.prefs").loadFileAsString(), "mastertune:0.9\n");
    // Gives a timer that was left running the chance to fire; the count must stay at the one write
    // made by the flush.
    pump(500);
    EXPECT_EQ(prefs.getWriteCount(), 1) << "the scheduled write was taken by the flush";
}

// --- A failed write -------------------------------------------------------------------------------

TEST_F(Preferences, AFailedWriteLeavesTheOldFile)
{
    const juce::String old = "mastertune:0.25\n";
    put("fail.prefs", old.toStdString());
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file("fail.prefs"));
    prefs.setPrefValue("mastertune", "0.75");
    // 200,000 characters are well beyond the limit of 65,536 bytes set below, so the write is sure
    // to break off.
    prefs.setPrefValue("blob", juce::String::repeatedString("x", 200000));

    // No file of this process may grow beyond 64 KB: the new contents cannot be completed.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with an error that the manager can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process may
    // raise the soft one again.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit is lifted, since the limit holds for the
    // whole process and would also hit files the test run itself writes.
    const bool written = prefs.ensureWrittenToFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(file("fail.prefs").loadFileAsString(), old);
    EXPECT_EQ(filesLike("fail.prefs*"), 1) << "the temporary file is removed";
    // The pending mark is cleared although nothing was saved, so asking for another write does not
    // by itself try again. The values stay in memory.
    EXPECT_FALSE(prefs.needsToBeSaved()) << "the next change schedules a new attempt";

    // Removing the large value is a change, which makes the set pending again and small enough to
    // write. The 0.75 from the failed attempt now reaches the file too.
    prefs.removeValue("blob");
    EXPECT_TRUE(prefs.ensureWrittenToFile());
    EXPECT_EQ(file("fail.prefs").loadFileAsString(), "mastertune:0.75\n");
}

TEST_F(Preferences, AnUnboundManagerReportsItsWriteAsFailed)
{
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPrefValue("mastertune", "0.5");
    // The change is pending but no file was ever bound, so the call must return false rather than
    // claim a successful write.
    EXPECT_FALSE(prefs.ensureWrittenToFile());
}

TEST_F(Preferences, TheFreeFunctionMakesTheManager)
{
    // The free function creates the shared manager if there is none yet. The value is then looked
    // up as FansOn, which works because keys ignore case.
    setPrefValue("fanson", "1");
    ASSERT_TRUE(PreferencesManagerImplementation::hasInstance());
    EXPECT_EQ(PreferencesManagerImplementation::getInstance().getPrefValueIfExists("FansOn"), "1");
    // Compares addresses, so a second manager holding equal values would not pass.
    EXPECT_EQ(&PreferencesManagerImplementation::getInstance(),
              &PreferencesManagerImplementation::getInstance());
}
} // namespace
