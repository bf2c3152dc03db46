// QuorInterface: the voice-edit rules, the preset commands and the learn operations.
#include "QuorInterface.h"

#include "AMidiLearnWindow.h"
#include "CPFileIO.h"
#include "ControlMapClient.h"
#include "IQuorInstrument.h"
#include "ParamIds.h"
#include "QuorGuiInterface.h"
#include "VstInstInterface.h"
#include "PluginSpecific.h"
#include "aeffguieditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Lets panels that know one set of voice-independent ids work on several voices at once. A write
// to an id in the voice blocks is repeated for each voice whose edit flag is set in the GUI
// bridge, while single values, names and texts come from the lowest such voice. Preset commands
// act on the instrument's own selection and then tell the bridge that the preset is clean. Learn
// bindings go to the control-map client, and bank files pass through a chooser whose answer may
// come after the command has returned.
QuorInterface::FileChooserHook* gFileChooserHook = nullptr;
constexpr const char* kDefaultBankExtension = ".qvz2";
constexpr int kNameSize = 24;
} // namespace

// instrument must not be null: the initialisers call it before the body runs. mQuor and mVst are
// the same object under two interfaces, and the destructor deletes neither.
QuorInterface::QuorInterface(IQuorInstrument* instrument)
    : InstrumentInterface(instrument->getVstInstInterface()), mQuor(instrument),
      mVst(instrument->getVstInstInterface())
{
}

QuorInterface::~QuorInterface()
{
    // The panels that showed the window are gone by now (the editor closes its frame first): the
    // window is only deleted, not closed.
    delete mLearnWindow;
}

// The hook is shared by all instances in the process and is not owned, so it must stay alive until
// replaced; null brings the toolkit's chooser back.
void QuorInterface::setFileChooserHook(FileChooserHook* hook)
{
    gFileChooserHook = hook;
}

void QuorInterface::setGuiInterface(GuiInterface* gui)
{
    InstrumentInterface::setGuiInterface(gui);
    // A bridge of another class, or null, leaves mQuorGui null: voice writes then reach no voice,
    // and clean notices and edit switches are dropped.
    mQuorGui = dynamic_cast<QuorGuiInterface*>(gui);
}

bool QuorInterface::editing(int voice) const
{
    return mQuorGui != nullptr && mQuorGui->isVoiceEditing(voice);
}

bool QuorInterface::inVoiceBlocks(int id)
{
    return (id >= 0 && id < kVoiceBlockEnd) || (id >= kFurtherBlockBegin && id < kFurtherBlockEnd);
}

// Voice 0 keeps the id and each further voice lies one stride higher, so voice 3 of a first-block
// id is id + 3 * kVoiceStride. The two blocks have strides of their own, and an id outside both
// comes back unchanged.
int QuorInterface::voiceId(int id, int voice)
{
    if (id >= 0 && id < kVoiceBlockEnd)
        return id + kVoiceStride * voice;
    if (id >= kFurtherBlockBegin && id < kFurtherBlockEnd)
        return id + kFurtherStride * voice;
    return id;
}

// With voices 2 and 5 edited, a block id maps to voice 2. False means that no voice is edited to
// stand for a block id; mapped then still holds the plain id, which must not be used for a read.
bool QuorInterface::firstVoiceId(int id, int& mapped) const
{
    mapped = id;
    if (!inVoiceBlocks(id))
        return true;
    for (int v = 0; v < kNbVoices; ++v)
        if (editing(v))
        {
            mapped = voiceId(id, v);
            return true;
        }
    return false;
}

void QuorInterface::presetClean()
{
    if (mQuorGui != nullptr)
        mQuorGui->presetClean();
}

// --- Voice-edit rules -----------------------------------------------------------------------------

