// Quorx: preset selection and loading, the tree's listener, the sound-map preset walk, and the
// tuning preferences.
#include "Quorx.h"

#include "ParamIds.h"

#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PreferencesManager.h"
#include "PresetTree.h"
#include "QuorxEdit.h"

#include <cstring>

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

// Program floats of the tuning and pop-up preferences.
constexpr int kMasterTuneFloat = 1336;
constexpr int kFirstDetuneFloat = 1337;
constexpr int kPopupOverFloat = 1346;
constexpr int kPopupClicFloat = 1347;
const char* const kDetuneKeys[8] = {
    QuorxPrefs::kPrefDetune1, QuorxPrefs::kPrefDetune2, QuorxPrefs::kPrefDetune3, QuorxPrefs::kPrefDetune4,
    QuorxPrefs::kPrefDetune5, QuorxPrefs::kPrefDetune6, QuorxPrefs::kPrefDetune7, QuorxPrefs::kPrefDetune8};
} // namespace

// ReadModularParameter, the load of the selected preset's files: QuorxPresetFiles.cpp.

int Quorx::SetIndicePreset(long bank, long subBank, long preset)
{
    ProcessLock* lock = getProcessLock();
    if (lock->fetch_add(1, std::memory_order_acq_rel) == 0)
        juce::Thread::sleep(10); // lets a callback already running finish before the load
    struct Lower
    {
        ProcessLock* lock;
        ~Lower() { lock->fetch_sub(1, std::memory_order_acq_rel); }
    } lower{lock};

    EngineAccess access(*this, false);
    if (ptree == nullptr)
        return 1;
    mBankIndex = Wrap(bank, mNbBanks);
    setParameter(ParamIds::kBankSelection, SelectionValue(mBankIndex, mNbBanks));
    mNbSubBanks = ptree->GetNbrBanque(static_cast<int>(mBankIndex));
    mSubBankIndex = Wrap(subBank, mNbSubBanks);
    setParameter(ParamIds::kSubBankSelection, SelectionValue(mSubBankIndex, mNbSubBanks));
    mNbPresets = ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex));
    mPresetIndex = Wrap(preset, mNbPresets);
    setParameter(ParamIds::kPresetSelection, SelectionValue(mPresetIndex, mNbPresets));
    return ReadModularParameter();
}

void Quorx::RefreshSelection()
{
    if (ptree == nullptr)
        return;
    mNbBanks = ptree->GetNbrFichiers();
    for (int i = 0; i < mNbBanks; ++i)
        if (std::strcmp(ptree->lectureNomFichier(i), mCurrentNames[0]) == 0)
        {
            mBankIndex = i;
            break;
        }
    mNbSubBanks = ptree->GetNbrBanque(static_cast<int>(mBankIndex));
    for (int i = 0; i < mNbSubBanks; ++i)
        if (std::strcmp(ptree->lectureNomBanque(static_cast<int>(mBankIndex), i), mCurrentNames[1]) == 0)
        {
            mSubBankIndex = i;
            break;
        }
    mNbPresets = ptree->GetNbrInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex));
    for (int i = 0; i < mNbPresets; ++i)
        if (std::strcmp(
                ptree->lectureNomInstrument(static_cast<int>(mBankIndex), static_cast<int>(mSubBankIndex), i),
                mCurrentNames[2]) == 0)
        {
            mPresetIndex = i;
            break;
        }
}

void Quorx::BankListChanged()
{
    RefreshSelection();
}
void Quorx::SubBankListChanged()
{
    RefreshSelection();
}
void Quorx::PresetListChanged()
{
    RefreshSelection();
}

// --- Sound-map preset walk ----------------------------------------------------------------------

