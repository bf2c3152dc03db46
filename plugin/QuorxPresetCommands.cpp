// Quorx: the preset commands: the save (with the new items and renames it makes), creating,
// renaming and deleting banks, sub-banks and presets.
//
// Names may repeat in the tree, so the save works on the items themselves: the selected entries,
// checked against the names the instrument holds, and after each edit of the tree (which re-sorts
// its lists) the same objects found again. Read-only banks are never written.
#include "Quorx.h"

#include "PresetTree.h"
#include "QuorxSelection.h"

#include <cstring>
#include <optional>

using quorx::selection::Count;
using quorx::selection::CutName;
using quorx::selection::FindItem;
using quorx::selection::SameName;

namespace
{
// A name for the tree's editing calls, which write the unique name they give back into it.
struct TreeName
{
    explicit TreeName(const char* from)
    {
        const size_t length = from != nullptr ? strnlen(from, sizeof text - 1) : 0;
        std::memcpy(text, from != nullptr ? from : "", length);
        text[length] = '\0';
    }
    char text[PresetTree::kUniqueNameSize];
};

// Positions of objects in the tree's lists (the caller holds the tree); -1 when gone.
int BankPosition(const CBank* bank)
{
    for (int i = 0; bank != nullptr && i < Quorx::ptree->GetNbBank(); ++i)
        if (Quorx::ptree->GetBankAt(i) == bank)
            return i;
    return -1;
}
int SubBankPosition(const CBank* bank, const CSubBank* subBank)
{
    for (int i = 0; bank != nullptr && subBank != nullptr && i < bank->GetNbSubBank(); ++i)
        if (bank->GetSubBankAt(i) == subBank)
            return i;
    return -1;
}
int PresetPosition(const CSubBank* subBank, const CPreset* preset)
{
    for (int i = 0; subBank != nullptr && preset != nullptr && i < subBank->GetNbPresets(); ++i)
        if (subBank->GetPresetAt(i) == preset)
            return i;
    return -1;
}

// Where the save writes: folder numbers (list positions of a real bank) and the objects.
struct Target
{
    int bank = -1, subBank = -1, preset = -1;
    const CBank* bankObject = nullptr;
    const CSubBank* subBankObject = nullptr;
    const CPreset* presetObject = nullptr;

    // The objects at the numbers; false when one is missing. The caller holds the tree.
    bool Take()
    {
        bankObject = Quorx::ptree->GetBankAt(bank);
        if (bank < 0 || bank >= Quorx::ptree->GetNbBank() || bankObject == nullptr)
            return false;
        subBankObject = bankObject->GetSubBankAt(subBank);
        presetObject = subBankObject != nullptr ? subBankObject->GetPresetAt(preset) : nullptr;
        return presetObject != nullptr;
    }
    // The numbers of the objects after an edit; false when one of them went.
    bool Follow()
    {
        // An object is looked into only once its owner is found listed (alive).
        bank = BankPosition(bankObject);
        subBank = bank >= 0 ? SubBankPosition(bankObject, subBankObject) : -1;
        preset = subBank >= 0 ? PresetPosition(subBankObject, presetObject) : -1;
        return preset >= 0;
    }
};
} // namespace

// --- Save -------------------------------------------------------------------------------------------