void QuorInterface::setParameter(int id, float value)
{
    // The voice blocks are tested before the automatable range, so an id lying in both is written
    // per edited voice and not just once. With voices 0 and 3 edited, one call makes two automated
    // writes; with none edited it makes no write. Further down, the two learn ids are diverted to
    // the learn limits instead of being written as parameters.
    if (id >= 0 && id < kVoiceBlockEnd)
    {
        // Only the first block is reported to the host: the further block is above its range.
        for (int v = 0; v < kNbVoices; ++v)
            if (editing(v))
                mVst->setParameterAutomated(voiceId(id, v), value);
    }
    else if (id >= kFurtherBlockBegin && id < kFurtherBlockEnd)
    {
        for (int v = 0; v < kNbVoices; ++v)
            if (editing(v))
                mVst->setParameter(voiceId(id, v), value);
    }
    else if (id >= 0 && id < kNbAutomatable)
        mVst->setParameterAutomated(id, value);
    else if (id == kLearnMinId)
        mQuor->setControlMin(value);
    else if (id == kLearnMaxId)
        mQuor->setControlMax(value);
    else
        mVst->setParameter(id, value);
}

float QuorInterface::getParameter(int id)
{
    if (inVoiceBlocks(id))
    {
        int mapped = id;
        return firstVoiceId(id, mapped) ? mVst->getParameter(mapped) : 0.0f;
    }
    if (id == kLearnMinId || id == kLearnMaxId)
    {
        // The limits are asked for by type, control and parameter together, so the control bound
        // to the learnt parameter is looked up first.
        ControlMapClient* client = mQuor->getControlMapClient();
        const int learnt = client->getLearntParameter();
        const Type type = client->getControlType(learnt);
        const int control = client->getControlId(learnt);
        return id == kLearnMinId ? mQuor->getControlMin(type, control, learnt)
                                 : mQuor->getControlMax(type, control, learnt);
    }
    return mVst->getParameter(id);
}

void QuorInterface::getMultiParameter(int id, float& value, bool& multiple)
{
    if (!inVoiceBlocks(id))
    {
        InstrumentInterface::getMultiParameter(id, value, multiple);
        return;
    }
    // -1 marks that no voice has been read yet, which relies on parameter values being 0 or more;
    // it is also what the caller gets when no voice is edited.
    value = -1.0f;
    multiple = false;
    for (int v = 0; v < kNbVoices; ++v)
    {
        if (!editing(v))
            continue;
        // value keeps the first edited voice's reading and later ones only set the flag: 0.2, 0.5,
        // 0.2 gives 0.2 with multiple true. The comparison is exact.
        const float x = mVst->getParameter(voiceId(id, v));
        if (value < 0.0f)
            value = x;
        else if (x != value)
            multiple = true;
    }
}

// Null for a block id while no voice is edited, so callers must test the result; ParamToValue does
// the same.
const char* QuorInterface::ParamName(long id)
{
    int mapped = 0;
    return firstVoiceId(static_cast<int>(id), mapped) ? mVst->ParamName(mapped) : nullptr;
}

const char* QuorInterface::ParamToValue(long id)
{
    int mapped = 0;
    return firstVoiceId(static_cast<int>(id), mapped) ? mVst->ParamToValue(mapped) : nullptr;
}

bool QuorInterface::isMidiControlable(int id)
{
    int mapped = 0;
    return firstVoiceId(id, mapped) && mVst->TestParametreMidi(mapped);
}

void QuorInterface::startMidiLearn(int id)
{
    if (!inVoiceBlocks(id))
    {
        mVst->startMidiLearn(id);
        return;
    }
    for (int v = 0; v < kNbVoices; ++v)
        if (editing(v))
            mVst->startMidiLearn(voiceId(id, v));
}

// Opens one host gesture per edited voice, matching the writes setParameter makes between begin
// and end. endParameterAutomated walks the flags again, so the same voices must be edited at both
// calls for each gesture to be closed.
void QuorInterface::beginParameterAutomated(int id)
{
    if (id >= 0 && id < kVoiceBlockEnd)
    {
        for (int v = 0; v < kNbVoices; ++v)
            if (editing(v))
                mVst->beginEdit(voiceId(id, v));
        return;
    }
    mVst->beginEdit(id);
}

void QuorInterface::endParameterAutomated(int id)
{
    if (id >= 0 && id < kVoiceBlockEnd)
    {
        for (int v = 0; v < kNbVoices; ++v)
            if (editing(v))
                mVst->endEdit(voiceId(id, v));
        return;
    }
    mVst->endEdit(id);
}

