// PresetTree: the process's one image of the preset library: banks, their sub-banks and presets,
// the virtual last bank "All" that gathers every sub-bank by name, and the tree's listeners.
#pragma once

#include "PresetModel.h"
#include "PresetTreeListener.h"

#include <string>
#include <vector>

class PluginSpecific;

class PresetTree
{
  public:
    explicit PresetTree(PluginSpecific* specific);
    ~PresetTree();
    PresetTree(const PresetTree&) = delete;
    PresetTree& operator=(const PresetTree&) = delete;

    // Counts and names. Bank index == bank count denotes the All bank.
    CBank* GetBankAt(int index) const;
    CBank* GetBankAll() const { return mBankAll; }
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

    // Appends a bank (the tree owns it) and rebuilds the All bank.
    void AddBank(CBank* bank);

    // Listeners: called in registration order on the calling thread; never owned.
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);
    void NotifyBankList();
    void NotifySubBankList();
    void NotifyPresetList();
    void CleanListeners() { mListeners.clear(); }
    int GetNbListeners() const { return static_cast<int>(mListeners.size()); }

    // The All bank.
    int FillSubBankAll(int bank);
    int FillPresetBankAll(int bank, int subBank, CSubBank* source, CSubBank* target);
    int FillBankAll();
    int RefreshBankAll();

    void ClearAll();
    void CleanBanks();

  private:
    PluginSpecific* mSpecific;
    std::vector<CBank*> mBanks;
    std::vector<PresetTreeListener*> mListeners;
    CBank* mBankAll = nullptr;
    char mVersion[5] = {'0', '0', '0', '0', '\0'};
};
