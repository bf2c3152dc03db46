// Quorx: preset selection and loading, the queries and small setters of the selection, the tree's
// listener, the sound-map preset walk, and the tuning preferences.
#include "Quorx.h"

#include "ParamIds.h"

#include "CPFileIO.h"
#include "NumberText.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PreferencesManager.h"
#include "PresetTree.h"
#include "ProgramRecordAccess.h"
#include "QuorxEdit.h"
#include "QuorxSelection.h"

#include <cstring>
#include <memory>

using quorx::selection::Count;
using quorx::selection::Wrap;
using quorx::selection::CutName;
using quorx::selection::FindItem;
using quorx::selection::FindName;

namespace
{
// Program floats of the tuning and pop-up preferences.
constexpr int kMasterTuneFloat = 1336;
// The detune floats run on from the master tune, 1337 to 1344 for voices 0 to 7, so
// ReadModularControlMidi can reset all nine tuning floats, 1336 to 1344, in one loop. Float 1345
// belongs to neither this range nor the pop-up pair and is left alone here.
constexpr int kFirstDetuneFloat = 1337;
constexpr int kPopupOverFloat = 1346;
constexpr int kPopupClicFloat = 1347;
// Entry v is the key of program float kFirstDetuneFloat + v, both when reading and when writing.
// Changing the order of the keys would hand stored tunings to other voices.
const char* const kDetuneKeys[8] = {
    QuorxPrefs::kPrefDetune1, QuorxPrefs::kPrefDetune2, QuorxPrefs::kPrefDetune3, QuorxPrefs::kPrefDetune4,
    QuorxPrefs::kPrefDetune5, QuorxPrefs::kPrefDetune6, QuorxPrefs::kPrefDetune7, QuorxPrefs::kPrefDetune8};
} // namespace

// ReadModularParameter, the load of the selected preset's files: QuorxPresetFiles.cpp. The save,
// the new items, renaming and deleting: QuorxPresetCommands.cpp.

// --- Selection --------------------------------------------------------------------------------------

void Quorx::PublishSelection()
{
    if (mProgram == nullptr)
        return;
    // The two arrays run in parallel: bank, sub-bank, preset. Each value is made from an index and
    // its count together, so both must be up to date before this is called, which is why the
    // setters refresh the counts first.
    const float values[3] = {SelectionValue(mBankIndex, mNbBanks), SelectionValue(mSubBankIndex, mNbSubBanks),
                             SelectionValue(mPresetIndex, mNbPresets)};
    const int ids[3] = {ParamIds::kBankSelection, ParamIds::kSubBankSelection, ParamIds::kPresetSelection};
    QuorxEdit* edit = getInstrumentEditor();
    for (int i = 0; i < 3; ++i)
    {
        // The program record is written whether or not an editor is open; the editor, when there
        // is one, is then given the same value.
        quorx::record::StoreFloat(mProgram->floatAt(ParamFloatIndex(ids[i])), values[i]);
        if (edit != nullptr)
            edit->setParameter(ids[i], values[i]);
    }
}

int Quorx::SetIndicePreset(long bank, long subBank, long preset)
{
    // The lock is a count, so calls may nest or overlap: the one that raises it from 0 to 1
    // pauses, and one that finds it already raised goes straight on.
    ProcessLock* lock = getProcessLock();
    if (lock->fetch_add(1, std::memory_order_acq_rel) == 0)
        juce::Thread::sleep(10); // lets a callback already running finish before the load
    // Lowers the count on every way out, the early return without a tree included. It is declared
    // before the load, so the count stays up until SelectAndLoad has returned.
    struct Lower
    {
        ProcessLock* lock;
        ~Lower() { lock->fetch_sub(1, std::memory_order_acq_rel); }
    } lower{lock};

    if (ptree == nullptr)
        return 1;
    return SelectAndLoad(bank, subBank, preset);
}

