// Editing the preset tree on real folders: unique names, creation and deletion with their folders,
// renaming, ordering and renumbering of bank folders, copies, listeners, and the All bank, the
// lists and the disk kept in step after every edit.
#include "CPFileIO.h"
#include "LibraryFixture.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using SubBanks = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Folder numbers are the positions in the given lists. The name file is written as passed, so "Arp
// FACTORY" lays a factory bank and "Arp" a user bank.
void layBank(const LibraryFixture& lib, int n, const std::string& nameFile, const SubBanks& subBanks)
{
    lib.bank(n, nameFile);
    for (size_t m = 0; m < subBanks.size(); ++m)
    {
        lib.subBank(n, int(m), subBanks[m].first);
        for (size_t k = 0; k < subBanks[m].second.size(); ++k)
            lib.preset(n, int(m), int(k), subBanks[m].second[k]);
    }
}

// The which-th token of a name file (runs of bytes 33 to 122).
std::string token(const std::string& text, int which)
{
    // Starts with one empty token that the loop fills. A separator opens a new token only when the
    // current one has text, so leading and repeated separators add nothing.
    std::vector<std::string> tokens(1);
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // The zero byte that ends a renamed item's file counts as a separator, so "Bass" with and
        // without it give the same token. The range also leaves out bytes above 122, such as those
        // of accented letters.
        if (byte >= 33 && byte <= 122)
            tokens.back() += c;
        else if (!tokens.back().empty())
            tokens.emplace_back();
    }
    // A missing token reads as empty, so a name file with just a name is not taken for a factory
    // bank.
    return size_t(which) < tokens.size() ? tokens[size_t(which)] : std::string();
}

// The library as a fresh scan would see it: Name*{Sub(preset,...)...} per bank, * for factory.
std::string describeDisk(const LibraryFixture& lib)
{
    using L = LibraryFixture;
    std::string text;
    // The loops stop at the first number without a name file. A gap left by a faulty renumbering
    // thus hides what follows it, and the comparison with the tree's lists fails.
    for (int n = 0; lib.exists(L::bankPath(n, "NomPreset")); ++n)
    {
        const std::string nameFile = lib.get(L::bankPath(n, "NomPreset"));
        text += token(nameFile, 0) + (token(nameFile, 1) == "FACTORY" ? "*" : "") + "{";
        for (int m = 0; lib.exists(L::subBankPath(n, m, "NomBanque")); ++m)
        {
            text += token(lib.get(L::subBankPath(n, m, "NomBanque")), 0) + "(";
            for (int k = 0; lib.exists(L::presetPath(n, m, k, "NomInstrument")); ++k)
                text += token(lib.get(L::presetPath(n, m, k, "NomInstrument")), 0) + ",";
            text += ")";
        }
        text += "}";
    }
    return text;
}

// Takes no lock itself; callers that share the tree must hold one. The number may be GetNbBank(),
// which describes the All bank.
std::string describeBank(const PresetTree& tree, int b)
{
    // The number is checked before the kind is asked for, so the star is worked out for real banks
    // and the All bank goes without one.
    std::string text = std::string(tree.lectureNomFichier(b)) +
                       (b < tree.GetNbBank() && !tree.IsBankWritable(b) ? "*" : "") + "{";
    for (int m = 0; m < tree.GetNbrBanque(b); ++m)
    {
        text += std::string(tree.lectureNomBanque(b, m)) + "(";
        for (int k = 0; k < tree.GetNbrInstrument(b, m); ++k)
            text += std::string(tree.lectureNomInstrument(b, m, k)) + ",";
        text += ")";
    }
    return text + "}";
}

// The real banks in the same form as describeDisk.
std::string describeBanks(const PresetTree& tree)
{
    PresetTree::ReadLock lock(tree);
    std::string text;
    for (int b = 0; b < tree.GetNbBank(); ++b)
        text += describeBank(tree, b);
    return text;
}

// Everything the tree lists, the All bank included.
std::string describeTree(const PresetTree& tree)
{
    // Held around both parts, so the banks and the All bank come from the same state. The lock
    // taken inside describeBanks nests on the same thread.
    PresetTree::ReadLock lock(tree);
    return describeBanks(tree) + describeBank(tree, tree.GetNbBank());
}

// The All bank as it should be gathered from the banks: sub-banks by name in order of first
// appearance, each listing the presets of every sub-bank of that name.
std::string expectedAllBank(const PresetTree& tree)
{
    PresetTree::ReadLock lock(tree);
    // A vector keeps the order of first appearance, which a map sorted by name would lose.
    // Arp{Lead(l0,)} and Keys{Lead(k0,)Soft(s0,)} give All{Lead(l0,k0,)Soft(s0,)}.
    std::vector<std::pair<std::string, std::string>> subBanks;
    for (int b = 0; b < tree.GetNbBank(); ++b)
        for (int m = 0; m < tree.GetNbrBanque(b); ++m)
        {
            const std::string name = tree.lectureNomBanque(b, m);
            auto found = std::find_if(subBanks.begin(), subBanks.end(),
                                      [&](const auto& entry) { return entry.first == name; });
            // The iterator is taken from insert because growing the vector may invalidate the
            // earlier one. The entry is made before its presets are added, so a sub-bank without
            // presets still appears.
            if (found == subBanks.end())
                found = subBanks.insert(subBanks.end(), {name, std::string()});
            for (int k = 0; k < tree.GetNbrInstrument(b, m); ++k)
                found->second += std::string(tree.lectureNomInstrument(b, m, k)) + ",";
        }
    std::string text = "All{";
    for (const auto& [name, presets] : subBanks)
        text += name + "(" + presets + ")";
    return text + "}";
}

