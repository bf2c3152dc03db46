// Tests of the factory library's installation: only into a data folder without a library, whole
// banks or nothing, never over a user's files.
#include "FactoryLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
using FactoryLibrary::Result;

// Installs a small factory library from a made-up bundle into a data folder and checks the
// returned Result together with the files that arrive. SetUp writes two banks under factory/ in
// the bundle but leaves the data folder uncreated; a test that needs existing entries puts them
// there before it calls the installer. Bank factory/P0 in the bundle is expected as save/P0 in the
// data folder. Bundle and data folder share one scratch folder, which TearDown deletes.
class FactoryInstall : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place with a unique suffix, so the pattern must be
        // a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/quorx-factory-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch = juce::File(pattern);
        resources = scratch.getChildFile("QUORX2.vst/Resources");
        data = scratch.getChildFile("Preferences/Quorx2");
        put(resources, "factory/P0/NomPreset", "Factory FACTORY");
        put(resources, "factory/P0/B0/NomBanque", "Basses");
        put(resources, "factory/P0/B0/I0/NomInstrument", "Deep");
        put(resources, "factory/P0/B0/I0/Parametres", "VOLUME 5.000000e-01\n");
        put(resources, "factory/P0/B0/I0/Patch1", "LFO1_SPEED 5.000000e-01\n");
        put(resources, "factory/P1/NomPreset", "Classics FACTORY");
    }
    void TearDown() override { scratch.deleteRecursively(); }

    static void put(const juce::File& base, const char* relative, const char* text)
    {
        const juce::File file = base.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        // Without Unicode output or header bytes, and with LF as the line end, the file holds just
        // the given text.
        file.replaceWithText(text, false, false, "\n");
    }
    juce::String saved(const char* relative) const
    {
        // A file that does not exist loads as an empty string, so comparing with a non-empty text
        // also proves that the file is there.
        return data.getChildFile("save").getChildFile(relative).loadFileAsString();
    }

    juce::File scratch, resources, data;
};

TEST_F(FactoryInstall, AnEmptyDataFolderReceivesEveryFactoryBank)
{
    // The data folder does not exist yet at this point, and that counts as holding no library.
    EXPECT_FALSE(FactoryLibrary::HoldsLibrary(data));
    EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::Installed);
    EXPECT_EQ(saved("P0/NomPreset"), "Factory FACTORY");
    EXPECT_EQ(saved("P0/B0/I0/Parametres"), "VOLUME 5.000000e-01\n");
    EXPECT_EQ(saved("P0/B0/I0/Patch1"), "LFO1_SPEED 5.000000e-01\n");
    EXPECT_EQ(saved("P1/NomPreset"), "Classics FACTORY");
    EXPECT_TRUE(FactoryLibrary::HoldsLibrary(data));
    EXPECT_FALSE(data.getChildFile("save/.install-P0").exists());
}

TEST_F(FactoryInstall, AUsersLibraryIsNeverWrittenOver)
{
    struct Case
    {
        const char* what;
        const char* path; // under save/
        bool folder;
    };
    const Case cases[] = {
        {"a user bank", "P0/NomPreset", false},
        {"a bank folder without its name file", "P0", true},
        {"a bank after a gap", "P4/NomPreset", false},
        {"a file under a bank's name", "P2", false},
    };
    for (const Case& c : cases)
    {
        // The entry of the previous case would by itself give LibraryPresent, so each case starts
        // from nothing.
        data.deleteRecursively();
        const juce::File entry = data.getChildFile("save").getChildFile(c.path);
        if (c.folder)
            entry.createDirectory();
        else
            put(data.getChildFile("save"), c.path, "mine");
        EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::LibraryPresent)
            << c.what;
        // No case occupies P1, which the bundle does supply. Its absence shows that free bank
        // numbers are not filled in around a user's entries.
        EXPECT_FALSE(data.getChildFile("save/P1").exists()) << c.what;
        if (!c.folder)
        {
            EXPECT_EQ(entry.loadFileAsString(), "mine") << c.what;
        }
    }
}

TEST_F(FactoryInstall, OtherEntriesOfThePresetRootAreNoLibrary)
{
    data.getChildFile("save/controlMidi").createDirectory();
    // The name starts with P like a bank folder, but what follows is no number, so it must not
    // stop the installation.
    put(data, "save/Pad", "not a bank number");
    put(data, "save/.install-P0/NomPreset", "left by an interrupted installation");
    put(data, "pqtz.dat", "cache");
    EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::Installed);
    EXPECT_EQ(saved("P0/NomPreset"), "Factory FACTORY");
    EXPECT_FALSE(data.getChildFile("save/.install-P0").exists());
    EXPECT_TRUE(data.getChildFile("save/controlMidi").isDirectory());
}