// The answer tells only whether the id can be mapped: -1 if so, 0 for a block id with no edited
// voice.
int QuorInterface::getMidiControl(int id)
{
    int mapped = 0;
    return firstVoiceId(id, mapped) ? -1 : 0;
}

void QuorInterface::setMidiControl(int id, int controller)
{
    // The instrument keeps no per-parameter controller.
}

// --- Learn ----------------------------------------------------------------------------------------

ControlMapClient* QuorInterface::getControlMapClient()
{
    return mQuor->getControlMapClient();
}

// The binding calls from here on take id as it is given, with no mapping to an edited voice, and
// go to the client directly rather than through mQuor's own learn methods.
void QuorInterface::assignControl(Type type, int controlId, int id)
{
    mQuor->getControlMapClient()->assign(type, controlId, id);
}

void QuorInterface::clearControl(int id)
{
    mQuor->getControlMapClient()->clear(id);
}

InstrumentInterface::Type QuorInterface::getControlType(int id)
{
    return mQuor->getControlMapClient()->getControlType(id);
}

int QuorInterface::getControlId(int id)
{
    return mQuor->getControlMapClient()->getControlId(id);
}

// A throw from the client ends here: the caller is not told that the change failed. Limits that
// arrive through setParameter under the learn ids go to mQuor instead and do not pass this catch.
void QuorInterface::setControlMin(float value)
{
    try
    {
        mQuor->getControlMapClient()->setMin(value);
    }
    catch (...)
    {
    }
}

void QuorInterface::setControlMax(float value)
{
    try
    {
        mQuor->getControlMapClient()->setMax(value);
    }
    catch (...)
    {
    }
}

float QuorInterface::getControlMin(Type type, int controlId, int id)
{
    return mQuor->getControlMapClient()->getMin(type, controlId, id);
}

float QuorInterface::getControlMax(Type type, int controlId, int id)
{
    return mQuor->getControlMapClient()->getMax(type, controlId, id);
}

bool QuorInterface::isLearningControl()
{
    return mQuor->isLearningControl();
}

void QuorInterface::startLearningControl(int id)
{
    ControlMapClient* client = mQuor->getControlMapClient();
    client->setLearntParameter(id);
    client->learnMode.store(true, std::memory_order_relaxed);
}

// The id is ignored, as learn mode is one flag for the whole client; the learnt parameter is left
// as it was.
void QuorInterface::stopLearningControl(int)
{
    mQuor->getControlMapClient()->learnMode.store(false, std::memory_order_relaxed);
}

void QuorInterface::openLearnWindow(AAssignableComponent* component, int id)
{
    // Closed first, so that the pointer to a window still open is not overwritten and lost.
    closeLearnWindow();
    mLearnWindow = AMidiLearnWindow::open(this, component, id, kLearnMinId, kLearnMaxId);
}

void QuorInterface::openLearnWindow(APanel* panel, CPoint where, int id)
{
    closeLearnWindow();
    mLearnWindow = AMidiLearnWindow::open(this, panel, where, id, kLearnMinId, kLearnMaxId);
}

void QuorInterface::closeLearnWindow()
{
    if (mLearnWindow == nullptr)
        return;
    // Cleared first: close may end learn mode, which closes the window again through here.
    AMidiLearnWindow* window = mLearnWindow;
    mLearnWindow = nullptr;
    window->close();
    // The window is handed over rather than deleted at once, since the close may have been asked
    // for from its own code, which still has to return. It is released when the next closed window
    // takes its place.
    mClosedLearnWindow.reset(window);
}

// --- Knob mode, pop-ups, notes --------------------------------------------------------------------

int QuorInterface::getKnobMode()
{
    // These hosts get 2, linear dragging, whatever the view kit is set to; the tests run again at
    // each call and stop at the first that holds.
    if (mQuor->isRunningDXI() || mQuor->isRunningRTAS() || mQuor->isRunningMAS() || mQuor->isRunningLogic() ||
        mQuor->isRunningAudioUnit())
        return 2;
    return static_cast<int>(AEffGUIEditor::getKnobMode());
}

