// SoundMapSupportImpl: the table-driven half of ISoundMapSupport (parameter walk, preset ids,
// instrument map, process-lock counter), a base of the instrument; also the instrument's fixed
// tables (weights, morphing methods, the default record's tail, the preset walk over counts).
#pragma once

#include "ISoundMapSupport.h"
#include "ParamSection.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class PluginSpecific;

class SoundMapSupportImpl : public ISoundMapSupport
{
  public:
    // Instrument indices 0..11 (0 Other, 1 Pad, 2 Bass, 3 Lead, 4 EFX, 5 FM, 6 Brass,
    // 7 Percussive, 8 Sequence, 9 Strings, 10 Guitar, 11 Keyboard).
    static constexpr int kNbInstruments = 12;
    static bool isInstrumentIndex(int index) { return index >= 0 && index < kNbInstruments; }

    SoundMapSupportImpl();
    ~SoundMapSupportImpl() override;

    int getNextParameterID(int id) const override;
    bool isParameterAutomated(int id) const override;
    void getPresetVector(std::vector<float>& out, const ParamProgramme* program) const override;
    ProcessLock* getProcessLock() override { return &ProcessLockImpl; }

    // The first range holding id, or null.
    const ParamSection* lookupParam(int id) const;
    void addParamSection(int first, int last, int kind);
    const std::vector<ParamSection>& getParamSections() const { return mSections; }

    // Preset id (a+1)*1000000 + (b+1)*1000 + (c+1) from bank, sub-bank and preset indices, and back.
    static void encodeID(int a, int b, int c, int& id);
    static void decodeID(int& a, int& b, int& c, int id);

    // Instrument index of a sub-bank name; 0 (Other) when the map has no row for it.
    int lookupInstrument(const std::string& subBankName) const;
    static void fillInstMap(std::map<std::string, int>& map);

    // --- The instrument's tables ----------------------------------------------------------------
    // Weight of a parameter in the feature vector: voice 1, the global parameters and the further
    // parameters of voice 1 only; every other id 0.
    static float instrumentParameterWeight(int id);
    // 1 (nearest snapshot) for slots 50 and 51 of every voice block, else 0 (weighted mean).
    static int instrumentMorphingMethod(int id);
    // The default record: defaults, control-map id 0, and the twelve words at bytes 5344..5391.
    static ParamProgramme makeDefaultChunk();

    // The preset walk over the library's counts. banks counts the virtual last bank too, which is
    // never walked; an empty sub-bank still yields its preset 0; a library without a real bank
    // yields nothing.
    struct PresetCounts
    {
        std::function<int()> banks;
        std::function<int(int bank)> subBanks;
        std::function<int(int bank, int subBank)> presets;
    };
    static int nextPresetID(int id, const PresetCounts& counts);

    // "save/presetCache.dat" and "save/mapBackground.png", relative to the product data folder
    // (the preset root and separator of specific; "save" and "/" without one).
    static juce::String cacheFileName(const PluginSpecific* specific);
    static juce::String mapImageFileName(const PluginSpecific* specific);

  protected:
    ProcessLock ProcessLockImpl{0};

  private:
    std::vector<ParamSection> mSections;
    std::map<std::string, int> mInstMap;
};
