// PresetTree: lookups over the bank lists, the All bank, the listeners, a preset's parameter
// files and the ordering and renumbering of the bank folders.
#include "PresetTree.h"

#include "CPFileIO.h"
#include "Chunk.h"
#include "PluginSpecific.h"
#include "PresetFolders.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace
{
// The All bank is not in mBanks; it answers at the position just after the last bank.
constexpr const char* kAllBankName = "All";
// Returned by the lecture... methods instead of null. A real name could read the same, so use the
// result of the Copy...Name methods to tell a missing entry from a found one.
constexpr const char* kErrorName = "Error";
} // namespace

PresetTree::PresetTree(PluginSpecific* specific)
    : mSpecific(specific), mText(new char[kTextSize + 1]()), mCacheRecord(new CChunk())
{
    // FillBankAll takes the write lock again on this thread, so the lock has to allow nesting;
    // much of this class relies on that.
    WriteLock lock(*this);
    // The All bank must exist before FillBankAll, which adds its sub-banks to it.
    mBankAll = std::make_unique<CBank>(kAllBankName, false, mSpecific);
    ObtainTree();
    FillBankAll();
}

PresetTree::~PresetTree()
{
    WriteLock lock(*this);
    // Runs while the banks are still in memory; DeleteBanks has to stay last.
    BuildTreeFile(false);
    DeleteBanks();
}

//==============================================================================
// Counts and names

CBank* PresetTree::BankAt(int index) const
{
    // With 3 banks, positions 0 to 2 are the banks, 3 is the All bank and 4 gives null. This
    // method takes no lock itself, so the caller must hold one.
    if (mBankAll == nullptr || index < 0 || size_t(index) > mBanks.size())
        return nullptr;
    if (size_t(index) == mBanks.size())
        return mBankAll.get();
    return mBanks[size_t(index)];
}

// The lock covers only the lookup. The pointer remains the tree's property and dangles once
// DeleteBanks has run.
CBank* PresetTree::GetBankAt(int index) const
{
    ReadLock lock(*this);
    return BankAt(index);
}

int PresetTree::GetNbBank() const
{
    ReadLock lock(*this);
    return static_cast<int>(mBanks.size());
}

// Counts the All bank too: with 3 banks this gives 4 where GetNbBank gives 3, and the last valid
// position is the All bank's.
int PresetTree::GetNbrFichiers() const
{
    ReadLock lock(*this);
    return static_cast<int>(mBanks.size()) + 1;
}

int PresetTree::GetNbrBanque(int bank) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    // An unknown bank counts as 0 here, while GetNbrInstrument reports it as -1.
    return b == nullptr ? 0 : b->GetNbSubBank();
}

int PresetTree::GetNbrInstrument(int bank, int subBank) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    if (b == nullptr)
        return -1;
    const CSubBank* s = b->GetSubBankAt(subBank);
    // The All bank has no sub-banks at all when the banks are empty, so a missing one there counts
    // as holding 0 presets rather than as an error.
    if (s == nullptr)
        return b == mBankAll.get() ? 0 : -1;
    return s->GetNbPresets();
}

// The text belongs to the bank and lasts only until the bank is renamed or deleted. CopyBankName
// gives the caller a copy made under the lock.
const char* PresetTree::lectureNomFichier(int bank) const
{
    ReadLock lock(*this);
    if (bank == int(mBanks.size()))
        return kAllBankName;
    const CBank* b = BankAt(bank);
    return b == nullptr ? kErrorName : b->GetName();
}

const char* PresetTree::lectureNomBanque(int bank, int subBank) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    return s == nullptr ? kErrorName : s->GetName();
}

const char* PresetTree::lectureNomInstrument(int bank, int subBank, int preset) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    const CPreset* p = s == nullptr ? nullptr : s->GetPresetAt(preset);
    return p == nullptr ? kErrorName : p->GetName();
}

bool PresetTree::IsBankWritable(int bank) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    // The All bank is ruled out by identity, whatever its own flag says.
    return b != nullptr && b != mBankAll.get() && b->IsWritable();
}

// Only the real banks are searched, so "All" gives -1 unless one of them bears that name. With
// duplicates the lowest position wins.
int PresetTree::SearchBankName(const char* name) const
{
    if (name == nullptr)
        return -1;
    ReadLock lock(*this);
    for (size_t i = 0; i < mBanks.size(); ++i)
        if (std::strcmp(mBanks[i]->GetName(), name) == 0)
            return int(i);
    return -1;
}

