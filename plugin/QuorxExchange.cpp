// Quorx: the bank exchange files: export of the current preset, sub-bank or bank, import of a file
// as a new bank of the tree, and the autoloader's import.
#include "Quorx.h"

#include "CPFileIO.h"
#include "PluginSpecific.h"
#include "PresetFolders.h"
#include "PresetModel.h"
#include "PresetTree.h"
#include "QuorxSelection.h"

#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr int kExportBank = 0;
constexpr int kExportSubBank = 1;
constexpr int kExportPreset = 2;

// The folders are read under the tree's lock, so that no edit renumbers them meanwhile.
int ExportItem(CCPFileIO* file, int kind, int64_t bank, int64_t subBank, int64_t preset)
{
    if (file == nullptr)
        return 1;
    CBank exporter(Quorx::mPluginSpecific);
    const std::string root = PresetFolders::Root(Quorx::mPluginSpecific);
    std::optional<PresetTree::ReadLock> lock;
    if (Quorx::ptree != nullptr)
        lock.emplace(*Quorx::ptree);
    const int result = exporter.ExportBank(file, kind, root.c_str(), int(bank), int(subBank), int(preset));
    return result == 0 ? 0 : 1;
}

} // namespace

int Quorx::ExportPreset(CCPFileIO* file)
{
    SelectionHold hold(*this);
    return ExportItem(file, kExportPreset, mBankIndex, mSubBankIndex, mPresetIndex);
}

int Quorx::ExportSubbank(CCPFileIO* file)
{
    SelectionHold hold(*this);
    return ExportItem(file, kExportSubBank, mBankIndex, mSubBankIndex, mPresetIndex);
}

int Quorx::ExportBank(CCPFileIO* file)
{
    SelectionHold hold(*this);
    return ExportItem(file, kExportBank, mBankIndex, mSubBankIndex, mPresetIndex);
}

int Quorx::ImportBank(CCPFileIO* file)
{
    const std::string root = PresetFolders::Root(mPluginSpecific);
    auto bank = std::make_unique<CBank>(mPluginSpecific);
    // Reading writes only the import's hidden folder: the tree is not held meanwhile.
    int result = file != nullptr && ptree != nullptr ? bank->ReadExchangeFile(file, root.c_str()) : -1;
    if (result == 0)
    {
        {
            // The bank is named and placed at the tree's next number in one hold of the tree.
            PresetTree::WriteLock lock(*ptree);
            char unique[PresetTree::kUniqueNameSize];
            ptree->MakeUniqueBankName(bank->GetName(), unique);
            bank->SetName(unique);
            result = bank->CreateBankDirectory(root.c_str(), ptree->GetNbBank());
            if (result == 0)
            {
                ptree->AddBank(bank.release(), false);
                ptree->Sort(); // also gathers the All bank again
            }
        }
        if (result == 0)
        {
            ptree->NotifyBankList();
            ptree->FileSessionModified();
            // The selection stays on the loaded preset, wherever the sort moved it.
            RefreshSelection();
        }
    }
    mLastImportResult.store(result, std::memory_order_relaxed);
    return 0;
}

bool Quorx::importBankFile(CCPFileIO* file)
{
    ImportBank(file);
    return GetLastImportResult() == 0;
}