TEST_F(FactoryInstall, ASecondRunChangesNothing)
{
    ASSERT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::Installed);
    // The bundle holds 5.000000e-01 for this value, so a second copy would show up as the old
    // number.
    put(data, "save/P0/B0/I0/Parametres", "VOLUME 1.000000e+00\n"); // the user's own edit
    EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::LibraryPresent);
    EXPECT_EQ(saved("P0/B0/I0/Parametres"), "VOLUME 1.000000e+00\n");
}

TEST_F(FactoryInstall, MissingFactoryBanksOrAnUnusablePresetRootInstallNothing)
{
    // Without factory banks the preset root is not even created, so the data folder still counts
    // as empty for a later run.
    EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(scratch.getChildFile("nowhere"), data),
              Result::NoFactoryBanks);
    EXPECT_FALSE(data.getChildFile("save").exists());

    // A file stands where the preset root goes.
    put(data, "save", "in the way");
    // No bank folder can be created below a plain file. The call reports Failed and leaves that
    // file's text alone.
    EXPECT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::Failed);
    EXPECT_EQ(data.getChildFile("save").loadFileAsString(), "in the way");
}

TEST_F(FactoryInstall, LinksInTheBundleAreNotFollowed)
{
    put(scratch, "elsewhere/secret", "outside the bundle");
    // The call is made on the link's target and takes the place of the new link, so Patch2 in the
    // bundle points to a file outside it.
    ASSERT_TRUE(scratch.getChildFile("elsewhere/secret")
                    .createSymbolicLink(resources.getChildFile("factory/P0/B0/I0/Patch2"), true));
    // A link does not fail the installation: it is left out, while the regular file Patch1 beside
    // it is copied.
    ASSERT_EQ(FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data), Result::Installed);
    EXPECT_FALSE(data.getChildFile("save/P0/B0/I0/Patch2").exists());
    EXPECT_TRUE(data.getChildFile("save/P0/B0/I0/Patch1").existsAsFile());
}

TEST_F(FactoryInstall, HostsStartingTogetherInstallOneWholeLibrary)
{
    // Another running installation's staging folder is left alone; a dead one's is swept.
    put(data, ("save/.install-" + std::to_string(::getpid()) + "-busy/P0/NomPreset").c_str(), "in progress");
    // The number lies above the highest process id Linux hands out, so no running process can own
    // this folder. The busy folder carries this test's own id, which is certainly running.
    put(data, "save/.install-999999999-dead/P0/NomPreset", "died");

    // The vector gets its full size before any thread starts, because each thread writes through a
    // reference to its own element and a reallocation would leave those references dangling. The
    // six threads also share one process id, so that id alone cannot keep their staging folders
    // apart.
    std::vector<Result> results(6);
    std::vector<std::thread> hosts;
    for (Result& result : results)
        hosts.emplace_back([&] { result = FactoryLibrary::InstallFactoryLibraryIfEmpty(resources, data); });
    for (std::thread& host : hosts)
        host.join();

    // One thread installs and the other five must find its finished library, so none of them may
    // report Failed or install a second time.
    EXPECT_EQ(std::count(results.begin(), results.end(), Result::Installed), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), Result::LibraryPresent), 5);
    EXPECT_EQ(saved("P0/NomPreset"), "Factory FACTORY");
    EXPECT_EQ(saved("P0/B0/I0/Patch1"), "LFO1_SPEED 5.000000e-01\n");
    EXPECT_EQ(saved("P1/NomPreset"), "Classics FACTORY");
    EXPECT_TRUE(data.getChildFile("save/.install-" + juce::String(::getpid()) + "-busy").isDirectory());
    EXPECT_FALSE(data.getChildFile("save/.install-999999999-dead").exists());
    int staging = 0;
    // Hidden entries are not filtered out, so names with a leading dot are found. The busy folder
    // adds 0 and anything else adds 1, which makes a leftover of any of the six threads visible.
    for (const auto& entry : juce::RangedDirectoryIterator(data.getChildFile("save"), false, ".install-*",
                                                           juce::File::findDirectories))
        staging += entry.getFile().getFileName().endsWith("-busy") ? 0 : 1;
    EXPECT_EQ(staging, 0);
}
} // namespace
