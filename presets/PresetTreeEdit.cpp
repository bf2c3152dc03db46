// PresetTree: editing the library on disk and in memory together: creating banks, sub-banks and
// presets under unique names, renaming, deleting and copying them.
//
// Every operation changes the tree under its write lock, rebuilds the All bank before the lock is
// released, and tells the listeners after it was released (a listener reads the tree, and may do
// so from another thread that would otherwise wait on this one). Items taken out of the lists are
// released only once the All bank no longer refers to their presets.
#include "PresetTree.h"

#include "CPFileIO.h"
#include "PresetFolders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr const char* kFactorySuffix = " FACTORY";

using PresetFolders::MakeIO;

// The longest start of text (at most limit bytes) that does not end inside a UTF-8 sequence.
size_t CutLength(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// The first free name of R, R0, R1, ... (Default0, Default1, ... for an empty or missing R), as
// inUse judges, into out. Names are built in kUniqueNameSize bytes (127 of text): a requested name
// longer than that is cut to it, and a candidate whose suffix would not fit is made of the
// requested name cut short enough for the suffix (never inside a UTF-8 sequence).
template <class InUse>
void MakeUniqueName(const char* requested, char (&out)[PresetTree::kUniqueNameSize], InUse inUse)
{
    constexpr size_t kCapacity = PresetTree::kUniqueNameSize - 1;
    size_t length = requested != nullptr ? strnlen(requested, kCapacity) : 0;
    const bool generated = length == 0;
    if (generated)
    {
        requested = CCPFileIO::DEFAULT_NAME;
        length = std::strlen(requested);
    }
    auto build = [&](const std::string& suffix)
    {
        const size_t stem = CutLength(requested, length, kCapacity - suffix.size());
        std::memcpy(out, requested, stem);
        std::memcpy(out + stem, suffix.data(), suffix.size());
        out[stem + suffix.size()] = '\0';
    };
    build(generated ? "0" : "");
    // Every suffix length offers more candidates than a list holds names: the search ends.
    for (unsigned long n = generated ? 1 : 0; inUse(out); ++n)
        build(std::to_string(n));
}

// Whether the folder a new item would take already exists: an item whose name file cannot be
// opened is missing to the tree, with all after it, but its folder and its sound are still there.
bool FolderTaken(PluginSpecific* specific, const std::string& parent, const char* prefix, long n)
{
    return MakeIO(specific)->FolderExists(parent.c_str(), PresetFolders::Numbered(prefix, n).c_str());
}

// The caller's buffer (kUniqueNameSize bytes) receives the name and its terminator.
void GiveName(char* buffer, const char* name)
{
    if (buffer != nullptr)
        std::memcpy(buffer, name, std::strlen(name) + 1);
}

// A name file holding the name, the suffix, and a zero byte: 0, or the failure of the open, the
// write or the close (a refused write keeps the old file, which is replaced on Close only).
int WriteTerminatedName(PluginSpecific* specific, const std::string& path, const char* name,
                        const char* suffix)
{
    auto io = MakeIO(specific);
    const int opened = io->Open(path.c_str(), "wb");
    if (opened != 0)
    {
        io->Close();
        return opened;
    }
    int written = 0;
    for (const char* text : {name, suffix})
        if (written == 0 && text != nullptr && *text != '\0')
            written = io->Write(text, int(std::strlen(text)), 1);
    if (written == 0)
        written = io->Write("", 1, 1);
    const int closed = io->Close();
    return written != 0 ? written : closed;
}
} // namespace

CBank* PresetTree::RealBankAt(int bank) const
{
    return bank >= 0 && size_t(bank) < mBanks.size() ? mBanks[size_t(bank)] : nullptr;
}

//==============================================================================
// Creating

