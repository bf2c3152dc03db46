// Quorx: the text preset files of the selected preset: the keyword table on the program record,
// the load (ReadModularParameter), the writing of "Parametres" and the patch files, and the patch
// numbers of the voice positions.
#include "Quorx.h"

#include "CPFileIO.h"
#include "KeywordTable.h"
#include "ParamIds.h"
#include "PluginSpecific.h"
#include "PresetFiles.h"
#include "PresetFolders.h"
#include "PresetTree.h"
#include "ProgramRecordAccess.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quorx::record::CopyRecord;
using quorx::record::StoreFloat;

namespace
{
int64_t Wrap(int64_t index, int64_t count)
{
    if (count <= 0 || index >= count)
        return 0;
    if (index < 0)
        return count - 1;
    return index;
}

// A file access object the tree opened, closed and deleted however the caller leaves.
struct OpenFile
{
    explicit OpenFile(CCPFileIO* opened) : file(opened) {}
    ~OpenFile()
    {
        if (file != nullptr)
        {
            file->Close();
            delete file;
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    CCPFileIO* file;
};

// New contents are written beside the old files under this suffix and moved into place only once
// every file of the preset is complete.
constexpr const char* kPendingSuffix = ".new";
} // namespace

// The load's view of the instrument: stores through the keyword table, builds the position lists
// and opens the patch files of the preset being read.
class QuorxPresetReader final : public PresetFiles::ReadTarget
{
  public:
    QuorxPresetReader(Quorx& owner, CPreset* preset, long bank, long subBank, long presetFolder)
        : mOwner(owner), mPreset(preset), mBank(bank), mSubBank(subBank), mPresetFolder(presetFolder)
    {
    }

    bool Attribute(const char* keyValue) override
    {
        if (std::strchr(keyValue, '=') == nullptr)
            return false;
        if (mPreset != nullptr)
            mPreset->ConsiderAttribut(keyValue);
        return true;
    }
    void Store(const char* keyword, float value, long voice) override
    {
        mOwner.AffecteParametre(keyword, value, voice);
    }
    void PatchReference(int position, int patch) override { mOwner.AddPosition(patch, position); }
    CCPFileIO* OpenPatch(int patch) override
    {
        return Quorx::ptree->OuvrirFichierSinglePatchLecture(mBank, mSubBank, mPresetFolder, patch + 1);
    }

