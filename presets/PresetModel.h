// CParam, CAttribut, CPatch, CPreset, CSubBank, CBank: the in-memory image of the preset library
// (bank = Fichier, sub-bank = Banque, preset = Instrument) and the folder operations of banks and
// sub-banks (B<n> and I<k> folders with their name files).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCPFileIO;
class CChunk;
class PluginSpecific;

// One stored parameter line: a keyword and its value text, each at most 255 bytes.
class CParam
{
  public:
    static constexpr int kMaxText = 255;

    CParam();
    // Takes both texts only when each fits (at most 255 bytes); otherwise both stay empty.
    CParam(const char* id, const char* value);
    CParam(const CParam& other) = default;
    CParam& operator=(const CParam& other) = default;

    // -1 (text unchanged) for null or more than 255 bytes.
    int SetID(const char* id);
    int SetValue(const char* value);
    const char* GetID() const { return mId; }
    const char* GetValue() const { return mValue; }

  private:
    char mId[kMaxText + 1];
    char mValue[kMaxText + 1];
};

// One preset attribute ("@ATTR key=value"); both texts are null in a default-made attribute.
class CAttribut
{
  public:
    CAttribut() = default;
    CAttribut(const char* key, const char* value);
    CAttribut(const CAttribut& other);
    CAttribut& operator=(const CAttribut&) = delete;

    void SetAttr(const char* key);
    void SetValue(const char* value);
    const char* GetAttr() const { return mKey.get(); }
    const char* GetValue() const { return mValue.get(); }

  private:
    std::unique_ptr<char[]> mKey;
    std::unique_ptr<char[]> mValue;
};

// One single-patch file of a preset: its lines and its file name ("Patch<n>").
class CPatch
{
  public:
    CPatch() = default;
    CPatch(const CPatch& other);
    CPatch& operator=(const CPatch&) = delete;
    ~CPatch();

    int SetName(const char* name);
    const char* GetName() const { return mName.c_str(); }
    void AddParam(CParam* param);
    int GetNbParams() const { return static_cast<int>(mParams.size()); }
    CParam* GetParamAt(int index) const;
    // Takes the pointer out of the list without deleting it; 0, or -1 for an index outside the list.
    int RemoveParamAt(int index);
    void ClearParams();

  private:
    std::vector<CParam*> mParams;
    std::string mName;
};

class CPreset
{
  public:
    // Longest "@ATTR" key or value kept (a working buffer of 136 bytes with its terminator).
    static constexpr int kMaxAttributText = 135;

    CPreset() = default;
    explicit CPreset(const char* name) : mName(name != nullptr ? name : "") {}
    // Name, own index and deep copies of the lists; the copy has no origin.
    CPreset(const CPreset& other);
    CPreset& operator=(const CPreset&) = delete;
    ~CPreset();

    int SetName(const char* name);
    const char* GetName() const { return mName.c_str(); }
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }

    // Where a preset reached through the All bank lives: bank, sub-bank and preset folder numbers.
    void SetOrigin(int bank, int subBank, int preset);
    int GetOriginBank() const { return mOriginBank; }
    int GetOriginSubBank() const { return mOriginSubBank; }
    int GetOriginPreset() const { return mOriginPreset; }

    void AddParam(CParam* param);
    void AddAttribut(CAttribut* attribut);
    void AddPatch(CPatch* patch);
    int GetNbParams() const { return static_cast<int>(mParams.size()); }
    int GetNbAttributs() const { return static_cast<int>(mAttributs.size()); }
    int GetNbPatchs() const { return static_cast<int>(mPatches.size()); }
    CParam* GetParamAt(int index) const;
    CAttribut* GetAttributAt(int index) const;
    CPatch* GetPatchAt(int index) const;
    int RemoveParamAt(int index);
    int RemoveAttributAt(int index);
    int RemovePatchAt(int index);
    void CleanAttributs();

    bool IsAttrExisting(const char* key) const;
    // "key=value" (split at the first "="): appended unless the key exists; -1 without "=".
    int ConsiderAttribut(const char* text);
    // The first attribute with this key takes the value; a new key is appended. 0.
    int SetAttrValue(const char* key, const char* value);

  private:
    std::vector<CParam*> mParams;
    std::vector<CAttribut*> mAttributs;
    std::vector<CPatch*> mPatches;
    int mIndex = -1;
    int mOriginBank = -1;
    int mOriginSubBank = -1;
    int mOriginPreset = -1;
    std::string mName = "Preset?";
};

