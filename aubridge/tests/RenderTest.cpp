// The unit playing the built stereo bundle through the host driver: the load and its log line,
// notes at their pitch in both channels, the plug-in's parameters, its state byte for byte, and
// its editor in the unit's view under an Xvfb of its own.
#include "AUHostDriver.h"
#include "ModuleLibrary.h"
#include "PitchMeasure.h"
#include "TestDataRoot.h"

#include "HostXvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace quorxtest::pitch;
constexpr AudioUnitParameterID kVibAmountVco = 497; // at 1: no vibrato, the pitch holds still
// The allowed error of the measured pitch, a tenth of a semitone: about 2.5 Hz at 440 Hz.
constexpr double kCents = 10.0;

// Before the server: a private data root, and the bundle as built, never the user's folder.
class BundleFolder : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Called for its effect only. It has to come before anything that looks up the data
        // folder.
        quorxtest::TestDataRoot::path();
        ::setenv("QUORX_VST_DIR", QUORX_BUNDLE_DIR, 1);
    }
};
using aubridge_test::xvfbServer;
// googletest sets environments up in the order they are added and tears them down in reverse, so
// the folders are in place before the X server starts. It also owns and deletes both objects.
const auto* const gFolder = ::testing::AddGlobalTestEnvironment(new BundleFolder);
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new aubridge_test::HostXvfb);

// What the process writes to its standard error meanwhile (the toolkit's log goes there).
class StderrCapture
{
  public:
    // The file lies in the private data root and is truncated on opening, so a capture does not
    // see the text of an earlier one.
    StderrCapture() : path(quorxtest::TestDataRoot::path() / "stderr.txt")
    {
        // Text still buffered belongs to the old destination and must leave before descriptor 2 is
        // redirected.
        std::fflush(stderr);
        saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::string finish()
    {
        // Pushes the last buffered text into the file while descriptor 2 still points there; only
        // then is the old destination put back and the file read.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::filesystem::path path;
    int saved = -1;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Bundle : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A host keeps its connection to the server for the whole session.
        if (xvfbServer() != nullptr && xvfbServer()->running())
            display = XOpenDisplay(xvfbServer()->display().c_str());
        // Comes before the load, so the plug-in starts from an empty library and not from whatever
        // the account has stored.
        quorxtest::UseEmptyUserLibrary();
        std::string error;
        ASSERT_TRUE(driver.load(QUORX_AU_PATH, &error)) << error;
        ASSERT_TRUE(driver.open());
    }
    void TearDown() override
    {
        // The unit and its view go first, while this connection still keeps the server from
        // resetting.
        driver.unload();
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // Returns the bytes saved under "data", or an empty vector when the state, the entry or its
    // type is not as expected. Callers check for empty where it matters.
    std::vector<std::uint8_t> savedChunk(AUHostDriver& d)
    {
        CFPropertyListRef state = nullptr;
        EXPECT_EQ(d.saveState(state), noErr);
        std::vector<std::uint8_t> bytes;
        if (state == nullptr)
            return bytes;
        // The dictionary keeps ownership of this object, so it is not released here and its bytes
        // are copied before the state goes.
        auto data =
            static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data")));
        if (data != nullptr && CFGetTypeID(data) == CFDataGetTypeID())
            bytes.assign(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data));
        CFRelease(state);
        return bytes;
    }

    AUHostDriver driver;
    Display* display = nullptr;
};

TEST_F(Bundle, LoadsTheBuiltBundleOnceForTwoUnits)
{
    StderrCapture capture;
    // The load line is written during this call, so the capture must already be running. Both
    // statuses are kept and asserted only after it has ended.
    const OSStatus first = driver.initialize();
    AUHostDriver second;
    std::string error;
    ASSERT_TRUE(second.load(QUORX_AU_PATH, &error)) << error;
    ASSERT_TRUE(second.open());
    const OSStatus other = second.initialize();
    const std::string log = capture.finish();
    ASSERT_EQ(first, noErr);
    ASSERT_EQ(other, noErr);
    const std::string line = std::string("Attempting to load VST: ") + QUORX_BUNDLE_DIR + "/QUORX2.vst";
    EXPECT_EQ(count(log, line), 1u) << log;
    // Counting the line without its path as well shows that no bundle from another folder was
    // tried.
    EXPECT_EQ(count(log, "Attempting to load VST"), 1u) << log;
    second.unload();
}

TEST_F(Bundle, NotesRenderAtTheirPitchInBothChannels)
{
    ASSERT_EQ(driver.setOutputChannels(2, kRate), noErr);
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_EQ(AudioUnitSetParameter(driver.unit(), kVibAmountVco, kAudioUnitScope_Global, 0, 1.0f, 0), noErr);
    constexpr UInt32 kBlock = 512;
    driver.prepareBuffers(kBlock);
    // Note 69 is A at 440 Hz; note 57 lies twelve semitones lower, which halves it to 220 Hz.
    const struct
    {
        int note;
        double hz;
    } notes[] = {{69, 440.0}, {57, 220.0}};
    for (const auto& n : notes)
    {
        ASSERT_EQ(driver.midi(0x90, static_cast<UInt32>(n.note), 100, 100), noErr);
        std::vector<Signal> out(2);
        const size_t frames = static_cast<size_t>(1.2 * kRate);
        // Whole blocks are collected until 1.2 seconds are reached, so the vectors may run
        // slightly past frames; the measurements stop at frames.
        while (out[0].size() < frames)
        {
            ASSERT_EQ(driver.render(kBlock), noErr);
            for (int c = 0; c < 2; ++c)
                out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(),
                                                   driver.output(c).begin(),
                                                   driver.output(c).begin() + kBlock);
        }
        ASSERT_EQ(driver.midi(0x80, static_cast<UInt32>(n.note), 0, 0), noErr);
        // 200 blocks of 512 are 102400 frames. Without them the tail of the first note would mix
        // into the second one's measurement.
        for (int i = 0; i < 200; ++i) // let the release die away
            ASSERT_EQ(driver.render(kBlock), noErr);
        // Leaves out the first 0.4 seconds, where the attack could disturb the pitch, and measures
        // the remaining 0.8.
        const size_t begin = static_cast<size_t>(0.4 * kRate);
        for (int c = 0; c < 2; ++c)
        {
            const Signal& x = out[static_cast<size_t>(c)];
            // Checked before the pitch, because a silent channel has no frequency to measure.
            ASSERT_GT(Rms(x, begin, frames), 0.01) << n.note << ": channel " << c << " sounds";
            const double f = MeanFrequency(x, begin, frames, n.hz);
            // The distance in cents is 1200 * log2(f / hz): 441 Hz against 440 is about 3.9 and
            // passes.
            EXPECT_NEAR(1200.0 * std::log2(f / n.hz), 0.0, kCents)
                << n.note << ": channel " << c << " at " << f;
        }
    }
}