int Quorx::getNextPresetID(int id) const
{
    if (ptree == nullptr)
        return -1;
    const int realBanks = ptree->GetNbBank(); // the All bank is not walked
    int a = 0, b = 0, c = -1;
    if (id != -1)
        decodeID(a, b, c, id);
    for (; a < realBanks; ++a, b = 0, c = -1)
        for (; b < ptree->GetNbrBanque(a); ++b, c = -1)
            if (c + 1 < ptree->GetNbrInstrument(a, b))
            {
                int next = 0;
                encodeID(a, b, c + 1, next);
                return next;
            }
    return -1;
}

void Quorx::loadPreset(int id)
{
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    SetIndicePreset(a, b, c);
}

juce::String Quorx::getPresetName(int id)
{
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    return ptree != nullptr ? juce::String(ptree->lectureNomInstrument(a, b, c)) : juce::String();
}

juce::String Quorx::getPresetAuthor(int id)
{
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    return ptree != nullptr ? juce::String(ptree->lectureNomFichier(a)) : juce::String();
}

int Quorx::getPresetInstrument(int id)
{
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    return ptree != nullptr ? lookupInstrument(ptree->lectureNomBanque(a, b)) : 0;
}

juce::String Quorx::getDefPresetCacheFName() const
{
    return "save/presetCache.dat";
}

juce::String Quorx::getDefMapImageFName(bool absolute) const
{
    const juce::String relative = "save/mapBackground.png";
    return absolute ? getPluginDataDirectory().getChildFile(relative).getFullPathName() : relative;
}

void Quorx::programChanged()
{
    if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
        edit->programChanged();
}

void Quorx::closeSoundMap()
{
    if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
        edit->closeSoundMap();
}

// --- Data folder and preferences ----------------------------------------------------------------

juce::File Quorx::getPluginDataDirectory() const
{
    const char* key = mPluginSpecific != nullptr ? mPluginSpecific->registryKey.c_str() : "";
    return PluginDataDirectory::getPath("Quorx2", key, key);
}

juce::File Quorx::getFichierPreference() const
{
    return getPluginDataDirectory().getChildFile("QUORX2.prefs");
}

void Quorx::ReadModularControlMidi()
{
    if (mProgram == nullptr)
        return;
    for (int i = kMasterTuneFloat; i <= kFirstDetuneFloat + 7; ++i)
        mProgram->floatAt(i) = 0.5f;
    mProgram->floatAt(kPopupOverFloat) = 0.0f;
    mProgram->floatAt(kPopupClicFloat) = 0.0f;

    auto& prefs = PreferencesManagerImplementation::getInstance();
    auto read = [&prefs](const char* key, float fallback)
    {
        const juce::String text = prefs.getPrefValueIfExists(key);
        return text.isEmpty() ? fallback : text.getFloatValue();
    };
    mProgram->floatAt(kMasterTuneFloat) = read(QuorxPrefs::kPrefMasterTune, 0.5f);
    for (int v = 0; v < 8; ++v)
        mProgram->floatAt(kFirstDetuneFloat + v) = read(kDetuneKeys[v], 0.5f);
    mProgram->floatAt(kPopupOverFloat) = read(QuorxPrefs::kPrefPopupOver, 0.0f);
    mProgram->floatAt(kPopupClicFloat) = read(QuorxPrefs::kPrefPopupClic, 0.0f);
}

void Quorx::WriteModularControlMidi()
{
    if (mProgram == nullptr)
        return;
    auto& prefs = PreferencesManagerImplementation::getInstance();
    prefs.setPrefValue(QuorxPrefs::kPrefMasterTune, juce::String(mProgram->floatAt(kMasterTuneFloat)));
    for (int v = 0; v < 8; ++v)
        prefs.setPrefValue(kDetuneKeys[v], juce::String(mProgram->floatAt(kFirstDetuneFloat + v)));
    prefs.setPrefValue(QuorxPrefs::kPrefPopupOver, juce::String(mProgram->floatAt(kPopupOverFloat)));
    prefs.setPrefValue(QuorxPrefs::kPrefPopupClic, juce::String(mProgram->floatAt(kPopupClicFloat)));
}
