// SoundMapSupportImpl: the table-driven half of ISoundMapSupport (parameter walk, preset ids,
// instrument map, process-lock counter), a base of the instrument.
#pragma once

#include "ISoundMapSupport.h"
#include "ParamSection.h"

#include <map>
#include <string>
#include <vector>

class SoundMapSupportImpl : public ISoundMapSupport
{
  public:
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

  protected:
    ProcessLock ProcessLockImpl{0};

  private:
    std::vector<ParamSection> mSections;
    std::map<std::string, int> mInstMap;
};
