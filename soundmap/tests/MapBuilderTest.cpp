// The map rebuild on a worker thread: the four steps with their texts and progress, the files
// each step writes, and a cancel that waits for the step in progress, keeps the old files and
// leaves the instrument unlocked with the user's sound.
#include "CPresetCache.h"
#include "FakeSoundMapSupport.h"
#include "PresetMapBuilder.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using soundmap_test::FakeSoundMapSupport;

namespace
{
// Must be the folder where the support with the "Quorx2" PluginSpecific keeps its files, because
// the tests place and read them here directly. An existing folder is left as it is.
fs::path saveFolder()
{
    const auto folder = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "save";
    fs::create_directories(folder);
    return folder;
}

// A file that can't be opened gives an empty string, so comparing with the expected old contents
// fails as it should.
std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a build starts.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// n presets that differ in a few weighted parameters, of assorted instruments.
void fillLibrary(FakeSoundMapSupport& support, int n)
{
    for (int k = 0; k < n; ++k)
    {
        // Runs from 0 to 1 over the library: 0, 0.5 and 1 for three presets. The max() keeps a
        // single preset from dividing by zero and gives it 0.
        const float t = (float)k / (float)std::max(1, n - 1);
        // For k = 1 of 3 this gives instrument 1 and the values 0.5, 0.5, 0.3 and 0.25. The
        // instrument number starts again at 0 after twelve presets.
        support.addPreset(
            "Preset " + juce::String(k), k % 12,
            FakeSoundMapSupport::recordWith({{0, t}, {2, 1.0f - t}, {4, (k % 3) * 0.3f}, {500, t * t}}));
    }
}

// What the worker reported at each step start.
struct StepSeen
{
    int step;
    double progress;
    juce::String text;
    std::thread::id thread;
};

// Runs the build on a thread of its own, as the progress window's worker does.
class Worker : public juce::Thread
{
  public:
    explicit Worker(MapBuildRun& run) : juce::Thread("map build worker"), mRun(run) {}
    void run() override
    {
        // A stop is only a flag that the run asks for through this function; the thread is never
        // broken off from outside.
        completed = mRun.run([this] { return threadShouldExit(); });
    }
    // Written by the worker and read once the thread has ended, so it needs no lock.
    bool completed = false;

  private:
    MapBuildRun& mRun;
};

// The order of the members matters: run keeps a pointer to support, and worker a reference to run,
// so each must exist before the next one and outlive it. The hook captures this, so a Build must
// not be copied or moved.
struct Build
{
    FakeSoundMapSupport support;
    MapBuildRun run{&support};
    Worker worker{run};
    std::vector<StepSeen> steps;
    // Differs from the default record and from the presets of fillLibrary(), so a sound left over
    // from the build can't be mistaken for it.
    ParamProgramme userSound = FakeSoundMapSupport::recordWith({{0, 0.123f}, {496, 0.77f}});

    Build()
    {
        support.current = userSound;
        run.onStepStarted = [this](int step) {
            steps.push_back({step, run.getProgress(), run.getStatusText(), std::this_thread::get_id()});
        };
    }
    // Waits up to 120000 ms, two minutes. The results may be read only after the thread has ended.
    bool go()
    {
        worker.startThread(juce::Thread::Priority::normal);
        EXPECT_TRUE(worker.waitForThreadToExit(120000));
        return worker.completed;
    }
    bool soundsAsTheUserLeftIt() const
    {
        // Compares byte by byte, so a single parameter left changed is enough to fail.
        return std::memcmp(&support.current, &userSound, sizeof userSound) == 0;
    }
};

// Reads through a fresh support and cache, so the entries can only come from the file.
std::vector<CPresetCacheEntry> readCache()
{
    FakeSoundMapSupport support;
    CPresetCache cache;
    cache.loadCache(support.getDefPresetCacheFName().toRawUTF8(), support.getPluginSpecific());
    return cache.getEntries();
}
} // namespace

TEST(MapBuilder, RunsTheFourStepsOnTheWorkerAndWritesBothFiles)
{
    const char* texts[] = {"Analysing all presets (1-2 min.)...", "Placing presets on map (~10 min.)...",
                           "Computing map background (~5 min.)...", "Completed !"};
    // The small sizes are the edge cases: no preset at all, one without a neighbour, then two and
    // three. Even the empty library must complete and write both files.
    const int sizes[] = {0, 1, 2, 3, 30};
    for (int n : sizes)
    {
        SCOPED_TRACE(n);
        const auto folder = saveFolder();
        // Removing the files first makes their presence afterwards proof that this run wrote them.
        // A file that is already missing is no error.
        fs::remove(folder / "presetCache.dat");
        fs::remove(folder / "mapBackground.png");
        Build build;
        fillLibrary(build.support, n);
        ASSERT_TRUE(build.go());
        EXPECT_TRUE(build.run.hasCompleted());

        ASSERT_EQ(build.steps.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(build.steps[i].step, i);
            // The steps start at 0, 0.25, 0.5 and 0.75. Binary floating point holds these exactly,
            // so they can be compared for equality.
            EXPECT_EQ(build.steps[i].progress, i * 0.25);
            EXPECT_EQ(build.steps[i].text, texts[i]);
            EXPECT_NE(build.steps[i].thread, std::this_thread::get_id());
        }
        // The progress stays where the last step set it and doesn't go on to 1.
        EXPECT_EQ(build.run.getProgress(), 0.75);
        EXPECT_EQ(build.support.loaded.size(), (size_t)n);
        EXPECT_EQ(build.support.lockCount(), 0);
        EXPECT_TRUE(build.soundsAsTheUserLeftIt());

        const auto entries = readCache();
        ASSERT_EQ(entries.size(), (size_t)n);
        ASSERT_TRUE(fs::exists(folder / "presetCache.dat"));
        for (const auto& e : entries)
        {
            // Places must lie on the 1024 by 1024 picture, so 1023 is the highest coordinate.
            EXPECT_TRUE(std::isfinite(e.x) && e.x >= 0.0f && e.x <= 1023.0f) << e.x;
            EXPECT_TRUE(std::isfinite(e.y) && e.y >= 0.0f && e.y <= 1023.0f) << e.y;
        }
        // Neither "Preset" with a number nor "Bank" contains these letters, so a match could only
        // come from a number written to the file.
        EXPECT_EQ(readBytes(folder / "presetCache.dat").find("nan"), std::string::npos);
        const auto image =
            juce::ImageFileFormat::loadFrom(juce::File((folder / "mapBackground.png").string()));
        EXPECT_EQ(image.getWidth(), 1024);
        EXPECT_EQ(image.getHeight(), 1024);
    }
}