// The caller has checked that the tree exists. Locks are taken in the order engine, selection,
// tree. The tree's lock covers just the index work and is dropped before publishing and loading,
// while the selection stays held so that the loaded files match the indices published.
int Quorx::SelectAndLoad(long bank, long subBank, long preset)
{
    EngineAccess access(*this, false); // the load follows: the engine comes before the selection
    SelectionHold hold(*this);
    {
        PresetTree::ReadLock tree(*ptree);
        WrapSelectionHeld(bank, subBank, preset);
    }
    PublishSelection();
    return ReadModularParameter();
}

// Needs the selection and the tree's read lock held by the caller. It goes from bank down to
// preset because each count depends on the index settled above it. With 3 banks, bank 3 becomes 0
// and bank -1 becomes 2; an empty list gives count 0 and index 0.
void Quorx::WrapSelectionHeld(long bank, long subBank, long preset)
{
    mNbBanks = Count(ptree->GetNbrFichiers());
    mBankIndex = Wrap(bank, mNbBanks);
    mNbSubBanks = Count(ptree->GetNbrBanque(static_cast<int>(mBankIndex)));
    mSubBankIndex = Wrap(subBank, mNbSubBanks);
    mNbPresets = Count(ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex)));
    mPresetIndex = Wrap(preset, mNbPresets);
}

// Changes the bank and keeps the sub-bank and preset positions where the new lists still have
// them. With preset index 9 kept, a list of 10 presets leaves it at 9 and a list of 8 sends it to
// 0. Unlike SetIndicePreset, it does not raise the process lock itself.
int Quorx::SetIndiceFichier(long bank)
{
    if (ptree == nullptr)
        return 1;
    EngineAccess access(*this, false); // the load follows: the engine comes before the selection
    SelectionHold hold(*this);
    {
        PresetTree::ReadLock tree(*ptree);
        mNbBanks = Count(ptree->GetNbrFichiers());
        mBankIndex = Wrap(bank, mNbBanks);
        mNbSubBanks = Count(ptree->GetNbrBanque(static_cast<int>(mBankIndex)));
        // Also true for an empty list, since 0 >= 0, so the index is then 0 with a count of 0.
        if (mSubBankIndex >= mNbSubBanks)
            mSubBankIndex = 0;
        mNbPresets =
            Count(ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex)));
        if (mPresetIndex >= mNbPresets)
            mPresetIndex = 0;
    }
    PublishSelection();
    return ReadModularParameter();
}

// Works inside the bank already selected: the bank index and bank count are used as they stand.
// The requested sub-bank wraps at both ends, while the preset index is kept if it fits and
// otherwise returns to 0.
int Quorx::SetIndiceBanque(long subBank)
{
    if (ptree == nullptr)
        return 1;
    EngineAccess access(*this, false);
    SelectionHold hold(*this);
    {
        PresetTree::ReadLock tree(*ptree);
        mNbSubBanks = Count(ptree->GetNbrBanque(static_cast<int>(mBankIndex)));
        mSubBankIndex = Wrap(subBank, mNbSubBanks);
        mNbPresets =
            Count(ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex)));
        if (mPresetIndex >= mNbPresets)
            mPresetIndex = 0;
    }
    PublishSelection();
    return ReadModularParameter();
}

// Wrapping at both ends lets a caller step by passing the current index plus or minus one: in a
// list of 128, 128 selects 0 and -1 selects 127. The preset count is read again first, since the
// tree may have changed since the last selection.
int Quorx::SetIndiceInstrument(long preset)
{
    if (ptree == nullptr)
        return 1;
    EngineAccess access(*this, false);
    SelectionHold hold(*this);
    {
        PresetTree::ReadLock tree(*ptree);
        mNbPresets =
            Count(ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex)));
        mPresetIndex = Wrap(preset, mNbPresets);
    }
    PublishSelection();
    return ReadModularParameter();
}

// --- Queries and small setters ----------------------------------------------------------------------

