#include "PresetMapBuilder.h"

#include "CPresetCache.h"
#include "CScalerEngine.h"

#include <new>

const char* const MapBuildRun::kStepTexts[kNbSteps] = {
    "Analysing all presets (1-2 min.)...",
    "Placing presets on map (~10 min.)...",
    "Computing map background (~5 min.)...",
    "Completed !",
};

MapBuildRun::MapBuildRun(ISoundMapSupport* s) : mSupport(s) {}

juce::String MapBuildRun::getStatusText() const
{
    const int step = mStep.load();
    return step >= 0 && step < kNbSteps ? juce::String(kStepTexts[step]) : juce::String();
}

bool MapBuildRun::startNewStep(int i, const std::function<bool()>& shouldStop)
{
    if (shouldStop && shouldStop())
        return false;
    mProgress.store(i * 0.25);
    mStep.store(i);
    if (onStepStarted)
        onStepStarted(i);
    return true;
}

bool MapBuildRun::run(const std::function<bool()>& shouldStop)
{
    mCompleted.store(false);
    bool completed = false;
    try
    {
        completed = runSteps(shouldStop);
    }
    catch (const std::bad_alloc&)
    {
        // A matrix too large for the memory ends the run; the files of completed steps stay.
        completed = false;
    }
    mCompleted.store(completed);
    return completed;
}

bool MapBuildRun::runSteps(const std::function<bool()>& shouldStop)
{
    if (mSupport == nullptr)
        return false;
    CPresetCache cache;
    CPresetCache::FeatureList features;
    std::vector<MapPoint> points;

    if (!startNewStep(0, shouldStop))
        return false;
    {
        // The analysis leaves the last preset of the walk loaded: the user's sound comes back
        // afterwards, whether the rebuild goes on, is cancelled or runs out of memory.
        struct RestoreSound
        {
            ISoundMapSupport* support;
            ParamProgramme record;
            ~RestoreSound()
            {
                ISoundMapSupport::ScopedProcessLock lock(support);
                support->setChunk(&record);
            }
        } restore{mSupport, mSupport->getCurrentChunk()};
        cache.buildCache(mSupport, features);
    }

    if (!startNewStep(1, shouldStop))
        return false;
    {
        CMDSScalerEngine engine;
        engine.scale(points, features);
    }
    CPresetCache::FeatureList().swap(features);
    cache.updateCache(mSupport, points);

    if (!startNewStep(2, shouldStop))
        return false;
    cache.computeBackImage(mSupport);

    return startNewStep(3, shouldStop);
}

// --- PresetMapBuilder ---------------------------------------------------------------------------

PresetMapBuilder::PresetMapBuilder(ISoundMapSupport* s, int cancelTimeOutMs)
    : juce::ThreadWithProgressWindow("busy...", true, true, cancelTimeOutMs, "Cancel"), mRun(s)
{
    mPoll.tick = [this] { poll(); };
}

PresetMapBuilder::~PresetMapBuilder()
{
    mPoll.stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}

void PresetMapBuilder::launch(std::function<void(bool completed)> onFinished)
{
    mOnFinished = std::move(onFinished);
    mCancelRequested = false;
    mShownStep = -2;
    startThread(juce::Thread::Priority::normal);
    mPoll.startTimer(100);
    getAlertWindow()->enterModalState();
}

void PresetMapBuilder::run()
{
    mRun.run([this] { return threadShouldExit(); });
}

bool PresetMapBuilder::startNewStep(int i)
{
    return mRun.startNewStep(i, [this] { return threadShouldExit(); });
}

void PresetMapBuilder::poll()
{
    auto* window = getAlertWindow();
    const int step = mRun.getStep();
    if (step != mShownStep)
    {
        // The bar's value and the text change here on the message thread, where the window
        // reads them.
        mShownStep = step;
        setProgress(mRun.getProgress());
        window->setMessage(mRun.getStatusText() + (mCancelRequested ? "\nCancelling..." : ""));
    }

    if (isThreadRunning())
    {
        if (!window->isCurrentlyModal(false))
        {
            // Cancel pressed: the worker stops at the next step boundary; the window stays
            // modal meanwhile so the map is not touched while a step still runs.
            if (!mCancelRequested)
            {
                mCancelRequested = true;
                signalThreadShouldExit();
                window->setMessage(mRun.getStatusText() + "\nCancelling...");
            }
            window->enterModalState();
        }
        return;
    }

    mPoll.stopTimer();
    if (window->isCurrentlyModal(false))
        window->exitModalState(1);
    window->setVisible(false);
    const bool completed = mRun.hasCompleted();
    threadComplete(!completed);
    if (auto finished = std::move(mOnFinished))
        finished(completed); // may delete this
}
