// Test kit of the front panel: a recording instrument behind the real bridges (QuorInterface and
// QuorGuiInterface), the generator's pictures as the view kit's resources, and an offscreen
// renderer of a panel.
#pragma once

#include "Artwork.h"
#include "BitmapManager.h"
#include "GeneratedPictures.h"
#include "IQuorInstrument.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "VstInstInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace frontpanel
{
// The instrument as far as the panels reach it: values stored by id and pushed back to the GUI
// bridge (as the instrument's editor push does), the patch clipboard, the lamps and the calls the
// panels make, recorded in order.
class FakeQuor : public VstInstInterface, public IQuorInstrument
{
  public:
    // Ids 2000 to 2007 are the slots PatchPresent searches, so a fresh fake reports patches 0 to 7
    // as present and NewSinglePatch returns -1. A test frees a patch by changing its slot: with
    // values[2003] set to 0, patch 3 is no longer found and NewSinglePatch returns 3.
    FakeQuor()
    {
        // Single voice slot 0 plays patch 0, the others patches 1..7 (all in use).
        for (int s = 0; s < 8; ++s)
            values[2000 + s] = static_cast<float>(s);
    }

    // Not owned. While it is null, parameter writes are stored but not pushed; Bridges sets it and
    // clears it again.
    QuorGuiInterface* gui = nullptr;
    // Sparse: an id that was never written has no entry. Writing here directly, as Shot::render
    // does for 2088 and 2089, skips the push to the GUI bridge that setParameter makes.
    std::map<int, float> values;
    std::vector<std::tuple<long, long, long>> preselections;
    std::vector<std::pair<int, float>> automated; // setParameterAutomated, in order
    std::vector<std::string> gestures;             // "begin 5", "end 5"
    std::vector<long> copied, pasted;
    // Raised by CopySem and never lowered by the fake; a test may also set it directly.
    bool pasteAvailable = false;
    // Starts as eight zeros and is read through GetEtatNote; nothing in the fake writes it, so a
    // test fills it in.
    std::array<int64_t, 8> notes{};

    // --- VstInstInterface ---
    void setParameter(int id, float value) override
    {
        // Stored before the push, so a panel that reads the parameter back during the push gets
        // the new value.
        values[id] = value;
        if (gui != nullptr)
            gui->setParameter(id, value);
    }
    void setParameterAutomated(int id, float value) override
    {
        // Only this path adds to the list; the plain and integer setters leave no entry. The
        // change then goes through setParameter, so it is stored and pushed too.
        automated.emplace_back(id, value);
        setParameter(id, value);
    }
    float getParameter(int id) override
    {
        // find rather than operator[], so that reading an unknown id gives 0 without creating an
        // entry. A created entry would matter to PatchPresent, which tells a missing slot from one
        // holding patch 0.
        const auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    }
    void setIntParameter(int id, int value) override { setParameter(id, static_cast<float>(value)); }
    // The cast drops the fraction, so a stored 2.9 reads as 2.
    int getIntParameter(int id) override { return static_cast<int>(getParameter(id)); }
    void TraitEvenement(int note, int velocity, int) override { played.emplace_back(note, velocity); }
    const char* ParamToValue(int) override { return ""; }
    const char* ParamName(int) override { return ""; }
    void startMidiLearn(int) override {}
    void stopMidiLearn(int) override {}
    bool TestParametreMidi(int) override { return true; }
    int getEtatLed(int) override { return 0; }
    bool beginEdit(int id) override
    {
        // Begins and ends share one list, so a test can check how the gestures of several ids
        // interleave.
        gestures.push_back("begin " + std::to_string(id));
        return true;
    }
    bool endEdit(int id) override
    {
        gestures.push_back("end " + std::to_string(id));
        return true;
    }
    bool sizeWindow(int, int) override { return true; }
    bool getVendorString(char* text) override { return copyText(text, "test"); }
    bool getHostVendorString(char* text) override { return copyText(text, "test host"); }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

    std::vector<std::pair<int, int>> played;

    // --- IQuorInstrument ---
    VstInstInterface* getVstInstInterface() override { return this; }
    bool isRunningDXI() override { return false; }
    bool isRunningRTAS() override { return false; }
    bool isRunningMAS() override { return false; }
    bool isRunningLogic() override { return false; }
    bool isRunningAudioUnit() override { return false; }
    bool isRunningFL4() override { return false; }
    ControlMapClient* getControlMapClient() override { return nullptr; }
    void assignControl(ControlMap::Type, int, int) override {}
    void clearControl(int) override {}
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(ControlMap::Type, int, int) override { return 0.0f; }
    float getControlMax(ControlMap::Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return false; }
    // The counts of 1 here and the zero indices below agree: one file, one bank and one
    // instrument, with the first of each current.
    long GetNbrFichiers() const override { return 1; }
    long GetNbrBanque(long) const override { return 1; }
    long GetNbrInstrument(long, long) const override { return 1; }
    long GetNbrFichierCourant() const override { return 1; }
    long GetNbrBanqueCourante() const override { return 1; }
    long GetNbrInstrumentCourant() const override { return 1; }
    long GetIndiceFichier() const override { return 0; }
    long GetIndiceBanque() const override { return 0; }
    long GetIndiceInstrument() const override { return 0; }
    int SetIndiceFichier(long) override { return 0; }
    int SetIndiceBanque(long) override { return 0; }
    int SetIndiceInstrument(long) override { return 0; }
    int SetIndicePreset(long, long, long) override { return 0; }
    bool IsBankWritable(long) const override { return true; }
    void GetNomFichier(char* out, long) const override { copyText(out, "bank"); }
    void GetNomBanque(char* out, long, long) const override { copyText(out, "sub"); }
    void GetNomInstrument(char* out, long, long, long) const override { copyText(out, "preset"); }
    void GetNouveauxNoms(char* bank, char* subBank, char* preset) override
    {
        copyText(bank, "");
        copyText(subBank, "");
        copyText(preset, "");
    }
    void SetNouveauxNoms(const char*, const char*, const char*) override {}
    bool bankNameExists(const char*) const override { return false; }
    bool subbankNameExists(const char*, int) const override { return false; }
    bool presetNameExists(const char*, int, int) const override { return false; }
    void CopieEnCours(long) override {}
    void AddPresetTreeListener(PresetTreeListener*) override {}
    void RemovePresetTreeListener(PresetTreeListener*) override {}
    int ReadModularParameter() override { return 0; }
    int WriteModularParameter() override { return 0; }
    void NewFichier() override {}
    void NewBanque() override {}
    void NewInstrument() override {}
    long SupprimeRepertoireFichier(long) override { return 0; }
    long SupprimeRepertoireBanque(long, long) override { return 0; }
    long SupprimeRepertoireInstrument(long, long, long) override { return 0; }
    int ImportBank(CCPFileIO*) override { return 0; }
    int ExportBank(CCPFileIO*) override { return 0; }
    int ExportSubbank(CCPFileIO*) override { return 0; }
    int ExportPreset(CCPFileIO*) override { return 0; }
    void SetPreselection(long line, long preset, long block) override
    {
        preselections.emplace_back(line, preset, block);
    }
    int64_t GetEtatMidi() override { return 0; }
    // std::array does not check its index, so the range test keeps a position outside 0 to 7 from
    // reading past the end; such a position gives 0.
    int64_t GetEtatNote(long position) override { return position >= 0 && position < 8 ? notes[position] : 0; }
    bool PatchPresent(long patch) const override
    {
        for (int s = 0; s < 8; ++s)
        {
            // A slot erased from the map counts as playing nothing, whereas getParameter would
            // give 0 and make patch 0 look used.
            const auto it = values.find(2000 + s);
            if (it != values.end() && static_cast<long>(it->second) == patch)
                return true;
        }
        return false;
    }
    bool IsPasteSemAvailable() const override { return pasteAvailable; }
    void CopySem(long voice) override
    {
        // Only the voice number and the flag are kept; no parameter values are copied, and
        // PasteSem likewise only records its voice.
        copied.push_back(voice);
        pasteAvailable = true;
    }
    void PasteSem(long voice) override { pasted.push_back(voice); }
    long NewSinglePatch(long) override
    {
        // Returns the lowest patch that no slot holds, whatever the argument. Nothing is reserved,
        // so a second call gives the same patch until a slot is changed to it.
        for (long p = 0; p < 8; ++p)
            if (!PatchPresent(p))
                return p;
        return -1;
    }

  private:
    static bool copyText(char* out, const char* text)
    {
        if (out == nullptr)
            return false;
        // The size includes the terminator, so at most 63 characters are written. The real buffer
        // size is unknown here: callers must supply enough room for the text.
        std::snprintf(out, 64, "%s", text);
        return true;
    }
};

// The two bridges linked as the editor links them, over a fake instrument.
struct Bridges
{
    // Declared first because instrument is built with its address; members are destroyed in
    // reverse order, so quor also outlives both bridges. Hand Bridges on by reference, since a
    // copy's pointers would still lead to the source's members.
    FakeQuor quor;
    QuorInterface instrument{&quor};
    QuorGuiInterface gui;
    Bridges()
    {
        instrument.setGuiInterface(&gui);
        gui.setInstrumentInterface(&instrument);
        // Linked last: a parameter written while the bridges are being joined would be stored
        // without reaching a half-linked GUI bridge.
        quor.gui = &gui;
    }
    // The body runs before the members are destroyed, so a late write to quor cannot be pushed
    // into a gui that is already gone.
    ~Bridges() { quor.gui = nullptr; }
};

// The generator's pictures in a temporary folder made the view kit's resources.
struct GeneratedPictures : widgettest::GeneratedPictures
{
    GeneratedPictures() : widgettest::GeneratedPictures("quorx-front-panel") {}
};

inline bool writePng(const juce::Image& image, const juce::File& file)
{
    // The result is not checked here; if the folder could not be made, the stream fails to open
    // and the function returns false.
    file.getParentDirectory().createDirectory();
    // FileOutputStream writes at the end of an existing file, so without the delete a second run
    // would put its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}
} // namespace frontpanel
