// PresetTree: the process's one image of the preset library: banks, their sub-banks and presets,
// the virtual last bank "All" that gathers every sub-bank by name, the tree's listeners, the
// parameter files of a preset, and the tree cache "pqtz.dat" the tree is written to.
//
// Threads: the editor, host threads and the audio thread (a MIDI program change) share the tree.
// Every query takes the tree's lock shared for its own duration; edits take it alone. A caller
// that keeps a returned pointer or name, or asks several questions that must agree, holds a
// ReadLock (or, on the audio thread, a TryReadLock, and skips the change for this buffer when it
// fails) around them; the Copy... queries copy a name out under the lock instead. Listeners are
// told on the changing thread after the edit's lock is released.
#pragma once

#include "PresetModel.h"
#include "PresetTreeListener.h"
#include "PresetTreeLock.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCPFileIO;
class CChunk;
class PluginSpecific;

class PresetTree
{
  public:
    static constexpr int kTextSize = 512; // the name and count buffer, without its terminator

    // Holds the tree's lock shared for the object's life; re-entrant on one thread.
    class ReadLock
    {
      public:
        explicit ReadLock(const PresetTree& tree) : ReadLock(tree, false) {}
        ~ReadLock()
        {
            if (mHeld)
                mLock->LeaveShared();
        }
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;

      protected:
        ReadLock(const PresetTree& tree, bool tryOnly)
            : mLock(&tree.mLock), mHeld(mLock->EnterShared(tryOnly))
        {
        }
        PresetTreeLock* mLock;
        bool mHeld;
    };

    // The audio thread's form: never waits. False when an edit holds the tree right now.
    class TryReadLock : public ReadLock
    {
      public:
        explicit TryReadLock(const PresetTree& tree) : ReadLock(tree, true) {}
        explicit operator bool() const { return mHeld; }
    };

    // Holds the tree alone (edits). Never taken on the audio thread, never inside a ReadLock.
    class WriteLock
    {
      public:
        explicit WriteLock(PresetTree& tree) : mLock(&tree.mLock) { mLock->EnterExclusive(); }
        ~WriteLock() { mLock->LeaveExclusive(); }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

      private:
        PresetTreeLock* mLock;
    };

    // Reads the library (the start-up marker check, then the cache or the folder scan) and
    // gathers the All bank.
    explicit PresetTree(PluginSpecific* specific);
    // Writes the cache afresh from the folders, then releases the banks still listed.
    ~PresetTree();
    PresetTree(const PresetTree&) = delete;
    PresetTree& operator=(const PresetTree&) = delete;

    // --- Counts and names. Bank index == bank count denotes the All bank --------------------------
    CBank* GetBankAt(int index) const;
    CBank* GetBankAll() const { return mBankAll.get(); }
    int GetNbBank() const;
    int GetNbrFichiers() const;
    int GetNbrBanque(int bank) const;
    int GetNbSubBank(long bank) const { return GetNbrBanque(static_cast<int>(bank)); }
    int GetNbrInstrument(int bank, int subBank) const;
    int GetNbPresets(long bank, long subBank) const
    {
        return GetNbrInstrument(static_cast<int>(bank), static_cast<int>(subBank));
    }
    const char* lectureNomFichier(int bank) const;
    const char* GetBankName(int bank) const { return lectureNomFichier(bank); }
    const char* lectureNomBanque(int bank, int subBank) const;
    const char* GetSubBankName(int bank, int subBank) const { return lectureNomBanque(bank, subBank); }
    const char* lectureNomInstrument(int bank, int subBank, int preset) const;
    const char* GetPresetName(int bank, int subBank, int preset) const
    {
        return lectureNomInstrument(bank, subBank, preset);
    }
    bool IsBankWritable(int bank) const;
    int SearchBankName(const char* name) const;
    // "save/P<n>", relative to the product data folder.
    std::string getBankPath(int n) const;

