// CBank, CSubBank: the sub-bank and preset folders on disk (creation, deletion, counting and
// renumbering), each operation through a file access object of its own.
#include "PresetModel.h"

#include "CPFileIO.h"
#include "PresetFolders.h"

#include <algorithm>
#include <cstring>
#include <memory>

using PresetFolders::Join;
using PresetFolders::Numbered;

namespace
{
using PresetFolders::MakeIO;

} // namespace

//==============================================================================
// Creating

int CBank::CreateSubBankFile(const char* name, const char* bankFolder, int n)
{
    // A null bank folder gives -1 before anything touches the disk; any other nonzero result is
    // passed on from the file access call that failed.
    if (bankFolder == nullptr)
        return -1;
    auto io = MakeIO(mSpecific);
    const std::string folder = Numbered(CCPFileIO::BANQUE_STRING, n);
    const int made = io->Mkdir(bankFolder, folder.c_str());
    if (made != 0)
        return made;
    // The name file is written last because it needs the folder just made. If writing it fails,
    // its code is returned and the folder stays.
    return PresetFolders::WriteNameFile(*io, Join(mSpecific, Join(mSpecific, bankFolder, folder), CCPFileIO::BANQUE_NAME),
                         name);
}

// Works one level below CreateSubBankFile: it makes the preset folder k inside sub-bank folder m,
// then writes two files into it. The first nonzero result ends the sequence, so the parameters
// file is attempted only once the name file is written. Neither list in memory changes here.
int CSubBank::CreatePresetFile(const char* name, const char* bankFolder, int m, int k)
{
    if (bankFolder == nullptr)
        return -1;
    auto io = MakeIO(mSpecific);
    const std::string subBankFolder = PresetFolders::SubBankFolder(mSpecific, bankFolder, m);
    const std::string folder = Numbered(CCPFileIO::INSTRUMENT_STRING, k);
    const int made = io->Mkdir(subBankFolder.c_str(), folder.c_str());
    if (made != 0)
        return made;
    const std::string presetFolder = Join(mSpecific, subBankFolder, folder);
    const int named = PresetFolders::WriteNameFile(*io, Join(mSpecific, presetFolder, CCPFileIO::INSTRUMENT_NAME), name);
    if (named != 0)
        return named;
    return PresetFolders::WriteNameFile(*io, Join(mSpecific, presetFolder, CCPFileIO::PARAMETERS_NAME), nullptr);
}

//==============================================================================
// Deleting

int CSubBank::DeletePresetFile(const char* bankFolder, int m, int k)
{
    // Works from the numbers alone and never looks at mPresets, so it can run before or after the
    // preset leaves the list.
    if (bankFolder == nullptr)
        return -1;
    auto io = MakeIO(mSpecific);
    const std::string folder = PresetFolders::PresetFolder(mSpecific, bankFolder, m, k);
    // The two files go before the folder that holds them. Their own results are dropped; the
    // folder's removal alone decides what the caller gets.
    io->Delete(Join(mSpecific, folder, CCPFileIO::INSTRUMENT_NAME).c_str());
    io->Delete(Join(mSpecific, folder, CCPFileIO::PARAMETERS_NAME).c_str());
    return io->Rmdir(folder.c_str());
}

// Empties the sub-bank from the inside out: each preset folder first, then the sub-bank's name
// file, then its folder. The sub-bank must still be in the list, because its preset count drives
// the loop.
int CBank::DeleteSubBankFile(const char* bankFolder, int n)
{
    CSubBank* subBank = GetSubBankAt(n);
    if (subBank == nullptr || bankFolder == nullptr)
        return -1;
    // Deleting files does not shorten the preset list, so k reaches every position. The first
    // failure returns at once: if k = 2 fails, folders 0 and 1 are already gone, while the
    // sub-bank's name file and folder are untouched.
    for (int k = 0; k < subBank->GetNbPresets(); ++k)
        if (const int result = subBank->DeletePresetFile(bankFolder, n, k); result != 0)
            return result;
    auto io = MakeIO(mSpecific);
    const std::string folder = PresetFolders::SubBankFolder(mSpecific, bankFolder, n);
    io->Delete(Join(mSpecific, folder, CCPFileIO::BANQUE_NAME).c_str());
    return io->Rmdir(folder.c_str());
}

CPreset* CSubBank::RemovePresetAt(const char* bankFolder, int m, int k)
{
    CPreset* preset = GetPresetAt(k);
    // This check also guards the erase below, which uses k as an iterator offset without testing
    // it.
    if (preset == nullptr)
        return nullptr;
    mPresets.erase(mPresets.begin() + k);
    // The result is ignored: the preset has left the list even if its files could not be deleted,
    // and a null bank folder makes this a removal in memory only. Later presets move down one
    // position but their folders keep their numbers: after removing 1 from 0, 1, 2, the old 2 sits
    // at position 1 and its files are still in folder 2 until the folders are renumbered.
    DeletePresetFile(bankFolder, m, k);
    return preset;
}

