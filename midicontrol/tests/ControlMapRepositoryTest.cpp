// The configuration repository on real folders: reading the control folder, ids and the default,
// names that must stay file names inside the folder, and the save when it goes.
#include "ControlMapRepository.h"
#include "HangGuard.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
using T = ControlMap;

// Removes what an earlier run left behind, so a test starts from an empty folder. Names must
// differ between tests and cases, or one would delete the other's files. EXPECT is used because
// ASSERT cannot return from a function that has a result.
juce::File freshFolder(const std::string& name)
{
    const juce::File folder =
        juce::File(quorxtest::TestDataRoot::path().string()).getChildFile("repository").getChildFile(name);
    folder.deleteRecursively();
    EXPECT_TRUE(folder.createDirectory().wasOk());
    return folder;
}

// A configuration file with one controller entry per parameter given.
void writeConfig(const juce::File& folder, const juce::String& file, const juce::String& rootAttributes,
                 std::initializer_list<int> parameters = {})
{
    // The root attributes go in verbatim, so an empty string gives a configuration without id or
    // name. All entries hang on controller 7: {10} gives one entry for parameter 10 with range 0
    // to 1, and an empty list gives a control without entries.
    juce::String text = "<map " + rootAttributes + "><map name=\"map\"><control type=\"cc\" id=\"7\">";
    for (int parameter : parameters)
        text << "<entry param=\"" << parameter << "\" min=\"0\" max=\"1\"/>";
    text << "</control></map></map>";
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(folder.getChildFile(file).replaceWithText(text));
}

// The key is a parameter so that a test can also write another key, or the usual one in other
// letter case.
void writeDefault(const juce::File& folder, const juce::String& key, const juce::String& name)
{
    ASSERT_TRUE(
        folder.getChildFile("configurations.props")
            .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" +
                             key + "\" val=\"" + name + "\"/>\n</PROPERTIES>\n"));
}

// Reads the saved file without going through the repository. The two markers tell in a failure
// message whether the file was unusable or just lacked the key. The key is compared exactly, so
// the save has to write it in lower case.
juce::String savedDefault(const juce::File& folder)
{
    const std::unique_ptr<juce::XmlElement> root =
        juce::parseXML(folder.getChildFile("configurations.props"));
    if (root == nullptr || !root->hasTagName("PROPERTIES"))
        return "<no file>";
    for (const juce::XmlElement* value : root->getChildIterator())
        if (value->getStringAttribute("name") == "default")
            return value->getStringAttribute("val");
    return "<no key>";
}

// The repository saves when it is destroyed. Tests that look at the saved files therefore keep the
// result in an inner block and check the folder after it.
std::unique_ptr<ControlMapRepository> openRepository(const juce::File& folder)
{
    auto repository = std::make_unique<ControlMapRepository>();
    repository->init(folder);
    EXPECT_TRUE(repository->isInitialised());
    return repository;
}

// Keeps the order in which the repository lists its names, so comparisons with this result check
// the order too.
std::vector<std::string> names(const ControlMapRepository& repository)
{
    std::vector<std::string> out;
    for (const juce::String& name : repository.getConfigNames())
        out.push_back(name.toStdString());
    return out;
}

// --- Binding to the folder --------------------------------------------------------------------

TEST(ControlMapRepository, InitCreatesAMissingControlFolderAndBindsOnce)
{
    const juce::File root = freshFolder("init");
    // Neither data nor control exists yet, so init has to create two levels.
    const juce::File control = root.getChildFile("data").getChildFile("control");
    ControlMapRepository repository;
    repository.init(control);
    EXPECT_TRUE(control.isDirectory()) << "a fresh installation gets its control folder";
    EXPECT_TRUE(repository.isInitialised());
    EXPECT_EQ(repository.getSaveFolder(), control);
    repository.init(root); // later calls do nothing
    EXPECT_EQ(repository.getSaveFolder(), control);
    EXPECT_EQ(repository.getDefault(), nullptr);
    EXPECT_EQ(repository.getConfigCount(), 0);

    // Shows that a failed init does not use up the one binding: the same object is refused a plain
    // file first and then accepts a folder.
    ControlMapRepository blocked;
    const juce::File aFile = root.getChildFile("plain-file");
    ASSERT_TRUE(aFile.replaceWithText("x"));
    blocked.init(aFile); // a file where the folder should be: nothing bound, nothing replaced
    EXPECT_FALSE(blocked.isInitialised());
    EXPECT_TRUE(aFile.existsAsFile());
    blocked.init(control); // a later call with a usable folder still binds
    EXPECT_TRUE(blocked.isInitialised());
}

