// CBank, CSubBank, CPreset: the in-memory image of the preset folders (bank = Fichier,
// sub-bank = Banque, preset = Instrument).
#pragma once

#include <string>
#include <vector>

class CPreset
{
  public:
    explicit CPreset(std::string name) : mName(std::move(name)) {}

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    // Where a preset reached through the All bank lives on disk.
    void SetOrigin(int bank, int subBank, int preset)
    {
        mOriginBank = bank;
        mOriginSubBank = subBank;
        mOriginPreset = preset;
    }
    int GetOriginBank() const { return mOriginBank; }
    int GetOriginSubBank() const { return mOriginSubBank; }
    int GetOriginPreset() const { return mOriginPreset; }

  private:
    std::string mName;
    int mOriginBank = -1;
    int mOriginSubBank = -1;
    int mOriginPreset = -1;
};

class CSubBank
{
  public:
    // ownsPresets is false for the sub-banks of the All bank, which only refer to the banks' presets.
    CSubBank(std::string name, bool ownsPresets) : mName(std::move(name)), mOwnsPresets(ownsPresets) {}
    ~CSubBank();
    CSubBank(const CSubBank&) = delete;
    CSubBank& operator=(const CSubBank&) = delete;

    const std::string& GetName() const { return mName; }
    int GetNbPresets() const { return static_cast<int>(mPresets.size()); }
    CPreset* GetPresetAt(int index) const;
    void AddPreset(CPreset* preset) { mPresets.push_back(preset); }
    // First preset whose name equals name byte for byte; -1 when none.
    int SearchPresetName(const char* name) const;

  private:
    std::string mName;
    bool mOwnsPresets;
    std::vector<CPreset*> mPresets;
};

class CBank
{
  public:
    CBank(std::string name, bool writable) : mName(std::move(name)), mWritable(writable) {}
    ~CBank();
    CBank(const CBank&) = delete;
    CBank& operator=(const CBank&) = delete;

    const std::string& GetName() const { return mName; }
    bool IsWritable() const { return mWritable; }
    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }

    int GetNbSubBanks() const { return static_cast<int>(mSubBanks.size()); }
    CSubBank* GetSubBankAt(int index) const;
    // The bank owns the sub-banks it is given.
    void AddSubBank(CSubBank* subBank) { mSubBanks.push_back(subBank); }
    void ClearSubBanks();
    int SearchSubBankName(const char* name) const;

  private:
    std::string mName;
    bool mWritable;
    int mIndex = 0;
    std::vector<CSubBank*> mSubBanks;
};
