// Quorx: the plug-in factory, the instrument's construction and destruction in their fixed order,
// and the per-process objects shared by every instance.
#include "Quorx.h"

#include "ControlMapRepository.h"
#include "FactoryLibrary.h"
#include "JuceStartup.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PreferencesManager.h"
#include "PresetTree.h"
#include "QuorAboutWindow.h"
#include "QuorxEdit.h"

#include <cstring>
#include <new>

PresetTree* Quorx::ptree = nullptr;
PluginSpecific* Quorx::mPluginSpecific = nullptr;
juce::CriticalSection Quorx::sInstanceLock;
int Quorx::sInstanceCount = 0;
std::atomic<bool> Quorx::oome{false};

namespace
{
constexpr VstInt32 kUniqueId =
    QUORX_MULTI_OUTPUT ? makeFourCC('Q', 'R', 'M', '2') : makeFourCC('Q', 'R', 'V', '2');
constexpr int kStartupSubBank = 8;
constexpr int kStartupPreset = 19;
} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* instrument = new Quorx(audioMaster);
    if (Quorx::IsOutOfMemory())
    {
        delete instrument;
        return nullptr;
    }
    return instrument;
}

int Quorx::GetInstanceCount()
{
    const juce::ScopedLock lock(sInstanceLock);
    return sInstanceCount;
}

bool Quorx::IsOutOfMemory()
{
    return oome.load();
}

Quorx::Quorx(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNbPrograms, kNbParameters), // asks the host's vendor string
      SoundMapSupportImpl(), mParamQuor(), mEngine(), mControlManager(this)
{
    std::memset(mCurrentNames, 0, sizeof(mCurrentNames));
    std::memset(mPendingNames, 0, sizeof(mPendingNames));
    mInitialised = false;
    mRateChange = false;
    mTuningChanged = false;
    mClipboardFull = 0;
    mViewX = mViewY = 0;
    // The editor's sources serve both builds; only this one knows which it is.
    QuorAboutWindow::setBuildSuffix(QUORX_MULTI_OUTPUT ? " 10 Voices" : "");

    {
        const juce::ScopedLock lock(sInstanceLock);
        if (ptree == nullptr)
        {
            juceInit();
            if (mPluginSpecific == nullptr)
            {
                mPluginSpecific = new PluginSpecific("Quorx2", "QUOR");
                mPluginSpecific->registryKey = "Software\\Velorin\\Quorx2";
                mPluginSpecific->bankFileExtension = ".qvz2";
                mPluginSpecific->bankFileFilter = "Quorx2 Preset File (*.qvz2)|*.qvz2||";
                mPluginSpecific->prefsTypeCode = makeFourCC('p', 'r', 'e', 'f');

                const juce::File controlFolder =
                    getPluginDataDirectory().getChildFile(juce::String(mPluginSpecific->controlMapFolder));
                ControlMapRepositoryPtr repository = RefCountedSingleton<ControlMapRepository>::getInstance();
                // Files are outside input: they may bind only parameters that MIDI may drive.
                repository->init(controlFolder, [this](int id) { return TestParametreMidi(id); });
            }
            // A data folder without a preset library gets the bundle's factory banks first.
            FactoryLibrary::InstallFactoryLibraryIfEmpty(FactoryLibrary::BundleResourcesFolder(),
                                                         getPluginDataDirectory());
            ptree = new PresetTree(mPluginSpecific);
        }
        ++sInstanceCount;
    }
    // Every instance starts on the default configuration; a chunk may choose another one.
    {
        ControlMapClient& client = mControlManager.getClient();
        if (ControlMap* defaultMap = client.getDefault())
            client.load(defaultMap->getName());
    }

    ptree->AddPresetTreeListener(this);

    PreferencesManagerImplementation::getInstance().setPreferenceFile(getFichierPreference());

    editor = nullptr;
    QuorxEdit* editorObject = new (std::nothrow) QuorxEdit(this);
    if (editorObject == nullptr)
    {
        oome = true;
        return;
    }
    setEditor(editorObject);

    addParamSection(0, 61, 3);
    addParamSection(62, 495, 1);
    addParamSection(496, 548, 3);
    addParamSection(1000, 1043, 2);
    addParamSection(1044, 1351, 0);
    addParamSection(2000, 604, 2); // empty: the walk yields 2000 once, then ends

    mNbPrograms = kNbPrograms;
    mProgram = new (std::nothrow) ParamProgramme();
    if (mProgram == nullptr)
    {
        oome = true;
        return;
    }
    mChannelCount = 2;
    mSampleRate = kDefaultSampleRate;

    if (audioMaster != nullptr)
    {
        setNumInputs(0);
        setNumOutputs(kNbOutputs);
        setUniqueID(kUniqueId);
        canProcessReplacing();
        hasVu(false);
        hasClip(false);
        programsAreChunks();
        isSynth();
    }

    initProcess();

    for (int64_t& count : mPatchRefCount)
        count = 0;

    ReadModularControlMidi();

    mBankIndex = mSubBankIndex = mPresetIndex = 0;
    mNewBankIndex = mNewSubBankIndex = mNewPresetIndex = 0;
    curProgram = 0;
    mCopyInProgress = false;
    mFactoryPreset = false;
    mLoadCompleted = false;
    mLoadPending = false;

    mNbBanks = ptree->GetNbrFichiers();
    mNbSubBanks = ptree->GetNbrBanque(0);
    mNbPresets = ptree->GetNbrInstrument(0, 0);
    ReadModularParameter();

    // Start-up selection: the All bank (the last one), sub-bank 8, preset 19. The load wraps an
    // index beyond its count to 0 and stores the selection it loaded (index / count, 0 for an
    // empty list); in an empty library, or when the files do not open, it applies the defaults.
    mBankIndex = mNbBanks - 1;
    mSubBankIndex = kStartupSubBank;
    mPresetIndex = kStartupPreset;
    ReadModularParameter();
}