TEST(ControlMapRepository, ANeverBoundRepositoryWritesNothing)
{
    const juce::File folder = freshFolder("unbound");
    {
        // The block ends the repository before the folder is counted, because a save would happen
        // on destruction.
        ControlMapRepository repository;
        repository.add("kept in memory", ControlMap(0, "kept in memory"));
        EXPECT_EQ(repository.get("kept in memory")->getId(), 0);
    }
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// --- Reading the folder ---------------------------------------------------------------------------

TEST(ControlMapRepository, TheFileNameNamesTheConfiguration)
{
    const juce::File folder = freshFolder("names");
    // The file name and the name attribute disagree on purpose: the lookups below must find Bass
    // and not Lead.
    writeConfig(folder, "Bass.xml", "name=\"Lead\" id=\"2\"", {10});
    ASSERT_TRUE(folder.getChildFile("notes.txt").replaceWithText("not a configuration"));
    ASSERT_TRUE(folder.getChildFile("sub.xml").createDirectory().wasOk()); // a folder, not a file
    writeConfig(folder, ".xml", "name=\"nameless\" id=\"5\"", {11});       // no name left: skipped
    {
        auto repository = openRepository(folder);
        EXPECT_EQ(names(*repository), std::vector<std::string>{"Bass"});
        ControlMap* bass = repository->get("Bass");
        EXPECT_EQ(bass->getName(), "Bass");
        EXPECT_EQ(bass->getId(), 2);
        EXPECT_TRUE(bass->hasEntry(T::kTypeController, 7, 10));
        // An unknown name gives the shared empty map and not a null pointer, so the pointers can
        // be compared directly.
        EXPECT_EQ(repository->get("Lead"), ControlMapRepository::getEmptyMap());
    }
    EXPECT_TRUE(folder.getChildFile("Bass.xml").loadFileAsString().contains("<map name=\"Bass\" id=\"2\">"))
        << "written back under its own name";
}

TEST(ControlMapRepository, FilesThatAreNotXmlAreSkippedAndLeftAlone)
{
    const juce::File folder = freshFolder("notxml");
    const juce::String garbage = "this is <not xml";
    ASSERT_TRUE(folder.getChildFile("broken.xml").replaceWithText(garbage));
    writeConfig(folder, "good.xml", "id=\"0\"");
    {
        auto repository = openRepository(folder);
        EXPECT_EQ(names(*repository), std::vector<std::string>{"good"});
    }
    // Stored configurations are rewritten at the end, so the unchanged text also shows that this
    // file never became one.
    EXPECT_EQ(folder.getChildFile("broken.xml").loadFileAsString(), garbage);
}

TEST(ControlMapRepository, FilesTheParserMustNotSeeAreSkippedAndAnUnreadablePropertiesFileIsReplaced)
{
    const juce::File folder = freshFolder("unsafe");
    // A processing instruction followed by text inside an element. The file has to be turned down
    // before the XML parser gets it.
    const juce::String hang = "<map id=\"1\"><map name=\"map\"><?pi?>text</map></map>";
    ASSERT_TRUE(folder.getChildFile("hang.xml").replaceWithText(hang));
    writeConfig(folder, "b.xml", "id=\"2\"");
    writeConfig(folder, "c.xml", "id=\"3\"");
    // The same construct stands in front of an entry that names c. Had the file been read, c would
    // be the default; the fallback is the first name in order, which is b.
    ASSERT_TRUE(folder.getChildFile("configurations.props")
                    .replaceWithText("<PROPERTIES><?pi?>x<VALUE name=\"default\" val=\"c\"/></PROPERTIES>"));
    {
        auto repository = openRepository(folder);
        EXPECT_EQ(names(*repository), (std::vector<std::string>{"b", "c"}));
        EXPECT_EQ(repository->getDefault(), repository->get("b")) << "the properties file was not read";
    }
    EXPECT_EQ(folder.getChildFile("hang.xml").loadFileAsString(), hang) << "left untouched";
    EXPECT_EQ(savedDefault(folder), "b") << "replaced at the save";
}

namespace fs = std::filesystem;

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Binary mode writes the bytes exactly as given, which the cases with text that is not UTF-8
// depend on.
void putBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// What is at path, without following a link: its kind, and the bytes of a regular file.
std::string entryAt(const fs::path& path)
{
    struct stat info
    {
    };
    // lstat describes a link itself, where stat would describe its target. A test can thus tell
    // whether a link was replaced by a file.
    if (::lstat(path.c_str(), &info) != 0)
        return "nothing";
    // The FIFO check must come before the stream below, because opening a FIFO for reading blocks
    // until a writer appears.
    if (S_ISFIFO(info.st_mode))
        return "a FIFO";
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISLNK(info.st_mode))
        return "a link to " + fs::read_symlink(path).string();
    std::ifstream in(path, std::ios::binary);
    return "a file of " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opens the repository on a thread of its own, so that a read that blocks fails the test.
std::unique_ptr<ControlMapRepository> openGuarded(const juce::File& folder,
                                                  const std::vector<std::string>& fifos)
{
    std::unique_ptr<ControlMapRepository> repository;
    // The pointer is filled in by the guarded call and may still be null after a failure. This
    // function has a result and cannot use ASSERT, so callers check for null themselves.
    EXPECT_TRUE(quorxtest::returnsWithin([&] { repository = openRepository(folder); }, fifos))
        << "reading the folder blocked";
    return repository;
}

TEST(ControlMapRepository, WhatIsNoConfigurationFileIsSkippedAndLeftAlone)
{
    struct Case
    {
        const char* what;
        const char* file; // sorts before good.xml: it would become the default if it were read
        // Gets the full path of the file to make. It may also put things next to that path or one
        // folder above it.
        std::function<void(const fs::path&)> make;
        bool configuration;
    };
    // The second case has the root plus 64 nested elements, 65 levels in all, and is closed
    // properly, so its depth is the only thing that can rule it out.
    const Case cases[] = {
        {"a document nested 50 000 deep", "a-deep.xml",
         [](const fs::path& p) { putBytes(p, repeated("<map>", 50000)); }, false},
        {"one level deeper than the cap", "a-65.xml",
         [](const fs::path& p)
         { putBytes(p, "<map id=\"0\">" + repeated("<map>", 64) + repeated("</map>", 64) + "</map>"); },
         false},
        {"another program's XML", "a-other.xml",
         [](const fs::path& p)
         {
             // Apart from its root tag this could pass for a configuration, with a controller
             // entry and an id. The root tag alone has to decide.
             putBytes(p, "<?xml version=\"1.0\"?>\n<preset name=\"Lead\" id=\"0\"><map name=\"map\"><control "
                         "type=\"cc\" id=\"7\"><entry param=\"11\" max=\"1\"/></control></map></preset>\n");
         },
         false},
        {"a root of another letter case", "a-case.xml",
         [](const fs::path& p) { putBytes(p, "<Map name=\"x\" id=\"0\"><map name=\"map\"/></Map>"); }, false},
        {"text that is not UTF-8", "a-latin1.xml",
         [](const fs::path& p)
         { putBytes(p, "<map name=\"Basse \xE9l\xE9ment\" id=\"0\"><map name=\"map\"/></map>"); },
         false},
        {"a FIFO", "a-fifo.xml", [](const fs::path& p) { ASSERT_TRUE(quorxtest::makeFifo(p.string())); },
         false},
        {"a symbolic link to a FIFO", "a-fifo-link.xml",
         [](const fs::path& p)
         {
             // The pipe's name ends in .pipe, so it does not match *.xml itself; only the link
             // does. The link target is relative to the link's own folder.
             ASSERT_TRUE(quorxtest::makeFifo(p.string() + ".pipe"));
             fs::create_symlink(p.filename().string() + ".pipe", p);
         },
         false},
        {"a folder", "a-folder.xml", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a symbolic link to a configuration", "a-link.xml",
         [](const fs::path& p)
         {
             // The target lies above the control folder, so it cannot be picked up as a second
             // configuration. Parameter 12 tells its content apart from good.xml, which has
             // parameter 10.
             putBytes(p.parent_path().parent_path() / "linked-config",
                      "<map id=\"0\"><map name=\"map\"><control type=\"cc\" id=\"7\"><entry param=\"12\" "
                      "max=\"1\"/></control></map></map>");
             fs::create_symlink("../linked-config", p);
         },
         true},
    };
    for (const Case& c : cases)
    {
        // The extra control level leaves room for files outside the folder being read, and they
        // are cleared together with it on the next run.
        const juce::File folder = freshFolder(std::string("kinds-") + c.file).getChildFile("control");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        const fs::path dir = folder.getFullPathName().toStdString();
        writeConfig(folder, "good.xml", "id=\"1\"", {10});
        c.make(dir / c.file);
        // Taken before the repository opens, to be compared with the state after the save.
        const std::string before = entryAt(dir / c.file);
        // Names both places where a case may have put a FIFO; in most cases neither is one.
        const std::vector<std::string> fifos = {(dir / c.file).string(), (dir / c.file).string() + ".pipe"};
        {
            auto repository = openGuarded(folder, fifos);
            ASSERT_NE(repository, nullptr) << c.what;
            const std::string stem = fs::path(c.file).stem().string();
            if (c.configuration)
            {
                EXPECT_EQ(names(*repository), (std::vector<std::string>{stem, "good"})) << c.what;
                EXPECT_TRUE(repository->get(stem)->hasEntry(T::kTypeController, 7, 12)) << c.what;
                // Leaving the block here destroys the repository and so runs its save. The checks
                // that follow apply only to entries that were skipped.
                continue;
            }
            EXPECT_EQ(names(*repository), std::vector<std::string>{"good"}) << c.what;
            // The skipped names sort before good, so a wrongly read one would have become the
            // default.
            EXPECT_EQ(repository->getDefault(), repository->get("good")) << c.what;
            // The save is guarded as well, since opening a FIFO for writing can block just as
            // reading can.
            ASSERT_TRUE(quorxtest::returnsWithin([&] { repository.reset(); }, fifos)) << c.what;
        }
        EXPECT_EQ(entryAt(dir / c.file), before) << c.what << ": left untouched";
        EXPECT_EQ(savedDefault(folder), "good") << c.what;
    }
}

TEST(ControlMapRepository, ThePropertiesFileIsReadOnlyAsARegularFileTheParserMaySee)
{
    enum After
    {
        kRewritten, // the save writes it with the default
        kLeftAlone, // neither read nor written
    };
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* expected; // the default read
        After after;
    };
    // Names c, the last in name order, while the fallback is a. An expected "c" therefore proves
    // that the file was read, and an "a" that it was ignored.
    const std::string namingC = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE "
                                "name=\"default\" val=\"c\"/>\n</PROPERTIES>\n";
    const Case cases[] = {
        {"a regular file", [&](const fs::path& p) { putBytes(p, namingC); }, "c", kRewritten},
        {"a symbolic link to one",
         [&](const fs::path& p)
         {
             putBytes(p.parent_path().parent_path() / "linked-props", namingC);
             fs::create_symlink("../linked-props", p);
         },
         "c", kRewritten},
        {"a FIFO", [](const fs::path& p) { ASSERT_TRUE(quorxtest::makeFifo(p.string())); }, "a", kLeftAlone},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a", kLeftAlone},
        {"a document nested 50 000 deep",
         [](const fs::path& p)
         {
             // The entry naming c comes before the deep part. Expecting a shows that the file is
             // turned down as a whole and not used up to the point where it goes wrong.
             putBytes(p, "<PROPERTIES><VALUE name=\"default\" val=\"c\"/><VALUE name=\"deep\">" +
                             repeated("<v>", 50000) + "</VALUE></PROPERTIES>");
         },
         "a", kRewritten},
        {"text that is not UTF-8",
         [](const fs::path& p)
         {
             // Here too a usable entry comes first, and one badly encoded value later in the file
             // is enough to have it ignored.
             putBytes(p, "<PROPERTIES><VALUE name=\"default\" val=\"c\"/><VALUE name=\"note\" "
                         "val=\"\xE9t\xE9\"/></PROPERTIES>");
         },
         "a", kRewritten},
    };
    for (const Case& c : cases)
    {
        const juce::File folder = freshFolder(std::string("props-") + c.what).getChildFile("control");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        const fs::path props = fs::path(folder.getFullPathName().toStdString()) / "configurations.props";
        // Written out of name order, so that a default of a comes from the sorting and not from
        // which file was created first.
        for (const char* file : {"c.xml", "a.xml", "b.xml"})
            writeConfig(folder, file, "");
        c.make(props);
        const std::string before = entryAt(props);
        {
            auto repository = openGuarded(folder, {props.string()});
            ASSERT_NE(repository, nullptr) << c.what;
            EXPECT_EQ(repository->getDefault(), repository->get(c.expected)) << c.what;
            ASSERT_TRUE(quorxtest::returnsWithin([&] { repository.reset(); }, {props.string()})) << c.what;
        }
        // What is not a regular file must survive the save as it was; an unusable regular file is
        // replaced by one holding the default in use.
        if (c.after == kLeftAlone)
            EXPECT_EQ(entryAt(props), before) << c.what;
        else
            EXPECT_EQ(savedDefault(folder), c.expected) << c.what;
    }
}