int Quorx::WriteModularParameter()
{
    if (mProgram == nullptr || ptree == nullptr)
        return 1;
    SelectionHold hold(*this);
    // The requests are taken by this save whatever becomes of it.
    bool request[3];
    std::memcpy(request, mNewItemRequest, sizeof request);
    std::memset(mNewItemRequest, 0, sizeof mNewItemRequest);
    enum
    {
        kBank,
        kSubBank,
        kPreset
    };

    // 1. The selected items: the entries at the selected indices that still carry the names held,
    // else the nearest entries of those names. Through the All bank: the preset's own folder.
    Target target;
    bool origin = false;
    {
        PresetTree::ReadLock tree(*ptree);
        const int realBanks = ptree->GetNbBank();
        const int64_t bank = FindItem(
            Count(ptree->GetNbrFichiers()), mBankIndex, mCurrentNames[kBank], mSelectedItems[kBank],
            [](int64_t i) -> const void* { return ptree->GetBankAt(static_cast<int>(i)); },
            [](int64_t i) { return ptree->lectureNomFichier(static_cast<int>(i)); });
        const int b = static_cast<int>(bank);
        const CBank* bankObject = bank >= 0 ? ptree->GetBankAt(b) : nullptr;
        const int64_t subBank =
            bankObject == nullptr
                ? -1
                : FindItem(
                      Count(ptree->GetNbrBanque(b)), mSubBankIndex, mCurrentNames[kSubBank],
                      mSelectedItems[kSubBank],
                      [bankObject](int64_t i) -> const void*
                      { return bankObject->GetSubBankAt(static_cast<int>(i)); },
                      [b](int64_t i) { return ptree->lectureNomBanque(b, static_cast<int>(i)); });
        const int s = static_cast<int>(subBank);
        const CSubBank* subBankObject = subBank >= 0 ? bankObject->GetSubBankAt(s) : nullptr;
        const int64_t preset =
            subBankObject == nullptr
                ? -1
                : FindItem(
                      Count(ptree->GetNbrInstrument(b, s)), mPresetIndex, mCurrentNames[kPreset],
                      mSelectedItems[kPreset],
                      [subBankObject](int64_t i) -> const void*
                      { return subBankObject->GetPresetAt(static_cast<int>(i)); },
                      [b, s](int64_t i) { return ptree->lectureNomInstrument(b, s, static_cast<int>(i)); });
        if (bank >= 0 && bank == realBanks)
        {
            int ob = -1, os = -1, op = -1;
            if (preset >= 0 && ptree->GetPresetOrigin(b, s, static_cast<int>(preset), ob, os, op) == 0)
            {
                origin = true;
                target.bank = ob;
                target.subBank = os;
                target.preset = op;
            }
            else if (!request[kBank])
            {
                return 1; // the All bank holds no folder of its own to write into
            }
        }
        else
        {
            target.bank = b;
            target.subBank = s;
            target.preset = static_cast<int>(preset);
        }
        // A read-only bank is never written; only a new bank leaves it.
        if (!request[kBank] && target.bank >= 0 && !ptree->IsBankWritable(target.bank))
            return 1;
    }

    // 2-4. Items the names do not find are made under those names (the tree may add a suffix).
    // Those a request is about to supersede are not.
    auto takeNames = [this](int from, const TreeName* names)
    {
        for (int level = from; level < 3; ++level)
            CutName(names[level - from].text, mCurrentNames[level]);
    };
    // The index of the preset the tree named `name` in the target sub-bank (-1: none).
    auto presetNamed = [&target](const char* name)
    {
        PresetTree::ReadLock tree(*ptree);
        const CBank* bank = ptree->GetBankAt(target.bank);
        const CSubBank* subBank = bank != nullptr ? bank->GetSubBankAt(target.subBank) : nullptr;
        return subBank != nullptr ? subBank->SearchPresetName(name) : -1;
    };
    if (!request[kBank] && !origin)
    {
        if (target.bank < 0)
        {
            TreeName names[3] = {TreeName(mCurrentNames[kBank]), TreeName(mCurrentNames[kSubBank]),
                                 TreeName(mCurrentNames[kPreset])};
            if (ptree->CreerRepertoireFichier(names[0].text, names[1].text, names[2].text) != 0)
                return 1;
            PresetTree::ReadLock tree(*ptree);
            target = Target{ptree->SearchBankName(names[0].text), 0, 0};
            takeNames(kBank, names);
            std::memcpy(mPendingNames, mCurrentNames, sizeof mPendingNames);
        }
        else if (target.subBank < 0 && !request[kSubBank])
        {
            TreeName names[2] = {TreeName(mCurrentNames[kSubBank]), TreeName(mCurrentNames[kPreset])};
            if (ptree->CreerRepertoireBanque(names[0].text, names[1].text, target.bank) != 0)
                return 1;
            PresetTree::ReadLock tree(*ptree);
            const CBank* bank = ptree->GetBankAt(target.bank);
            target.subBank = bank != nullptr ? bank->SearchSubBankName(names[0].text) : -1;
            target.preset = 0;
            takeNames(kSubBank, names);
            std::memcpy(mPendingNames, mCurrentNames, sizeof mPendingNames);
        }
        else if (target.subBank >= 0 && target.preset < 0 && !request[kSubBank] && !request[kPreset])
        {
            TreeName name(mCurrentNames[kPreset]);
            if (ptree->CreerRepertoireInstrument(name.text, target.bank, target.subBank) != 0)
                return 1;
            target.preset = presetNamed(name.text);
            takeNames(kPreset, &name);
            std::memcpy(mPendingNames, mCurrentNames, sizeof mPendingNames);
        }
    }

    // 5. The names the editor gave become the current ones (an empty one keeps the name it had);
    // through the All bank the bank stays the All bank.
    for (int level = origin ? kSubBank : kBank; level < 3; ++level)
        if (mPendingNames[level][0] != '\0')
            std::memcpy(mCurrentNames[level], mPendingNames[level], kNameSize);

    // 6-8. New items, named by the tree, in the bank (sub-bank) reached so far.
    if (request[kBank])
    {
        TreeName names[3] = {TreeName(""), TreeName(""), TreeName("")};
        if (ptree->CreerRepertoireFichier(names[0].text, names[1].text, names[2].text) != 0)
            return 1;
        PresetTree::ReadLock tree(*ptree);
        target = Target{ptree->SearchBankName(names[0].text), 0, 0};
        takeNames(kBank, names);
        origin = false;
    }
    if (request[kSubBank])
    {
        TreeName names[2] = {TreeName(""), TreeName("")};
        if (target.bank < 0 || ptree->CreerRepertoireBanque(names[0].text, names[1].text, target.bank) != 0)
            return 1;
        PresetTree::ReadLock tree(*ptree);
        const CBank* bank = ptree->GetBankAt(target.bank);
        target.subBank = bank != nullptr ? bank->SearchSubBankName(names[0].text) : -1;
        target.preset = 0;
        takeNames(kSubBank, names);
    }
    if (request[kPreset])
    {
        TreeName name("");
        if (target.subBank < 0 ||
            ptree->CreerRepertoireInstrument(name.text, target.bank, target.subBank) != 0)
            return 1;
        target.preset = presetNamed(name.text);
        takeNames(kPreset, &name);
    }
    std::memcpy(mPendingNames, mCurrentNames, sizeof mPendingNames);

    // 9. Renames to the current names; the tree re-sorts, the objects are found again. Through the
    // All bank the bank keeps its name.
    {
        PresetTree::ReadLock tree(*ptree);
        if (!target.Take())
            return 1;
    }
    auto rename = [&](int level, auto edit)
    {
        {
            PresetTree::ReadLock tree(*ptree);
            if (!target.Follow())
                return false;
            const char* treeName = level == kBank      ? target.bankObject->GetName()
                                   : level == kSubBank ? target.subBankObject->GetName()
                                                       : target.presetObject->GetName();
            if (SameName(treeName, mCurrentNames[level]))
                return true; // a longer name the instrument shows cut stays whole
        }
        TreeName name(mCurrentNames[level]);
        edit(name.text);
        PresetTree::ReadLock tree(*ptree);
        return target.Follow();
    };
    if (!origin && !rename(kBank, [&](char* name) { ptree->EcritureNomFichier(name, target.bank); }))
        return 1;
    if (!rename(kSubBank, [&](char* name) { ptree->EcritureNomBanque(name, target.bank, target.subBank); }))
        return 1;
    if (!rename(kPreset, [&](char* name)
                { ptree->EcritureNomInstrument(name, target.bank, target.subBank, target.preset); }))
        return 1;

    // 10-11. The files, then the selection where they went; the All bank gathered afresh.
    ptree->RefreshBankAll();
    PresetTree::ReadLock tree(*ptree);
    if (!target.Follow())
        return 1;
    char bankName[kNameSize];
    CutName(origin ? target.bankObject->GetName() : mCurrentNames[kBank], bankName);
    const int written =
        WriteFilesTo(target.bank, target.subBank, target.preset, target.presetObject, bankName);

    mBankIndex = target.bank;
    mSubBankIndex = target.subBank;
    mPresetIndex = target.preset;
    if (origin)
    {
        const CBank* all = ptree->GetBankAll();
        for (int s = 0; all != nullptr && s < all->GetNbSubBank(); ++s)
            if (const int p = PresetPosition(all->GetSubBankAt(s), target.presetObject); p >= 0)
            {
                mBankIndex = ptree->GetNbBank();
                mSubBankIndex = s;
                mPresetIndex = p;
                break;
            }
    }
    mNbBanks = Count(ptree->GetNbrFichiers());
    mNbSubBanks = Count(ptree->GetNbrBanque(static_cast<int>(mBankIndex)));
    mNbPresets =
        Count(ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex)));
    RememberSelectedItems();
    PublishSelection();
    ChangementNomProgramme();
    return written;
}

