// ControlMapClient: one instance's current configuration, its MIDI-learn state and learn queue,
// and the smoothing of mapped parameters on the audio thread.
#pragma once

#include "ControlMap.h"
#include "ControlMapHandler.h"
#include "ControlMapRepository.h"
#include "ControlMapSmoothingState.h"

#include <atomic>
#include <vector>

class ControlMapClient
{
  public:
    using Type = ControlMap::Type;

    ControlMapClient();
    ~ControlMapClient();

    ControlMapClient(const ControlMapClient&) = delete;
    ControlMapClient& operator=(const ControlMapClient&) = delete;

    // --- Audio thread: try-locks only, never allocates ----------------------------------------
    // Sets the targets of the control's entries (value 0..1); dropped when a lock is busy.
    void processControl(Type type, int control, float value);
    // While learning, queues the control for the learnt parameter (once per control).
    void learn(Type type, int control, float value);
    // One smoothing step; skipped when the client lock is busy.
    void processMapping(ControlMapHandler* handler);

    // --- GUI and host threads ----------------------------------------------------------------
    // Applies this instance's queued learn requests (the editor calls it at every idle).
    void handleAssignmentRequest();
    void setLearntParameter(int parameter);
    Type getControlType(int parameter) const;
    int getControlId(int parameter) const;
    float getMin(Type type, int control, int parameter) const;
    float getMax(Type type, int control, int parameter) const;
    // The same for the learnt type, control and parameter.
    float getMin() const;
    float getMax() const;
    void setMin(float value);
    void setMax(float value);
    void assign(Type type, int control, int parameter);
    void clear(int parameter);
    // The named configuration becomes current (the shared empty one for an unknown name).
    void load(const juce::String& name);
    void load(int id);

    ControlMap* getDefault() const;
    ControlMap* getControlMap(const juce::String& name) const;
    std::vector<juce::String> getConfigNames() const;
    int getConfigCount() const;
    bool isCurrent(const ControlMap* map) const;

    // Configurations from the learn menu. create empties an existing one and makes it current;
    // duplicate copies the current one under a new name; remove erases the current one, and every
    // instance that had it current falls back to the default. They throw the repository's
    // exceptions (ControlMapAlreadyExists, ControlMapNotFound, ControlMapInvalidName).
    void create(const juce::String& name);
    void duplicate(const juce::String& name);
    void remove();

    ControlMap* getCurrent() const { return mCurrent.load(std::memory_order_acquire); }
    // Id of the current configuration; -1 when there is none.
    int getCurrentId() const;
    int getLearntParameter() const { return mLearntParameter.load(std::memory_order_relaxed); }
    int getLearntControlId() const;
    Type getLearntControlType() const;
    // Learn requests of this instance not yet applied.
    int getPendingAssignmentCount() const { return mAssignments.size(); }

    // True while the editor's learn mode is on; written by GUI threads, read by the audio thread.
    std::atomic<bool> learnMode{false};

  private:
    // Under the client lock: the configuration, its smoothing state, no pending learn request.
    void setCurrent(ControlMap* map);

    std::atomic<int> mLearntParameter{-1};
    int mLearntControlId = -1;
    Type mLearntControlType = ControlMap::kTypeNone;
    float mDefaultMin = ControlMap::kDefaultMinValue;
    float mDefaultMax = ControlMap::kDefaultMaxValue;
    // Points into the repository (or at the shared empty configuration); changed only under the
    // client lock, which the audio thread holds while it uses it.
    std::atomic<ControlMap*> mCurrent{nullptr};
    ControlMapSmoothingState mSmoothing;
    ControlMapRepositoryPtr mRepository;
    // This instance's learn requests: its audio thread the only producer, its GUI side (under the
    // client lock) the only consumer. A configuration is shared by instances; its queue is not.
    ControlMap::AssignmentQueue mAssignments;
};