    // The texts the name queries give ("All", "Error" included), copied under the lock and cut to
    // capacity - 1 bytes; 0 when the entry exists, else -1.
    int CopyBankName(int bank, char* out, int capacity) const;
    int CopySubBankName(int bank, int subBank, char* out, int capacity) const;
    int CopyPresetName(int bank, int subBank, int preset, char* out, int capacity) const;
    // The folder numbers of a listed preset: its own for a real bank, its origin for the All bank.
    // 0, or -1 when the preset does not exist.
    int GetPresetOrigin(int bank, int subBank, int preset, int& originBank, int& originSubBank,
                        int& originPreset) const;

    // --- A preset's parameter files, by folder numbers (the All bank's index is not one) -----------
    // An open file access object the caller closes and deletes, or null when the file does not open.
    CCPFileIO* OuvrirFichierSinglePatchLecture(long bank, long subBank, long preset, long patch) const;
    CCPFileIO* OuvrirFichierMultiPatchLecture(long bank, long subBank, long preset) const;
    // Writing replaces the old file only when the new one is complete (on Close).
    CCPFileIO* OuvrirFichierSinglePatchEcriture(long bank, long subBank, long preset, long patch) const;
    CCPFileIO* OuvrirFichierMultiPatchEcriture(long bank, long subBank, long preset) const;

    // --- Banks ------------------------------------------------------------------------------------
    // The bank's own index becomes the bank count and the tree owns it; with createFolder its
    // folder and name file are made. No rebuild of the All bank, no notification.
    void AddBank(CBank* bank, bool createFolder = false);
    // save/P<n> and its name file; the Mkdir failure, -1 when the name file cannot be written, or 0.
    int CreateBankFile(const char* name, int n);
    // Factory banks first, then by name (bytes as unsigned values): a strict weak ordering.
    static bool CompareBanks(const CBank* a, const CBank* b);
    // Stable sort of the banks, renumbering of their folders, rebuild of the All bank; 0.
    int Sort();
    long SortFiles();
    int RenameFileTemp(int oldNumber, int newNumber);
    int RenameFile(int n);

    // --- Editing (PresetTreeEdit.cpp): disk and memory together; each ends with a rebuild of the All
    // bank and a notification. Indices are list positions (= folder numbers); -1 for a missing item.
    // Name buffers of the creating calls must hold kUniqueNameSize bytes: they receive the unique
    // name given to the new item. A new item never takes a folder that exists already (that of an
    // item hidden behind a name file that cannot be opened): the call then changes nothing and
    // answers kFileIORefused.
    static constexpr int kUniqueNameSize = 128;
    // The first of R, R0, R1, ... (Default0, Default1, ... for an empty R) that no bank has.
    void MakeUniqueBankName(const char* requested, char (&out)[kUniqueNameSize]) const;
    long CreerRepertoireFichier(char* bankName, char* subBankName, char* presetName);

    int CreerRepertoireBanque(char* subBankName, char* presetName, int bank);
    int CreerRepertoireInstrument(char* presetName, int bank, int subBank);
    // Renaming: no uniqueness test; the name in memory changes even when its file cannot be written.
    int EcritureNomFichier(char* name, int bank);
    int EcritureNomBanque(char* name, int bank, int subBank);
    int EcritureNomInstrument(char* name, int bank, int subBank, int preset);
    int SetBankFileName(char* name, int n);
    int SetSubBankFileName(char* name, int bank, int subBank);
    int SetPresetFileName(char* name, int bank, int subBank, int preset);
    long SuprimeRepertoireFichier(int bank);
    long DeleteBank(int bank) { return SuprimeRepertoireFichier(bank); }
    void RemoveBank(int bank);
    int DeleteBankFile(int bank);
    int SuprimeRepertoireBanque(int bank, int subBank);
    int DeleteSubBank(int bank, int subBank) { return SuprimeRepertoireBanque(bank, subBank); }
    void SuprimeRepertoireInstrument(int bank, int subBank, int preset);
    void DeletePreset(int bank, int subBank, int preset) { SuprimeRepertoireInstrument(bank, subBank, preset); }
    void CopyPresetFile(int srcBank, int srcSubBank, int dstBank, int dstSubBank);
    void CopySubBankFile(int srcBank, int dstBank);