// Built from the number alone, without a look at mBanks, so it also works for a folder whose bank
// is not in the list.
std::string PresetTree::getBankPath(int n) const
{
    return PresetFolders::BankFolder(mSpecific, n);
}

// Copies at most capacity - 1 bytes: "Strings" with capacity 5 becomes "Stri" and still returns 0.
// For a missing entry the caller gets the error text as well as -1; a null buffer or a capacity
// below 1 gets nothing written.
int PresetTree::NameCopy(const char* text, bool found, char* out, int capacity) const
{
    if (out == nullptr || capacity <= 0)
        return -1;
    const size_t length = strnlen(text, size_t(capacity - 1));
    std::memcpy(out, text, length);
    out[length] = '\0';
    return found ? 0 : -1;
}

int PresetTree::CopyBankName(int bank, char* out, int capacity) const
{
    // Held over both the existence test and the copy, so the result code and the text describe the
    // same state of the tree. The name lookup takes a second read lock inside this one.
    ReadLock lock(*this);
    const bool found = BankAt(bank) != nullptr;
    return NameCopy(lectureNomFichier(bank), found, out, capacity);
}

int PresetTree::CopySubBankName(int bank, int subBank, char* out, int capacity) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    const bool found = b != nullptr && b->GetSubBankAt(subBank) != nullptr;
    return NameCopy(lectureNomBanque(bank, subBank), found, out, capacity);
}

int PresetTree::CopyPresetName(int bank, int subBank, int preset, char* out, int capacity) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    const bool found = s != nullptr && s->GetPresetAt(preset) != nullptr;
    return NameCopy(lectureNomInstrument(bank, subBank, preset), found, out, capacity);
}

int PresetTree::GetPresetOrigin(int bank, int subBank, int preset, int& originBank, int& originSubBank,
                                int& originPreset) const
{
    ReadLock lock(*this);
    const CBank* b = BankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    const CPreset* p = s == nullptr ? nullptr : s->GetPresetAt(preset);
    // On -1 the three output arguments keep the values the caller gave them.
    if (p == nullptr)
        return -1;
    // A position in the All bank says nothing about folders, so the origin stored by
    // FillPresetBankAll is used. A preset listed there at position 5 may give bank 2, sub-bank 0,
    // preset 3.
    if (b == mBankAll.get())
    {
        originBank = p->GetOriginBank();
        originSubBank = p->GetOriginSubBank();
        originPreset = p->GetOriginPreset();
    }
    else
    {
        // Outside the All bank, the objects' own stored indices are returned, not the arguments.
        originBank = b->GetIndex();
        originSubBank = s->GetIndex();
        originPreset = p->GetIndex();
    }
    return 0;
}

//==============================================================================
// A preset's parameter files

CCPFileIO* PresetTree::OpenPresetFile(long bank, long subBank, long preset, const char* file,
                                      const char* mode) const
{
    // Negative numbers are refused before a path is built from them.
    if (bank < 0 || subBank < 0 || preset < 0)
        return nullptr;
    const std::string path = PresetFolders::Join(
        mSpecific, PresetFolders::PresetFolder(mSpecific, getBankPath(int(bank)), subBank, preset), file);
    // The unique_ptr frees the file object on the failure path; on success release() hands it to
    // the caller, who must close and delete it.
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mSpecific));
    if (io->Open(path.c_str(), mode) != 0)
    {
        io->Close();
        return nullptr;
    }
    return io.release();
}

CCPFileIO* PresetTree::OuvrirFichierSinglePatchLecture(long bank, long subBank, long preset, long patch) const
{
    if (patch < 0)
        return nullptr;
    return OpenPresetFile(bank, subBank, preset,
                          PresetFolders::Numbered(CCPFileIO::SINGLE_NAME, patch).c_str(), "rb");
}

CCPFileIO* PresetTree::OuvrirFichierMultiPatchLecture(long bank, long subBank, long preset) const
{
    // Read in mode "rt", while OuvrirFichierMultiPatchEcriture uses "wb": check a change to line
    // ends on one side against the other.
    return OpenPresetFile(bank, subBank, preset, CCPFileIO::PARAMETERS_NAME, "rt");
}

CCPFileIO* PresetTree::OuvrirFichierSinglePatchEcriture(long bank, long subBank, long preset,
                                                        long patch) const
{
    if (patch < 0)
        return nullptr;
    return OpenPresetFile(bank, subBank, preset,
                          PresetFolders::Numbered(CCPFileIO::SINGLE_NAME, patch).c_str(), "wb");
}

