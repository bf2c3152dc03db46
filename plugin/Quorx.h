// Quorx: the VST 2.4 instrument object: owns the engine, the program record, the MIDI event queue,
// the control manager, the sound-map support and the editor object.
#pragma once

#include "ControlManager.h"
#include "EngineMessageQueue.h"
#include "IAutoloaderSupport.h"
#include "IQuorInstrument.h"
#include "IQuorPanelHost.h"
#include "IQuorxEditHost.h"
#include "ITestAPI.h"
#include "ParamIds.h"
#include "ParamProgramme.h"
#include "ParamQuor.h"
#include "PresetTreeListener.h"
#include "Quor.h"
#include "SoundMapSupportImpl.h"
#include "VstInstInterface.h"
#include "audioeffectx.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class AEffGUIEditor;
class PluginSpecific;
class PresetTree;
class QuorxEdit;
class CPreset;

class Quorx : public AudioEffectX,
              public PresetTreeListener,
              public VstInstInterface,
              public IQuorxEditHost,
              public IQuorPanelHost,
              public IQuorInstrument,
              public IAutoloaderSupport,
              public MidiNRPNListener,
              public TestAPIDispatcher,
              public SoundMapSupportImpl,
              public ControlMapHandler
{
  public:
    static constexpr int kNbOutputs = QUORX_MULTI_OUTPUT ? 10 : 2;
    static constexpr int kNbParameters = 549;
    static constexpr int kNbPrograms = 1;
    static constexpr int kEventQueueSize = 128;     // of which at most 127 reach the engine per buffer
    static constexpr size_t kEngineQueueSize = 256; // engine messages from other threads between callbacks
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr double kDefaultTempo = 120.0; // beats per minute

    explicit Quorx(audioMasterCallback audioMaster);
    ~Quorx() override;

    // Process-wide objects: created by the first instance, deleted by the last.
    static PresetTree* ptree;
    static PluginSpecific* mPluginSpecific;
    static int GetInstanceCount();
    static bool IsOutOfMemory(); // the editor of some instance could not be created

    // --- SDK operations -------------------------------------------------------------------------
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    VstInt32 processEvents(VstEvents* events) override;
    void setSampleRate(float sampleRate) override;
    void setBlockSize(VstInt32 blockSize) override;
    void resume() override;
    void suspend() override;

    void setParameter(VstInt32 id, float value) override;
    float getParameter(VstInt32 id) override;
    void setParameterAutomated(VstInt32 id, float value) override;
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;
    float getVu() override { return 0.5f; }
    bool beginEdit(VstInt32 id) override;
    bool endEdit(VstInt32 id) override;
    bool sizeWindow(VstInt32 width, VstInt32 height) override;
    bool getHostVendorString(char* text) override;

    // --- Identity, pins, capabilities, vendor call, host detection (QuorxIdentity.cpp) ----------
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 canDo(char* text) override;
    VstInt32 getMidiProgramName(VstInt32 channel, MidiProgramName* name) override;
    VstInt32 getCurrentMidiProgram(VstInt32 channel, MidiProgramName* current) override;
    VstInt32 getMidiProgramCategory(VstInt32 channel, MidiProgramCategory* category) override;
    bool hasMidiProgramsChanged(VstInt32 channel) override;
    bool getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;
    // 'VelX' (the maker's calls, selector in opt) and 'stCA'/'Whee' (the host wheel).
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    bool setViewPosition(VstInt32 x, VstInt32 y) override;
    void getViewPosition(int64_t& x, int64_t& y) const override;
    // Each asks the host afresh.
    bool isRunningDXI();
    bool isRunningRTAS();
    bool isRunningMAS();
    bool isRunningLogic();
    bool isRunningAudioUnit();
    bool isRunningFL4();
    // MIDI learn, forwarded to the control-map client.
    void assignControl(ControlMap::Type type, int control, int parameter);
    void clearControl(int parameter);
    void setControlMin(float value);
    void setControlMax(float value);
    float getControlMin(ControlMap::Type type, int control, int parameter);
    float getControlMax(ControlMap::Type type, int control, int parameter);
    bool isLearningControl();
    // --- IQuorInstrument: the rest of it is the preset, voice and learn members below -----------
    VstInstInterface* getVstInstInterface() override { return this; }
    ControlMapClient* getControlMapClient() override { return &mControlManager.getClient(); }

    // --- Host parameter names (QuorxNames.cpp) --------------------------------------------------
    void getParameterName(VstInt32 index, char* text) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;

    // --- PresetTreeListener ---------------------------------------------------------------------
    void BankListChanged() override;
    void SubBankListChanged() override;
    void PresetListChanged() override;

    // --- VstInstInterface -----------------------------------------------------------------------
    void setIntParameter(int id, int value) override {}
    int getIntParameter(int id) override { return 0; }
    void TraitEvenement(int note, int velocity, int channel) override;
    // Both write into a buffer of the calling thread, valid until that thread's next call of either.
    const char* ParamToValue(int id) override;
    const char* ParamName(int id) override;
    void startMidiLearn(int id) override;
    void stopMidiLearn(int id) override {}
    bool TestParametreMidi(int id) override;
    int getEtatLed(int led) override { return 0; }
    PluginSpecific* getPluginSpecific() override { return mPluginSpecific; }

    // --- IAutoloaderSupport ---------------------------------------------------------------------
    bool bankExists(const char* bankName) override;
    bool importBankFile(CCPFileIO* file) override;
    juce::String getAutoLoadPath() override;

    // --- Bank exchange files (QuorxExchange.cpp); file is open, the caller closes and deletes it ---
    // Export of the current preset, sub-bank or bank: 1 when file is null or the export failed (the
    // file then keeps its previous contents when closed), else 0.
    int ExportPreset(CCPFileIO* file);
    int ExportSubbank(CCPFileIO* file);
    int ExportBank(CCPFileIO* file);
    // Imports the file as a new bank with a unique name; always 0. The import's own result (0, or
    // the failure's code: nothing of a failed import stays) is GetLastImportResult's.
    int ImportBank(CCPFileIO* file);
    int GetLastImportResult() const { return mLastImportResult.load(std::memory_order_relaxed); }

    // --- MidiNRPNListener / ControlMapHandler ---------------------------------------------------
    void receivedNRPN(int number, int value) override;
    void receivedPitchBendRange(int semitones) override;
    void handleControl(int id, float value) override;

    // --- ISoundMapSupport (instrument side) -----------------------------------------------------
    int getNextParameterID(int id) const override { return SoundMapSupportImpl::getNextParameterID(id); }
    float getParameterWeight(int id) const override { return instrumentParameterWeight(id); }
    bool isParameterAutomated(int id) const override { return SoundMapSupportImpl::isParameterAutomated(id); }
    int getMorphingMethod(int id) const override { return instrumentMorphingMethod(id); }
    ParamProgramme getDefaultChunk() const override;
    ParamProgramme getCurrentChunk() const override;
    void setChunk(const ParamProgramme* program) override;
    void normalizeChunk(ParamProgramme* program) override { program->normalizeV1(); }
    void getPresetVector(std::vector<float>& out, const ParamProgramme* program) const override
    {
        SoundMapSupportImpl::getPresetVector(out, program);
    }
    void getMatrixCellVector(std::vector<float>& out, const ParamProgramme* program) const override {}
    void programChanged() override;
    void closeSoundMap() override;
    float getParameterValue(int id, const ParamProgramme* program) const override;
    void setParameterValue(int id, ParamProgramme* program, float value) override;
    int getNextPresetID(int id) const override;
    void loadPreset(int id) override;
    juce::String getPresetName(int id) override;
    juce::String getPresetAuthor(int id) override;
    int getPresetInstrument(int id) override;
    juce::String getDefPresetCacheFName() const override;
    juce::String getDefMapImageFName(bool absolute) const override;

    // --- Parameter application: blocks, positions, cord flags ---------------------------------
    static constexpr int kNbBlocks = 8;    // voice blocks of the program
    static constexpr int kNbPositions = 8; // voice positions of the engine
    static constexpr int kNbMatrixSlots = 10;
    // Cord arrangements in force per position.
    enum CordFlag
    {
        kCordPwm1,
        kCordPwm2,
        kCordLfoGate1,
        kCordLfoGate2,
        kCordSine1,
        kCordSine2,
        kCordHighPass1,
        kCordHighPass2,
        kCordLowPass1,
        kCordLowPass2,
        kCordLineLink,
        kNbCordFlags
    };
    // Engine-road codes of the patch cords (never message codes): selector = source, which =
    // input, position. kCordPatch is ValideConnection, kCordFree LibereConnectionEntree.
    static constexpr long kCordPatch = -1;
    static constexpr long kCordFree = -2;

    // --- Parameters -----------------------------------------------------------------------------
    // Stores value in program (null: the current program); for the current program also pushes it
    // to the editor and drives the engine.
    void setParameterEx(int id, float value, ParamProgramme* program);
    float getParameterEx(int id, const ParamProgramme* program) const;
    // The engine part of a change of the current program; reads the stored values, not value.
    //   0..495      voice parameters, once per position playing the block (QuorxVoix.cpp)
    //   496..548    ApplyGlobalParameter
    //   1000..1351  the cord switches (stages 3-5 and 13-15, line link 22, matrix selectors
    //               24-43) ApplyConnections; the others ApplyVoiceSwitch, and when it does not
    //               handle them the LFO locals 7-9 / 17-19 send the per-voice LFO message
    //   2000..2007  patch references: position lists rebuilt, then setSinglePatch (QuorxVoix.cpp)
    //   2008..2108  ApplyGlobalParameter
    //   other ids   nothing (the editor had them already)
    void ApplyParameter(int id, float value);

    // --- Line stages and voice preselections (QuorxConnexions.cpp) ------------------------------
    // Puts a stage of a line into (on == 1) or out of (any other value) the signal path of one
    // voice position 0..7, keeping the rest of the line's chain connected; nothing when it is
    // already so.
    void ConnectSinus1(long on, long position);
    void ConnectSinus2(long on, long position);
    void ConnectFiltreHight1(long on, long position);
    void ConnectFiltreHight2(long on, long position);
    void ConnectFiltreLow1(long on, long position);
    void ConnectFiltreLow2(long on, long position);
    // Line 0 (I) or any other (II) of voice block 0..7: preset < 0 stores the line into its user
    // memory, 0..10 writes a built-in preselection, 11 recalls the memory, above 11 the neutral
    // setting; then the line is applied again. Silences the engine first.
    static constexpr int kNbPreselections = 11;
    void SetPreselection(long line, long preset, long block);

    // --- Program record: re-application, names, voice clipboard (QuorxChunk.cpp) ----------------
    // Re-applies every voice parameter (0..495, 1000..1351) through setParameter.
    void setSinglePatch();
    void SinglePatchDefaut(long voice);
    void CopySem(long voice);
    void PasteSem(long voice);
    bool IsPasteSemAvailable() const { return mClipboardFull != 0; }
    // Path name <- the three pending preset names; and the reverse (also into the current names).
    void ChangementNomProgramme();
    void LectureNomProgramme();

    // --- Engine messages ------------------------------------------------------------------------
    // The one road of every engine message. Inside the audio callback (or under EngineAccess) it
    // applies at once; from other threads while processing runs it is queued and applied by the
    // callback before it renders; with processing off, or the queue full, the sender applies it
    // under the engine mutex.
    void SendEngine(const ParamQuor& message, long code);

    // --- Preset selection, program record, preferences ------------------------------------------
    // Loads the selected preset's text files into the program (defaults first) and re-applies it;
    // 1 when its "Parametres" does not open, or a file stopped the reading (cut, or longer than
    // PresetFiles::kMaxFileBytes: what came before it stays) (QuorxPresetFiles.cpp).
    int ReadModularParameter();
    // Writes the selected preset's "Parametres" (header with the pending names, attributes, global
    // lines) and the patch files it refers to, each once; stale patch files are removed. New files
    // are complete before they replace the old ones: 1 (and the preset as it was) on failure.
    int WritePresetFiles();
    // Writes voice block p (0..7) as Patch<p + 1> of the selected preset; 1 when it cannot be created.
    int WriteSinglePatchParameter(long p);
    // Keyword table on the program record (file values stored clamped into their parameter's span).
    long GetNomParametre(char* keyword, float* value, long index, char* attribute, long voice, long kind);
    long GetTypeParametre(const char* keyword, long* id, long voice);
    void AffecteParametre(const char* keyword, float value, long voice);
    // Patch numbers of the voice positions (-1 none) and the patch files met by the last load or save.
    bool PatchPresent(long n) const;
    long GetNbrPatch() const;
    long GetVoicePatch(long position) const;
    // Gives voice position `voice` the lowest free patch number with default values; -1 when none.
    long NewSinglePatch(long voice);
    // Selects and loads a preset under the process lock (indices wrapped with the cached counts).
    int SetIndicePreset(long bank, long subBank, long preset);
    // --- Preset selection and commands (QuorxPresets.cpp, QuorxPresetCommands.cpp) ---------------
    // Each selects (an index at or beyond its count becomes 0, a negative one the last) and loads;
    // the load's result. A new bank or sub-bank keeps the lower indices that still fit.
    int SetIndiceFichier(long bank);
    int SetIndiceBanque(long subBank);
    int SetIndiceInstrument(long preset);
    // The tree's counts (banks include the All bank) and names; the names live until the next edit.
    long GetNbrFichiers() const;
    long GetNbrBanque(long bank) const;
    long GetNbrInstrument(long bank, long subBank) const;
    bool IsBankWritable(long bank) const;
    const char* LectureNomFichier(long bank) const;
    const char* LectureNomBanque(long bank, long subBank) const;
    const char* LectureNomInstrument(long bank, long subBank, long preset) const;
    // Copies into 24-byte buffers (names cut to 23 bytes); a negative bank or sub-bank is the current.
    void GetNomFichier(char* out, long bank) const;
    void GetNomBanque(char* out, long subBank, long bank) const;
    void GetNomInstrument(char* out, long preset, long bank, long subBank) const;
    // The names the next save gives the bank, sub-bank and preset (24-byte buffers).
    void GetNouveauxNoms(char* bank, char* subBank, char* preset);
    void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset);
    // Makes the item of that name current (no load): the one selected when it has that name, else
    // the nearest of that name; the refreshed count.
    long MajIndiceFichier(const char* name);
    long MajIndiceBanque(const char* name);
    long MajIndiceInstrument(const char* name);
    bool bankNameExists(const char* name) const;
    bool subbankNameExists(const char* name, int bank) const;
    bool presetNameExists(const char* name, int bank, int subBank) const;
    // While set, a load moves the selection and the names but keeps the sound.
    void CopieEnCours(long flag);
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);
    // Saves the program into the selected preset (its origin through the All bank), creating,
    // renaming and adding items as the names and requests ask; 0, or 1 when nothing could be
    // written (a read-only bank, a missing target, a file that cannot be made).
    int WriteModularParameter();
    void NewFichier();
    void NewBanque();
    void NewInstrument();
    // Renames an item; for the selected item the save follows (its result), else the tree's result.
    int EcritureNomFichier(char* name, long bank);
    int EcritureNomBanque(char* name, long bank, long subBank);
    int EcritureNomInstrument(char* name, long bank, long subBank, long preset);
    // Deletes an item of a writable bank; the load's result when the selected item went (the first
    // entry is loaded instead), else the refreshed count; -1 when refused.
    long SupprimeRepertoireFichier(long bank);
    long SupprimeRepertoireBanque(long bank, long subBank);
    long SupprimeRepertoireInstrument(long bank, long subBank, long preset);
    void QuorxDefaut();
    void ReadModularControlMidi();
    void WriteModularControlMidi() override;
    // The preset tree's session work, from the editor's idle.
    long UpdateSessionTree() override;
    juce::File getPluginDataDirectory() const;
    juce::File getFichierPreference() const;
    // The control-map file "save/controlMidi" opened for writing or reading; null when it does not
    // open. The caller closes and deletes it.
    CCPFileIO* OuvrirFichierControlMidiEcriture();
    CCPFileIO* OuvrirFichierControlMidiLecture();

    // --- Editor and lamps -----------------------------------------------------------------------
    int64_t GetEtatMidi();
    int64_t GetEtatNote(long position);
    AEffGUIEditor* getAudioGuiEditor();
    QuorxEdit* getInstrumentEditor();

    void initProcess();
    void ProgrammationControler(int64_t controller, int64_t value);

    ControlManager& getControlManager() { return mControlManager; }
    ParamProgramme* getProgramRecord() { return mProgram; }

    long GetIndiceFichier() const { return static_cast<long>(mBankIndex); }
    long GetIndiceBanque() const { return static_cast<long>(mSubBankIndex); }
    long GetIndiceInstrument() const { return static_cast<long>(mPresetIndex); }
    long GetNbrFichierCourant() const { return static_cast<long>(mNbBanks); }
    long GetNbrBanqueCourante() const { return static_cast<long>(mNbSubBanks); }
    long GetNbrInstrumentCourant() const { return static_cast<long>(mNbPresets); }

  protected:
    // Scoped exclusive use of the engine by a whole-program operation (optionally raising the
    // process lock, so the audio callback writes silence meanwhile). Nested use on the thread that
    // already holds the engine does nothing.
    class EngineAccess
    {
      public:
        EngineAccess(Quorx& owner, bool raiseProcessLock);
        ~EngineAccess();
        EngineAccess(const EngineAccess&) = delete;
        EngineAccess& operator=(const EngineAccess&) = delete;

      private:
        Quorx& mOwner;
        bool mLocked = false;
        bool mRaised = false;
    };

    CQuor& Engine() { return mEngine; }

    // --- Parameter application shared by the setter files ---------------------------------------
    // Engine part of the global and performance ids, the voice switches and the cord switches
    // (QuorxGlobal.cpp, QuorxCommutateurs.cpp). ApplyVoiceSwitch answers whether it
    // handled the id; voice = block 0..7, local = id - 1000 - 44 * voice.
    void ApplyGlobalParameter(int id, float value);
    bool ApplyVoiceSwitch(int voice, int local, float value);
    void ApplyConnections(int voice, int local, float value);

    // Positions (0..7) playing a block, in list order, into positions[kNbPositions]; the count.
    int ListedPositions(int block, int* positions) const;
    void ClearPositionLists();
    void AddPosition(int block, int position);
    // Every position plays `block` (the single-patch mode), block clamped to 0..7.
    void SetAllPositionsToBlock(int block);
    // Stored value of slot 0..141 of a voice block, and of a program float, in the current program.
    float BlockSlot(int block, int slot) const;
    float ProgramFloat(int index) const;
    bool GetCordFlag(int position, CordFlag flag) const;
    // Sets the flag and answers its previous state.
    bool ExchangeCordFlag(int position, CordFlag flag, bool on);
    // Patch cords through the engine road.
    void Patch(int64_t source, int64_t input, int64_t position);
    void Unpatch(int64_t input, int64_t source, int64_t position);
    // Per-voice LFO message (code 53) of LFO `which` (0, 1) of a block for record.position.
    void SendVoiceLfo(ParamQuor& record, int block, int which);
    double CurrentTempo() const { return mHostTempo.load(std::memory_order_relaxed); }
    // Matrix cord memories per slot and position: engine input / source patched, -1 for none.
    std::atomic<int64_t> mMatrixInput[kNbMatrixSlots][kNbPositions] = {};
    std::atomic<int64_t> mMatrixSource[kNbMatrixSlots][kNbPositions] = {};

    // Test seam: sees every engine message and cord where it is applied, in engine order. Null
    // in production (one pointer test per message).
    class EngineObserver
    {
      public:
        virtual void EngineMessageApplied(const ParamQuor& message, long code) = 0;

      protected:
        ~EngineObserver() = default;
    };
    void SetEngineObserver(EngineObserver* observer) { mEngineObserver = observer; }

    // Start of the piece of the host buffer being filled (samples).
    int64_t PiecePosition() const { return mPiecePosition; }
    // Engine restarts made by callbacks that followed an interrupted one.
    int64_t PanicCount() const { return mPanicCount; }
    // Events waiting in the queue for the next piece or buffer.
    int64_t PendingEventCount() const { return mEvtCount - mEvtRead; }
    // Engine messages given up because no room and no engine access were available on the audio thread.
    int64_t DroppedMessageCount() const { return mDroppedMessages.load(std::memory_order_relaxed); }

  private:
    struct EngineMessage
    {
        ParamQuor message;
        long code;
    };

    void Render(float** outputs, VstInt32 sampleFrames, bool accumulate);
    void WriteSilence(float** outputs, VstInt32 sampleFrames);
    void UpdateTempo();
    void TakeDueEvents(int64_t position);
    void KeepUntakenEvents();
    void DeliverOwedReleases();
    void ForgetEvents(); // queued and owed
    void QueueEvent(int64_t data1, int64_t data2, int64_t channel, int64_t offset);
    void ApplyToEngine(const EngineMessage& message);
    // Applies queued messages; in the callback, notes wait while the engine's note ring is full.
    void DrainEngineQueue(bool respectNoteRing);
    bool OwnsEngine() const
    {
        return mEngineOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
    void RefreshSelection();
    // The selection state (names, requests, flags) is used by one thread at a time: the holder of
    // this (QuorxSelection.h). Order: engine, then selection, then the tree.
    class SelectionHold;
    // Re-finds the selection in the tree (its objects, else its names); the caller holds the
    // selection and the tree.
    void RefreshSelectionHeld();
    // Parameters 2093..2095 := index / count (0 for an empty list), stored and shown.
    void PublishSelection();
    // Selects (bank, subBank, preset), each wrapped into its list; the caller holds the selection
    // and the tree.
    void WrapSelectionHeld(long bank, long subBank, long preset);
    // Selects (bank, subBank, preset) that way and loads it, taking the engine, the selection and
    // the tree in that order; the caller holds none of them and has a tree.
    int SelectAndLoad(long bank, long subBank, long preset);
    // Notes the tree's objects at the selected indices; the caller holds the selection and the tree.
    void RememberSelectedItems();
    // The preset's files at folder numbers (bank, subBank, preset) from the program, with the
    // pending names in the header (bankName for the bank); the caller holds the tree.
    int WriteFilesTo(long bank, long subBank, long preset, const CPreset* source, const char* bankName);
    friend class QuorxPresetReader;
    // Folder numbers of the selected preset (its origin through the All bank); false when the All
    // bank does not hold it. The caller holds the tree's lock.
    bool SelectedPresetFolder(long& bank, long& subBank, long& preset) const;
    CPreset* SelectedPreset() const;
    std::string SelectedPresetPath(long bank, long subBank, long preset) const;
    // Whether id names a preset of the tree (sound-map id of an existing bank, sub-bank, preset).
    bool IsPresetID(VstIntPtr id) const;
    void ApplyVoiceParameter(int block, int local);
    void ApplyPatchReferences();
    // Cord flags off, matrix memories -1 (with a freshly started engine).
    void ResetParameterState();
    static float SelectionValue(int64_t index, int64_t count);

    // Instance lock and count guard the per-process objects.
    static juce::CriticalSection sInstanceLock;
    static int sInstanceCount;
    static std::atomic<bool> oome;

    // Program record (the chunk) and the engine.
    ParamProgramme* mProgram = nullptr;
    int64_t mNbPrograms = kNbPrograms;
    int64_t mChannelCount = 2;
    float mSampleRate = kDefaultSampleRate;
    int64_t mBlockSizeCopy = 0;
    bool mInitialised = false;
    std::atomic<double> mHostTempo{kDefaultTempo}; // written by the audio thread, read by setters
    std::atomic<int64_t> mMidiActivity{0};
    ParamQuor mParamQuor{};
    CQuor mEngine;
    ControlManager mControlManager;

    // MIDI event queue, filled by processEvents and emptied by the next callback.
    int64_t mEvtData1[kEventQueueSize] = {};
    int64_t mEvtData2[kEventQueueSize] = {};
    int64_t mEvtChannel[kEventQueueSize] = {};
    int64_t mEvtOffset[kEventQueueSize] = {};
    // Owed releases a note on hands to the engine just before itself: all notes off of the channels
    // in the low 16 bits, and with kSettleKey the release of its own key.
    uint32_t mEvtSettle[kEventQueueSize] = {};
    int64_t mEvtCount = 0;
    int64_t mEvtRead = 0;
    // Releases that arrived while the queue was full (note offs by channel and key, all notes off
    // by channel), since a lost release leaves a note hanging. They take no room in the queue, so
    // they never cost a later note on its place.
    struct OwedReleases
    {
        uint64_t keys[16][2] = {};
        uint32_t allOff = 0;

        bool Any() const;
        void Clear();
        void ClearKeys(int channel) { keys[channel][0] = keys[channel][1] = 0; }
        void Owe(int channel, int64_t key) { keys[channel][(key >> 6) & 1] |= uint64_t(1) << (key & 63); }
        bool Take(int channel, int64_t key); // whether it was owed
    };
    OwedReleases mOwed;      // due now: each as soon as the note ons queued ahead of it have played
    OwedReleases mOwedLater; // arrived in this buffer: due from the next one, as if queued at its end
    // Note ons waiting in the queue, by channel and key and in all: an owed release never overtakes
    // one that arrived before it.
    uint8_t mQueuedOns[16][128] = {};
    int64_t mQueuedOnCount = 0;
    int64_t mPiecePosition = 0;
    int64_t mPanicCount = 0;

    // Preset selection: indices, cached counts (banks include the All bank), names.
    static constexpr int kNameSize = 24;
    // Written by the host, editor and audio threads (program change).
    std::atomic<int64_t> mBankIndex{0}, mSubBankIndex{0}, mPresetIndex{0};
    std::atomic<int64_t> mNbBanks{0}, mNbSubBanks{0}, mNbPresets{0};
    int64_t mNewBankIndex = 0, mNewSubBankIndex = 0, mNewPresetIndex = 0;
    char mCurrentNames[3][kNameSize] = {};
    char mPendingNames[3][kNameSize] = {};
    bool mNewItemRequest[3] = {};
    bool mCopyInProgress = false;
    bool mFactoryPreset = false;
    bool mLoadCompleted = false;
    std::atomic<bool> mLoadPending{false};
    // A program change's load, left to the next callback (which holds the engine).
    std::atomic<bool> mDeferredLoad{false};
    // What that callback does (kDeferred... bits), written by the audio thread only; it counts
    // while mDeferredLoad is set.
    enum
    {
        kDeferredBank = 1, // parameters 2093..2095 to apply from their stored values
        kDeferredSubBank = 2,
        kDeferredPreset = 4,
        kDeferredRead = 8 // the load
    };
    std::atomic<int> mDeferredWork{0};
    std::atomic<float> mDeferredSelection[3] = {}; // the values of the levels waiting
    std::recursive_mutex mSelectionMutex;
    int mSelectionDepth = 0;                   // holds of mSelectionMutex by its owner
    std::atomic<bool> mRefreshPending{false}; // another thread's edit asked for a refresh
    // The bank, sub-bank and preset objects selected, so that a refresh tells same-named entries
    // apart. Only compared, never followed: the object may be gone.
    const void* mSelectedItems[3] = {};
    int64_t mPatchRefCount[8] = {};
    int64_t mAppliedPatch[8] = {}; // patch number of each voice position, -1 for none
    int64_t mPatchCount = 0;
    bool mPatchLoaded[8] = {};
    int64_t mConnectionCount[8] = {};

    std::atomic<bool> mRateChange{false};
    std::atomic<bool> mInCallback{false};
    std::atomic<bool> mTuningChanged{false};
    ParamSem mClipboard{};
    int64_t mClipboardFull = 0;
    std::atomic<int64_t> mViewX{0}, mViewY{0}; // set by the host, read by the editor

    // Engine access: the audio callback only try-locks the mutex; mEngineOwner names the thread
    // holding it; mAudioThread the thread of the last callback.
    std::mutex mEngineMutex;
    std::atomic<std::thread::id> mEngineOwner{};
    std::atomic<std::thread::id> mAudioThread{};
    std::atomic<bool> mProcessing{false};
    EngineMessageQueue<EngineMessage, kEngineQueueSize> mEngineQueue;
    EngineMessage mHeldMessage{};
    bool mHasHeldMessage = false;
    std::atomic<int64_t> mDroppedMessages{0};
    std::atomic<int> mLastImportResult{0};

    // Position lists: for each voice block the positions playing it (count, entries; -1 free).
    // Held gates per voice position, published by each rendered block for the editor's lamps:
    // the engine itself belongs to the audio thread while processing runs.
    std::atomic<int64_t> mNoteStates[kNbPositions] = {};
    std::atomic<int64_t> mPositionCount[kNbBlocks] = {};
    std::atomic<int64_t> mPositions[kNbBlocks][kNbPositions] = {};
    std::atomic<int64_t> mCordFlags[kNbPositions][kNbCordFlags] = {};
    EngineObserver* mEngineObserver = nullptr;

    // Line stages and preselections (QuorxConnexions.cpp).
    enum LineStage
    {
        kStageSine,
        kStageHighPass,
        kStageLowPass
    };
    void ConnectStage(int line, LineStage stage, long on, long position);
    // Per voice block and line, the line's 39 slots as last stored by SetPreselection.
    float mPreselectionMemory[kNbBlocks][2][39] = {};
    // The chunk handed to the host (getChunk).
    ParamProgramme mChunkCopy{};
    // Loads the selected preset. On the audio thread it is the deferred work: from the MIDI input
    // (outside the callback) it is left to the next callback, which applies first the selection
    // the MIDI input found busy, then makes the load.
    void LoadSelectedPreset();
    void DeferSelectionWork(int work);
    // Parameter 2093..2095 from its stored value into the indices and counts, under the selection
    // hold; false when the audio thread found the selection busy (the next callback applies it).
    // The `kept` levels (kDeferred... bits) first get back the values the MIDI input gave them.
    bool ApplySelectionParameter(int id, int kept);
    void HoldEngineForReapplication(std::optional<EngineAccess>& access);
};