// Disk and lists agree (folder numbers are positions), the All bank is gathered afresh and its
// entries are the banks' own presets, reached back through their origins.
void expectInStep(const PresetTree& tree, const LibraryFixture& lib)
{
    // One hold spans all the comparisons, so the raw bank and preset pointers used below stay
    // valid against edits on other threads.
    PresetTree::ReadLock lock(tree);
    EXPECT_EQ(describeDisk(lib), describeBanks(tree)) << "the folders hold what the lists say";
    EXPECT_EQ(describeBank(tree, tree.GetNbBank()), expectedAllBank(tree)) << "the All bank follows";
    for (int b = 0; b < tree.GetNbBank(); ++b)
    {
        const CBank* bank = tree.GetBankAt(b);
        // Each item stores its own number, which must match its place in the list after sorting
        // and deleting, since the folders are numbered by position.
        EXPECT_EQ(bank->GetIndex(), b);
        for (int m = 0; m < bank->GetNbSubBank(); ++m)
        {
            EXPECT_EQ(bank->GetSubBankAt(m)->GetIndex(), m);
            for (int k = 0; k < bank->GetSubBankAt(m)->GetNbPresets(); ++k)
                EXPECT_EQ(bank->GetSubBankAt(m)->GetPresetAt(k)->GetIndex(), k);
        }
    }
    const CBank* all = tree.GetBankAll();
    for (int m = 0; m < all->GetNbSubBank(); ++m)
        for (int k = 0; k < all->GetSubBankAt(m)->GetNbPresets(); ++k)
        {
            int ob = -1, os = -1, op = -1;
            // The origin is asserted before it is used, as the three numbers stay at -1 when the
            // lookup fails.
            ASSERT_EQ(tree.GetPresetOrigin(tree.GetNbBank(), m, k, ob, os, op), 0);
            const CBank* home = tree.GetBankAt(ob);
            ASSERT_TRUE(home != nullptr && ob < tree.GetNbBank());
            ASSERT_NE(home->GetSubBankAt(os), nullptr);
            // The same object must be reached both ways. Equal names would not do, because two
            // banks may hold presets of the same name.
            EXPECT_EQ(home->GetSubBankAt(os)->GetPresetAt(op), all->GetSubBankAt(m)->GetPresetAt(k));
        }
}

// Every file and folder under save/, with the files' bytes.
std::string diskSnapshot(const LibraryFixture& lib)
{
    // Covers save/ alone. The cache lies beside this folder, so writing it does not count as a
    // change.
    const juce::File save = lib.data.product.getChildFile("save");
    auto entries = save.findChildFiles(juce::File::findFilesAndDirectories, true, "*");
    // The order in which a folder lists its entries is not fixed, so they are sorted before two
    // snapshots are compared as text.
    entries.sort();
    std::string text;
    for (const juce::File& entry : entries)
    {
        text += entry.getRelativePathFrom(save).toStdString();
        // Files add their bytes, so a changed sound shows up even when no name or folder moved.
        // Folders add just their path.
        if (entry.existsAsFile())
            text += "=" + lib.get(("save/" + entry.getRelativePathFrom(save)).toStdString());
        text += "\n";
    }
    return text;
}

// Names a listener heard, in order; each notice also records whether another thread could read
// the tree at that moment (the edit's lock must be released before listeners are told).
class RecordingListener : public PresetTreeListener
{
  public:
    // Registers itself with the tree, which keeps a pointer to it. The listener must therefore be
    // destroyed before the tree, as happens when it is declared after it.
    explicit RecordingListener(PresetTree& t) : tree(t) { tree.AddPresetTreeListener(this); }
    ~RecordingListener() { tree.RemovePresetTreeListener(this); }
    void BankListChanged() override { hear("bank"); }
    void SubBankListChanged() override { hear("subBank"); }
    void PresetListChanged() override { hear("preset"); }
    // Hands over the log and leaves it empty, so the next check sees just the notices that came
    // after this call.
    std::vector<std::string> take() { return std::exchange(heard, {}); }

  private:
    void hear(const char* what)
    {
        bool readable = false;
        // The attempt needs a thread of its own: locks nest on one thread, so the editing thread
        // would get the tree even while still holding it for writing. The join comes before the
        // flag is read, so the plain bool is not shared.
        std::thread([&] { readable = bool(PresetTree::TryReadLock(tree)); }).join();
        heard.push_back(std::string(what) + (readable ? "" : " (tree still locked)"));
        // Compared inside the notice, as a listener would read the tree at that moment. A check
        // after the edit would miss an All bank rebuilt too late.
        expectedAll = expectedAllBank(tree) == describeBank(tree, tree.GetNbBank());
        EXPECT_TRUE(expectedAll) << what << ": the All bank is rebuilt before listeners hear";
    }
    PresetTree& tree;
    std::vector<std::string> heard;
    bool expectedAll = true;
};

// Folder moves, creations and deletions directly inside one folder, as the kernel reports them:
// "P1>0" for a rename, "-P1" for a removal, "+P2" for a creation.
class FolderEvents
{
  public:
    explicit FolderEvents(const juce::File& folder)
    {
        // Non-blocking, so that reading the queue in take() ends with an error once it is empty
        // instead of waiting for the next event.
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch covers the direct entries of the folder and not what lies deeper, so the
        // contents of a deleted bank folder add no events.
        if (mFd >= 0)
            mWatch = inotify_add_watch(mFd, folder.getFullPathName().toRawUTF8(),
                                       IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE);
    }
    ~FolderEvents()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool ok() const { return mFd >= 0 && mWatch >= 0; }