TEST_F(Bundle, ParametersAndStateOfThePlugIn)
{
    ASSERT_EQ(driver.initialize(), noErr);
    UInt32 size = 0;
    bool writable = false;
    ASSERT_EQ(driver.propertyInfo(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, size, writable),
              noErr);
    EXPECT_EQ(size / sizeof(AudioUnitParameterID), 549u);
    AudioUnitParameterValue value = 0;
    // The indices run from 0 to 548, so 549 is the first one outside.
    EXPECT_EQ(AudioUnitGetParameter(driver.unit(), 549, kAudioUnitScope_Global, 0, &value),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitGetParameter(driver.unit(), 548, kAudioUnitScope_Global, 0, &value), noErr);

    // Moves one parameter away from its initial value, so the saved state can differ from that of
    // a fresh unit.
    ASSERT_EQ(AudioUnitSetParameter(driver.unit(), 10, kAudioUnitScope_Global, 0, 0.3f, 0), noErr);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(driver.saveState(state), noErr);
    // A second save of the unchanged unit supplies the bytes to compare, while state itself is
    // kept for the restore.
    const std::vector<std::uint8_t> chunk = savedChunk(driver);
    ASSERT_FALSE(chunk.empty());

    // Another unit takes the state and gives back the same bytes.
    AUHostDriver other;
    std::string error;
    ASSERT_TRUE(other.load(QUORX_AU_PATH, &error)) << error;
    ASSERT_TRUE(other.open());
    ASSERT_EQ(other.initialize(), noErr);
    EXPECT_NE(savedChunk(other), chunk) << "a fresh unit differs before the restore";
    ASSERT_EQ(other.restoreState(state), noErr);
    EXPECT_EQ(savedChunk(other), chunk);
    AudioUnitGetParameter(other.unit(), 10, kAudioUnitScope_Global, 0, &value);
    EXPECT_NEAR(value, 0.3f, 1e-6);
    // saveState hands the dictionary to the caller, who releases it once the other unit has taken
    // it.
    CFRelease(state);
    other.unload();
}

TEST_F(Bundle, TheEditorFillsTheView)
{
    if (display == nullptr)
        GTEST_SKIP() << "Xvfb is not available";
    // Larger than the 1008 by 608 editor, so the parent does not limit the view.
    const ::Window parent = viewkit_test::makeParentWindow(display, 1100, 700, 0xFFFFFF);
    ASSERT_EQ(driver.initialize(), noErr);
    std::string error;
    ASSERT_TRUE(driver.openView(parent, &error)) << error;
    EXPECT_EQ(driver.view()->frame().size.width, 1008);
    EXPECT_EQ(driver.view()->frame().size.height, 608);
    // Gives the toolkit time to create and map its windows before they are counted.
    AUHostDriver::runLoop(0.5);
    const auto children =
        viewkit_test::mappedChildren(display, static_cast<::Window>(driver.view()->nativeHandle()));
    EXPECT_EQ(children.size(), 1u) << "the holder's window, with the editor inside";
    // Taken down from the inside out: view, a short run of the loop for what is still queued,
    // unit, and last the parent that held it all.
    driver.closeView();
    AUHostDriver::runLoop(0.1);
    driver.close();
    XDestroyWindow(display, parent);
}
} // namespace
