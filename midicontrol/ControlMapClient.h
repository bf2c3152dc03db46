// ControlMapClient: one instance's current configuration, its MIDI-learn state and the smoothing of
// mapped parameters on the audio thread.
#pragma once

#include "ControlMap.h"
#include "ControlMapHandler.h"
#include "ControlMapRepository.h"

#include <atomic>
#include <map>

// One-pole glide of mapped parameters: a 1 ms time constant far from the target, 8 ms near it,
// counted in calls at 44100 calls a second (the host's rate does not change them).
class ControlSmoothing
{
  public:
    static const float sSmoothingCoeffFast;
    static const float sSmoothingCoeffSlow;
    static constexpr float kSmoothingCoeffThreshold = 0.05f;

    static float process(float target, float current)
    {
        const float diff = target - current;
        const float c = (diff > kSmoothingCoeffThreshold || diff < -kSmoothingCoeffThreshold)
                            ? sSmoothingCoeffFast
                            : sSmoothingCoeffSlow;
        return current + diff * c;
    }
};

class ControlMapSmoothingState
{
  public:
    static constexpr float kSmoothingActiveEpsilon = 0.005f;

    struct Entry
    {
        bool active = false;
        float target = 0.0f;
        float current = 0.0f;
    };

    void load(const ControlMap* map);
    void insert(int parameter);
    void clear(int parameter);
    void setTargetValue(int parameter, float value);
    // One glide step for every active parameter, reported through the handler.
    void processMapping(ControlMapHandler* handler);

    const std::map<int, Entry>& entries() const { return mEntries; }

  private:
    std::map<int, Entry> mEntries;
};

class ControlMapClient
{
  public:
    ControlMapClient();
    ~ControlMapClient();

    ControlMapClient(const ControlMapClient&) = delete;
    ControlMapClient& operator=(const ControlMapClient&) = delete;

    // Audio thread; never waits.
    void processControl(ControlMap::Type type, int control, float value);
    void learn(ControlMap::Type type, int control, float value);
    void processMapping(ControlMapHandler* handler);

    // GUI and host threads.
    void setLearntParameter(int parameter);
    ControlMap::Type getControlType(int parameter) const;
    int getControlId(int parameter) const;
    float getMin(ControlMap::Type type, int control, int parameter) const;
    float getMax(ControlMap::Type type, int control, int parameter) const;
    void setMin(float value);
    void setMax(float value);
    void load(const juce::String& name);
    void load(int id);

    ControlMap* getDefault() const;
    ControlMap* getCurrent() const { return mCurrent.load(std::memory_order_acquire); }
    // Id of the current configuration; -1 when there is none.
    int getCurrentId() const;
    bool isCurrent(const ControlMap* map) const;

    int getLearntParameter() const { return mLearntParameter; }

    // True while the editor's learn mode is on; written by GUI threads, read by the audio thread.
    std::atomic<bool> learnMode{false};

  private:
    int mLearntParameter = -1;
    int mLearntControlId = -1;
    ControlMap::Type mLearntControlType = ControlMap::kTypeNone;
    float mDefaultMin = ControlMap::kDefaultMinValue;
    float mDefaultMax = ControlMap::kDefaultMaxValue;
    std::atomic<ControlMap*> mCurrent{nullptr};
    ControlMapSmoothingState mSmoothing;
    ControlMapRepositoryPtr mRepository;
};