    std::vector<std::string> take()
    {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[16384];
        // A rename arrives as two events with the same cookie. The old name is kept here under
        // that cookie until the event with the new name comes.
        std::map<uint32_t, std::string> from;
        for (ssize_t got; (got = ::read(mFd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                // The buffer is aligned for the event type, which makes this cast usable. One read
                // may return several events in a row.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in size: the name follows the fixed part and its length is in len.
                // Stepping by the fixed size alone would land inside a name.
                at += ssize_t(sizeof(inotify_event) + event->len);
                // Events about plain files are passed over, so the log holds folder moves alone.
                if ((event->mask & IN_ISDIR) == 0)
                    continue;
                const std::string name = event->len > 0 ? event->name : "";
                if (event->mask & IN_MOVED_FROM)
                    from[event->cookie] = name;
                else if (event->mask & IN_MOVED_TO)
                    events.push_back(from[event->cookie] + ">" + name);
                else if (event->mask & IN_CREATE)
                    events.push_back("+" + name);
                else if (event->mask & IN_DELETE)
                    events.push_back("-" + name);
            }
        return events;
    }

  private:
    int mFd = -1;
    int mWatch = -1;
};

// A name buffer as callers give them: at least kUniqueNameSize bytes.
struct Name
{
    explicit Name(const std::string& text)
    {
        // The text must leave room for its terminator. A longer one fails the test here, and the
        // copy below is still bounded by the buffer.
        EXPECT_LT(text.size(), sizeof bytes);
        std::memcpy(bytes, text.c_str(), std::min(text.size() + 1, sizeof bytes));
        bytes[sizeof bytes - 1] = '\0';
    }
    // Lets a temporary such as Name("x") be passed where a writable char buffer is wanted. It
    // lives until the end of the full expression, long enough for the call. A test that wants the
    // final name keeps a named object instead.
    operator char*() { return bytes; }
    std::string str() const { return bytes; }
    char bytes[256];
};

using Log = std::vector<std::string>;

class PresetTreeEditTest : public ::testing::Test, public LibraryFixture
{
  protected:
    std::unique_ptr<PresetTree> open() { return std::make_unique<PresetTree>(&specific); }
    void lay(int n, const std::string& nameFile, const SubBanks& subBanks) const
    {
        layBank(*this, n, nameFile, subBanks);
    }
};

//==============================================================================
// Unique names

TEST_F(PresetTreeEditTest, NewPresetsTakeTheFirstFreeName)
{
    const std::string a127(127, 'A');
    const std::string a126(126, 'A');
    // Each case gets a sub-bank of its own. When a name is in use the lowest free number is added,
    // counting from 0. The full-length case shows the limit: 127 bytes in use are cut to 126 to
    // make room for "0", giving 127 again.
    struct Case
    {
        const char* what;
        std::vector<std::string> existing;
        std::string requested;
        std::string expected;
    } cases[] = {
        {"a free name is kept", {"Bass"}, "Pad", "Pad"},
        {"a name in use takes 0", {"Pad"}, "Pad", "Pad0"},
        {"Pad and Pad0 in use", {"Pad", "Pad0"}, "Pad", "Pad1"},
        {"the first free suffix, even below one in use", {"Pad", "Pad1"}, "Pad", "Pad0"},
        {"a free name is kept although suffixed ones exist", {"Pad0"}, "Pad", "Pad"},
        {"suffixes go on past 9",
         {"Pad", "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5", "Pad6", "Pad7", "Pad8", "Pad9"},
         "Pad",
         "Pad10"},
        {"an empty name is generated", {"Bass"}, "", "Default0"},
        {"generated names go on", {"Default0"}, "", "Default1"},
        {"a 127-byte name in use is cut for its suffix", {a127}, a127, a126 + "0"},
        {"a request past 127 bytes is cut to 127", {}, std::string(200, 'A'), a127},
    };
    lay(0, "Arp", {});
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The names run "sa", "sb" and on, in sorted order, so the sub-bank number stays equal to
        // the case number.
        subBank(0, int(i), "s" + std::string(1, char('a' + i)));
        for (size_t k = 0; k < cases[i].existing.size(); ++k)
            preset(0, int(i), int(k), cases[i].existing[k]);
    }
    auto tree = open();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Name name(c.requested);
        ASSERT_EQ(tree->CreerRepertoireInstrument(name, 0, int(i)), 0);
        EXPECT_EQ(name.str(), c.expected) << "the caller's buffer holds the final name";
        CSubBank* s = tree->GetBankAt(0)->GetSubBankAt(int(i));
        // The new preset is sorted in among the existing ones, so its place is looked up by name.
        // The same number is then used for its folder, which checks that list and disk moved
        // together.
        const int at = s->SearchPresetName(c.expected.c_str());
        ASSERT_GE(at, 0);
        EXPECT_EQ(s->GetNbPresets(), int(c.existing.size()) + 1);
        EXPECT_EQ(get(presetPath(0, int(i), at, "NomInstrument")), c.expected);
    }
    expectInStep(*tree, *this);
}