void Quorx::NewFichier()
{
    SelectionHold hold(*this);
    mNewItemRequest[0] = true;
    WriteModularParameter();
    PublishSelection();
}

void Quorx::NewBanque()
{
    SelectionHold hold(*this);
    mNewItemRequest[1] = true;
    WriteModularParameter();
    PublishSelection();
}

void Quorx::NewInstrument()
{
    SelectionHold hold(*this);
    mNewItemRequest[2] = true;
    WriteModularParameter();
    PublishSelection();
}

// --- Renaming ---------------------------------------------------------------------------------------
// The selected item takes the name as the next save's (which renames it with the other pending
// names, and through the All bank its own folder); another item is renamed in the tree alone.
// Items of read-only banks keep their names.

int Quorx::EcritureNomFichier(char* name, long bank)
{
    if (name == nullptr || ptree == nullptr)
        return 1;
    SelectionHold hold(*this);
    if (!ptree->IsBankWritable(static_cast<int>(bank)))
        return 1;
    if (bank == mBankIndex)
    {
        CutName(name, mPendingNames[0]);
        return WriteModularParameter();
    }
    TreeName text(name);
    return ptree->EcritureNomFichier(text.text, static_cast<int>(bank));
}

int Quorx::EcritureNomBanque(char* name, long bank, long subBank)
{
    if (name == nullptr || ptree == nullptr)
        return 1;
    SelectionHold hold(*this);
    if (bank == mBankIndex && subBank == mSubBankIndex)
    {
        CutName(name, mPendingNames[1]);
        return WriteModularParameter();
    }
    if (!ptree->IsBankWritable(static_cast<int>(bank)))
        return 1;
    TreeName text(name);
    return ptree->EcritureNomBanque(text.text, static_cast<int>(bank), static_cast<int>(subBank));
}