class CSubBank
{
  public:
    explicit CSubBank(PluginSpecific* specific);
    // A named sub-bank; a sub-bank that does not own its presets only refers to them (the All bank's).
    CSubBank(const char* name, bool ownsPresets, PluginSpecific* specific = nullptr);
    // Copies of every preset (own indices = positions), then name, own index and constants.
    CSubBank(const CSubBank& other);
    CSubBank& operator=(const CSubBank&) = delete;
    ~CSubBank();

    int SetName(const char* name);
    const char* GetName() const { return mName.c_str(); }
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    bool OwnsPresets() const { return mOwnsPresets; }

    int GetNbPresets() const { return static_cast<int>(mPresets.size()); }
    CPreset* GetPresetAt(int index) const;
    // The preset's own index becomes its position; with createFiles its folder I<k> is made in
    // bankFolder/B<subBank>. A null preset is ignored.
    void AddPreset(CPreset* preset, const char* bankFolder = nullptr, int subBank = 0,
                   bool createFiles = false);
    // Appends a borrowed pointer unchanged (no index stamping, no files): the All bank's lists.
    void AddPresetAll(CPreset* preset, const char* folder = nullptr, int unused = 0);
    void ClearPresets();
    // Empties the list without deleting anything (the All bank's references).
    void DropPresets() { mPresets.clear(); }
    int SearchPresetName(const char* name) const;

    // --- Folders: bankFolder is the bank's folder ("save/P3"), m the sub-bank's folder number -------
    int CreatePresetFile(const char* name, const char* bankFolder, int m, int k);
    int DeletePresetFile(const char* bankFolder, int m, int k);
    // Takes preset k out of the list (the caller owns it now) and deletes its folder; null when k
    // is not a position of the list.
    CPreset* RemovePresetAt(const char* bankFolder, int m, int k);
    static int RenameFileTemp(PluginSpecific* specific, const char* bankFolder, int m, int oldNumber,
                              int newNumber);
    static int RenameFile(PluginSpecific* specific, const char* bankFolder, int m, int n);
    // Renumbers the preset folders of B<m> to the list order; 0.
    int SortFiles(const char* bankFolder, int m);
    // Stable sort by name (byte order), then SortFiles; 0.
    int Sort(const char* bankFolder, int m);
    static bool ComparePresets(const CPreset* a, const CPreset* b);

  private:
    std::vector<CPreset*> mPresets;
    int mIndex = -1;
    PluginSpecific* mSpecific; // not owned
    std::string mName = "SubBank?";
    bool mOwnsPresets = true;
};

class CBank
{
  public:
    static constexpr int kTextSize = 512;
    static constexpr int kFileNameCount = 256;
    static constexpr int kFileNameSize = 256;

    explicit CBank(PluginSpecific* specific);
    // A named bank, writable or factory.
    CBank(const char* name, bool writable, PluginSpecific* specific = nullptr);
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;
    ~CBank();

    int SetName(const char* name);
    const char* GetName() const { return mName.c_str(); }
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    bool IsWritable() const { return mWritable; }
    void SetWritable(bool writable) { mWritable = writable; }
    bool IsFactory() const { return !mWritable; }
    // Four characters and a terminator.
    const char* GetVersion() const { return mVersion; }
    void SetVersion(const char* version);

    int GetNbSubBank() const { return static_cast<int>(mSubBanks.size()); }
    CSubBank* GetSubBankAt(int index) const;
    // The sub-bank's own index becomes its position; with createFiles its folder B<n> is made in
    // bankFolder. A null sub-bank is ignored.
    void AddSubBank(CSubBank* subBank, const char* bankFolder = nullptr, bool createFiles = false);
    // Empties the list without deleting the sub-banks; 0.
    int RemoveAllSubBank();
    // Deletes every sub-bank and empties the list.
    void ClearSubBanks();
    int SearchSubBankName(const char* name) const;

    // Export selection and source (bank exchange file).
    std::string exportFolder;
    int exportSubBank = -1;
    int exportPreset = -1;
    int exportKind = -1; // 0 whole bank, 1 one sub-bank, 2 one preset
    CChunk& GetChunk() { return *mChunk; }
    char* GetText() { return mText.get(); } // kTextSize bytes and a terminator
    // kFileNameCount buffers of kFileNameSize bytes, made on first use.
    char** GetFileNameTable();

