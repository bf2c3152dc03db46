// The data folder's location and the preferences file: reading, the delayed write, and the old
// file surviving a failed write.
#include "JuceFileIO.h"
#include "PluginDataDirectory.h"
#include "PreferencesManager.h"
#include "TestDataRoot.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace
{
class Preferences : public ::testing::Test
{
  protected:
    juce::File file(const char* name) const { return data.product.getChildFile(name); }
    // The bytes exactly as given (no line-end conversion).
    void put(const char* name, const std::string& text) const { data.put(name, text); }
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
        EXPECT_EQ(PluginDataDirectory::getDataRoot(), CJuceFileIO::GetDataRoot()) << c.what;
    }
    if (previousXdg != nullptr)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ::setenv("QUORX_DATA_ROOT", data.root.getFullPathName().toRawUTF8(), 1);
}

TEST_F(Preferences, ProductFolderIsCreatedUnderPreferences)
{
    data.product.deleteRecursively();
    const juce::File folder = PluginDataDirectory::getPath("Quorx2", "Software\\Velorin\\Quorx2", nullptr);
    EXPECT_EQ(folder, data.root.getChildFile("Preferences/Quorx2"));
    EXPECT_TRUE(folder.isDirectory());
}

// --- Reading --------------------------------------------------------------------------------------

TEST_F(Preferences, KeysIgnoreCaseAndSplitAtTheFirstColon)
{
    put("read.prefs", "mastertune:0.25\r\nDETUNE1:0.75\ngarbage\nurl:a:b\n:skipped\n");
    PreferencesManagerImplementation prefs;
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
    EXPECT_TRUE(prefs.containsKey("GARBAGE"));
    EXPECT_FALSE(prefs.containsKey("missing")) << "asking whether it exists stores nothing";
    EXPECT_EQ(prefs.getAllProperties().size(), 4) << "the line with an empty key is skipped";
    EXPECT_FALSE(prefs.needsToBeSaved()) << "reading schedules no write";
}

TEST_F(Preferences, EveryPairIsWrittenBackAsKeyColonValue)
{
    put("write.prefs", "garbage\nurl:a:b\n");
    {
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
    prefs.setPreferenceFile(file("new.prefs"));
    EXPECT_EQ(prefs.getAllProperties().size(), 0);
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
    EXPECT_EQ(prefs.getWriteCount(), 2);
    EXPECT_EQ(file("now.prefs").loadFileAsString(), "detune2:0.4\ndetune3:0.6\n");
}

// --- The delayed write, with a running message loop --------------------------------------------

class PreferencesTimer : public Preferences
{
  protected:
    juce::ScopedJuceInitialiser_GUI toolkit;
    void pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }
};

TEST_F(PreferencesTimer, TwoChangesWithinTheDelayGiveOneWrite)
{
    PreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(file("timer.prefs"));
    prefs.setPrefValue("mastertune", "0.3");
    prefs.setPrefValue("detune1", "0.7");
    EXPECT_EQ(prefs.getWriteCount(), 0) << "nothing is written before the delay";
    for (int i = 0; i < 40 && prefs.getWriteCount() == 0; ++i)
        pump(50);
    pump(500); // room for a second write, which must not come
    EXPECT_EQ(prefs.getWriteCount(), 1);
    EXPECT_FALSE(prefs.needsToBeSaved());
    EXPECT_EQ(file("timer.prefs").loadFileAsString(), "mastertune:0.3\ndetune1:0.7\n");

    prefs.setPrefValue("detune1", "0.8");
    for (int i = 0; i < 40 && prefs.getWriteCount() == 1; ++i)
        pump(50);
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
    prefs.setPrefValue("blob", juce::String::repeatedString("x", 200000));

    // No file of this process may grow beyond 64 KB: the new contents cannot be completed.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = prefs.ensureWrittenToFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(file("fail.prefs").loadFileAsString(), old);
    EXPECT_EQ(filesLike("fail.prefs*"), 1) << "the temporary file is removed";
    EXPECT_FALSE(prefs.needsToBeSaved()) << "the next change schedules a new attempt";

    prefs.removeValue("blob");
    EXPECT_TRUE(prefs.ensureWrittenToFile());
    EXPECT_EQ(file("fail.prefs").loadFileAsString(), "mastertune:0.75\n");
}

TEST_F(Preferences, AnUnboundManagerReportsItsWriteAsFailed)
{
    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPrefValue("mastertune", "0.5");
    EXPECT_FALSE(prefs.ensureWrittenToFile());
}

TEST_F(Preferences, TheFreeFunctionMakesTheManager)
{
    setPrefValue("fanson", "1");
    ASSERT_TRUE(PreferencesManagerImplementation::hasInstance());
    EXPECT_EQ(PreferencesManagerImplementation::getInstance().getPrefValueIfExists("FansOn"), "1");
    EXPECT_EQ(&PreferencesManagerImplementation::getInstance(),
              &PreferencesManagerImplementation::getInstance());
}
} // namespace