CCPFileIO* PresetTree::OuvrirFichierMultiPatchEcriture(long bank, long subBank, long preset) const
{
    return OpenPresetFile(bank, subBank, preset, CCPFileIO::PARAMETERS_NAME, "wb");
}

//==============================================================================
// Banks

void PresetTree::AddBank(CBank* bank, bool createFolder)
{
    if (bank == nullptr)
        return;
    WriteLock lock(*this);
    const int n = static_cast<int>(mBanks.size());
    bank->SetIndex(n);
    mBanks.push_back(bank);
    if (createFolder)
        CreateBankFile(bank->GetName(), n);
}

int PresetTree::CreateBankFile(const char* name, int n)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mSpecific));
    const std::string root = PresetFolders::Root(mSpecific);
    // The result is ignored because the root usually exists already; if it could not be made, the
    // next Mkdir reports the problem.
    io->Mkdir("", root.c_str());
    const int made = io->Mkdir(root.c_str(), PresetFolders::Numbered(CCPFileIO::FICHIER_STRING, n).c_str());
    if (made != 0)
        return made;
    const std::string path = PresetFolders::Join(mSpecific, getBankPath(n), CCPFileIO::PRESET_NAME);
    if (io->Open(path.c_str(), "w") != 0)
    {
        io->Close();
        return -1;
    }
    // A null or empty name writes nothing, but the name file has been opened for writing all the
    // same.
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    const int written = length > 0 ? io->Write(name, int(length), 1) : 0;
    // Closed whatever the write returned, and its own result counts too, so an error that shows up
    // only on closing is still reported.
    const int closed = io->Close();
    return written != 0 || closed != 0 ? -1 : 0;
}

// Factory banks come before writable ones, whatever their names: a factory "Z" precedes a writable
// "A". Within a kind, byte order decides.
bool PresetTree::CompareBanks(const CBank* a, const CBank* b)
{
    // Kind first, so that the test is a strict weak ordering (the stable sort needs one).
    if (a->IsFactory() != b->IsFactory())
        return a->IsFactory();
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}

int PresetTree::Sort()
{
    {
        WriteLock lock(*this);
        // Being stable, the sort leaves banks of the same kind and name in their present order.
        std::stable_sort(mBanks.begin(), mBanks.end(), CompareBanks);
        // The order of these steps matters: the folders are renumbered from the sorted list, and
        // the All bank comes last because its origins store positions in that list. Listeners are
        // not told here; that has to wait until the write lock is gone.
        SortFiles();
        RefreshBankAll();
    }
    return 0;
}

long PresetTree::SortFiles()
{
    WriteLock lock(*this);
    PresetFolders::Renumber(mSpecific, mBanks, PresetFolders::Root(mSpecific), CCPFileIO::FICHIER_STRING);
    return 0;
}

// First of two passes: the folder moves to a name without the usual prefix, and RenameFile then
// puts the prefix back. To swap 0 and 1, both first take the unprefixed names 1 and 0; renaming 0
// straight to 1 would meet the folder already there.
int PresetTree::RenameFileTemp(int oldNumber, int newNumber)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mSpecific));
    return io->Rename(PresetFolders::Root(mSpecific).c_str(),
                      PresetFolders::Numbered(CCPFileIO::FICHIER_STRING, oldNumber).c_str(),
                      PresetFolders::Numbered(nullptr, newNumber).c_str());
}

int PresetTree::RenameFile(int n)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mSpecific));
    return io->Rename(PresetFolders::Root(mSpecific).c_str(), PresetFolders::Numbered(nullptr, n).c_str(),
                      PresetFolders::Numbered(CCPFileIO::FICHIER_STRING, n).c_str());
}

//==============================================================================
// Listeners

void PresetTree::AddPresetTreeListener(PresetTreeListener* listener)
{
    // The listeners have a mutex of their own, apart from the tree lock. It is recursive because a
    // listener may come back here from a callback while Notify holds it. Duplicates are kept: a
    // listener added twice is told twice.
    std::lock_guard<std::recursive_mutex> guard(mListenerMutex);
    mListeners.push_back(listener);
}

// Called from another thread, this waits until a running notice is over, so on return the listener
// is not in the middle of a callback. One call removes one registration.
void PresetTree::RemovePresetTreeListener(PresetTreeListener* listener)
{
    std::lock_guard<std::recursive_mutex> guard(mListenerMutex);
    const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found != mListeners.end())
        mListeners.erase(found);
}

void PresetTree::CleanListeners()
{
    std::lock_guard<std::recursive_mutex> guard(mListenerMutex);
    mListeners.clear();
}