  private:
    Quorx& mOwner;
    CPreset* mPreset;
    long mBank, mSubBank, mPresetFolder;
};

// --- Keyword table on the program record ----------------------------------------------------------

long Quorx::GetNomParametre(char* keyword, float* value, long index, char* attribute, long voice, long kind)
{
    if (mProgram == nullptr)
    {
        if (keyword != nullptr)
            keyword[0] = '\0';
        return 0;
    }
    return PresetFiles::NomParametre(*mProgram, keyword, value, index, attribute, voice, kind);
}

long Quorx::GetTypeParametre(const char* keyword, long* id, long voice)
{
    return PresetKeywords::TypeParametre(keyword, id, voice);
}

void Quorx::AffecteParametre(const char* keyword, float value, long voice)
{
    if (mProgram == nullptr)
        return;
    float stored = 0.0f;
    int patchVoice = -1;
    const long id = PresetFiles::Assignment(keyword, value, voice, &stored, &patchVoice);
    if (id < 0)
        return;
    // Values from a file are brought into the span their parameter means, so nothing downstream
    // meets a NaN, an infinity or an index beyond its table.
    StoreFloat(mProgram->floatAt(ParamFloatIndex(static_cast<int>(id))), stored);
    if (patchVoice >= 0 && patchVoice < kNbPositions)
        mAppliedPatch[patchVoice] = PresetFiles::PatchNumber(stored);
}

// --- Patch numbers --------------------------------------------------------------------------------

bool Quorx::PatchPresent(long n) const
{
    for (int64_t patch : mAppliedPatch)
        if (patch == n)
            return true;
    return false;
}

long Quorx::GetNbrPatch() const
{
    return static_cast<long>(mPatchCount);
}

long Quorx::GetVoicePatch(long position) const
{
    return position >= 0 && position < kNbPositions ? static_cast<long>(mAppliedPatch[position]) : -1;
}

long Quorx::NewSinglePatch(long voice)
{
    if (voice < 0 || voice >= kNbPositions || mPatchCount > 7)
        return -1;
    for (long n = 0; n < kNbBlocks; ++n)
    {
        if (PatchPresent(n))
            continue;
        SinglePatchDefaut(n);
        mAppliedPatch[voice] = n;
        ++mPatchCount;
        return n;
    }
    return -1;
}

// --- Folders of the selected preset ---------------------------------------------------------------

bool Quorx::SelectedPresetFolder(long& bank, long& subBank, long& preset) const
{
    bank = static_cast<long>(mBankIndex);
    subBank = static_cast<long>(mSubBankIndex);
    preset = static_cast<long>(mPresetIndex);
    if (ptree == nullptr || mBankIndex != ptree->GetNbBank())
        return true;
    // Through the All bank the files live in the preset's own folder.
    int b = -1, s = -1, p = -1;
    if (ptree->GetPresetOrigin(static_cast<int>(bank), static_cast<int>(subBank), static_cast<int>(preset), b,
                               s, p) != 0)
        return false;
    bank = b;
    subBank = s;
    preset = p;
    return true;
}

CPreset* Quorx::SelectedPreset() const
{
    if (ptree == nullptr)
        return nullptr;
    CBank* bank = ptree->GetBankAt(static_cast<int>(mBankIndex));
    CSubBank* subBank = bank != nullptr ? bank->GetSubBankAt(static_cast<int>(mSubBankIndex)) : nullptr;
    return subBank != nullptr ? subBank->GetPresetAt(static_cast<int>(mPresetIndex)) : nullptr;
}

// --- Load -----------------------------------------------------------------------------------------

int Quorx::ReadModularParameter()
{
    if (mProgram == nullptr || ptree == nullptr)
        return 1;
    // The engine first, then the tree: the order every path that needs both takes.
    EngineAccess access(*this, true);
    // On the audio thread (a MIDI program change) the tree is only tried: an edit in progress
    // elsewhere leaves the current sound playing rather than stalling the callback.
    const bool audioThread = mInCallback.load(std::memory_order_relaxed) &&
                             mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    std::optional<PresetTree::ReadLock> treeLock;
    std::optional<PresetTree::TryReadLock> treeTry;
    if (audioThread)
    {
        treeTry.emplace(*ptree);
        if (!*treeTry)
            return 1;
    }
    else
    {
        treeLock.emplace(*ptree);
    }

    mEngine.PanicReStart();
    if (!mCopyInProgress)
        QuorxDefaut();

    mNbBanks = ptree->GetNbrFichiers();
    mBankIndex = Wrap(mBankIndex, mNbBanks);
    mNbSubBanks = ptree->GetNbrBanque(static_cast<int>(mBankIndex));
    mSubBankIndex = Wrap(mSubBankIndex, mNbSubBanks);
    mNbPresets = ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex));
    mPresetIndex = Wrap(mPresetIndex, mNbPresets);

    long bank = 0, subBank = 0, preset = 0;
    if (!SelectedPresetFolder(bank, subBank, preset))
        return 1;
    OpenFile parametres(ptree->OuvrirFichierMultiPatchLecture(bank, subBank, preset));
    if (parametres.file == nullptr)
        return 1;

    const int b = static_cast<int>(mBankIndex), s = static_cast<int>(mSubBankIndex),
              p = static_cast<int>(mPresetIndex);
    ptree->CopyBankName(b, mPendingNames[0], kNameSize);
    ptree->CopySubBankName(b, s, mPendingNames[1], kNameSize);
    ptree->CopyPresetName(b, s, p, mPendingNames[2], kNameSize);
    std::memcpy(mCurrentNames, mPendingNames, sizeof mCurrentNames);
    ChangementNomProgramme();

    if (!mCopyInProgress)
    {
        mPatchCount = 0;
        for (bool& loaded : mPatchLoaded)
            loaded = false;
        ClearPositionLists();
        for (int64_t& patch : mAppliedPatch)
            patch = -1;

        QuorxPresetReader reader(*this, SelectedPreset(), bank, subBank, preset);
        PresetFiles::PatchState patches;
        PresetFiles::ReadParametres(*parametres.file, reader, patches);
        mPatchCount = patches.count;
        for (int i = 0; i < kNbBlocks; ++i)
            mPatchLoaded[i] = patches.loaded[i];
    }
    parametres.file->Close();

    setProgram(0);
    updateDisplay();
    return 0;
}

// --- Save -----------------------------------------------------------------------------------------

std::string Quorx::SelectedPresetPath(long bank, long subBank, long preset) const
{
    return PresetFolders::PresetFolder(mPluginSpecific, ptree->getBankPath(static_cast<int>(bank)), subBank,
                                       preset);
}

