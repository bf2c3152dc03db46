// The data folder's location and the preferences file.
#include "PluginDataDirectory.h"
#include "PreferencesManager.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::File testRoot()
{
    return juce::File(quorxtest::TestDataRoot::path().string());
}

struct EnvironmentCase
{
    const char* what;
    const char* dataRoot;
    const char* xdg;
    const char* expectedUnderHome; // null: expect the given root
    const char* expectedRoot;
};

TEST(PluginDataDirectory, RootFollowsTheEnvironment)
{
    const std::string saved = std::getenv("QUORX_DATA_ROOT") ? std::getenv("QUORX_DATA_ROOT") : "";
    const EnvironmentCase cases[] = {
        {"QUORX_DATA_ROOT wins", "/tmp/quorx-a", "/tmp/quorx-b", nullptr, "/tmp/quorx-a"},
        {"then XDG_DATA_HOME", "", "/tmp/quorx-b", nullptr, "/tmp/quorx-b"},
        {"else ~/.local/share", "", "", ".local/share", nullptr},
    };
    for (const auto& c : cases)
    {
        setenv("QUORX_DATA_ROOT", c.dataRoot, 1);
        setenv("XDG_DATA_HOME", c.xdg, 1);
        const juce::File expected = c.expectedRoot != nullptr
                                        ? juce::File(c.expectedRoot)
                                        : juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                              .getChildFile(c.expectedUnderHome);
        EXPECT_EQ(PluginDataDirectory::getDataRoot(), expected) << c.what;
    }
    setenv("QUORX_DATA_ROOT", saved.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

TEST(PluginDataDirectory, ProductFolderIsCreated)
{
    const juce::File folder = PluginDataDirectory::getPath("Quorx2");
    EXPECT_EQ(folder, testRoot().getChildFile("Preferences/Quorx2"));
    EXPECT_TRUE(folder.isDirectory());
}

TEST(PreferencesManager, ReadsKeysWithoutCaseAndKeepsColonsInValues)
{
    const juce::File file = testRoot().getChildFile("prefs-read.prefs");
    ASSERT_TRUE(file.replaceWithText("mastertune:0.25\nDETUNE1:0.75\ngarbage\nurl:a:b\n:skipped\n"));
    PreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(file);
    EXPECT_EQ(prefs.getPrefValueIfExists("MasterTune"), "0.25");
    EXPECT_EQ(prefs.getPrefValueIfExists("detune1"), "0.75");
    EXPECT_TRUE(prefs.containsKey("garbage"));
    EXPECT_EQ(prefs.getPrefValueIfExists("garbage"), "");
    EXPECT_EQ(prefs.getPrefValueIfExists("url"), "a:b");
    EXPECT_EQ(prefs.getPrefValueIfExists("missing"), "");
    EXPECT_FALSE(prefs.needsToBeSaved()); // reading schedules no write
}

TEST(PreferencesManager, WritesEveryPairBackThroughATemporaryFile)
{
    const juce::File file = testRoot().getChildFile("prefs-write.prefs");
    ASSERT_TRUE(file.replaceWithText("garbage\n"));
    {
        PreferencesManagerImplementation prefs;
        prefs.setSaveDelay(-1); // written only on demand
        prefs.setPreferenceFile(file);
        prefs.setPrefValue("mastertune", "0.5");
        EXPECT_TRUE(prefs.needsToBeSaved());
        EXPECT_TRUE(prefs.ensureWrittenToFile());
        EXPECT_FALSE(prefs.needsToBeSaved());
    }
    const juce::String text = file.loadFileAsString();
    EXPECT_TRUE(text.contains("garbage:\n")) << text;
    EXPECT_TRUE(text.contains("mastertune:0.5\n")) << text;
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "prefs-write*"), 1);
}

TEST(PreferencesManager, MissingFileIsCreated)
{
    const juce::File file = testRoot().getChildFile("prefs-new.prefs");
    PreferencesManagerImplementation prefs;
    prefs.setPreferenceFile(file);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(prefs.getPrefValueIfExists("mastertune"), "");
}
} // namespace