TEST(MapBuilder, CancelDuringTheAnalysisFinishesItAndKeepsTheOldFiles)
{
    const auto folder = saveFolder();
    writeBytes(folder / "presetCache.dat", "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");
    // This text is no real picture, so anything the build writes over it shows up.
    writeBytes(folder / "mapBackground.png", "old picture");
    Build build;
    fillLibrary(build.support, 6);
    // The user presses Cancel while the second preset loads.
    build.support.onLoad = [&](int id)
    {
        // Id 1001002 is index 1. The hook runs on the worker itself, which is fine because
        // signalThreadShouldExit() only sets the flag and doesn't wait.
        if (id == 1001002)
            build.worker.signalThreadShouldExit();
    };
    EXPECT_FALSE(build.go());
    EXPECT_FALSE(build.run.hasCompleted());

    EXPECT_EQ(build.support.loaded.size(), 6u); // the step in progress ran to its end
    ASSERT_EQ(build.steps.size(), 1u);
    EXPECT_EQ(build.steps[0].step, 0);
    EXPECT_EQ(readBytes(folder / "presetCache.dat"), "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");
    EXPECT_EQ(readBytes(folder / "mapBackground.png"), "old picture");
    // The instrument is unlocked and plays the user's sound again, not the library's last preset.
    EXPECT_EQ(build.support.lockCount(), 0);
    EXPECT_TRUE(build.soundsAsTheUserLeftIt());
    // back() needs a non-empty list. The last setChunk() is the one that brings the user's sound
    // back, and it must happen while the instrument is locked.
    ASSERT_FALSE(build.support.lockDuringSetChunk.empty());
    EXPECT_GT(build.support.lockDuringSetChunk.back(), 0);
}

TEST(MapBuilder, CancelDuringThePlacementKeepsTheOldPicture)
{
    const auto folder = saveFolder();
    writeBytes(folder / "mapBackground.png", "old picture");
    Build build;
    fillLibrary(build.support, 4);
    // Replaces the hook that Build installs, so it has to record the steps itself for the count
    // below.
    build.run.onStepStarted = [&](int step)
    {
        build.steps.push_back(
            {step, build.run.getProgress(), build.run.getStatusText(), std::this_thread::get_id()});
        // The stop comes as the placement starts. That step still runs to its end and writes the
        // cache, and the background step never starts.
        if (step == 1)
            build.worker.signalThreadShouldExit();
    };
    EXPECT_FALSE(build.go());
    ASSERT_EQ(build.steps.size(), 2u);
    EXPECT_EQ(readCache().size(), 4u); // the new cache file goes with the old picture
    EXPECT_EQ(readBytes(folder / "mapBackground.png"), "old picture");
    EXPECT_EQ(build.support.lockCount(), 0);
}

TEST(MapBuilder, OutOfMemoryDuringTheAnalysisEndsTheRunWithTheUsersSound)
{
    const auto folder = saveFolder();
    writeBytes(folder / "presetCache.dat", "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");
    Build build;
    fillLibrary(build.support, 5);
    build.support.onLoad = [](int id)
    {
        // This is index 2, the third of five presets. loadPreset() has already made it the live
        // sound when the exception leaves the hook, so the run itself has to restore the user's.
        if (id == 1001003)
            throw std::bad_alloc();
    };
    // The exception must not get out of the worker: the run ends with false, like a cancelled one.
    EXPECT_FALSE(build.go());
    EXPECT_FALSE(build.run.hasCompleted());
    ASSERT_EQ(build.steps.size(), 1u);
    EXPECT_EQ(readBytes(folder / "presetCache.dat"), "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");
    EXPECT_EQ(build.support.lockCount(), 0);
    EXPECT_TRUE(build.soundsAsTheUserLeftIt()) << "not the preset being analysed";
}

TEST(MapBuilder, AStopAskedBeforeTheStartRunsNothing)
{
    Build build;
    fillLibrary(build.support, 3);
    // Called on the test's own thread without the worker. The stop is already true at the first
    // question, so not even step 0 is reported.
    EXPECT_FALSE(build.run.run([] { return true; }));
    EXPECT_TRUE(build.steps.empty());
    EXPECT_TRUE(build.support.loaded.empty());
    EXPECT_EQ(build.support.lockCount(), 0);
}