TEST(ControlMapRepository, BusyIdsAreReassignedInListingOrder)
{
    struct Case
    {
        const char* what;
        const char* firstAttributes;
        const char* secondAttributes;
        // The file listed first keeps its id and the second gets the smallest free one. With two
        // files saying 3 that gives 3 and 0. Without ids the first stays at -1, the second finds
        // -1 taken and gets 0.
        int kept;
        int fresh;
    };
    const Case cases[] = {
        {"two files say 3", "id=\"3\"", "id=\"3\"", 3, 0},
        {"two files without an id", "", "", -1, 0},
    };
    for (const Case& c : cases)
    {
        const juce::File folder = freshFolder(std::string("ids-") + c.what);
        writeConfig(folder, "p.xml", c.firstAttributes);
        writeConfig(folder, "q.xml", c.secondAttributes);
        // The order of a folder listing depends on the file system, so the expectations are tied
        // to positions in the listing and not to p and q.
        const juce::Array<juce::File> listed = folder.findChildFiles(juce::File::findFiles, false, "*.xml");
        ASSERT_EQ(listed.size(), 2);
        auto repository = openRepository(folder);
        EXPECT_EQ(repository->get(listed[0].getFileNameWithoutExtension())->getId(), c.kept) << c.what;
        EXPECT_EQ(repository->get(listed[1].getFileNameWithoutExtension())->getId(), c.fresh) << c.what;
    }
}

