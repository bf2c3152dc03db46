// QuorInterface: this instrument's InstrumentInterface. The panels show one set of voice-independent
// controls; the bridge turns each write into writes to every voice (patch) being edited and each
// read into a read of the first one. It also carries the toolbar's preset commands with their
// refusals, the MIDI-learn operations, the knob mode and the value pop-up settings. GUI thread.
#pragma once

#include "InstrumentInterface.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace juce
{
class FileChooser;
}

class AMidiLearnWindow;
class ControlMapClient;
class IQuorInstrument;
class PresetTreeListener;
class QuorGuiInterface;

class QuorInterface : public InstrumentInterface
{
  public:
    // Editor-side ids of the learn window's minimum and maximum controls.
    static constexpr int kLearnMinId = 2145;
    static constexpr int kLearnMaxId = 2146;
    static constexpr int kNbVoices = 8;

    explicit QuorInterface(IQuorInstrument* instrument);
    ~QuorInterface() override;

    // The GUI bridge must be a QuorGuiInterface (or null); its flags say which voices are edited.
    void setGuiInterface(GuiInterface* gui) override;

    void setParameter(int id, float value) override;
    float getParameter(int id) override;
    void getMultiParameter(int id, float& value, bool& multiple) override;
    const char* ParamName(long id) override;
    const char* ParamToValue(long id) override;
    bool isMidiControlable(int id) override;
    void startMidiLearn(int id) override;

    void assignControl(Type type, int controlId, int id) override;
    void clearControl(int id) override;
    Type getControlType(int id) override;
    int getControlId(int id) override;
    void setControlMin(float value) override;
    void setControlMax(float value) override;
    float getControlMin(Type type, int controlId, int id) override;
    float getControlMax(Type type, int controlId, int id) override;
    bool isLearningControl() override;
    void startLearningControl(int id) override;
    void stopLearningControl(int id) override;
    void openLearnWindow(AAssignableComponent* component, int id) override;
    void openLearnWindow(APanel* panel, CPoint where, int id) override;
    void closeLearnWindow() override;

    int getKnobMode() override;
    bool isParameterAutomatable(int id) override { return id < kNbAutomatable; }
    void beginParameterAutomated(int id) override;
    void endParameterAutomated(int id) override;
    bool controlPopupOnMouseOver() override;
    bool controlPopupOnMouseClic() override;

    // Instrument controller hooks nothing uses: the read answers -1, or 0 with no voice edited.
    virtual int getMidiControl(int id);
    virtual void setMidiControl(int id, int controller);
    virtual ControlMapClient* getControlMapClient();
    virtual void sendNoteOn(int note, int velocity);
    virtual void sendNoteOff(int note);
    using InstrumentInterface::sendNoteOff;
    using InstrumentInterface::sendNoteOn;