    // --- Bank exchange file (BankExchange.cpp) -------------------------------------------------------
    // Export of the whole bank (kind 0), its sub-bank subBank (1) or preset `preset` of that sub-bank
    // (2) from the folder saveFolder/P<bank> into an open file. The records reach the file only once
    // all are made; a failed export refuses a write to the file, so that closing it keeps its
    // previous contents. Empty sub-banks are left out; a selection without presets fails (-1).
    int ExportBank(CCPFileIO* file, int kind, const char* saveFolder, int bank, int subBank, int preset);
    int ExportBank(CCPFileIO* file, const char* bankFolder, int subSelected, int subBank, int presetSelected,
                   int preset);
    // Folder B<m> (name and presets, or only preset `preset`) and folder B<m>/I<k> (name and the
    // pairs of "Parametres"); own indices hold the folder numbers.
    int FillSubBankFromPresets(CSubBank* subBank, const char* bankFolder, int subSelected, int m,
                               int presetSelected, int preset);
    int FillPresetsFromPresets(CPreset* preset, const char* bankFolder, int subSelected, int m,
                               int presetSelected, int k);
    int CreateExportFile();
    int ExportSubBanks(int i);
    int ExportPresets(int i, int k);
    int ExportParams(const CPreset& preset);
    int ExportPatch(int i, int k);

    // Import: ReadExchangeFile reads an open exchange file into this bank (names only) while it writes
    // the folders into a hidden folder of saveFolder; CreateBankDirectory then writes the bank's name
    // file there and moves the folder to saveFolder/P<n> (n < 0: the first number without a bank).
    // Whatever a failed import wrote is removed. ImportBank does both.
    int ImportBank(const char* saveFolder, CCPFileIO* file);
    int ReadExchangeFile(CCPFileIO* file, const char* saveFolder);
    int CreateBankDirectory(const char* saveFolder, int n = -1);
    // The import warning. A hook set here receives it instead (empty: the alert window when a
    // message loop exists, else standard error).
    using ImportMessageHook = std::function<void(const char* title, const char* message)>;
    static void SetImportMessageHook(ImportMessageHook hook);
    static void ErrImportMsg();

    // --- Folders: bankFolder is the bank's folder ("save/P3") ----------------------------------------
    int CreateSubBankFile(const char* name, const char* bankFolder, int n);
    int DeleteSubBankFile(const char* bankFolder, int n);
    // Deletes folder B<n> and takes sub-bank n out of the list (the caller owns it now); null when
    // n is not a position of the list.
    CSubBank* RemoveSubBankAt(const char* bankFolder, int n);
    static int RenameFileTemp(PluginSpecific* specific, const char* bankFolder, int oldNumber, int newNumber);
    static int RenameFile(PluginSpecific* specific, const char* bankFolder, int n);
    int SortFiles(const char* bankFolder);
    int Sort(const char* bankFolder);
    static bool CompareSubBanks(const CSubBank* a, const CSubBank* b);

    // Existence (0 when the name file opens, else -1) and counts of consecutive folders from 0.
    static int IsBankExisting(PluginSpecific* specific, int n);
    static int IsSubBankExisting(PluginSpecific* specific, const char* bankFolder, int m);
    static int IsPresetExisting(PluginSpecific* specific, const char* bankFolder, int m, int k);
    static int GetNbBank(PluginSpecific* specific);
    static int GetNbSubBankFile(PluginSpecific* specific, const char* bankFolder);
    static int GetNbPrstFile(PluginSpecific* specific, const char* bankFolder, int m);

  private:
    // The records of one import, read in order into the hidden folder (BankExchange.cpp).
    int FillBank(int count);
    int FillSubBanks(CSubBank* subBank, int count, const std::string& folder);
    int FillPresets(CCPFileIO* parametres, int count);
    int FillPresetsPatchs(const std::string& presetFolder, int count);
    int FillPatchParams(CCPFileIO* patch, int count);

    // The state of one export or import; an import's hidden folder goes with it unless it was moved.
    struct Exchange;
    struct ExchangeDeleter
    {
        void operator()(Exchange* exchange) const;
    };

    std::vector<CSubBank*> mSubBanks;
    char mVersion[5] = {'0', '0', '0', '0', '\0'};
    std::unique_ptr<CChunk> mChunk;
    std::unique_ptr<char[]> mText;
    std::unique_ptr<char[]> mFileNames;
    std::unique_ptr<char*[]> mFileNameTable;
    int mIndex = -1;
    bool mWritable = true;
    PluginSpecific* mSpecific; // not owned
    std::string mName = "Bank?";
    std::unique_ptr<Exchange, ExchangeDeleter> mExchange;
};