TEST(ControlMapRepository, TakeAvailableIdReservesTheSmallestFreeId)
{
    ControlMapRepository repository;
    // With 0, 1 and 3 taken, the first gap is 2. Once that is reserved the next free id is 4.
    for (int id : {0, 1, 3})
        repository.add(juce::String("c") + juce::String(id), ControlMap(id, "c"));
    EXPECT_EQ(repository.takeAvailableId(), 2);
    EXPECT_EQ(repository.takeAvailableId(), 4) << "reserved ids are busy until added";
    EXPECT_EQ(repository.getBusyIds(), (std::set<int>{0, 1, 2, 3, 4}));
    // Adding a configuration under a reserved id turns the reservation into an ordinary use, so 2
    // stays busy.
    repository.add("two", ControlMap(2, "two"));
    EXPECT_THROW(repository.add("two", ControlMap(4, "again")), ControlMapAlreadyExists);
    EXPECT_EQ(repository.getBusyIds(), (std::set<int>{0, 1, 2, 3}))
        << "a failed add releases its reservation";
    // Id 4 can be handed out again because the failed add above gave it back.
    EXPECT_EQ(repository.takeAvailableId(), 4);
}

TEST(ControlMapRepository, TheDefaultComesFromThePropertiesFile)
{
    struct Case
    {
        const char* what;
        const char* key; // nullptr: no properties file
        const char* name;
        const char* expected; // nullptr: no default
        bool configurations;
    };
    const Case cases[] = {
        {"named", "default", "b", "b", true},
        {"key letter case is ignored", "DeFault", "c", "c", true},
        {"no file", nullptr, nullptr, "a", true},
        {"another key only", "other", "c", "a", true},
        {"names a configuration that is not stored", "default", "zz", "a", true},
        {"no configurations", "default", "b", nullptr, false},
    };
    for (const Case& c : cases)
    {
        const juce::File folder = freshFolder(std::string("default-") + c.what);
        // The files are created as c, a, b, so the fallback to a cannot come from creation order.
        // The case that names b picks neither the first nor the last name.
        if (c.configurations)
            for (const char* file : {"c.xml", "a.xml", "b.xml"})
                writeConfig(folder, file, "");
        if (c.key != nullptr)
            writeDefault(folder, c.key, c.name);
        auto repository = openRepository(folder);
        const ControlMap* found = repository->getDefault();
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << c.what;
        else
            EXPECT_EQ(found, repository->get(c.expected)) << c.what;
    }
}