CSubBank* CBank::RemoveSubBankAt(const char* bankFolder, int n)
{
    CSubBank* subBank = GetSubBankAt(n);
    if (subBank == nullptr)
        return nullptr;
    // Must come before the erase: DeleteSubBankFile looks up entry n again, and afterwards n would
    // mean the next sub-bank or none.
    DeleteSubBankFile(bankFolder, n);
    mSubBanks.erase(mSubBanks.begin() + n);
    return subBank;
}

//==============================================================================
// Renumbering and sorting

int CBank::RenameFileTemp(PluginSpecific* specific, const char* bankFolder, int oldNumber, int newNumber)
{
    return MakeIO(specific)->Rename(bankFolder, Numbered(CCPFileIO::BANQUE_STRING, oldNumber).c_str(),
                                    Numbered(nullptr, newNumber).c_str());
}

int CBank::RenameFile(PluginSpecific* specific, const char* bankFolder, int n)
{
    return MakeIO(specific)->Rename(bankFolder, Numbered(nullptr, n).c_str(),
                                    Numbered(CCPFileIO::BANQUE_STRING, n).c_str());
}

int CSubBank::RenameFileTemp(PluginSpecific* specific, const char* bankFolder, int m, int oldNumber,
                             int newNumber)
{
    const std::string folder =
        PresetFolders::SubBankFolder(specific, bankFolder != nullptr ? bankFolder : "", m);
    return MakeIO(specific)->Rename(folder.c_str(), Numbered(CCPFileIO::INSTRUMENT_STRING, oldNumber).c_str(),
                                    Numbered(nullptr, newNumber).c_str());
}

int CSubBank::RenameFile(PluginSpecific* specific, const char* bankFolder, int m, int n)
{
    // Must be given the new number, the one RenameFileTemp used for the temporary name.
    const std::string folder =
        PresetFolders::SubBankFolder(specific, bankFolder != nullptr ? bankFolder : "", m);
    return MakeIO(specific)->Rename(folder.c_str(), Numbered(nullptr, n).c_str(),
                                    Numbered(CCPFileIO::INSTRUMENT_STRING, n).c_str());
}

int CBank::SortFiles(const char* bankFolder)
{
    // Without a bank folder nothing is renumbered, and the result is 0 either way, so callers
    // cannot learn of a failure from it.
    if (bankFolder != nullptr)
        PresetFolders::Renumber(mSpecific, mSubBanks, bankFolder, CCPFileIO::BANQUE_STRING);
    return 0;
}

int CSubBank::SortFiles(const char* bankFolder, int m)
{
    if (bankFolder != nullptr)
        PresetFolders::Renumber(mSpecific, mPresets, PresetFolders::SubBankFolder(mSpecific, bankFolder, m),
                                CCPFileIO::INSTRUMENT_STRING);
    return 0;
}

int CBank::Sort(const char* bankFolder)
{
    // Stable, so sub-banks that compare equal keep their order. The list is reordered even when
    // the bank folder is null; only the disk step is skipped then.
    std::stable_sort(mSubBanks.begin(), mSubBanks.end(), CompareSubBanks);
    return SortFiles(bankFolder);
}

int CSubBank::Sort(const char* bankFolder, int m)
{
    // Has to precede SortFiles, which hands this list over for renumbering in its new order.
    std::stable_sort(mPresets.begin(), mPresets.end(), ComparePresets);
    return SortFiles(bankFolder, m);
}

//==============================================================================
// Existence and counts

int CBank::IsBankExisting(PluginSpecific* specific, int n)
{
    // Existence is judged by the name file inside the folder, the same file name GetNbBank passes
    // for its count.
    return PresetFolders::NameFileExists(
        specific, Join(specific, PresetFolders::BankFolder(specific, n), CCPFileIO::PRESET_NAME));
}

int CBank::IsSubBankExisting(PluginSpecific* specific, const char* bankFolder, int m)
{
    return PresetFolders::NameFileExists(
        specific,
        Join(specific, PresetFolders::SubBankFolder(specific, bankFolder, m), CCPFileIO::BANQUE_NAME));
}

int CBank::IsPresetExisting(PluginSpecific* specific, const char* bankFolder, int m, int k)
{
    return PresetFolders::NameFileExists(
        specific,
        Join(specific, PresetFolders::PresetFolder(specific, bankFolder, m, k), CCPFileIO::INSTRUMENT_NAME));
}

int CBank::GetNbBank(PluginSpecific* specific)
{
    return PresetFolders::CountConsecutive(specific, PresetFolders::Root(specific), CCPFileIO::FICHIER_STRING,
                                           CCPFileIO::PRESET_NAME);
}

int CBank::GetNbSubBankFile(PluginSpecific* specific, const char* bankFolder)
{
    return PresetFolders::CountConsecutive(specific, bankFolder != nullptr ? bankFolder : "",
                                           CCPFileIO::BANQUE_STRING, CCPFileIO::BANQUE_NAME);
}

int CBank::GetNbPrstFile(PluginSpecific* specific, const char* bankFolder, int m)
{
    return PresetFolders::CountConsecutive(
        specific, PresetFolders::SubBankFolder(specific, bankFolder != nullptr ? bankFolder : "", m),
        CCPFileIO::INSTRUMENT_STRING, CCPFileIO::INSTRUMENT_NAME);
}