TEST_F(PresetTreeEditTest, BanksAndSubBanksAreNamedUniquelyToo)
{
    // The bank is already called "Default0", so a generated bank name has to go on to "Default1",
    // while the sub-bank and preset inside the new bank can start at 0.
    lay(0, "Default0", {{"Lead", {"Init"}}});
    auto tree = open();
    Name bank(""), sub(""), pre("");
    ASSERT_EQ(tree->CreerRepertoireFichier(bank, sub, pre), 0);
    EXPECT_EQ(bank.str(), "Default1");
    EXPECT_EQ(sub.str(), "Default0") << "unique within the new bank only";
    EXPECT_EQ(pre.str(), "Default0");

    Name lead("Lead"), first("Init");
    // Bank 0 is still the old one, as "Default0" sorts before "Default1". "Lead" is in use there
    // and becomes "Lead0".
    ASSERT_EQ(tree->CreerRepertoireBanque(lead, first, 0), 0);
    EXPECT_EQ(lead.str(), "Lead0");
    EXPECT_EQ(first.str(), "Init") << "the new sub-bank is empty before its first preset";
    EXPECT_EQ(describeBanks(*tree), "Default0{Lead(Init,)Lead0(Init,)}Default1{Default0(Default0,)}");

    // A cut never splits a UTF-8 letter: 125 bytes and a two-byte letter, twice.
    const std::string accented = std::string(125, 'A') + "\xC3\xA9";
    // The name is 127 bytes long. Its second use needs one byte for the suffix, and cutting to 126
    // would leave half of the last letter. The whole letter goes, so the result has 126 bytes.
    Name once(accented), twice(accented);
    ASSERT_EQ(tree->CreerRepertoireInstrument(once, 0, 0), 0);
    ASSERT_EQ(tree->CreerRepertoireInstrument(twice, 0, 0), 0);
    EXPECT_EQ(once.str(), accented);
    EXPECT_EQ(twice.str(), std::string(125, 'A') + "0");
}

//==============================================================================
// Creating and deleting, with their folders

TEST_F(PresetTreeEditTest, CreatingABankMakesItsFoldersAndSortsItIn)
{
    lay(0, "Mine", {{"Bass", {"b0"}}});
    // A recognisable sound in the old preset, used below to follow its folder through each
    // renumbering.
    data.put(presetPath(0, 0, 0, "Parametres").c_str(), "VCF 0.5\n");
    auto tree = open();

    Name bank("Arp"), sub("Lead"), pre("Init");
    ASSERT_EQ(tree->CreerRepertoireFichier(bank, sub, pre), 0);
    EXPECT_EQ(get(bankPath(0, "NomPreset")), "Arp") << "sorted before Mine; written without terminator";
    EXPECT_EQ(get(subBankPath(0, 0, "NomBanque")), "Lead");
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "Init");
    EXPECT_TRUE(exists(presetPath(0, 0, 0, "Parametres")));
    EXPECT_EQ(get(presetPath(0, 0, 0, "Parametres")), "");
    EXPECT_EQ(get(bankPath(1, "NomPreset")), "Mine") << "moved to P1 with all it holds";
    EXPECT_EQ(get(presetPath(1, 0, 0, "Parametres")), "VCF 0.5\n");
    EXPECT_TRUE(tree->IsBankWritable(0));

    // A sub-bank and a preset sorted in before the existing ones move their folders along.
    Name aux("Aaa"), first("a0");
    // Bank 1 is "Mine" since "Arp" was sorted in before it. "Aaa" goes before "Bass" in turn,
    // which moves Bass to sub-bank 1.
    ASSERT_EQ(tree->CreerRepertoireBanque(aux, first, 1), 0);
    Name early("a");
    // "a" sorts before "b0", so the old preset moves to number 1, and its sound is then expected
    // at bank 1, sub-bank 1, preset 1.
    ASSERT_EQ(tree->CreerRepertoireInstrument(early, 1, 1), 0);
    EXPECT_EQ(describeDisk(*this), "Arp{Lead(Init,)}Mine{Aaa(a0,)Bass(a,b0,)}");
    EXPECT_EQ(get(presetPath(1, 1, 1, "Parametres")), "VCF 0.5\n");
    expectInStep(*tree, *this);

    // Ends the first tree before the next one opens, so its destructor does not write the cache
    // behind the new tree's back.
    tree.reset();
    EXPECT_EQ(describeBanks(*open()), "Arp{Lead(Init,)}Mine{Aaa(a0,)Bass(a,b0,)}") << "the next start";
}

TEST_F(PresetTreeEditTest, ABankWhoseFolderCannotBeMadeIsListedForTheSession)
{
    // A plain file has the name of the first bank folder, so the folder cannot be created.
    data.put("save/P0", "a file where the folder would go");
    auto tree = open();
    ASSERT_EQ(tree->GetNbBank(), 0);
    Name bank("Solo"), sub("Lead"), pre("Init");
    // The creation still reports success: the bank lives in the lists alone, and the All bank
    // includes it.
    EXPECT_EQ(tree->CreerRepertoireFichier(bank, sub, pre), 0);
    EXPECT_EQ(describeTree(*tree), "Solo{Lead(Init,)}All{Lead(Init,)}");
    EXPECT_EQ(get("save/P0"), "a file where the folder would go");
    tree.reset();
    EXPECT_EQ(open()->GetNbBank(), 0) << "the next scan does not see it";
}