int PresetTree::GetNbListeners() const
{
    std::lock_guard<std::recursive_mutex> guard(mListenerMutex);
    return static_cast<int>(mListeners.size());
}

void PresetTree::Notify(Notice notice)
{
    // A listener reads the tree: telling it while this thread holds the tree alone could meet a
    // notice in progress on another thread that waits for the tree.
    jassert(!mLock.IsHeldExclusivelyByThisThread());
    std::lock_guard<std::recursive_mutex> guard(mListenerMutex);
    // A listener may add or remove listeners while it is told: each one registered when the
    // notice began is told, unless it has left by the time its turn comes.
    const std::vector<PresetTreeListener*> listeners = mListeners;
    for (PresetTreeListener* listener : listeners)
    {
        // Only the pointer value is compared, so a listener that was removed and destroyed during
        // this notice is not touched.
        if (listener == nullptr ||
            std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
            continue;
        switch (notice)
        {
        case Notice::BankList:
            listener->BankListChanged();
            break;
        case Notice::SubBankList:
            listener->SubBankListChanged();
            break;
        case Notice::PresetList:
            listener->PresetListChanged();
            break;
        }
    }
}

void PresetTree::NotifyBankList()
{
    Notify(Notice::BankList);
}

void PresetTree::NotifySubBankList()
{
    Notify(Notice::SubBankList);
}

void PresetTree::NotifyPresetList()
{
    Notify(Notice::PresetList);
}

//==============================================================================
// The All bank

int PresetTree::FillPresetBankAll(int bank, int subBank, CSubBank* source, CSubBank* target)
{
    if (source == nullptr || target == nullptr)
        return -1;
    WriteLock lock(*this);
    for (int i = 0; i < source->GetNbPresets(); ++i)
    {
        CPreset* preset = source->GetPresetAt(i);
        preset->SetOrigin(bank, subBank, i);
        target->AddPresetAll(preset);
    }
    return 0;
}

int PresetTree::FillSubBankAll(int bank)
{
    WriteLock lock(*this);
    if (bank < 0 || size_t(bank) >= mBanks.size())
        return -1;
    const CBank* b = mBanks[size_t(bank)];
    for (int j = 0; j < b->GetNbSubBank(); ++j)
    {
        CSubBank* source = b->GetSubBankAt(j);
        if (source == nullptr)
            return -1;
        // Sub-banks with the same name are merged across banks. If banks 0 and 1 each have a
        // "Bass" with 4 and 3 presets, the All bank shows one "Bass" with 7, and its position 5
        // has origin bank 1, preset 1.
        const int found = mBankAll->SearchSubBankName(source->GetName());
        CSubBank* target = found >= 0 ? mBankAll->GetSubBankAt(found) : nullptr;
        if (target == nullptr)
        {
            // The All bank's sub-banks refer to the banks' presets and never own them.
            target = new CSubBank(source->GetName(), false, mSpecific);
            // Called without a folder, so nothing is made on disk. The All bank owns this sub-bank
            // object, though not the presets in it.
            mBankAll->AddSubBank(target);
        }
        FillPresetBankAll(bank, j, source, target);
    }
    return 0;
}

int PresetTree::FillBankAll()
{
    WriteLock lock(*this);
    // The first failing bank ends the loop and its code is returned; what was added before it
    // stays in the All bank.
    for (int i = 0; i < static_cast<int>(mBanks.size()); ++i)
        if (const int result = FillSubBankAll(i); result != 0)
            return result;
    return 0;
}

// Filling only appends, so the old lists must go first. Run this after a change to the order or
// content of the banks, or the All bank keeps outdated origins and may point to deleted presets.
int PresetTree::RefreshBankAll()
{
    WriteLock lock(*this);
    mBankAll->ClearSubBanks(); // its sub-banks drop their references, the presets stay
    return FillBankAll();
}

//==============================================================================
// Life

void PresetTree::DeleteBanks()
{
    // The All bank refers to the banks' presets: its lists go first.
    mBankAll->ClearSubBanks();
    // Deleting a bank takes its sub-banks with it, and the presets those own.
    for (CBank* bank : mBanks)
        delete bank;
    // The All bank object itself stays, so with no banks left it answers at position 0.
    mBanks.clear();
}

// The tree lock is released inside CleanBanks before the listener mutex is taken. Holding both in
// this order could deadlock with Notify, which holds the mutex while listeners read the tree.
void PresetTree::ClearAll()
{
    CleanBanks();
    CleanListeners();
}

void PresetTree::CleanBanks()
{
    WriteLock lock(*this);
    DeleteBanks();
}