long Quorx::GetNbrFichiers() const
{
    // The tree's answer is passed on without Count, so a negative answer for a missing list
    // reaches the caller as it is; 0 stands in when there is no tree.
    return ptree != nullptr ? ptree->GetNbrFichiers() : 0;
}

long Quorx::GetNbrBanque(long bank) const
{
    return ptree != nullptr ? ptree->GetNbrBanque(static_cast<int>(bank)) : 0;
}

long Quorx::GetNbrInstrument(long bank, long subBank) const
{
    return ptree != nullptr ? ptree->GetNbrInstrument(static_cast<int>(bank), static_cast<int>(subBank)) : 0;
}

bool Quorx::IsBankWritable(long bank) const
{
    return ptree != nullptr && ptree->IsBankWritable(static_cast<int>(bank));
}

const char* Quorx::LectureNomFichier(long bank) const
{
    // Hands out the pointer the tree gives, at full length, and "Error" without a tree.
    // GetNomFichier instead copies a name cut to the instrument's size under the read lock, and
    // gives an empty string without a tree.
    return ptree != nullptr ? ptree->lectureNomFichier(static_cast<int>(bank)) : "Error";
}

const char* Quorx::LectureNomBanque(long bank, long subBank) const
{
    return ptree != nullptr ? ptree->lectureNomBanque(static_cast<int>(bank), static_cast<int>(subBank))
                            : "Error";
}

const char* Quorx::LectureNomInstrument(long bank, long subBank, long preset) const
{
    return ptree != nullptr ? ptree->lectureNomInstrument(static_cast<int>(bank), static_cast<int>(subBank),
                                                          static_cast<int>(preset))
                            : "Error";
}

// The buffer must hold kNameSize bytes: CutName writes up to 23 bytes of name and a terminator.
// The copy is made while the read lock is held, so the caller does not depend on the tree
// afterwards.
void Quorx::GetNomFichier(char* out, long bank) const
{
    if (out == nullptr)
        return;
    if (ptree == nullptr)
    {
        out[0] = '\0';
        return;
    }
    PresetTree::ReadLock tree(*ptree);
    CutName(ptree->lectureNomFichier(static_cast<int>(bank)), out);
}

// The sub-bank comes before the bank here, the reverse of LectureNomBanque. A negative bank means
// the selected one.
void Quorx::GetNomBanque(char* out, long subBank, long bank) const
{
    if (out == nullptr)
        return;
    if (ptree == nullptr)
    {
        out[0] = '\0';
        return;
    }
    if (bank < 0)
        bank = static_cast<long>(mBankIndex);
    PresetTree::ReadLock tree(*ptree);
    CutName(ptree->lectureNomBanque(static_cast<int>(bank), static_cast<int>(subBank)), out);
}

void Quorx::GetNomInstrument(char* out, long preset, long bank, long subBank) const
{
    if (out == nullptr)
        return;
    if (ptree == nullptr)
    {
        out[0] = '\0';
        return;
    }
    // Bank and sub-bank are replaced independently, so a given bank can be combined with the
    // selected sub-bank index. The preset has no such default and goes to the tree as passed.
    if (bank < 0)
        bank = static_cast<long>(mBankIndex);
    if (subBank < 0)
        subBank = static_cast<long>(mSubBankIndex);
    PresetTree::ReadLock tree(*ptree);
    CutName(ptree->lectureNomInstrument(static_cast<int>(bank), static_cast<int>(subBank),
                                        static_cast<int>(preset)),
            out);
}

// Copies the full kNameSize bytes whatever the length of the name, so each buffer passed must have
// that room. A null pointer skips its name.
void Quorx::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    SelectionHold hold(*this);
    char* const out[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (out[i] != nullptr)
            std::memcpy(out[i], mPendingNames[i], kNameSize);
}