// An item whose name file cannot be opened is missing to the tree, with all after it, but its
// folder and sound stay. A new item numbered into that folder would take them over: the creation
// is refused with the file layer's failure, and the lists, the listeners and the disk stay as they
// were.
TEST_F(PresetTreeEditTest, ANewItemNeverTakesTheFolderOfAHiddenOne)
{
    // In each case the new item would get the number of the hidden one. With "l1" hidden, for
    // example, the tree lists just "l0" and would number the next preset 1, where the folder with
    // the sound of "l1" still is.
    struct Case
    {
        const char* what;
        std::string hidden; // the name file that goes
        std::function<long(PresetTree&)> edit;
    } cases[] = {
        {"a preset", presetPath(0, 0, 1, "NomInstrument"),
         [](PresetTree& t) { return long(t.CreerRepertoireInstrument(Name("n"), 0, 0)); }},
        {"a sub-bank", subBankPath(0, 1, "NomBanque"),
         [](PresetTree& t) { return long(t.CreerRepertoireBanque(Name("s"), Name("p"), 0)); }},
        {"a bank", bankPath(1, "NomPreset"),
         [](PresetTree& t) { return t.CreerRepertoireFichier(Name("b"), Name("s"), Name("p")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts each case from the same folders. The cache left by the previous tree does no
        // harm, because without the marker it is discarded.
        data.product.getChildFile("save").deleteRecursively();
        lay(0, "Arp", {{"Lead", {"l0", "l1"}}, {"Pad", {"q0"}}});
        lay(1, "Keys", {{"Soft", {"s0"}}});
        data.put(presetPath(0, 0, 1, "Parametres").c_str(), "VCF 0.5\n");
        data.put(presetPath(1, 0, 0, "Parametres").c_str(), "VCF 0.25\n");
        ASSERT_TRUE(data.product.getChildFile(c.hidden).deleteFile());
        // Taken after the name file is gone and before the tree opens, so it also shows that
        // neither opening nor the refused edit changed anything under save/.
        const std::string disk = diskSnapshot(*this);
        auto tree = open();
        const std::string listed = describeTree(*tree);
        RecordingListener listener(*tree);
        EXPECT_EQ(c.edit(*tree), kFileIORefused);
        EXPECT_EQ(listener.take(), Log{});
        EXPECT_EQ(describeTree(*tree), listed);
        EXPECT_EQ(diskSnapshot(*this), disk);
    }
}

TEST_F(PresetTreeEditTest, DeletingRemovesFoldersAndRenumbersTheRest)
{
    lay(0, "Arp", {{"a", {"pa0"}}, {"b", {"pb0", "pb1"}}, {"c", {"pc0"}}});
    lay(1, "Keys", {{"Soft", {"p0", "p1", "p2"}}});
    // Marks preset "pb1" with an extra file, so its folder can be recognised after sub-bank and
    // bank deletions.
    data.put(presetPath(0, 1, 1, "Patch3").c_str(), "single");
    for (int k = 0; k < 3; ++k)
        data.put(presetPath(1, 0, k, "Parametres").c_str(), "params " + std::to_string(k));
    auto tree = open();

    // A sub-bank goes with everything it holds; those after it move down a number.
    ASSERT_EQ(tree->SuprimeRepertoireBanque(0, 0), 0);
    EXPECT_EQ(describeDisk(*this), "Arp{b(pb0,pb1,)c(pc0,)}Keys{Soft(p0,p1,p2,)}");
    // Sub-bank "b" went from 1 to 0, and the marked file came along with its preset.
    EXPECT_EQ(get(presetPath(0, 0, 1, "Patch3")), "single");
    EXPECT_FALSE(exists(subBankPath(0, 2)));

    // A preset: I2 becomes I1 with its files.
    tree->SuprimeRepertoireInstrument(1, 0, 1);
    EXPECT_EQ(describeDisk(*this), "Arp{b(pb0,pb1,)c(pc0,)}Keys{Soft(p0,p2,)}");
    EXPECT_EQ(get(presetPath(1, 0, 1, "Parametres")), "params 2");
    EXPECT_FALSE(exists(presetPath(1, 0, 2)));
    expectInStep(*tree, *this);

    // A bank: its whole folder goes, the next bank takes its number.
    EXPECT_EQ(tree->SuprimeRepertoireFichier(0), 0);
    EXPECT_EQ(describeDisk(*this), "Keys{Soft(p0,p2,)}");
    EXPECT_FALSE(exists(bankPath(1)));
    // The new bank 0 is "Keys", whose preset 1 has no such file. Finding it would mean that the
    // old folder had been merged into and not removed.
    EXPECT_FALSE(exists(presetPath(0, 0, 1, "Patch3")));
    EXPECT_EQ(get(presetPath(0, 0, 1, "Parametres")), "params 2");
    expectInStep(*tree, *this);

    // DeleteBankFile alone removes the folders and leaves the list to its caller.
    EXPECT_EQ(tree->DeleteBankFile(0), 0);
    EXPECT_FALSE(exists(bankPath(0)));
    EXPECT_EQ(tree->GetNbBank(), 1);
}

TEST_F(PresetTreeEditTest, DeletingBankOneOfThreeMovesTheLastThroughItsBareNumber)
{
    lay(0, "A", {{"s", {"a"}}});
    lay(1, "B", {{"s", {"b"}}});
    lay(2, "C", {{"s", {"c"}}});
    auto tree = open();
    // The watch begins after the tree is open, so the events are those of the deletion alone.
    FolderEvents events(data.product.getChildFile("save"));
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(tree->SuprimeRepertoireFichier(1), 0);
    // P1 is removed first. P2 then takes its new number without the prefix, and the prefix is put
    // back in a second move. P0 keeps its number and is not touched.
    EXPECT_EQ(events.take(), (Log{"-P1", "P2>1", "1>P1"}));
    EXPECT_EQ(describeTree(*tree), "A{s(a,)}C{s(c,)}All{s(a,c,)}");
    expectInStep(*tree, *this);
}

//==============================================================================
// Renaming and the order of banks

TEST_F(PresetTreeEditTest, RenamingWritesTerminatedNameFilesAndSorts)
{
    lay(0, "Arp", {{"a", {"Bass", "Pad"}}, {"b", {"x"}}});
    lay(1, "Keys", {});
    auto tree = open();

    // Unlike a creation, a rename does not make the name unique: "Pad" becomes a second "Bass" in
    // the same sub-bank.
    EXPECT_EQ(tree->EcritureNomInstrument(Name("Bass"), 0, 0, 1), 0);
    EXPECT_EQ(describeBank(*tree, 0), "Arp{a(Bass,Bass,)b(x,)}") << "a neighbour's name is allowed";
    // The length is given explicitly, since the file holds a zero byte at its end. The neighbour
    // checked next was not renamed and still has its file as laid, without that byte.
    EXPECT_EQ(get(presetPath(0, 0, 1, "NomInstrument")), std::string("Bass\0", 5));
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "Bass");

    // "a" becomes "c" and sorts after "b", so the sub-bank moves from 0 to 1, and its file is
    // expected there.
    EXPECT_EQ(tree->EcritureNomBanque(Name("c"), 0, 0), 0);
    EXPECT_EQ(describeBank(*tree, 0), "Arp{b(x,)c(Bass,Bass,)}");
    EXPECT_EQ(get(subBankPath(0, 1, "NomBanque")), std::string("c\0", 2));

    EXPECT_EQ(tree->EcritureNomFichier(Name("Zed"), 0), 0);
    EXPECT_EQ(get(bankPath(1, "NomPreset")), std::string("Zed\0", 4)) << "sorted after Keys";
    EXPECT_EQ(get(bankPath(0, "NomPreset")), "Keys");
    expectInStep(*tree, *this);
}

TEST_F(PresetTreeEditTest, ARenamedFactoryBankStaysFactory)
{
    lay(0, "Arp FACTORY", {{"Lead", {"p"}}});
    auto tree = open();
    ASSERT_FALSE(tree->IsBankWritable(0));
    EXPECT_EQ(tree->EcritureNomFichier(Name("Bass"), 0), 0);
    // The kind is written back behind the new name: 4 letters, a space, 7 letters and the zero
    // byte make 13. Without it the next scan would take the bank for a user bank.
    EXPECT_EQ(get(bankPath(0, "NomPreset")), std::string("Bass FACTORY\0", 13));
    EXPECT_EQ(tree->SetBankFileName(Name("Cello"), 0), 0);
    EXPECT_EQ(get(bankPath(0, "NomPreset")), std::string("Cello FACTORY\0", 14));
    // The old tree is destroyed before the new one is made. Assigning directly would build the new
    // tree first and then let the old destructor run after it.
    tree.reset();
    tree = open();
    EXPECT_STREQ(tree->lectureNomFichier(0), "Cello");
    EXPECT_FALSE(tree->IsBankWritable(0));
}

TEST_F(PresetTreeEditTest, AnEditPutsFactoryBanksFirstThenNames)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"factory Alpha listed after user Beta", "Beta", "Alpha FACTORY", "Alpha*{}Beta{}"},
        {"factory Alpha already first", "Alpha FACTORY", "Beta", "Alpha*{}Beta{}"},
        {"user Alpha, factory Beta", "Alpha", "Beta FACTORY", "Beta*{}Alpha{}"},
        {"factory Beta, user Alpha", "Beta FACTORY", "Alpha", "Beta*{}Alpha{}"},
        {"user Beta, user Alpha", "Beta", "Alpha", "Alpha{}Beta{}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LibraryFixture lib;
        layBank(lib, 0, c.first, {});
        layBank(lib, 1, c.second, {});
        PresetTree tree(&lib.specific);
        // The scan keeps the folder order, so the user bank may be at either number. When both
        // banks are user banks this picks 0.
        const int user = tree.IsBankWritable(0) ? 0 : 1;
        // Renaming the bank to its own name changes no name, so the new order comes from the
        // sorting that belongs to the edit.
        Name same(tree.lectureNomFichier(user));
        EXPECT_EQ(tree.EcritureNomFichier(same, user), 0);
        EXPECT_EQ(describeBanks(tree), c.expected);
        expectInStep(tree, lib);
    }
}