int PresetTree::CreatePresetStep(char* presetName, int bank, int subBank)
{
    WriteLock lock(*this);
    CBank* b = RealBankAt(bank);
    CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    if (s == nullptr)
        return -1;
    const std::string bankFolder = getBankPath(bank);
    if (FolderTaken(mSpecific, PresetFolders::SubBankFolder(mSpecific, bankFolder, subBank),
                    CCPFileIO::INSTRUMENT_STRING, s->GetNbPresets()))
        return kFileIORefused;
    char name[kUniqueNameSize];
    MakeUniqueName(presetName, name,
                   [s](const char* candidate) { return s->SearchPresetName(candidate) >= 0; });
    GiveName(presetName, name);
    s->AddPreset(new CPreset(name), bankFolder.c_str(), subBank, true);
    s->Sort(bankFolder.c_str(), subBank);
    RefreshBankAll();
    return 0;
}

int PresetTree::CreateSubBankStep(char* subBankName, char* presetName, int bank)
{
    WriteLock lock(*this);
    CBank* b = RealBankAt(bank);
    if (b == nullptr)
        return -1;
    const std::string bankFolder = getBankPath(bank);
    if (FolderTaken(mSpecific, bankFolder, CCPFileIO::BANQUE_STRING, b->GetNbSubBank()))
        return kFileIORefused;
    char name[kUniqueNameSize];
    MakeUniqueName(subBankName, name,
                   [b](const char* candidate) { return b->SearchSubBankName(candidate) >= 0; });
    GiveName(subBankName, name);
    auto* subBank = new CSubBank(name, true, mSpecific);
    b->AddSubBank(subBank, bankFolder.c_str(), true);
    b->Sort(bankFolder.c_str());
    int position = 0;
    while (b->GetSubBankAt(position) != subBank)
        ++position;
    return CreatePresetStep(presetName, bank, position); // rebuilds the All bank
}

void PresetTree::MakeUniqueBankName(const char* requested, char (&out)[kUniqueNameSize]) const
{
    MakeUniqueName(requested, out, [this](const char* candidate) { return SearchBankName(candidate) >= 0; });
}

long PresetTree::CreerRepertoireFichier(char* bankName, char* subBankName, char* presetName)
{
    {
        WriteLock lock(*this);
        if (FolderTaken(mSpecific, PresetFolders::Root(mSpecific), CCPFileIO::FICHIER_STRING,
                        long(mBanks.size())))
            return kFileIORefused;
        char name[kUniqueNameSize];
        MakeUniqueBankName(bankName, name);
        GiveName(bankName, name);
        auto* bank = new CBank(name, true, mSpecific);
        // A folder or name file that cannot be made leaves the bank listed for this session.
        AddBank(bank, true);
        Sort();
        const auto position = std::find(mBanks.begin(), mBanks.end(), bank) - mBanks.begin();
        CreateSubBankStep(subBankName, presetName, int(position));
    }
    NotifyPresetList();
    NotifySubBankList();
    NotifyBankList();
    return 0;
}

int PresetTree::CreerRepertoireBanque(char* subBankName, char* presetName, int bank)
{
    const int result = CreateSubBankStep(subBankName, presetName, bank);
    if (result == 0)
    {
        NotifyPresetList();
        NotifySubBankList();
    }
    return result;
}

int PresetTree::CreerRepertoireInstrument(char* presetName, int bank, int subBank)
{
    const int result = CreatePresetStep(presetName, bank, subBank);
    if (result == 0)
        NotifyPresetList();
    return result;
}

//==============================================================================
// Renaming

int PresetTree::EcritureNomFichier(char* name, int bank)
{
    {
        WriteLock lock(*this);
        CBank* b = RealBankAt(bank);
        if (b == nullptr)
            return -1;
        b->SetName(name);
        SetBankFileName(name, bank); // the name in memory stands even when the file is not written
        Sort();
    }
    NotifyBankList();
    return 0;
}

int PresetTree::EcritureNomBanque(char* name, int bank, int subBank)
{
    {
        WriteLock lock(*this);
        CBank* b = RealBankAt(bank);
        CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
        if (s == nullptr)
            return -1;
        s->SetName(name);
        SetSubBankFileName(name, bank, subBank);
        b->Sort(getBankPath(bank).c_str());
        RefreshBankAll();
    }
    NotifySubBankList();
    return 0;
}

