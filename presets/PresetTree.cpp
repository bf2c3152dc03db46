// PresetTree: lookups over the bank lists, the All bank and the listeners.
#include "PresetTree.h"

#include "PluginSpecific.h"

#include <algorithm>

namespace
{
constexpr const char* kAllBankName = "All";
constexpr const char* kErrorName = "Error";
constexpr const char* kBankFolderPrefix = "P"; // FICHIER_STRING
} // namespace

PresetTree::PresetTree(PluginSpecific* specific) : mSpecific(specific)
{
    mBankAll = new CBank(kAllBankName, false);
    // The banks come from the folder scan; an empty library leaves only the All bank.
    FillBankAll();
}

PresetTree::~PresetTree()
{
    CleanBanks();
    delete mBankAll;
}

int PresetTree::GetNbBank() const
{
    return static_cast<int>(mBanks.size());
}

int PresetTree::GetNbrFichiers() const
{
    return GetNbBank() + 1;
}

CBank* PresetTree::GetBankAt(int index) const
{
    if (mBankAll == nullptr || index < 0 || index > GetNbBank())
        return nullptr;
    if (index == GetNbBank())
        return mBankAll;
    return mBanks[static_cast<size_t>(index)];
}

int PresetTree::GetNbrBanque(int bank) const
{
    const CBank* b = GetBankAt(bank);
    return b == nullptr ? 0 : b->GetNbSubBanks();
}

int PresetTree::GetNbrInstrument(int bank, int subBank) const
{
    const CBank* b = GetBankAt(bank);
    if (b == nullptr)
        return -1;
    const CSubBank* s = b->GetSubBankAt(subBank);
    if (s == nullptr)
        return b == mBankAll ? 0 : -1;
    return s->GetNbPresets();
}

const char* PresetTree::lectureNomFichier(int bank) const
{
    if (bank == GetNbBank() && mBankAll != nullptr)
        return kAllBankName;
    const CBank* b = GetBankAt(bank);
    return b == nullptr ? kErrorName : b->GetName().c_str();
}

const char* PresetTree::lectureNomBanque(int bank, int subBank) const
{
    const CBank* b = GetBankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    return s == nullptr ? kErrorName : s->GetName().c_str();
}

const char* PresetTree::lectureNomInstrument(int bank, int subBank, int preset) const
{
    const CBank* b = GetBankAt(bank);
    const CSubBank* s = b == nullptr ? nullptr : b->GetSubBankAt(subBank);
    const CPreset* p = s == nullptr ? nullptr : s->GetPresetAt(preset);
    return p == nullptr ? kErrorName : p->GetName().c_str();
}

bool PresetTree::IsBankWritable(int bank) const
{
    const CBank* b = GetBankAt(bank);
    return b != nullptr && b != mBankAll && b->IsWritable();
}

int PresetTree::SearchBankName(const char* name) const
{
    for (int i = 0; i < GetNbBank(); ++i)
        if (mBanks[static_cast<size_t>(i)]->GetName() == name)
            return i;
    return -1;
}

std::string PresetTree::getBankPath(int n) const
{
    const std::string root = mSpecific != nullptr ? mSpecific->presetRoot : "save";
    const std::string separator = mSpecific != nullptr ? mSpecific->pathSeparator : "/";
    return root + separator + kBankFolderPrefix + std::to_string(n);
}

void PresetTree::AddBank(CBank* bank)
{
    bank->SetIndex(GetNbBank());
    mBanks.push_back(bank);
    RefreshBankAll();
}

void PresetTree::AddPresetTreeListener(PresetTreeListener* listener)
{
    mListeners.push_back(listener);
}

void PresetTree::RemovePresetTreeListener(PresetTreeListener* listener)
{
    const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found != mListeners.end())
        mListeners.erase(found);
}

void PresetTree::NotifyBankList()
{
    for (PresetTreeListener* listener : mListeners)
        listener->BankListChanged();
}

void PresetTree::NotifySubBankList()
{
    for (PresetTreeListener* listener : mListeners)
        listener->SubBankListChanged();
}

void PresetTree::NotifyPresetList()
{
    for (PresetTreeListener* listener : mListeners)
        listener->PresetListChanged();
}

int PresetTree::FillPresetBankAll(int bank, int subBank, CSubBank* source, CSubBank* target)
{
    for (int i = 0; i < source->GetNbPresets(); ++i)
    {
        CPreset* preset = source->GetPresetAt(i);
        preset->SetOrigin(bank, subBank, i);
        target->AddPreset(preset);
    }
    return 0;
}

int PresetTree::FillSubBankAll(int bank)
{
    if (bank < 0 || bank >= GetNbBank())
        return -1;
    const CBank* b = mBanks[static_cast<size_t>(bank)];
    for (int j = 0; j < b->GetNbSubBanks(); ++j)
    {
        CSubBank* source = b->GetSubBankAt(j);
        if (source == nullptr)
            return -1;
        const int found = mBankAll->SearchSubBankName(source->GetName().c_str());
        CSubBank* target = found >= 0 ? mBankAll->GetSubBankAt(found) : nullptr;
        if (target == nullptr)
        {
            target = new CSubBank(source->GetName(), false);
            mBankAll->AddSubBank(target);
        }
        FillPresetBankAll(bank, j, source, target);
    }
    return 0;
}

int PresetTree::FillBankAll()
{
    for (int i = 0; i < GetNbBank(); ++i)
        if (const int result = FillSubBankAll(i); result != 0)
            return result;
    return 0;
}

int PresetTree::RefreshBankAll()
{
    mBankAll->ClearSubBanks();
    return FillBankAll();
}

void PresetTree::ClearAll()
{
    CleanBanks();
    CleanListeners();
}

void PresetTree::CleanBanks()
{
    // The All bank refers to the banks' presets: drop its lists first.
    mBankAll->ClearSubBanks();
    for (CBank* bank : mBanks)
        delete bank;
    mBanks.clear();
}