TEST(ControlMapRepository, LookupsByNameAndId)
{
    ControlMapRepository repository;
    // Two configurations may share an id when added directly; new ids are given out only while a
    // folder is being read. The lookup by id then has to choose, and for 7 it returns a.
    repository.add("b", ControlMap(7, "b"));
    repository.add("a", ControlMap(7, "a"));
    repository.add("B", ControlMap(1, "B"));
    EXPECT_EQ(names(repository), (std::vector<std::string>{"B", "a", "b"})) << "character codes, case counts";
    EXPECT_EQ(repository.getConfigName(7), "a") << "the first in name order";
    EXPECT_EQ(repository.getConfigName(99), "");
    EXPECT_TRUE(repository.exists("a"));
    EXPECT_FALSE(repository.exists("A"));
    EXPECT_EQ(repository.get("nothing"), ControlMapRepository::getEmptyMap());
    // The empty map has id -1 and no name, which is how a caller can recognise it without
    // comparing pointers.
    const ControlMap* empty = ControlMapRepository::getEmptyMap();
    EXPECT_EQ(empty->getId(), -1);
    EXPECT_EQ(empty->getName(), "");
    repository.setDefault("b");
    EXPECT_EQ(repository.getDefault(), repository.get("b"));
    repository.setDefault("nothing"); // unchanged
    EXPECT_EQ(repository.getDefault(), repository.get("b"));
}