// The two value pop-up switches of the preferences: 2108 off allows them, 2107 off adds mouse-over.
constexpr int kPopupOverSwitch = 2107;
constexpr int kPopupSwitch = 2108;

// Below 0.5 counts as off. With 2108 at 0 and 2107 at 1, hovering is refused while a click is
// still allowed; 2108 at 1 stops both.
bool QuorInterface::controlPopupOnMouseOver()
{
    return mVst->getParameter(kPopupSwitch) < 0.5f && mVst->getParameter(kPopupOverSwitch) < 0.5f;
}

bool QuorInterface::controlPopupOnMouseClic()
{
    return mVst->getParameter(kPopupSwitch) < 0.5f;
}

void QuorInterface::sendNoteOn(int note, int velocity)
{
    mVst->TraitEvenement(note, velocity, -1);
}

void QuorInterface::sendNoteOff(int note)
{
    mVst->TraitEvenement(note, 0, -1);
}

// --- Pass-throughs --------------------------------------------------------------------------------

bool QuorInterface::isRunningDXI() { return mQuor->isRunningDXI(); }
bool QuorInterface::isRunningFL4() { return mQuor->isRunningFL4(); }
bool QuorInterface::IsBankWritable(long bank) { return mQuor->IsBankWritable(bank); }
// In these calls Fichier goes with a bank index, Banque with a sub-bank and Instrument with a
// preset.
long QuorInterface::GetNbrFichier() { return mQuor->GetNbrFichiers(); }
long QuorInterface::GetNbrBanque(long bank) { return mQuor->GetNbrBanque(bank); }
long QuorInterface::GetNbrInstrument(long bank, long subBank) { return mQuor->GetNbrInstrument(bank, subBank); }
long QuorInterface::GetNbrFichierCourant() { return mQuor->GetNbrFichierCourant(); }
long QuorInterface::GetNbrBanqueCourante() { return mQuor->GetNbrBanqueCourante(); }
long QuorInterface::GetNbrInstrumentCourant() { return mQuor->GetNbrInstrumentCourant(); }
long QuorInterface::GetIndiceFichier() { return mQuor->GetIndiceFichier(); }
long QuorInterface::GetIndiceBanque() { return mQuor->GetIndiceBanque(); }
long QuorInterface::GetIndiceInstrument() { return mQuor->GetIndiceInstrument(); }
// The three single-index setters send no clean notice; SetIndicePreset and the step commands do.
void QuorInterface::SetIndiceFichier(long bank) { mQuor->SetIndiceFichier(bank); }
void QuorInterface::SetIndiceBanque(long subBank) { mQuor->SetIndiceBanque(subBank); }
void QuorInterface::SetIndiceInstrument(long preset) { mQuor->SetIndiceInstrument(preset); }
void QuorInterface::GetNomFichier(char* out, long bank) { mQuor->GetNomFichier(out, bank); }
// Mind the argument order: sub-bank before bank here, but preset, bank, sub-bank in
// GetNomInstrument. All are long, so the compiler does not catch a swap.
void QuorInterface::GetNomBanque(char* out, long subBank, long bank) { mQuor->GetNomBanque(out, subBank, bank); }
void QuorInterface::GetNomInstrument(char* out, long preset, long bank, long subBank)
{
    mQuor->GetNomInstrument(out, preset, bank, subBank);
}
void QuorInterface::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    mQuor->GetNouveauxNoms(bank, subBank, preset);
}
void QuorInterface::SetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    mQuor->SetNouveauxNoms(bank, subBank, preset);
}
bool QuorInterface::bankNameExists(const char* name) { return mQuor->bankNameExists(name); }
bool QuorInterface::subbankNameExists(const char* name, int bank) { return mQuor->subbankNameExists(name, bank); }
bool QuorInterface::presetNameExists(const char* name, int bank, int subBank)
{
    return mQuor->presetNameExists(name, bank, subBank);
}
void QuorInterface::NewFichier() { mQuor->NewFichier(); }
void QuorInterface::NewBanque() { mQuor->NewBanque(); }
void QuorInterface::NewInstrument() { mQuor->NewInstrument(); }
// The three SupprimeRepertoire calls make no check of their own and send no clean notice;
// deletePreset, deleteSubbank and deleteBank add both.
void QuorInterface::SupprimeRepertoireFichier(long bank) { mQuor->SupprimeRepertoireFichier(bank); }
void QuorInterface::SupprimeRepertoireBanque(long bank, long subBank) { mQuor->SupprimeRepertoireBanque(bank, subBank); }
void QuorInterface::SupprimeRepertoireInstrument(long bank, long subBank, long preset)
{
    mQuor->SupprimeRepertoireInstrument(bank, subBank, preset);
}
void QuorInterface::AddPresetTreeListener(PresetTreeListener* listener) { mQuor->AddPresetTreeListener(listener); }
void QuorInterface::RemovePresetTreeListener(PresetTreeListener* listener)
{
    mQuor->RemovePresetTreeListener(listener);
}
int QuorInterface::ReadModularParameter() { return mQuor->ReadModularParameter(); }
void QuorInterface::SetPreselection(long line, long preset, long block) { mQuor->SetPreselection(line, preset, block); }
long QuorInterface::getMidiActive() { return static_cast<long>(mQuor->GetEtatMidi()); }
long QuorInterface::getEtatNote(long voice) { return static_cast<long>(mQuor->GetEtatNote(voice)); }
bool QuorInterface::PatchPresent(long voice) { return mQuor->PatchPresent(voice); }
bool QuorInterface::IsPasteSemAvailable() { return mQuor->IsPasteSemAvailable(); }
void QuorInterface::CopySem(long voice) { mQuor->CopySem(voice); }
void QuorInterface::PasteSem(long voice) { mQuor->PasteSem(voice); }
long QuorInterface::NewSinglePatch(long voice) { return mQuor->NewSinglePatch(voice); }
void QuorInterface::TransformIndexMultiToIndexVoix(long id, long* local, long* voice, long* kind, long* base)
{
    ::TransformIndexMultiToIndexVoix(id, *local, *voice, *kind, *base);
}