    // --- Listeners: called in registration order on the calling thread; never owned ----------------
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);
    void NotifyBankList();
    void NotifySubBankList();
    void NotifyPresetList();
    void CleanListeners();
    int GetNbListeners() const;

    // --- The All bank -----------------------------------------------------------------------------
    int FillSubBankAll(int bank);
    int FillPresetBankAll(int bank, int subBank, CSubBank* source, CSubBank* target);
    int FillBankAll();
    int RefreshBankAll();

    void ClearAll();
    void CleanBanks();

    // --- Tree cache and session markers -----------------------------------------------------------
    // The cache file written from the folders (with build: the banks made as they are written).
    int BuildTreeFile(bool build);
    int BuildTreeFile(CCPFileIO* file, bool build);
    int BuildBankCacheFile(int n, bool build);
    int BuildSubBankCacheFile(CBank* bank, int n, int m);
    int BuildPresetCacheFile(int n, CSubBank* subBank, int m, int k);
    // Obtains the tree: the cache when it opens (and no rebuild is asked), else the scan.
    int BuildTreeCache();
    // The cache reader, over an open file.
    int BuildTreeCache(CCPFileIO* file);
    int BuildBankCache(int n);
    int BuildSubBankCache(CBank* bank);
    int BuildPresetCache(CSubBank* subBank);
    // "session.dat" present: it is deleted and the cache kept; else the cache is deleted. 0.
    int CheckSessionFileLaunch();
    long UpdateSessionTree() { return 0; }
    long FileSessionModified() { return 0; }
    // Four characters and a terminator.
    const char* GetVersion() const { return mVersion; }
    bool IsRebuildSet() const { return mRebuild; }

  private:
    enum class Notice
    {
        BankList,
        SubBankList,
        PresetList
    };
    void Notify(Notice notice);
    CBank* BankAt(int index) const; // the caller holds the lock
    int NameCopy(const char* text, bool found, char* out, int capacity) const;
    CCPFileIO* OpenPresetFile(long bank, long subBank, long preset, const char* file, const char* mode) const;
    void DeleteBanks();
    // Reads one token of an open name file into the text buffer; the token's length.
    size_t ReadToken(CCPFileIO& file);
    void WriteRecord(const char* id, const char* data, size_t length);
    void WriteCount(const char* id, int count);
    void ObtainTree();
    void RecoverLeftoverFolders();
    // Editing steps under the caller's write lock, without notification (PresetTreeEdit.cpp).
    CBank* RealBankAt(int bank) const; // null for the All bank's index and outside the list
    int CreateSubBankStep(char* subBankName, char* presetName, int bank);
    int CreatePresetStep(char* presetName, int bank, int subBank);
    // Empties the bank list into dropped (the caller releases it once the All bank is rebuilt) and
    // scans the folders again, writing the cache afresh.
    void ReloadFromFolders(std::vector<CBank*>& dropped);

    PluginSpecific* mSpecific; // not owned
    std::vector<CBank*> mBanks;
    std::vector<PresetTreeListener*> mListeners;
    std::unique_ptr<CBank> mBankAll;
    char mVersion[5] = {'0', '0', '0', '0', '\0'};
    std::unique_ptr<char[]> mText; // kTextSize bytes and a terminator
    std::unique_ptr<CChunk> mCacheRecord;
    bool mRebuild = false;

    mutable PresetTreeLock mLock;
    // Held while listeners are called, so that a listener removed on another thread is never
    // called after its removal returned. Re-entrant: a listener may register or remove listeners.
    mutable std::recursive_mutex mListenerMutex;
};