TEST(ControlMapRepository, MisuseIsReportedWithItsMessage)
{
    ControlMapRepository repository;
    repository.add("here", ControlMap(0, "here"));
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // The messages are compared character for character, so a change of wording in the exceptions
    // has to be repeated here.
    const Case cases[] = {
        {"remove", [&] { repository.remove("absent"); }, "could not remove configuration, does not exists"},
        {"update", [&] { repository.update("absent", ControlMap(3, "absent")); },
         "could not save configuration, does not exists"},
        {"add", [&] { repository.add("here", ControlMap(1, "here")); },
         "could not add configuration, already exists"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Reached only when the call returned normally. ADD_FAILURE records the failure and
            // lets the loop go on to the next case.
            ADD_FAILURE() << c.what << " did not throw";
        }
        catch (const ControlMapNotFound& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.what;
            // Ties the exception type to the case: remove and update must report a configuration
            // that was not found, and only add may report one that already exists.
            EXPECT_NE(std::string(c.what), "add");
        }
        catch (const ControlMapAlreadyExists& e)
        {
            EXPECT_STREQ(e.what(), c.message) << c.what;
            EXPECT_EQ(std::string(c.what), "add");
        }
    }
    EXPECT_EQ(names(repository), std::vector<std::string>{"here"}) << "failed calls change nothing";
    EXPECT_EQ(repository.get("here")->getId(), 0);
}