bool QuorInterface::isVoiceEditing(int voice) { return editing(voice); }

void QuorInterface::setVoiceEdit(int voice, bool on)
{
    if (mQuorGui != nullptr)
        mQuorGui->setVoiceEdit(voice, on);
}

// --- Preset commands ------------------------------------------------------------------------------

void QuorInterface::SetIndicePreset(long bank, long subBank, long preset)
{
    mQuor->SetIndicePreset(bank, subBank, preset);
    presetClean();
}

int QuorInterface::WriteModularParameter()
{
    const int result = mQuor->WriteModularParameter();
    // A failed write sends no clean notice, and the caller gets the instrument's code.
    if (result == 0)
        presetClean();
    return result;
}

bool QuorInterface::save()
{
    return WriteModularParameter() == 0;
}

void QuorInterface::incrementPreset()
{
    const long index = mQuor->GetIndiceInstrument();
    // The count is that of the current sub-bank, and the step stops at the end without wrapping:
    // with 10 presets, index 9 stays and no notice is sent.
    if (index + 1 < mQuor->GetNbrInstrument(mQuor->GetIndiceFichier(), mQuor->GetIndiceBanque()))
    {
        mQuor->SetIndiceInstrument(index + 1);
        presetClean();
    }
}

void QuorInterface::decrementPreset()
{
    const long index = mQuor->GetIndiceInstrument();
    if (index >= 1)
    {
        mQuor->SetIndiceInstrument(index - 1);
        presetClean();
    }
}

void QuorInterface::createPreset(int bank, int subBank)
{
    // The selection moves to the target while the sound being edited stays, so the new preset gets it.
    mQuor->CopieEnCours(1);
    // Preset 0 only serves to put the selection into the target sub-bank before the create
    // command. The flag brackets the selection alone and is back at 0 by the time NewInstrument
    // runs.
    mQuor->SetIndicePreset(bank, subBank, 0);
    mQuor->CopieEnCours(0);
    mQuor->NewInstrument();
    presetClean();
}