TEST_F(PresetTreeEditTest, SortingMovesFoldersThroughBareNumbers)
{
    lay(0, "Beta", {{"b", {"pb"}}});
    lay(1, "Alpha", {{"a", {"pa"}}});
    auto tree = open();
    FolderEvents events(data.product.getChildFile("save"));
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(tree->Sort(), 0);
    // Both folders first move to their new number without the prefix, then get the prefix back.
    // Moving P1 straight to P0 would meet the folder still there, as the two banks change places.
    EXPECT_EQ(events.take(), (Log{"P1>0", "P0>1", "0>P0", "1>P1"}));
    EXPECT_EQ(describeTree(*tree), "Alpha{a(pa,)}Beta{b(pb,)}All{a(pa,)b(pb,)}");
    expectInStep(*tree, *this);
}

//==============================================================================
// Copies

TEST_F(PresetTreeEditTest, CopiesReadTheTreeAgainFromTheFolders)
{
    lay(0, "Arp", {{"Lead", {"p0"}}});
    lay(1, "Keys", {{"Soft", {"k0"}}});
    auto tree = open();
    RecordingListener listener(*tree);
    const juce::File cache = data.product.getChildFile("pqtz.dat");

    // Changed behind the tree's back: the copy's reload shows them, sorted into place.
    preset(1, 0, 1, "a0");
    // Deleted so that finding it again after the copy shows it was written anew.
    cache.deleteFile();
    // The preset "a0" was laid on disk and not through the tree, so it can be listed only after
    // the folders are read again. It sorts before "k0" and takes number 0, and the folder numbers
    // follow.
    tree->CopyPresetFile(0, 0, 1, 0);
    EXPECT_EQ(listener.take(), (Log{"subBank"}));
    EXPECT_TRUE(cache.existsAsFile()) << "the cache is written afresh";
    EXPECT_STREQ(tree->lectureNomInstrument(1, 0, 0), "a0") << "the destination's presets are sorted";
    EXPECT_GE(tree->GetBankAt(1)->GetSubBankAt(0)->SearchPresetName("k0"), 0);
    EXPECT_EQ(get(presetPath(1, 0, 0, "NomInstrument")), "a0");
    expectInStep(*tree, *this);

    subBank(1, 1, "Aux");
    preset(1, 1, 0, "x");
    // Works like the case above one level up: "Aux" was laid as sub-bank 1 and has to come before
    // "Soft" after the reload.
    tree->CopySubBankFile(0, 1);
    EXPECT_EQ(listener.take(), (Log{"subBank"}));
    EXPECT_STREQ(tree->lectureNomBanque(1, 0), "Aux") << "the destination's sub-banks are sorted";
    EXPECT_EQ(get(subBankPath(1, 0, "NomBanque")), "Aux");
    expectInStep(*tree, *this);
}

