// PresetMapBuilder: the rebuild of the whole map (analysis of every preset, placement by MDS,
// background picture) on a worker thread behind a progress window. MapBuildRun is the worker's
// part, free of any component, so it also runs on a plain thread.
#pragma once

#include "ISoundMapSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class MapBuildRun
{
  public:
    static constexpr int kNbSteps = 4;
    static const char* const kStepTexts[kNbSteps];

    explicit MapBuildRun(ISoundMapSupport* s);

    // The four steps; true when the run reached "Completed !". shouldStop is asked at each step
    // boundary only: a step in progress always runs to its end.
    bool run(const std::function<bool()>& shouldStop);
    // False when asked to stop; else progress i x 0.25 and the step's text.
    bool startNewStep(int i, const std::function<bool()>& shouldStop);

    // Read from any thread while the run goes on.
    int getStep() const { return mStep.load(); } // -1 before the first step
    double getProgress() const { return mProgress.load(); }
    juce::String getStatusText() const;
    bool hasCompleted() const { return mCompleted.load(); }

    // Called on the running thread as each step starts (after its progress and text are set).
    std::function<void(int step)> onStepStarted;

  private:
    bool runSteps(const std::function<bool()>& shouldStop);

    ISoundMapSupport* mSupport;
    std::atomic<int> mStep{-1};
    std::atomic<double> mProgress{0.0};
    std::atomic<bool> mCompleted{false};
};

class PresetMapBuilder : public juce::ThreadWithProgressWindow
{
  public:
    static constexpr int kCancelTimeOutMs = 10000;

    // Creates the progress window ("busy...", a bar, "Cancel"), not yet shown. The time-out is
    // only the base's: the builder never stops its worker by force.
    explicit PresetMapBuilder(ISoundMapSupport* s, int cancelTimeOutMs = kCancelTimeOutMs);
    // Waits for a worker still running to end by itself: it is never killed.
    ~PresetMapBuilder() override;

    // Shows the window modally without a loop of its own and starts the worker at the normal
    // priority; onFinished runs on the message thread once the worker has ended, with true when
    // the run completed (not cancelled). It may delete the builder.
    void launch(std::function<void(bool completed)> onFinished);

    // The base's two ways in are closed: runThread spins a modal loop of its own, and both end a
    // cancelled worker by force after the time-out.
    bool runThread(Priority priority = Priority::normal) = delete;
    void launchThread(Priority priority = Priority::normal) = delete;

    void run() override;
    bool startNewStep(int i);

    MapBuildRun& getRun() { return mRun; }
    bool wasCancelRequested() const { return mCancelRequested; }

  private:
    // The builder's own poll of the worker, in place of the base's (launchThread is not used):
    // a cancel only asks the worker to stop at its next step boundary and keeps the window up
    // until it has, where the base would kill the worker after its time-out.
    struct Poll : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };
    void poll();

    MapBuildRun mRun;
    Poll mPoll;
    std::function<void(bool)> mOnFinished;
    int mShownStep = -2;
    bool mCancelRequested = false;
};