    // --- Pass-throughs to the instrument ---
    bool isRunningDXI();
    bool isRunningFL4();
    bool IsBankWritable(long bank);
    long GetNbrFichier();
    long GetNbrBanque(long bank);
    long GetNbrInstrument(long bank, long subBank);
    long GetNbrFichierCourant();
    long GetNbrBanqueCourante();
    long GetNbrInstrumentCourant();
    long GetIndiceFichier();
    long GetIndiceBanque();
    long GetIndiceInstrument();
    void SetIndiceFichier(long bank);
    void SetIndiceBanque(long subBank);
    void SetIndiceInstrument(long preset);
    void GetNomFichier(char* out, long bank);
    void GetNomBanque(char* out, long subBank, long bank);
    void GetNomInstrument(char* out, long preset, long bank, long subBank);
    void GetNouveauxNoms(char* bank, char* subBank, char* preset);
    void SetNouveauxNoms(char* bank, char* subBank, char* preset);
    bool bankNameExists(const char* name);
    bool subbankNameExists(const char* name, int bank);
    bool presetNameExists(const char* name, int bank, int subBank);
    void NewFichier();
    void NewBanque();
    void NewInstrument();
    void SupprimeRepertoireFichier(long bank);
    void SupprimeRepertoireBanque(long bank, long subBank);
    void SupprimeRepertoireInstrument(long bank, long subBank, long preset);
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);
    int ReadModularParameter();
    void SetPreselection(long line, long preset, long block);
    long getMidiActive();
    long getEtatNote(long voice);
    bool PatchPresent(long voice);
    bool IsPasteSemAvailable();
    void CopySem(long voice);
    void PasteSem(long voice);
    long NewSinglePatch(long voice);
    void TransformIndexMultiToIndexVoix(long id, long* local, long* voice, long* kind, long* base);

    // --- Preset commands; those that succeed clear the toolbar's modified mark ---
    void SetIndicePreset(long bank, long subBank, long preset);
    // The instrument's result: 0 written (mark cleared), else the mark stays.
    int WriteModularParameter();
    // False when writing failed: the preset keeps its modified mark.
    bool save();
    void incrementPreset();
    void decrementPreset();
    void createPreset(int bank, int subBank);
    void createSubBank(int bank);
    void createBank();
    // Silent refusals: a read-only bank, the last preset of a sub-bank, the last sub-bank of a
    // bank, the last writable bank.
    void deletePreset(int bank, int subBank, int preset);
    void deleteSubbank(int bank, int subBank);
    void deleteBank(int bank);
    // An index past its level's end creates the item there; false when writing failed.
    bool saveAs(int bank, int subBank, int preset);

    // Bank exchange files. Each asks for the file without blocking (JUCE's asynchronous chooser,
    // or the hook, which answers at once) and acts when it is chosen; cancelling does nothing.
    void importBank();
    void exportBank();
    void exportSubbank();
    void exportPreset();

    // Answers the file choosers instead of showing them (tests, headless hosts); an empty file
    // cancels. Null restores the real choosers. GUI thread.
    class FileChooserHook
    {
      public:
        virtual ~FileChooserHook() = default;
        virtual juce::File chooseFile(bool forSaving, const juce::File& proposed, const juce::String& patterns) = 0;
    };
    static void setFileChooserHook(FileChooserHook* hook);

    bool isVoiceEditing(int voice);
    void setVoiceEdit(int voice, bool editing);

  private:
    static constexpr int kNbAutomatable = 549;
    static constexpr int kVoiceBlockEnd = 62;      // GUI ids 0..61
    static constexpr int kVoiceStride = 62;
    static constexpr int kFurtherBlockBegin = 1000; // GUI ids 1000..1043
    static constexpr int kFurtherBlockEnd = 1044;
    static constexpr int kFurtherStride = 44;

    QuorGuiInterface* quorGui() const { return mQuorGui; }
    bool editing(int voice) const;
    // The instrument id of a voice-block id for voice v; other ids unchanged.
    static int voiceId(int id, int voice);
    static bool inVoiceBlocks(int id);
    // The id for the first edited voice; false when the id is in a voice block and none is edited.
    bool firstVoiceId(int id, int& mapped) const;
    void presetClean();
    void chooseFile(bool forSaving, const juce::File& proposed, std::function<void(const juce::File&)> done);
    // level 0 bank, 1 sub-bank, 2 preset: the current one into a chosen file.
    void exportCurrent(int level);

    IQuorInstrument* mQuor;
    VstInstInterface* mVst;
    QuorGuiInterface* mQuorGui = nullptr;
    AMidiLearnWindow* mLearnWindow = nullptr;
    // The window closed last: deleted at the next close or with the bridge, never inside its own
    // close (which its close button or the end of learn mode may be running).
    std::unique_ptr<AMidiLearnWindow> mClosedLearnWindow;
    // The chooser shown; going with the bridge cancels it, so its answer never outlives us.
    std::unique_ptr<juce::FileChooser> mChooser;
};