int Quorx::WriteSinglePatchParameter(long p)
{
    if (mProgram == nullptr || ptree == nullptr || p < 0 || p >= kNbBlocks)
        return 1;
    long bank = 0, subBank = 0, preset = 0;
    if (!SelectedPresetFolder(bank, subBank, preset))
        return 1;
    OpenFile patch(ptree->OuvrirFichierSinglePatchEcriture(bank, subBank, preset, p + 1));
    if (patch.file == nullptr)
        return 1;
    const int written =
        PresetFiles::WriteText(*patch.file, PresetFiles::PatchText(*mProgram, static_cast<int>(p)));
    const int closed = patch.file->Close();
    return written == 0 && closed == 0 ? 0 : 1;
}

int Quorx::WritePresetFiles()
{
    if (mProgram == nullptr || ptree == nullptr)
        return 1;
    PresetTree::ReadLock treeLock(*ptree);
    long bank = 0, subBank = 0, preset = 0;
    if (!SelectedPresetFolder(bank, subBank, preset))
        return 1;

    // The header names: in the All bank the bank the preset comes from.
    char bankName[kNameSize];
    std::memcpy(bankName, mPendingNames[0], kNameSize);
    if (mBankIndex == ptree->GetNbBank())
        ptree->CopyBankName(static_cast<int>(bank), bankName, kNameSize);
    bankName[kNameSize - 1] = '\0';
    char subBankName[kNameSize], presetName[kNameSize];
    std::memcpy(subBankName, mPendingNames[1], kNameSize);
    std::memcpy(presetName, mPendingNames[2], kNameSize);
    subBankName[kNameSize - 1] = presetName[kNameSize - 1] = '\0';

    // One consistent record for every file, whatever other threads change meanwhile.
    ParamProgramme snapshot;
    CopyRecord(snapshot, *mProgram);

    std::vector<PresetFiles::Attribute> attributes;
    if (const CPreset* selected = SelectedPreset())
        for (int i = 0; i < selected->GetNbAttributs(); ++i)
            if (const CAttribut* attribute = selected->GetAttributAt(i))
                attributes.push_back({attribute->GetAttr(), attribute->GetValue()});

    // Every file's text is made before any file is touched.
    struct Pending
    {
        std::string name;
        std::string text;
    };
    std::vector<Pending> files;
    bool written[kNbBlocks] = {};
    for (int patch : PresetFiles::ReferencedPatches(snapshot))
    {
        files.push_back({PresetFolders::Numbered(CCPFileIO::SINGLE_NAME, patch + 1),
                         PresetFiles::PatchText(snapshot, patch)});
        written[patch] = true;
    }
    files.push_back({CCPFileIO::PARAMETERS_NAME,
                     PresetFiles::ParametresText(snapshot, {bankName, subBankName, presetName}, attributes)});

    const std::string folder = SelectedPresetPath(bank, subBank, preset);
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mPluginSpecific));
    auto pendingPath = [&](const std::string& name)
    { return PresetFolders::Join(mPluginSpecific, folder, name + kPendingSuffix); };
    auto discardPending = [&]()
    {
        for (const Pending& file : files)
            io->Delete(pendingPath(file.name).c_str());
    };

    // Phase one: the new files beside the old ones. Any failure leaves the preset as it was.
    for (const Pending& file : files)
    {
        if (io->Open(pendingPath(file.name).c_str(), "wb") != 0)
        {
            io->Close();
            discardPending();
            return 1;
        }
        const int result = PresetFiles::WriteText(*io, file.text);
        if (io->Close() != 0 || result != 0)
        {
            discardPending();
            return 1;
        }
    }
    // Phase two: into place, the patch files before the "Parametres" that refers to them.
    for (const Pending& file : files)
        if (io->Rename(folder.c_str(), (file.name + kPendingSuffix).c_str(), file.name.c_str()) != 0)
        {
            discardPending();
            return 1;
        }
    // A patch file no voice position refers to any more is stale.
    for (int patch = 0; patch < kNbBlocks; ++patch)
        if (!written[patch])
        {
            const std::string name = PresetFolders::Numbered(CCPFileIO::SINGLE_NAME, patch + 1);
            const std::string path = PresetFolders::Join(mPluginSpecific, folder, name);
            if (io->FileExists(path.c_str()))
                io->Delete(path.c_str());
        }
    mPatchCount = static_cast<int64_t>(files.size()) - 1;
    return 0;
}
