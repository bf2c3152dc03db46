// CBank, CSubBank, CPreset: ownership and name lookups.
#include "PresetModel.h"

CSubBank::~CSubBank()
{
    if (mOwnsPresets)
        for (CPreset* preset : mPresets)
            delete preset;
}

CPreset* CSubBank::GetPresetAt(int index) const
{
    return index >= 0 && index < GetNbPresets() ? mPresets[static_cast<size_t>(index)] : nullptr;
}

int CSubBank::SearchPresetName(const char* name) const
{
    for (int i = 0; i < GetNbPresets(); ++i)
        if (mPresets[static_cast<size_t>(i)]->GetName() == name)
            return i;
    return -1;
}

CBank::~CBank()
{
    ClearSubBanks();
}

CSubBank* CBank::GetSubBankAt(int index) const
{
    return index >= 0 && index < GetNbSubBanks() ? mSubBanks[static_cast<size_t>(index)] : nullptr;
}

void CBank::ClearSubBanks()
{
    for (CSubBank* subBank : mSubBanks)
        delete subBank;
    mSubBanks.clear();
}

int CBank::SearchSubBankName(const char* name) const
{
    for (int i = 0; i < GetNbSubBanks(); ++i)
        if (mSubBanks[static_cast<size_t>(i)]->GetName() == name)
            return i;
    return -1;
}