int PresetTree::EcritureNomInstrument(char* name, int bank, int subBank, int preset)
{
    {
        WriteLock lock(*this);
        CBank* b = RealBankAt(bank);
        CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
        CPreset* p = s != nullptr ? s->GetPresetAt(preset) : nullptr;
        if (p == nullptr)
            return -1;
        p->SetName(name);
        SetPresetFileName(name, bank, subBank, preset);
        s->Sort(getBankPath(bank).c_str(), subBank);
        RefreshBankAll();
    }
    NotifyPresetList();
    return 0;
}

int PresetTree::SetBankFileName(char* name, int n)
{
    if (n < 0)
        return kFileIOOpenFailed;
    WriteLock lock(*this);
    // A factory bank keeps its mark, so that it is read back as one.
    const CBank* b = RealBankAt(n);
    const bool factory = b != nullptr && b->IsFactory();
    return WriteTerminatedName(mSpecific,
                               PresetFolders::Join(mSpecific, getBankPath(n), CCPFileIO::PRESET_NAME), name,
                               factory ? kFactorySuffix : nullptr);
}

int PresetTree::SetSubBankFileName(char* name, int bank, int subBank)
{
    if (bank < 0 || subBank < 0)
        return kFileIOOpenFailed;
    WriteLock lock(*this);
    const std::string folder = PresetFolders::SubBankFolder(mSpecific, getBankPath(bank), subBank);
    return WriteTerminatedName(mSpecific, PresetFolders::Join(mSpecific, folder, CCPFileIO::BANQUE_NAME),
                               name, nullptr);
}

int PresetTree::SetPresetFileName(char* name, int bank, int subBank, int preset)
{
    if (bank < 0 || subBank < 0 || preset < 0)
        return kFileIOOpenFailed;
    WriteLock lock(*this);
    const std::string folder = PresetFolders::PresetFolder(mSpecific, getBankPath(bank), subBank, preset);
    return WriteTerminatedName(mSpecific, PresetFolders::Join(mSpecific, folder, CCPFileIO::INSTRUMENT_NAME),
                               name, nullptr);
}

//==============================================================================
// Deleting

int PresetTree::DeleteBankFile(int bank)
{
    WriteLock lock(*this);
    CBank* b = RealBankAt(bank);
    if (b == nullptr)
        return kFileIORefused;
    const std::string bankFolder = getBankPath(bank);
    for (int i = 0; i < b->GetNbSubBank(); ++i)
        if (const int result = b->DeleteSubBankFile(bankFolder.c_str(), i); result != 0)
            return result;
    auto io = MakeIO(mSpecific);
    io->Delete(PresetFolders::Join(mSpecific, bankFolder, CCPFileIO::PRESET_NAME).c_str());
    return io->Rmdir(bankFolder.c_str());
}

void PresetTree::RemoveBank(int bank)
{
    WriteLock lock(*this);
    CBank* b = RealBankAt(bank);
    if (b == nullptr)
        return;
    DeleteBankFile(bank); // the bank leaves the list even when its folders could not all go
    mBanks.erase(mBanks.begin() + bank);
    // The All bank lets go of the bank's presets before they are released. The folders of the
    // banks after it keep their numbers until the caller sorts.
    RefreshBankAll();
    delete b;
}

long PresetTree::SuprimeRepertoireFichier(int bank)
{
    {
        WriteLock lock(*this);
        if (RealBankAt(bank) == nullptr)
            return -1;
        RemoveBank(bank);
        Sort(); // renumbers the folders of the banks after it
    }
    NotifyBankList();
    return 0;
}

