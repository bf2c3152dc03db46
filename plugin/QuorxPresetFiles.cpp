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
#include "QuorxSelection.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quorx::record::CopyRecord;
using quorx::record::StoreFloat;
using quorx::selection::Count;
using quorx::selection::CutName;
using quorx::selection::Wrap;

namespace
{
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
    // The engine first, then the selection, then the tree: the order every path that needs more
    // than one takes.
    EngineAccess access(*this, true);
    // On the audio thread (a MIDI program change) the selection and the tree are only tried: while
    // another thread uses either, the current sound keeps playing and the next callback tries again.
    const bool audioThread = mInCallback.load(std::memory_order_relaxed) &&
                             mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    std::optional<SelectionHold> hold;
    std::optional<PresetTree::ReadLock> treeLock;
    std::optional<PresetTree::TryReadLock> treeTry;
    if (audioThread)
    {
        hold.emplace(*this, std::try_to_lock);
        if (*hold)
            treeTry.emplace(*ptree);
        if (!*hold || !*treeTry)
        {
            DeferSelectionWork(kDeferredRead);
            return 1;
        }
    }
    else
    {
        hold.emplace(*this);
        treeLock.emplace(*ptree);
    }

    mEngine.PanicReStart();
    const bool copying = mCopyInProgress;
    if (!copying)
        QuorxDefaut();

    WrapSelectionHeld(static_cast<long>(mBankIndex), static_cast<long>(mSubBankIndex),
                      static_cast<long>(mPresetIndex));
    RememberSelectedItems();
    // The stored fractions name the preset loaded: the re-application below turns them back into
    // these indices.
    PublishSelection();

    long bank = 0, subBank = 0, preset = 0;
    std::optional<OpenFile> parametres;
    if (SelectedPresetFolder(bank, subBank, preset))
        parametres.emplace(ptree->OuvrirFichierMultiPatchLecture(bank, subBank, preset));
    if (!parametres || parametres->file == nullptr)
    {
        // The engine hears the reset program rather than keep playing the previous one.
        if (!copying)
        {
            setProgram(0);
            updateDisplay();
        }
        return 1;
    }

    const int b = static_cast<int>(mBankIndex), s = static_cast<int>(mSubBankIndex),
              p = static_cast<int>(mPresetIndex);
    CutName(ptree->lectureNomFichier(b), mPendingNames[0]);
    CutName(ptree->lectureNomBanque(b, s), mPendingNames[1]);
    CutName(ptree->lectureNomInstrument(b, s, p), mPendingNames[2]);
    std::memcpy(mCurrentNames, mPendingNames, sizeof mCurrentNames);
    ChangementNomProgramme();

    // Each file is read to at most PresetFiles::kMaxFileBytes (the audio thread loads for a program
    // change): a longer one stops the load where a cut file would, and the load answers 1.
    bool stopped = false;
    if (!copying)
    {
        mPatchCount = 0;
        for (bool& loaded : mPatchLoaded)
            loaded = false;
        ClearPositionLists();
        for (int64_t& patch : mAppliedPatch)
            patch = -1;

        QuorxPresetReader reader(*this, SelectedPreset(), bank, subBank, preset);
        PresetFiles::PatchState patches;
        stopped =
            PresetFiles::ReadParametres(*parametres->file, reader, patches) == PresetFiles::kReadStopped;
        mPatchCount = patches.count;
        for (int i = 0; i < kNbBlocks; ++i)
            mPatchLoaded[i] = patches.loaded[i];
    }
    parametres->file->Close();

    setProgram(0);
    updateDisplay();
    return stopped ? 1 : 0;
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
    SelectionHold hold(*this);
    PresetTree::ReadLock tree(*ptree);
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
    SelectionHold hold(*this);
    PresetTree::ReadLock treeLock(*ptree);
    long bank = 0, subBank = 0, preset = 0;
    if (!SelectedPresetFolder(bank, subBank, preset))
        return 1;
    // The header names: in the All bank the bank the preset comes from.
    char bankName[kNameSize];
    if (mBankIndex == ptree->GetNbBank())
        CutName(ptree->lectureNomFichier(static_cast<int>(bank)), bankName);
    else
        CutName(mPendingNames[0], bankName);
    return WriteFilesTo(bank, subBank, preset, SelectedPreset(), bankName);
}

int Quorx::WriteFilesTo(long bank, long subBank, long preset, const CPreset* source, const char* bankName)
{
    char subBankName[kNameSize], presetName[kNameSize];
    CutName(mPendingNames[1], subBankName);
    CutName(mPendingNames[2], presetName);

    // One consistent record for every file, whatever other threads change meanwhile.
    ParamProgramme snapshot;
    CopyRecord(snapshot, *mProgram);

    std::vector<PresetFiles::Attribute> attributes;
    if (source != nullptr)
        for (int i = 0; i < source->GetNbAttributs(); ++i)
            if (const CAttribut* attribute = source->GetAttributAt(i))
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