//==============================================================================
// Every edit: which lists are told, in order, after the lock; lists, disk and All bank in step

TEST_F(PresetTreeEditTest, EveryEditTellsItsListsAndKeepsTheTreeInStep)
{
    lay(0, "Arp", {{"Lead", {"l0", "l1"}}, {"Pad", {"q0"}}});
    lay(1, "Keys", {{"Lead", {"k0"}}, {"Soft", {"s0"}}});
    auto tree = open();
    RecordingListener listener(*tree);
    // The cases run in turn on one tree, and each starts from the banks the one before left.
    // Adding, removing or reordering a case changes the numbers and the expected text of those
    // after it.
    struct Case
    {
        const char* what;
        std::function<long(PresetTree&)> edit;
        // Creations tell the innermost list first: a new bank brings a sub-bank and a preset,
        // hence "preset", "subBank", "bank". Renames and deletions tell just the list of the item
        // itself.
        Log heard;
        const char* tree; // the banks afterwards
    } cases[] = {
        {"create a bank",
         [](PresetTree& t) { return t.CreerRepertoireFichier(Name("Bass"), Name("Sub"), Name("Init")); },
         {"preset", "subBank", "bank"},
         "Arp{Lead(l0,l1,)Pad(q0,)}Bass{Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}"},
        {"create a sub-bank",
         [](PresetTree& t) { return t.CreerRepertoireBanque(Name("Lead"), Name("n"), 1); },
         {"preset", "subBank"},
         "Arp{Lead(l0,l1,)Pad(q0,)}Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}"},
        {"create a preset",
         [](PresetTree& t) { return t.CreerRepertoireInstrument(Name("a"), 0, 0); },
         {"preset"},
         "Arp{Lead(a,l0,l1,)Pad(q0,)}Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}"},
        {"rename a preset",
         [](PresetTree& t) { return t.EcritureNomInstrument(Name("z"), 0, 0, 0); },
         {"preset"},
         "Arp{Lead(l0,l1,z,)Pad(q0,)}Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}"},
        {"rename a sub-bank",
         [](PresetTree& t) { return t.EcritureNomBanque(Name("Keys"), 0, 1); },
         {"subBank"},
         "Arp{Keys(q0,)Lead(l0,l1,z,)}Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}"},
        {"rename a bank",
         [](PresetTree& t) { return t.EcritureNomFichier(Name("Zoo"), 0); },
         {"bank"},
         "Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}Zoo{Keys(q0,)Lead(l0,l1,z,)}"},
        {"delete a preset",
         [](PresetTree& t)
         {
             // Bank 2 is "Zoo" after the rename, its sub-bank 1 is "Lead" since "Keys" sorts
             // before it, and preset 1 there is "l1".
             t.SuprimeRepertoireInstrument(2, 1, 1);
             return 0L;
         },
         {"preset"},
         "Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}Zoo{Keys(q0,)Lead(l0,z,)}"},
        {"delete a sub-bank",
         [](PresetTree& t) { return long(t.SuprimeRepertoireBanque(2, 0)); },
         {"subBank"},
         "Bass{Lead(n,)Sub(Init,)}Keys{Lead(k0,)Soft(s0,)}Zoo{Lead(l0,z,)}"},
        {"delete a bank",
         [](PresetTree& t) { return t.SuprimeRepertoireFichier(0); },
         {"bank"},
         "Keys{Lead(k0,)Soft(s0,)}Zoo{Lead(l0,z,)}"},
        {"copy presets",
         [](PresetTree& t)
         {
             t.CopyPresetFile(1, 0, 0, 0);
             return 0L;
         },
         {"subBank"},
         nullptr},
        {"copy sub-banks",
         [](PresetTree& t)
         {
             t.CopySubBankFile(0, 1);
             return 0L;
         },
         {"subBank"},
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.edit(*tree), 0);
        EXPECT_EQ(listener.take(), c.heard);
        // The copy cases give no text for the banks, so for them the notices and the agreement of
        // lists, disk and All bank are checked.
        if (c.tree != nullptr)
        {
            EXPECT_EQ(describeBanks(*tree), c.tree);
        }
        expectInStep(*tree, *this);
    }
}