void QuorInterface::createSubBank(int bank)
{
    mQuor->CopieEnCours(1);
    mQuor->SetIndicePreset(bank, 0, 0);
    mQuor->CopieEnCours(0);
    mQuor->NewBanque();
    presetClean();
}

void QuorInterface::createBank()
{
    // A new bank has no parent to select, so no flagged move comes first.
    mQuor->NewFichier();
    presetClean();
}

void QuorInterface::deletePreset(int bank, int subBank, int preset)
{
    // The last preset of a sub-bank is kept, so this call cannot empty the sub-bank. A refusal is
    // silent.
    if (!mQuor->IsBankWritable(bank) || mQuor->GetNbrInstrument(bank, subBank) < 2)
        return;
    mQuor->SupprimeRepertoireInstrument(bank, subBank, preset);
    presetClean();
}

void QuorInterface::deleteSubbank(int bank, int subBank)
{
    // The same rule one level up: a bank with 2 sub-banks allows the delete, a bank with 1 does
    // not.
    if (!mQuor->IsBankWritable(bank) || mQuor->GetNbrBanque(bank) < 2)
        return;
    mQuor->SupprimeRepertoireBanque(bank, subBank);
    presetClean();
}

void QuorInterface::deleteBank(int bank)
{
    if (!mQuor->IsBankWritable(bank))
        return;
    // Counts writable banks and stops at 2, since all that matters is whether another one remains
    // after the delete. With five banks of which only number 3 is writable, the count ends at 1
    // and bank 3 stays.
    int writable = 0;
    const long banks = mQuor->GetNbrFichiers();
    for (long b = 0; b < banks && writable < 2; ++b)
        if (mQuor->IsBankWritable(b))
            ++writable;
    if (writable < 2)
        return;
    mQuor->SupprimeRepertoireFichier(bank);
    presetClean();
}

// An index at or past its count asks for a new item, tested from the outside in. With 4 banks,
// bank 4 creates a bank; with 3 sub-banks in bank 1, sub-bank 3 creates a sub-bank; with 10
// presets in the chosen sub-bank, preset 9 is overwritten and preset 10 creates one. Indices below
// a newly created level are not used.
bool QuorInterface::saveAs(int bank, int subBank, int preset)
{
    // The creating branches write through the instrument's create request; the write below then
    // saves the item that became current.
    if (bank >= mQuor->GetNbrFichiers())
        mQuor->NewFichier();
    else if (subBank >= mQuor->GetNbrBanque(bank))
    {
        mQuor->CopieEnCours(1);
        mQuor->SetIndicePreset(bank, 0, 0);
        mQuor->CopieEnCours(0);
        mQuor->NewBanque();
    }
    else if (preset < mQuor->GetNbrInstrument(bank, subBank))
    {
        // The flag keeps the edited sound through the move, so the write below stores it over the
        // chosen preset.
        mQuor->CopieEnCours(1);
        mQuor->SetIndicePreset(bank, subBank, preset);
        mQuor->CopieEnCours(0);
    }
    else
    {
        mQuor->CopieEnCours(1);
        mQuor->SetIndicePreset(bank, subBank, 0);
        mQuor->CopieEnCours(0);
        mQuor->NewInstrument();
    }
    // The clean notice comes from WriteModularParameter, so it is sent only if this write
    // succeeds.
    return WriteModularParameter() == 0;
}

// --- Bank exchange files --------------------------------------------------------------------------

