// ControlSmoothing and ControlMapSmoothingState: the one-pole glide of mapped parameters, one
// state per instance, stepped on the audio thread.
#pragma once

#include "ControlMapHandler.h"

#include <map>

class ControlMap;

// A 1 ms time constant far from the target, 8 ms near it, counted in steps at 44100 steps a
// second (the host's rate does not change them).
class ControlSmoothing
{
  public:
    static const float sSmoothingCoeffFast; // 1 - e^(-1/44.1)
    static const float sSmoothingCoeffSlow; // 1 - e^(-1/352.8)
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

// No lock of its own: the client lock covers it. Only processMapping and setTargetValue run on
// the audio thread, and neither allocates.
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

    // One inactive entry (target and current 0) per parameter the configuration names; null: nothing.
    void load(const ControlMap* map);
    void insert(int parameter);
    void clear(int parameter);
    void clearAll() { mEntries.clear(); }
    // Sets the target of a parameter the state holds and marks it active; others are ignored.
    void setTargetValue(int parameter, float value);
    // One glide step for every active parameter, reported through the handler (when not null).
    void processMapping(ControlMapHandler* handler);

    const std::map<int, Entry>& entries() const { return mEntries; }

  private:
    std::map<int, Entry> mEntries;
};