Quorx::~Quorx()
{
    // A host may delete the instance with its editor open; the window must go while the toolkit
    // still runs, and the SDK base would delete the editor only after the last instance stopped it.
    if (editor != nullptr)
    {
        AEffEditor* going = editor;
        editor = nullptr;
        going->close();
        delete going;
    }

    if (mTuningChanged && mProgram != nullptr)
        WriteModularControlMidi();

    if (ptree != nullptr)
        ptree->RemovePresetTreeListener(this);

    delete mProgram;
    mProgram = nullptr;

    // An instance whose start-up stopped early never started its engine.
    if (mInitialised)
    {
        EngineAccess access(*this, false);
        mEngine.Fin();
        mInitialised = false;
    }

    {
        const juce::ScopedLock lock(sInstanceLock);
        if (sInstanceCount-- == 1)
        {
            if (ptree != nullptr)
            {
                ptree->ClearAll();
                delete ptree;
                ptree = nullptr;
            }
            delete mPluginSpecific;
            mPluginSpecific = nullptr;
            // Nobody pumps the message loop that would run the delayed write: write now.
            if (PreferencesManagerImplementation::hasInstance())
                PreferencesManagerImplementation::getInstance().ensureWrittenToFile();
            juceTerminate();
        }
    }
    // Members then go in reverse order (control manager, engine, sound-map support).
}

// --- Small operations of the SDK and the editor's interface -----------------------------------------

bool Quorx::beginEdit(VstInt32 id)
{
    const ParamSection* section = lookupParam(id);
    if (section != nullptr && section->isAutomated())
        return AudioEffectX::beginEdit(id);
    return true;
}

bool Quorx::endEdit(VstInt32 id)
{
    const ParamSection* section = lookupParam(id);
    if (section != nullptr && section->isAutomated())
        return AudioEffectX::endEdit(id);
    return true;
}

bool Quorx::sizeWindow(VstInt32 width, VstInt32 height)
{
    return AudioEffectX::sizeWindow(width, height);
}

bool Quorx::getHostVendorString(char* text)
{
    return AudioEffectX::getHostVendorString(text);
}

void Quorx::startMidiLearn(int id)
{
    mControlManager.getClient().setLearntParameter(id);
}

int64_t Quorx::GetEtatMidi()
{
    return mMidiActivity.exchange(0, std::memory_order_relaxed);
}

int64_t Quorx::GetEtatNote(long position)
{
    if (position < 0 || position >= kNbPositions)
        return 0;
    return mNoteStates[position].load(std::memory_order_relaxed);
}

AEffGUIEditor* Quorx::getAudioGuiEditor()
{
    return dynamic_cast<AEffGUIEditor*>(editor);
}

QuorxEdit* Quorx::getInstrumentEditor()
{
    return dynamic_cast<QuorxEdit*>(editor);
}

long Quorx::UpdateSessionTree()
{
    return ptree != nullptr ? ptree->UpdateSessionTree() : 0;
}

bool Quorx::bankExists(const char* bankName)
{
    return ptree != nullptr && ptree->SearchBankName(bankName) >= 0;
}

juce::String Quorx::getAutoLoadPath()
{
    return PluginDataDirectory::getDataRoot().getChildFile("Preferences/Quorx/autoload").getFullPathName() +
           "/";
}