int Quorx::EcritureNomInstrument(char* name, long bank, long subBank, long preset)
{
    if (name == nullptr || ptree == nullptr)
        return 1;
    SelectionHold hold(*this);
    if (bank == mBankIndex && subBank == mSubBankIndex && preset == mPresetIndex)
    {
        CutName(name, mPendingNames[2]);
        return WriteModularParameter();
    }
    if (!ptree->IsBankWritable(static_cast<int>(bank)))
        return 1;
    TreeName text(name);
    return ptree->EcritureNomInstrument(text.text, static_cast<int>(bank), static_cast<int>(subBank),
                                        static_cast<int>(preset));
}

// --- Deleting ---------------------------------------------------------------------------------------
// Only items of writable banks go. When the selected item went, the first entry is loaded; the load
// takes the engine first, so it runs once the selection is let go.

long Quorx::SupprimeRepertoireFichier(long bank)
{
    if (ptree == nullptr)
        return -1;
    {
        SelectionHold hold(*this);
        if (!ptree->IsBankWritable(static_cast<int>(bank)))
            return -1;
        const bool selected = bank == mBankIndex;
        ptree->SuprimeRepertoireFichier(static_cast<int>(bank));
        if (!selected)
        {
            PresetTree::ReadLock tree(*ptree);
            RefreshSelectionHeld();
            return static_cast<long>(mNbBanks);
        }
    }
    return SetIndicePreset(0, 0, 0);
}

long Quorx::SupprimeRepertoireBanque(long bank, long subBank)
{
    if (ptree == nullptr)
        return -1;
    {
        SelectionHold hold(*this);
        if (!ptree->IsBankWritable(static_cast<int>(bank)))
            return -1;
        const bool selected = bank == mBankIndex && subBank == mSubBankIndex;
        if (ptree->SuprimeRepertoireBanque(static_cast<int>(bank), static_cast<int>(subBank)) != 0)
            return -1;
        if (!selected)
        {
            PresetTree::ReadLock tree(*ptree);
            RefreshSelectionHeld();
            return static_cast<long>(mNbSubBanks);
        }
    }
    return SelectAndLoad(bank, 0, 0);
}

long Quorx::SupprimeRepertoireInstrument(long bank, long subBank, long preset)
{
    if (ptree == nullptr)
        return -1;
    {
        SelectionHold hold(*this);
        if (!ptree->IsBankWritable(static_cast<int>(bank)))
            return -1;
        const bool selected = bank == mBankIndex && subBank == mSubBankIndex && preset == mPresetIndex;
        ptree->SuprimeRepertoireInstrument(static_cast<int>(bank), static_cast<int>(subBank),
                                           static_cast<int>(preset));
        if (!selected)
        {
            PresetTree::ReadLock tree(*ptree);
            RefreshSelectionHeld();
            return static_cast<long>(mNbPresets);
        }
    }
    return SelectAndLoad(bank, subBank, 0);
}