void Quorx::SetNouveauxNoms(const char* bank, const char* subBank, const char* preset)
{
    // SetNouveauxNoms fills the names through CutName, which uses the namespace's constant, and
    // GetNouveauxNoms copies them by the class's own; a difference would make one run past what
    // the other expects.
    static_assert(kNameSize == quorx::selection::kNameSize, "one name size");
    SelectionHold hold(*this);
    const char* const in[3] = {bank, subBank, preset};
    // A null argument leaves that pending name as it was, so one name can be changed without
    // restating the others.
    for (int i = 0; i < 3; ++i)
        if (in[i] != nullptr)
            CutName(in[i], mPendingNames[i]);
}

// Moves the bank index to the entry of that name and returns the refreshed count; an unknown or
// null name keeps the index. Nothing is published or loaded. To follow a whole path, call this
// first, then MajIndiceBanque, then MajIndiceInstrument, because each searches inside the
// selection left by the one before.
long Quorx::MajIndiceFichier(const char* name)
{
    if (ptree == nullptr)
        return 0;
    SelectionHold hold(*this);
    PresetTree::ReadLock tree(*ptree);
    mNbBanks = Count(ptree->GetNbrFichiers());
    // The tree's names are cut to 23 bytes before comparing but the name passed in is taken whole,
    // so a longer one must be cut the same way to match. With index 5 selected and matches at 3
    // and 7, the lower one, 3, wins.
    const int64_t found = FindName(mNbBanks, mBankIndex, name,
                                   [](int64_t i) { return ptree->lectureNomFichier(static_cast<int>(i)); });
    if (found >= 0)
        mBankIndex = found;
    return static_cast<long>(mNbBanks);
}

long Quorx::MajIndiceBanque(const char* name)
{
    if (ptree == nullptr)
        return 0;
    // The selection is taken before the tree, the same order the hold uses when its release runs a
    // pending refresh. Being declared first, it is also let go last, after the tree's lock.
    SelectionHold hold(*this);
    PresetTree::ReadLock tree(*ptree);
    const int bank = static_cast<int>(mBankIndex);
    mNbSubBanks = Count(ptree->GetNbrBanque(bank));
    const int64_t found =
        FindName(mNbSubBanks, mSubBankIndex, name,
                 [bank](int64_t i) { return ptree->lectureNomBanque(bank, static_cast<int>(i)); });
    if (found >= 0)
        mSubBankIndex = found;
    return static_cast<long>(mNbSubBanks);
}

long Quorx::MajIndiceInstrument(const char* name)
{
    if (ptree == nullptr)
        return 0;
    SelectionHold hold(*this);
    PresetTree::ReadLock tree(*ptree);
    const int bank = static_cast<int>(mBankIndex), subBank = static_cast<int>(mSubBankIndex);
    mNbPresets = Count(ptree->GetNbrInstrument(bank, subBank));
    const int64_t found = FindName(mNbPresets, mPresetIndex, name,
                                   [bank, subBank](int64_t i) {
                                       return ptree->lectureNomInstrument(bank, subBank, static_cast<int>(i));
                                   });
    // The preset index alone moves here; bank and sub-bank were read as fixed coordinates above.
    if (found >= 0)
        mPresetIndex = found;
    return static_cast<long>(mNbPresets);
}

bool Quorx::bankNameExists(const char* name) const
{
    return name != nullptr && ptree != nullptr && ptree->SearchBankName(name) >= 0;
}

bool Quorx::subbankNameExists(const char* name, int bank) const
{
    if (name == nullptr || ptree == nullptr)
        return false;
    // The lock stays until the search is done, because the bank pointer leads into the tree and
    // must not outlive an edit by another instance.
    PresetTree::ReadLock tree(*ptree);
    const CBank* b = ptree->GetBankAt(bank);
    return b != nullptr && b->SearchSubBankName(name) >= 0;
}

bool Quorx::presetNameExists(const char* name, int bank, int subBank) const
{
    if (name == nullptr || ptree == nullptr)
        return false;
    PresetTree::ReadLock tree(*ptree);
    const CBank* b = ptree->GetBankAt(bank);
    // A missing bank or sub-bank counts as the name not existing, so the caller gets false rather
    // than an error.
    const CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    return s != nullptr && s->SearchPresetName(name) >= 0;
}