void QuorInterface::chooseFile(bool forSaving, const juce::File& proposed, std::function<void(const juce::File&)> done)
{
    PluginSpecific* specific = mVst->getPluginSpecific();
    const juce::String extension = juce::String::fromUTF8(
        specific != nullptr && !specific->bankFileExtension.empty() ? specific->bankFileExtension.c_str()
                                                                    : kDefaultBankExtension);
    // For import, "*.qvz2" becomes "*.qvz2;*.qvz"; an export, or an extension that does not end in
    // 2, keeps the one pattern.
    juce::String patterns = "*" + extension;
    // The older generation's files ("*.qvz" beside "*.qvz2") import too.
    if (!forSaving && patterns.endsWithChar('2'))
        patterns += ";" + patterns.dropLastCharacters(1);
    if (gFileChooserHook != nullptr)
    {
        // The hook answers at once, so done has run before this method returns; with the toolkit's
        // chooser it runs later.
        done(gFileChooserHook->chooseFile(forSaving, proposed, patterns));
        return;
    }
    // Without a running toolkit there is no one to ask: the choice counts as cancelled.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    const juce::String title = forSaving ? "Please select the file you want to export..."
                                         : "Please select the file you want to import...";
    // Held in a member because launchAsync returns while the dialog is still open, and the chooser
    // has to live until the answer comes.
    mChooser = std::make_unique<juce::FileChooser>(title, proposed, patterns, true);
    const int flags = juce::FileBrowserComponent::canSelectFiles |
                      (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                 : juce::FileBrowserComponent::openMode);
    // done is copied into the callback, as the parameter is gone by then. A cancelled dialog gives
    // an empty File, which the import and export handlers test for first.
    mChooser->launchAsync(flags, [done](const juce::FileChooser& chooser) { done(chooser.getResult()); });
}

void QuorInterface::importBank()
{
    chooseFile(false, juce::File::getSpecialLocation(juce::File::userHomeDirectory),
               [this](const juce::File& chosen)
               {
                   if (chosen == juce::File())
                       return;
                   std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(mVst->getPluginSpecific()));
                   if (file == nullptr)
                       return;
                   // 0 means opened. Close is called after a failed open as well, before the
                   // unique_ptr frees the object.
                   if (file->OpenAbsolute(chosen.getFullPathName().toRawUTF8(), "r") == 0)
                   {
                       mQuor->ImportBank(file.get());
                       presetClean();
                   }
                   file->Close();
               });
}

// level picks the item: 0 the current bank, 1 the current sub-bank, anything else the current
// preset. Unlike an import, an export sends no clean notice.
void QuorInterface::exportCurrent(int level)
{
    char name[kNameSize] = {};
    if (level == 0)
        mQuor->GetNomFichier(name, mQuor->GetIndiceFichier());
    else if (level == 1)
        mQuor->GetNomBanque(name, mQuor->GetIndiceBanque(), mQuor->GetIndiceFichier());
    else
        mQuor->GetNomInstrument(name, mQuor->GetIndiceInstrument(), mQuor->GetIndiceFichier(), mQuor->GetIndiceBanque());
    name[kNameSize - 1] = '\0';
    PluginSpecific* specific = mVst->getPluginSpecific();
    const juce::String extension = juce::String::fromUTF8(
        specific != nullptr && !specific->bankFileExtension.empty() ? specific->bankFileExtension.c_str()
                                                                    : kDefaultBankExtension);
    // With the default extension, an item named "Pads" is proposed as "Pads.qvz2" in the user's
    // home directory.
    const juce::File proposed = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                    .getChildFile(juce::String::fromUTF8(name) + extension);
    chooseFile(true, proposed,
               [this, level, extension](const juce::File& chosen)
               {
                   if (chosen == juce::File())
                       return;
                   std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(mVst->getPluginSpecific()));
                   if (file == nullptr)
                       return;
                   // Replaces the extension the user typed or adds a missing one: with the
                   // default, "Pads.old" and "Pads" both become "Pads.qvz2".
                   const juce::File target = chosen.withFileExtension(extension);
                   if (file->OpenAbsolute(target.getFullPathName().toRawUTF8(), "wb") == 0)
                   {
                       if (level == 0)
                           mQuor->ExportBank(file.get());
                       else if (level == 1)
                           mQuor->ExportSubbank(file.get());
                       else
                           mQuor->ExportPreset(file.get());
                   }
                   file->Close();
               });
}

void QuorInterface::exportBank() { exportCurrent(0); }
void QuorInterface::exportSubbank() { exportCurrent(1); }
void QuorInterface::exportPreset() { exportCurrent(2); }