int PresetTree::SuprimeRepertoireBanque(int bank, int subBank)
{
    std::unique_ptr<CSubBank> removed; // released after the lock, once the All bank is rebuilt
    {
        WriteLock lock(*this);
        CBank* b = RealBankAt(bank);
        if (b == nullptr)
            return -1;
        const std::string bankFolder = getBankPath(bank);
        removed.reset(b->RemoveSubBankAt(bankFolder.c_str(), subBank));
        if (removed == nullptr)
            return -1;
        b->Sort(bankFolder.c_str());
        RefreshBankAll();
    }
    NotifySubBankList();
    return 0;
}

void PresetTree::SuprimeRepertoireInstrument(int bank, int subBank, int preset)
{
    std::unique_ptr<CPreset> removed; // released after the lock, once the All bank is rebuilt
    {
        WriteLock lock(*this);
        CBank* b = RealBankAt(bank);
        CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
        if (s == nullptr)
            return;
        const std::string bankFolder = getBankPath(bank);
        removed.reset(s->RemovePresetAt(bankFolder.c_str(), subBank, preset));
        if (removed == nullptr)
            return;
        s->Sort(bankFolder.c_str(), subBank);
        RefreshBankAll();
    }
    NotifyPresetList();
}

//==============================================================================
// Copying: the folders are copied, then the tree is read again from them

void PresetTree::ReloadFromFolders(std::vector<CBank*>& dropped)
{
    WriteLock lock(*this);
    dropped.insert(dropped.end(), mBanks.begin(), mBanks.end());
    mBanks.clear();
    BuildTreeFile(true);
}

void PresetTree::CopyPresetFile(int srcBank, int srcSubBank, int dstBank, int dstSubBank)
{
    std::vector<CBank*> dropped;
    {
        WriteLock lock(*this);
        const CBank* source = RealBankAt(srcBank);
        const CBank* target = RealBankAt(dstBank);
        const CSubBank* from = source != nullptr ? source->GetSubBankAt(srcSubBank) : nullptr;
        const CSubBank* to = target != nullptr ? target->GetSubBankAt(dstSubBank) : nullptr;
        if (from == nullptr || to == nullptr)
            return;
        const std::string sourceFolder = getBankPath(srcBank);
        const std::string targetFolder = getBankPath(dstBank);
        const int n = to->GetNbPresets();
        auto io = MakeIO(mSpecific);
        for (int i = 0; i < from->GetNbPresets(); ++i)
            io->CopyDir(PresetFolders::PresetFolder(mSpecific, sourceFolder, srcSubBank, i).c_str(),
                        PresetFolders::PresetFolder(mSpecific, targetFolder, dstSubBank, n + i).c_str());
        io.reset();
        ReloadFromFolders(dropped);
        const CBank* reread = RealBankAt(dstBank);
        if (CSubBank* s = reread != nullptr ? reread->GetSubBankAt(dstSubBank) : nullptr)
            s->Sort(targetFolder.c_str(), dstSubBank);
        RefreshBankAll();
    }
    for (CBank* bank : dropped) // the All bank no longer refers to them
        delete bank;
    NotifySubBankList();
}

void PresetTree::CopySubBankFile(int srcBank, int dstBank)
{
    std::vector<CBank*> dropped;
    {
        WriteLock lock(*this);
        const CBank* source = RealBankAt(srcBank);
        const CBank* target = RealBankAt(dstBank);
        if (source == nullptr || target == nullptr)
            return;
        const std::string sourceFolder = getBankPath(srcBank);
        const std::string targetFolder = getBankPath(dstBank);
        const int n = target->GetNbSubBank();
        auto io = MakeIO(mSpecific);
        for (int i = 0; i < source->GetNbSubBank(); ++i)
            io->CopyDir(PresetFolders::SubBankFolder(mSpecific, sourceFolder, i).c_str(),
                        PresetFolders::SubBankFolder(mSpecific, targetFolder, n + i).c_str());
        io.reset();
        ReloadFromFolders(dropped);
        if (CBank* reread = RealBankAt(dstBank))
            reread->Sort(targetFolder.c_str());
        RefreshBankAll();
    }
    for (CBank* bank : dropped) // the All bank no longer refers to them
        delete bank;
    NotifySubBankList();
}