void Quorx::CopieEnCours(long flag)
{
    SelectionHold hold(*this);
    mCopyInProgress = flag != 0;
}

void Quorx::AddPresetTreeListener(PresetTreeListener* listener)
{
    if (ptree != nullptr)
        ptree->AddPresetTreeListener(listener);
}

void Quorx::RemovePresetTreeListener(PresetTreeListener* listener)
{
    if (ptree != nullptr)
        ptree->RemovePresetTreeListener(listener);
}

// --- Following the tree -----------------------------------------------------------------------------

void Quorx::RememberSelectedItems()
{
    // The pointers are kept as identities: FindItem compares them with the addresses of the
    // current entries and does not follow them. A missing bank makes the sub-bank and preset null
    // too, and a null identity skips the object search in favour of the name.
    const CBank* bank = ptree->GetBankAt(static_cast<int>(mBankIndex));
    const CSubBank* subBank = bank != nullptr ? bank->GetSubBankAt(static_cast<int>(mSubBankIndex)) : nullptr;
    mSelectedItems[0] = bank;
    mSelectedItems[1] = subBank;
    mSelectedItems[2] = subBank != nullptr ? subBank->GetPresetAt(static_cast<int>(mPresetIndex)) : nullptr;
}

// Runs with the selection and the tree's lock held, from the hold's release. No preset is loaded:
// the indices just follow items that moved.
void Quorx::RefreshSelectionHeld()
{
    // Duplicate names are allowed: the entry that still is the selected object with its name; else
    // the selected index while it has the name; else the nearest entry of that name. An entry
    // whose name went keeps its index.
    mNbBanks = Count(ptree->GetNbrFichiers());
    // The object is tried first because an index can still show the right name on the wrong entry:
    // if the selected "Init" moves from 2 to 4 and another "Init" lands on 2, the name alone would
    // keep 2, while the noted object gives 4.
    int64_t found = FindItem(
        mNbBanks, mBankIndex, mCurrentNames[0], mSelectedItems[0],
        [](int64_t i) -> const void* { return ptree->GetBankAt(static_cast<int>(i)); },
        [](int64_t i) { return ptree->lectureNomFichier(static_cast<int>(i)); });
    if (found >= 0)
        mBankIndex = found;
    // Taken after the bank index has settled, since the sub-bank and preset lists below are those
    // of the bank where it is now.
    const int bank = static_cast<int>(mBankIndex);
    const CBank* bankObject = ptree->GetBankAt(bank);
    mNbSubBanks = Count(ptree->GetNbrBanque(bank));
    found = FindItem(
        mNbSubBanks, mSubBankIndex, mCurrentNames[1], mSelectedItems[1],
        [bankObject](int64_t i) -> const void*
        { return bankObject != nullptr ? bankObject->GetSubBankAt(static_cast<int>(i)) : nullptr; },
        [bank](int64_t i) { return ptree->lectureNomBanque(bank, static_cast<int>(i)); });
    if (found >= 0)
        mSubBankIndex = found;
    const int subBank = static_cast<int>(mSubBankIndex);
    const CSubBank* subBankObject = bankObject != nullptr ? bankObject->GetSubBankAt(subBank) : nullptr;
    mNbPresets = Count(ptree->GetNbrInstrument(bank, subBank));
    found = FindItem(
        mNbPresets, mPresetIndex, mCurrentNames[2], mSelectedItems[2],
        [subBankObject](int64_t i) -> const void*
        { return subBankObject != nullptr ? subBankObject->GetPresetAt(static_cast<int>(i)) : nullptr; },
        [bank, subBank](int64_t i)
        { return ptree->lectureNomInstrument(bank, subBank, static_cast<int>(i)); });
    if (found >= 0)
        mPresetIndex = found;
    // Noted after all three indices have settled, so that the next refresh starts from the entries
    // selected now.
    RememberSelectedItems();
    // The stored fractions are the selection a later re-application or chunk restores.
    PublishSelection();
}

