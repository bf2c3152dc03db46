// A sound-map support over an in-memory library, for the builder and morphing tests: the
// instrument's parameter table, weights and morph methods, one bank with one sub-bank of
// presets, and a record of what the sound map asked of the instrument.
#pragma once

#include "ParamIds.h"
#include "PluginSpecific.h"
#include "SoundMapSupportImpl.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace soundmap_test
{
// A preset's id is built from bank 0, sub-bank 0 and its index in presets, so the order of
// addPreset() calls fixes the ids. The record in current is the live sound, which loading,
// setChunk() and live parameter writes change.
class FakeSoundMapSupport : public SoundMapSupportImpl
{
  public:
    struct Preset
    {
        juce::String name;
        int instrument = 0;
        ParamProgramme record;
    };

    FakeSoundMapSupport()
    {
        addParamSection(0, 61, 3);
        addParamSection(62, 495, 1);
        addParamSection(496, 548, 3);
        addParamSection(1000, 1043, 2);
        addParamSection(1044, 1351, 0);
        addParamSection(2000, 604, 2);
        // The live sound starts as a valid default record, before anything is loaded.
        current = makeDefaultChunk();
    }

    // A preset whose weighted parameters hold the given values in order (the rest default).
    static ParamProgramme recordWith(const std::vector<std::pair<int, float>>& values)
    {
        // The pairs are parameter id and value. Each id must have a float slot, as its index is
        // used directly: {{0, 0.5f}} changes one value and leaves the rest at the default.
        ParamProgramme record = makeDefaultChunk();
        for (const auto& [id, v] : values)
            record.floatAt(ParamFloatIndex(id)) = v;
        return record;
    }
    void addPreset(const juce::String& name, int instrument, const ParamProgramme& record)
    {
        presets.push_back({name, instrument, record});
    }

    float getParameterWeight(int id) const override { return instrumentParameterWeight(id); }
    int getMorphingMethod(int id) const override
    {
        // An empty override falls back to the instrument's own method, so a test replaces only
        // what it needs.
        return methodOverride ? methodOverride(id) : instrumentMorphingMethod(id);
    }
    ParamProgramme getDefaultChunk() const override { return makeDefaultChunk(); }
    ParamProgramme getCurrentChunk() const override { return current; }
    void setChunk(const ParamProgramme* p) override
    {
        current = *p;
        chunksSet.push_back(*p);
        // Grows in step with chunksSet: entry i tells how often the lock was held when chunk i was
        // set.
        lockDuringSetChunk.push_back(ProcessLockImpl.load());
    }
    void normalizeChunk(ParamProgramme* p) override { p->normalizeV1(); }
    void getMatrixCellVector(std::vector<float>&, const ParamProgramme*) const override {}
    void programChanged() override {}
    void closeSoundMap() override {}
    float getParameterValue(int id, const ParamProgramme* p) const override
    {
        // A negative index means the parameter has no float slot and reads as 0. A null record
        // stands for the live sound.
        const int index = ParamFloatIndex(id);
        const ParamProgramme& record = p != nullptr ? *p : current;
        return index >= 0 ? record.floatAt(index) : 0.0f;
    }
    void setParameterValue(int id, ParamProgramme* p, float v) override
    {
        const int index = ParamFloatIndex(id);
        if (index < 0)
            return;
        (p != nullptr ? *p : current).floatAt(index) = v;
        // The live sound can be meant by null or by its own address, and both are recorded. Writes
        // to other records are not.
        if (p == nullptr || p == &current)
            liveSets.push_back({id, v});
    }
    // Walks the library in order: with three presets a negative id gives index 0, then 1, 2 and
    // finally -1. An empty library gives -1 at once.
    int getNextPresetID(int id) const override
    {
        const int count = (int)presets.size();
        int next = -1;
        if (id < 0)
            next = count > 0 ? 0 : -1;
        else
        {
            int a, b, c;
            decodeID(a, b, c, id);
            next = c + 1 < count ? c + 1 : -1;
        }
        if (next < 0)
            return -1;
        int encoded = 0;
        encodeID(0, 0, next, encoded);
        return encoded;
    }
    void loadPreset(int id) override
    {
        // The lock is held until the function is left, so onLoad runs inside it. By then the sound
        // is already replaced and the id recorded, so a hook that throws leaves this preset as the
        // live sound.
        ScopedProcessLock lock(this);
        int a, b, c;
        decodeID(a, b, c, id);
        current = presets.at((size_t)c).record;
        loaded.push_back(id);
        if (onLoad)
            onLoad(id);
    }
    juce::String getPresetName(int id) override { return presetAt(id).name; }
    juce::String getPresetAuthor(int) override { return "Bank"; }
    int getPresetInstrument(int id) override { return presetAt(id).instrument; }
    PluginSpecific* getPluginSpecific() override { return &specific; }
    juce::String getDefPresetCacheFName() const override { return cacheFileName(&specific); }
    juce::String getDefMapImageFName(bool) const override { return mapImageFileName(&specific); }

    // The number of locks held at this moment; 0 means the instrument is free.
    int lockCount() { return getProcessLock()->load(); }

    PluginSpecific specific{"Quorx2", "QUOR"};
    std::vector<Preset> presets;
    ParamProgramme current;
    std::function<int(int id)> methodOverride;
    // Called on the thread that loads the preset, so a test can step in at a chosen one.
    std::function<void(int id)> onLoad;

    // What the sound map did (read after the thread that did it has ended).
    std::vector<int> loaded;
    std::vector<ParamProgramme> chunksSet;
    std::vector<int> lockDuringSetChunk;
    std::vector<std::pair<int, float>> liveSets;

  private:
    const Preset& presetAt(int id) const
    {
        int a, b, c;
        decodeID(a, b, c, id);
        // An id beyond the library throws std::out_of_range instead of reading past the end.
        return presets.at((size_t)c);
    }
};
} // namespace soundmap_test