TEST(ControlMapRepository, UpdateReplacesTheContentInPlace)
{
    ControlMapRepository repository;
    repository.add("u", ControlMap(0, "u"));
    // Taken before the update, to show that the new content goes into the stored object. Replacing
    // the object would leave callers with dangling pointers.
    ControlMap* stored = repository.get("u");
    ControlMap replacement(5, "u");
    replacement.addEntry(T::kTypeController, 1, 2);
    repository.update("u", replacement);
    EXPECT_EQ(repository.get("u"), stored) << "pointers handed out stay valid";
    EXPECT_EQ(stored->getId(), 5);
    EXPECT_TRUE(stored->hasEntry(T::kTypeController, 1, 2));
}

// --- Names become file names -----------------------------------------------------------------------

TEST(ControlMapRepository, NamesThatAreNoFileOfTheFolderAreRefused)
{
    ControlMapRepository repository;
    // The list covers names that are empty, name a folder, contain either kind of slash or contain
    // control characters.
    const char* refused[] = {"", ".", "..", "/", "../x", "a/b", "..\\x", "tab\tname", "new\nline"};
    for (const char* name : refused)
    {
        // Each round reserves an id first, so a refused add has something to give back. Without
        // the release, every refusal would use up one id.
        const int id = repository.takeAvailableId();
        EXPECT_THROW(repository.add(name, ControlMap(id, name)), ControlMapInvalidName) << "'" << name << "'";
        EXPECT_EQ(repository.getBusyIds().count(id), 0u) << "the reservation is released";
        EXPECT_FALSE(ControlMapRepository::isValidName(name));
    }
    // 252 characters and ".xml" make 256, one more than the 255 bytes common file systems allow
    // for a name.
    EXPECT_THROW(repository.add(juce::String::repeatedString("n", 252), ControlMap(0, "long")),
                 ControlMapInvalidName);
    // These look special but are ordinary file names. fromUTF8 is needed for the last one, because
    // a juce::String built from a plain char pointer expects ASCII.
    for (const char* name : {"...", ".hidden", "~user", "a b", "Ünïcode"})
        EXPECT_TRUE(ControlMapRepository::isValidName(juce::String::fromUTF8(name))) << name;
    EXPECT_EQ(repository.getConfigCount(), 0);
}

TEST(ControlMapRepository, FilesAreWrittenAndDeletedOnlyInsideTheFolder)
{
    const juce::File root = freshFolder("escape");
    const juce::File folder = root.getChildFile("control");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    // This is the file that "../victim" plus ".xml" would reach from the control folder.
    const juce::File outside = root.getChildFile("victim.xml");
    ASSERT_TRUE(outside.replaceWithText("keep me"));
    {
        auto repository = openRepository(folder);
        // A stored configuration whose own name field would leave the folder is written under the
        // name it is stored by.
        repository->add("fine", ControlMap(0, "../victim"));
        repository->add("~home", ControlMap(1, "~home"));
        // Stored and removed at once, to cover deletion as well: the file to delete must follow
        // from the stored name gone and not from the map's own name field.
        repository->add("gone", ControlMap(2, "../victim"));
        repository->remove("gone");
    }
    EXPECT_EQ(outside.loadFileAsString(), "keep me");
    EXPECT_TRUE(folder.getChildFile("fine.xml").existsAsFile());
    // The path is put together as text because getChildFile treats a name starting with a tilde as
    // an absolute path and would look in the home folder.
    EXPECT_TRUE(juce::File(folder.getFullPathName() + "/~home.xml").existsAsFile()) << "not the home folder";
    // The one file counted is victim.xml; the control folder itself is not a file.
    EXPECT_EQ(root.getNumberOfChildFiles(juce::File::findFiles), 1) << "nothing written beside the folder";
}

// --- Removal and the save at the end -----------------------------------------------------------------