void Quorx::RefreshSelection()
{
    // Run by the hold's release: now when the selection is free, else by its holder.
    mRefreshPending = true;
    // The request is set before this attempt: were it set after a failed one, the holder could
    // have let go in between and nobody would run it. If the attempt fails, the temporary's
    // destructor does nothing and the flag stays for the holder; a nested hold leaves it to the
    // outermost.
    SelectionHold hold(*this, std::try_to_lock);
}

void Quorx::BankListChanged()
{
    // All three notifications ask for the same full refresh, because it settles the levels from
    // the bank down and an edit at one level can change what the indices below it point to.
    RefreshSelection();
}
void Quorx::SubBankListChanged()
{
    RefreshSelection();
}
void Quorx::PresetListChanged()
{
    RefreshSelection();
}

// --- Sound-map preset walk ----------------------------------------------------------------------

int Quorx::getNextPresetID(int id) const
{
    if (ptree == nullptr)
        return -1;
    // The static pointer is copied to a local so that the lambdas can capture it. They let
    // nextPresetID ask for the counts it needs without knowing the tree.
    const PresetTree* tree = ptree;
    const PresetCounts counts{
        [tree] { return tree->GetNbrFichiers(); }, [tree](int bank) { return tree->GetNbrBanque(bank); },
        [tree](int bank, int subBank) { return tree->GetNbrInstrument(bank, subBank); }};
    return nextPresetID(id, counts);
}

void Quorx::loadPreset(int id)
{
    // The three decoded parts are bank, sub-bank and preset. Going through SetIndicePreset means a
    // part out of range is wrapped to an existing entry, whereas the name queries below answer
    // empty for it.
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    SetIndicePreset(a, b, c);
}

// The walk yields preset 0 of an empty sub-bank: the names of what does not exist are empty.
juce::String Quorx::getPresetName(int id)
{
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    // The map builder asks from its worker thread: copy under the tree's lock, since another
    // instance may rename or reload meanwhile.
    char name[256] = {};
    // The bank is checked here and the rest by the copy, whose nonzero result means there is no
    // name. The 256-byte buffer gives the map longer names than the 23 bytes kept for the
    // selection.
    if (ptree == nullptr || a < 0 || a >= ptree->GetNbrFichiers()
        || ptree->CopyPresetName(a, b, c, name, int(sizeof name)) != 0)
        return {};
    return juce::String::fromUTF8(name);
}

juce::String Quorx::getPresetAuthor(int id)
{
    // The author shown for a preset is the name of its bank, so the sub-bank and preset parts of
    // the id play no role.
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    char name[256] = {};
    if (ptree == nullptr || a < 0 || a >= ptree->GetNbrFichiers()
        || ptree->CopyBankName(a, name, int(sizeof name)) != 0)
        return {};
    return juce::String::fromUTF8(name);
}

int Quorx::getPresetInstrument(int id)
{
    // The instrument category is derived from the sub-bank's name, so presets of one sub-bank
    // share it. 0 is the answer when there is no such sub-bank.
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    char name[256] = {};
    if (ptree == nullptr || a < 0 || a >= ptree->GetNbrFichiers()
        || ptree->CopySubBankName(a, b, name, int(sizeof name)) != 0)
        return 0;
    return lookupInstrument(name);
}

juce::String Quorx::getDefPresetCacheFName() const
{
    return cacheFileName(mPluginSpecific);
}

juce::String Quorx::getDefMapImageFName(bool absolute) const
{
    const juce::String relative = mapImageFileName(mPluginSpecific);
    if (!absolute)
        return relative;
    // The file object is owned here and freed on return; the path is copied into the local buffer
    // before that.
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(mPluginSpecific));
    char root[1024] = {};
    file->GetSavePath(root, int(sizeof root));
    const juce::String separator = mPluginSpecific != nullptr && !mPluginSpecific->pathSeparator.empty()
                                       ? mPluginSpecific->pathSeparator
                                       : "/";
    return juce::String::fromUTF8(root) + separator + relative;
}

