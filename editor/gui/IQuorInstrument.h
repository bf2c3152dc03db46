// IQuorInstrument: what the editor's instrument bridge calls of the instrument beyond
// VstInstInterface: the preset tree and its commands, the lamps, the voice clipboard, the host tests
// and the MIDI-learn operations over the control-map client. The instrument object implements it;
// the editor sits below the plug-in and reaches it only through here.
#pragma once

#include "ControlMap.h"

#include <cstdint>

class CCPFileIO;
class ControlMapClient;
class PresetTreeListener;
class VstInstInterface;

class IQuorInstrument
{
  public:
    // The same object seen as the GUI's instrument interface.
    virtual VstInstInterface* getVstInstInterface() = 0;

    // --- Host tests (each asks the host afresh) ---
    virtual bool isRunningDXI() = 0;
    virtual bool isRunningRTAS() = 0;
    virtual bool isRunningMAS() = 0;
    virtual bool isRunningLogic() = 0;
    virtual bool isRunningAudioUnit() = 0;
    virtual bool isRunningFL4() = 0;

    // --- MIDI learn ---
    virtual ControlMapClient* getControlMapClient() = 0;
    virtual void assignControl(ControlMap::Type type, int control, int parameter) = 0;
    virtual void clearControl(int parameter) = 0;
    virtual void setControlMin(float value) = 0;
    virtual void setControlMax(float value) = 0;
    virtual float getControlMin(ControlMap::Type type, int control, int parameter) = 0;
    virtual float getControlMax(ControlMap::Type type, int control, int parameter) = 0;
    virtual bool isLearningControl() = 0;

    // --- Preset tree: counts, indices, names (banks include the All bank) ---
    virtual long GetNbrFichiers() const = 0;
    virtual long GetNbrBanque(long bank) const = 0;
    virtual long GetNbrInstrument(long bank, long subBank) const = 0;
    virtual long GetNbrFichierCourant() const = 0;
    virtual long GetNbrBanqueCourante() const = 0;
    virtual long GetNbrInstrumentCourant() const = 0;
    virtual long GetIndiceFichier() const = 0;
    virtual long GetIndiceBanque() const = 0;
    virtual long GetIndiceInstrument() const = 0;
    virtual int SetIndiceFichier(long bank) = 0;
    virtual int SetIndiceBanque(long subBank) = 0;
    virtual int SetIndiceInstrument(long preset) = 0;
    virtual int SetIndicePreset(long bank, long subBank, long preset) = 0;
    virtual bool IsBankWritable(long bank) const = 0;
    virtual void GetNomFichier(char* out, long bank) const = 0;
    virtual void GetNomBanque(char* out, long subBank, long bank) const = 0;
    virtual void GetNomInstrument(char* out, long preset, long bank, long subBank) const = 0;
    virtual void GetNouveauxNoms(char* bank, char* subBank, char* preset) = 0;
    virtual void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset) = 0;
    virtual bool bankNameExists(const char* name) const = 0;
    virtual bool subbankNameExists(const char* name, int bank) const = 0;
    virtual bool presetNameExists(const char* name, int bank, int subBank) const = 0;
    virtual void CopieEnCours(long flag) = 0;
    virtual void AddPresetTreeListener(PresetTreeListener* listener) = 0;
    virtual void RemovePresetTreeListener(PresetTreeListener* listener) = 0;

    // --- Preset commands ---
    virtual int ReadModularParameter() = 0;
    // 0 on success.
    virtual int WriteModularParameter() = 0;
    virtual void NewFichier() = 0;
    virtual void NewBanque() = 0;
    virtual void NewInstrument() = 0;
    virtual long SupprimeRepertoireFichier(long bank) = 0;
    virtual long SupprimeRepertoireBanque(long bank, long subBank) = 0;
    virtual long SupprimeRepertoireInstrument(long bank, long subBank, long preset) = 0;
    virtual int ImportBank(CCPFileIO* file) = 0;
    virtual int ExportBank(CCPFileIO* file) = 0;
    virtual int ExportSubbank(CCPFileIO* file) = 0;
    virtual int ExportPreset(CCPFileIO* file) = 0;

    // --- Voices, lamps, clipboard ---
    virtual void SetPreselection(long line, long preset, long block) = 0;
    virtual int64_t GetEtatMidi() = 0;
    virtual int64_t GetEtatNote(long position) = 0;
    virtual bool PatchPresent(long patch) const = 0;
    virtual bool IsPasteSemAvailable() const = 0;
    virtual void CopySem(long voice) = 0;
    virtual void PasteSem(long voice) = 0;
    virtual long NewSinglePatch(long voice) = 0;

  protected:
    ~IQuorInstrument() = default;
};