TEST_F(PresetTreeEditTest, MissingItemsAndTheAllBankLeaveTheTreeUnchanged)
{
    lay(0, "Arp", {{"Lead", {"l0"}}});
    lay(1, "Keys", {{"Soft", {"s0"}}});
    auto tree = open();
    RecordingListener listener(*tree);
    // Two banks are laid, so 2 addresses the All bank. Adding a bank to this test would turn it
    // into the number of a real one.
    constexpr int kAll = 2;
    // Stands in for the result of calls that return nothing. It differs from the error codes
    // expected in the table, so the two kinds of case cannot be mixed up.
    static constexpr long kNoResult = 12345;
    auto none = [](auto edit)
    {
        // Wraps an edit without a result so that it fits the table's function type. The edit is
        // captured by value, because the wrapper outlives the call that made it.
        return [edit](PresetTree& t)
        {
            edit(t);
            return kNoResult;
        };
    };
    struct Case
    {
        const char* what;
        std::function<long(PresetTree&)> edit;
        // The two name-file setters have their failures folded into -1 by their lambdas, so just
        // the fact of failing is checked for them, not the code.
        long expected;
    } cases[] = {
        {"sub-bank in the All bank",
         [](PresetTree& t) { return long(t.CreerRepertoireBanque(Name("s"), Name("p"), kAll)); }, -1},
        {"sub-bank in bank -1",
         [](PresetTree& t) { return long(t.CreerRepertoireBanque(Name("s"), Name("p"), -1)); }, -1},
        {"preset in the All bank",
         [](PresetTree& t) { return long(t.CreerRepertoireInstrument(Name("p"), kAll, 0)); }, -1},
        {"preset in sub-bank 9",
         [](PresetTree& t) { return long(t.CreerRepertoireInstrument(Name("p"), 0, 9)); }, -1},
        {"rename the All bank", [](PresetTree& t) { return long(t.EcritureNomFichier(Name("x"), kAll)); },
         -1},
        {"rename bank 99", [](PresetTree& t) { return long(t.EcritureNomFichier(Name("x"), 99)); }, -1},
        {"rename sub-bank 9", [](PresetTree& t) { return long(t.EcritureNomBanque(Name("x"), 0, 9)); }, -1},
        {"rename an All sub-bank",
         [](PresetTree& t) { return long(t.EcritureNomBanque(Name("x"), kAll, 0)); }, -1},
        {"rename preset 9", [](PresetTree& t) { return long(t.EcritureNomInstrument(Name("x"), 0, 0, 9)); },
         -1},
        {"rename an All preset",
         [](PresetTree& t) { return long(t.EcritureNomInstrument(Name("x"), kAll, 0, 0)); }, -1},
        {"sub-bank name file of the All bank",
         [](PresetTree& t) { return long(t.SetSubBankFileName(Name("x"), kAll, 0) != 0 ? -1 : 0); }, -1},
        {"preset name file of preset 9",
         [](PresetTree& t) { return long(t.SetPresetFileName(Name("x"), 0, 0, 9) != 0 ? -1 : 0); }, -1},
        {"delete the All bank", [](PresetTree& t) { return t.SuprimeRepertoireFichier(kAll); }, -1},
        {"delete bank -1", [](PresetTree& t) { return t.SuprimeRepertoireFichier(-1); }, -1},
        {"delete the All bank's folders", [](PresetTree& t) { return long(t.DeleteBankFile(kAll)); }, -21},
        {"delete sub-bank of the All bank",
         [](PresetTree& t) { return long(t.SuprimeRepertoireBanque(kAll, 0)); }, -1},
        {"delete sub-bank 9", [](PresetTree& t) { return long(t.SuprimeRepertoireBanque(0, 9)); }, -1},
        {"remove the All bank", none([](PresetTree& t) { t.RemoveBank(kAll); }), kNoResult},
        {"delete an All preset", none([](PresetTree& t) { t.SuprimeRepertoireInstrument(kAll, 0, 0); }),
         kNoResult},
        {"delete preset 9", none([](PresetTree& t) { t.SuprimeRepertoireInstrument(0, 0, 9); }), kNoResult},
        {"delete preset of sub-bank 9", none([](PresetTree& t) { t.SuprimeRepertoireInstrument(0, 9, 0); }),
         kNoResult},
        {"copy presets from the All bank", none([](PresetTree& t) { t.CopyPresetFile(kAll, 0, 0, 0); }),
         kNoResult},
        {"copy presets into sub-bank 9", none([](PresetTree& t) { t.CopyPresetFile(0, 0, 1, 9); }),
         kNoResult},
        {"copy sub-banks into the All bank", none([](PresetTree& t) { t.CopySubBankFile(0, kAll); }),
         kNoResult},
        {"copy sub-banks from bank -1", none([](PresetTree& t) { t.CopySubBankFile(-1, 0); }), kNoResult},
    };
    // Both are taken once before the loop. As each case must change nothing, they stay valid for
    // the whole table.
    const std::string before = describeTree(*tree);
    const std::string disk = diskSnapshot(*this);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.edit(*tree), c.expected);
        EXPECT_EQ(describeTree(*tree), before);
        EXPECT_EQ(diskSnapshot(*this), disk);
        // A refused edit must not tell listeners either. Since take() empties the log, a stray
        // notice is charged to the case that caused it.
        EXPECT_EQ(listener.take(), Log{});
    }
}
} // namespace