void Quorx::programChanged()
{
    // The cast also covers a closed editor: a null pointer gives null, and the call is skipped as
    // it is for an editor without this interface.
    if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
        edit->programChanged();
}

void Quorx::closeSoundMap()
{
    if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
        edit->closeSoundMap();
}

// --- Data folder and preferences ----------------------------------------------------------------

juce::File Quorx::getPluginDataDirectory() const
{
    const char* key = mPluginSpecific != nullptr ? mPluginSpecific->registryKey.c_str() : "";
    return PluginDataDirectory::getPath("Quorx2", key, key);
}

juce::File Quorx::getFichierPreference() const
{
    return getPluginDataDirectory().getChildFile("QUORX2.prefs");
}

void Quorx::ReadModularControlMidi()
{
    if (mProgram == nullptr)
        return;
    // Nine floats, 1336 to 1344, get the centre value 0.5 before the preferences are looked up, so
    // the record holds usable tunings from the start.
    for (int i = kMasterTuneFloat; i <= kFirstDetuneFloat + 7; ++i)
        mProgram->floatAt(i) = 0.5f;
    mProgram->floatAt(kPopupOverFloat) = 0.0f;
    mProgram->floatAt(kPopupClicFloat) = 0.0f;

    auto& prefs = PreferencesManagerImplementation::getInstance();
    // The leading number of the text, "." as the decimal point whatever the locale; a text that is
    // not a number gives the fallback, a magnitude beyond the float range the largest float.
    auto read = [&prefs](const char* key, float fallback)
    {
        // Kept in a local because the raw UTF-8 pointer passed to the parser belongs to this
        // string and is valid while it lives.
        const juce::String text = prefs.getPrefValueIfExists(key);
        float value = fallback;
        if (!NumberText::ParseLeadingFloat(text.toRawUTF8(), text.getNumBytesAsUTF8(), &value))
            return fallback;
        return value;
    };
    // 0.5 is used in two cases: the text is no number, or it is a number that IsTuningValue
    // refuses. The pop-up values below skip this second check and fall back to 0.
    auto readTuning = [&read](const char* key)
    {
        const float value = read(key, 0.5f);
        return ParamIds::IsTuningValue(value) ? value : 0.5f;
    };
    mProgram->floatAt(kMasterTuneFloat) = readTuning(QuorxPrefs::kPrefMasterTune);
    for (int v = 0; v < 8; ++v)
        mProgram->floatAt(kFirstDetuneFloat + v) = readTuning(kDetuneKeys[v]);
    mProgram->floatAt(kPopupOverFloat) = read(QuorxPrefs::kPrefPopupOver, 0.0f);
    mProgram->floatAt(kPopupClicFloat) = read(QuorxPrefs::kPrefPopupClic, 0.0f);
}

// The counterpart of ReadModularControlMidi, with the same keys and floats, written as text. The
// values go out as the record has them, since the range check is made on reading.
void Quorx::WriteModularControlMidi()
{
    if (mProgram == nullptr)
        return;
    auto& prefs = PreferencesManagerImplementation::getInstance();
    prefs.setPrefValue(QuorxPrefs::kPrefMasterTune, juce::String(mProgram->floatAt(kMasterTuneFloat)));
    for (int v = 0; v < 8; ++v)
        prefs.setPrefValue(kDetuneKeys[v], juce::String(mProgram->floatAt(kFirstDetuneFloat + v)));
    prefs.setPrefValue(QuorxPrefs::kPrefPopupOver, juce::String(mProgram->floatAt(kPopupOverFloat)));
    prefs.setPrefValue(QuorxPrefs::kPrefPopupClic, juce::String(mProgram->floatAt(kPopupClicFloat)));
}