TEST(ControlMapRepository, RemovingTheDefaultMovesItToTheNextName)
{
    struct Case
    {
        const char* removed;
        const char* expected; // nullptr: no default
    };
    ControlMapRepository repository;
    for (const char* name : {"a", "b", "c"})
        repository.add(name, ControlMap(repository.takeAvailableId(), name));
    repository.setDefault("b");
    // The cases build on each other, so their order matters. Removing b passes the default on to
    // c; c has no later name, so it wraps round to a; after a nothing is left.
    const Case cases[] = {{"b", "c"}, {"c", "a"}, {"a", nullptr}};
    for (const Case& c : cases)
    {
        repository.remove(c.removed);
        const ControlMap* found = repository.getDefault();
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << c.removed;
        else
            EXPECT_EQ(found, repository.get(c.expected)) << c.removed;
    }
}

TEST(ControlMapRepository, TheLastReleaseRewritesEveryConfigurationAndDeletesRemovedOnes)
{
    // A surviving instance would already be bound to another folder, and the init below would then
    // do nothing.
    ASSERT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    const juce::File folder = freshFolder("release");
    writeConfig(folder, "a.xml", "name=\"old a\"  id=\"4\"", {1});
    writeConfig(folder, "b.xml", "id=\"5\"", {2});
    writeConfig(folder, "c.xml", "id=\"6\"", {3});
    writeDefault(folder, "default", "c");
    const ControlMap* removedMap = nullptr;
    {
        ControlMapRepositoryPtr first = RefCountedSingleton<ControlMapRepository>::getInstance();
        first->init(folder);
        ControlMapRepositoryPtr second = RefCountedSingleton<ControlMapRepository>::getInstance();
        EXPECT_EQ(first.get(), second.get());
        removedMap = second->get("c");
        second->remove("c"); // the default, last in name order: the first becomes the default
        EXPECT_EQ(removedMap->getId(), 6)
            << "a removed configuration stays readable while the repository lives";
        // Ids 4 and 5 are in use by the two files that remain, so the smallest free id is 0, which
        // the check of d.xml relies on.
        first->add("d", ControlMap(first->takeAvailableId(), "d"));
        // The second pointer still holds the repository, so this release must not save or delete
        // anything yet.
        first.reset();
        EXPECT_TRUE(folder.getChildFile("c.xml").existsAsFile()) << "nothing happens before the last release";
    }
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    EXPECT_FALSE(folder.getChildFile("c.xml").exists());
    // Pins the whole saved text: the name attribute now follows the file name instead of "old a",
    // the id is kept, and lines end in carriage return and line feed.
    EXPECT_EQ(folder.getChildFile("a.xml").loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<map name=\"a\" id=\"4\">\r\n  <map "
              "name=\"map\">\r\n"
              "    <control type=\"cc\" id=\"7\">\r\n      <entry param=\"1\" min=\"0\" max=\"1\"/>\r\n    "
              "</control>\r\n"
              "  </map>\r\n</map>\r\n");
    EXPECT_TRUE(folder.getChildFile("b.xml").loadFileAsString().contains("<map name=\"b\" id=\"5\">"));
    EXPECT_TRUE(folder.getChildFile("d.xml").loadFileAsString().contains("<map name=\"d\" id=\"0\">"));
    // The removed c was the default and the last name, so the default wrapped round to a, and that
    // is what gets saved.
    EXPECT_EQ(savedDefault(folder), "a");

    // The next start reads what was saved.
    auto again = openRepository(folder);
    EXPECT_EQ(names(*again), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(again->getDefault(), again->get("a"));
}

TEST(ControlMapRepository, ARemovedNameCreatedAgainKeepsItsNewFile)
{
    const juce::File folder = freshFolder("recreate");
    writeConfig(folder, "x.xml", "id=\"0\"", {1});
    {
        auto repository = openRepository(folder);
        // Leaves x.xml due for deletion at the save. The add below must cancel that, or the new
        // configuration would lose its file.
        repository->remove("x");
        ControlMap fresh(repository->takeAvailableId(), "x");
        fresh.addEntry(T::kTypeController, 9, 99);
        repository->add("x", fresh);
    }
    // Parameter 99 occurs only in the new configuration, the old file having had parameter 1, so
    // this shows that the file exists and holds the new content.
    EXPECT_TRUE(folder.getChildFile("x.xml").loadFileAsString().contains("param=\"99\""));
}
} // namespace
