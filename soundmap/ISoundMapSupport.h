// ISoundMapSupport: the sound map's only road to the instrument (23 operations and the destructor).
#pragma once

#include "ParamProgramme.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

class PluginSpecific;

class ISoundMapSupport
{
  public:
    using ProcessLock = std::atomic<int32_t>;

    // Walk over every parameter id the sound map handles: -1 gives the first; negative ends.
    virtual int getNextParameterID(int id) const = 0;
    virtual float getParameterWeight(int id) const = 0;
    virtual bool isParameterAutomated(int id) const = 0;
    // 0 weighted mean, 1 nearest snapshot, 2 rounded weighted mean.
    virtual int getMorphingMethod(int id) const = 0;
    virtual ParamProgramme getDefaultChunk() const = 0;
    virtual ParamProgramme getCurrentChunk() const = 0;
    virtual void setChunk(const ParamProgramme* program) = 0;
    virtual void normalizeChunk(ParamProgramme* program) = 0;
    virtual void getPresetVector(std::vector<float>& out, const ParamProgramme* program) const = 0;
    virtual void getMatrixCellVector(std::vector<float>& out, const ParamProgramme* program) const = 0;
    virtual void programChanged() = 0;
    virtual void closeSoundMap() = 0;
    // program null: the current program.
    virtual float getParameterValue(int id, const ParamProgramme* program) const = 0;
    virtual void setParameterValue(int id, ParamProgramme* program, float value) = 0;
    virtual int getNextPresetID(int id) const = 0;
    virtual void loadPreset(int id) = 0;
    virtual juce::String getPresetName(int id) = 0;
    virtual juce::String getPresetAuthor(int id) = 0;
    virtual int getPresetInstrument(int id) = 0;
    virtual PluginSpecific* getPluginSpecific() = 0;
    virtual juce::String getDefPresetCacheFName() const = 0;
    virtual juce::String getDefMapImageFName(bool absolute) const = 0;
    // The process-lock counter: while it is not 0 the audio callback writes silence.
    virtual ProcessLock* getProcessLock() = 0;

    virtual ~ISoundMapSupport() = default;

    // Raise: when the counter was 0, waits 10 ms so that an audio callback already running ends
    // before the caller touches the program. Every raise needs its lower, also on early returns.
    static void raiseProcessLock(ProcessLock* lock)
    {
        if (lock != nullptr && lock->fetch_add(1, std::memory_order_acq_rel) == 0)
            juce::Thread::sleep(10);
    }
    static void lowerProcessLock(ProcessLock* lock)
    {
        if (lock != nullptr)
            lock->fetch_sub(1, std::memory_order_acq_rel);
    }

    // The lock held for a scope.
    class ScopedProcessLock
    {
      public:
        explicit ScopedProcessLock(ISoundMapSupport* support)
            : mLock(support != nullptr ? support->getProcessLock() : nullptr)
        {
            raiseProcessLock(mLock);
        }
        ~ScopedProcessLock() { lowerProcessLock(mLock); }
        ScopedProcessLock(const ScopedProcessLock&) = delete;
        ScopedProcessLock& operator=(const ScopedProcessLock&) = delete;

      private:
        ProcessLock* mLock;
    };
};
