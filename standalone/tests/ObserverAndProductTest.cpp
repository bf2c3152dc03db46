// The observer templates, the product's constants, the diagnostic lines and the folders.
#include "Application.h"
#include "Listener.h"
#include "Log.h"
#include "QuorxApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

namespace
{
using utilities::listener::Listener;
using utilities::listener::Subject;

// Keeps the ids of the events it gets in the order they came, so a test can check how often and in
// what sequence a subject called it. The event's value is dropped.
struct Recorder : Listener<standalone::CommandEvent>
{
    void onEvent(const standalone::CommandEvent& e) override { seen.push_back(e.id); }
    std::vector<int> seen;
};

TEST(StandaloneObserver, AttachNotifyDetachAndEitherSideGoingFirst)
{
    // Declared before the recorders, so it is destroyed after them: b is still attached at the end
    // of the test and needs a living subject to leave.
    Subject<standalone::CommandEvent> subject;
    Recorder a, b;
    subject.attach(&a);
    subject.attach(&b);
    subject.attach(&a); // once only
    subject.attach(nullptr);
    // The braces hold id and value. Exactly one 2 in each recorder shows that the second attach of
    // a added no second call and that the null entry is not called.
    subject.notify({2, 0});
    EXPECT_EQ(a.seen, std::vector<int>{2});
    EXPECT_EQ(b.seen, std::vector<int>{2});

    subject.detach(&a);
    subject.notify({1, 0});
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen, (std::vector<int>{2, 1}));

    // A listener that goes first leaves the subject; a subject that goes first leaves the listener.
    {
        Recorder shortLived;
        subject.attach(&shortLived);
        // Checked while both sides live, so that the notification after the block proves the
        // removal and not merely that the attach had failed.
        EXPECT_TRUE(subject.isAttached(&shortLived));
    }
    subject.notify({101, 2}); // would reach a dead listener otherwise
    EXPECT_EQ(b.seen.back(), 101);

    // On the heap so that it can end before its listener, the reverse of the block above. At this
    // point b is attached to both subjects and loses only this one.
    auto brief = std::make_unique<Subject<standalone::CommandEvent>>();
    brief->attach(&b);
    brief.reset(); // b's destructor must not touch the deleted subject
}

TEST(StandaloneProduct, TheInstrumentsNameVersionAndFolder)
{
    const quorxapp::QUORXProductDescription d;
    EXPECT_EQ(d.getName(), "QUORX2");
    EXPECT_EQ(d.getVersionString(), "2.5.4");
    EXPECT_EQ(d.getVersionNumber(), 0x20504);
    // One byte for each part of 2.5.4: 2 * 65536 + 5 * 256 + 4 = 132356, the same number as the
    // hexadecimal form above.
    EXPECT_EQ(d.getVersionNumber(), 132356);
    EXPECT_EQ(d.getShortName(), "Quorx2");
    EXPECT_EQ(quorxapp::kKnobModeOpcode, 61);
    // The first character sits in the highest byte. The shifts spell that order out, where a
    // multi-character literal would leave it to the compiler.
    EXPECT_EQ(quorxapp::kKnobModeIndex, ('V' << 24) | ('e' << 16) | ('l' << 8) | 'X');
}

TEST(StandaloneLog, LinesCarryTheLevelPrefixAndTheContext)
{
    // The cases 3 and -1 are the nearest values on either side of the known levels 0 to 2, and
    // both must fall back to the same prefix.
    struct Case
    {
        int level;
        const char* expected;
    } cases[] = {
        {0, "info: [audio] text"},
        {1, "warning: [audio] text"},
        {2, "error: [audio] text"},
        {3, "unknown: [audio] text"},
        {-1, "unknown: [audio] text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(standalone::formatLogLine(c.level, "audio", "text"), c.expected) << c.level;

    // The capture has to begin before the call, and reading it ends it. Unlike formatLogLine
    // above, logMessage adds the line's newline.
    testing::internal::CaptureStderr();
    standalone::logMessage(standalone::kLogError, "initialisation", "Could not create audio processor.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: [initialisation] Could not create audio processor.\n");
}

TEST(StandaloneFolders, TheVstFolderAndTheUsersSettingsFile)
{
    // This pointer is used only until HOME is changed below; the value is copied first, since
    // setenv may invalidate what getenv returned.
    const char* home = std::getenv("HOME");
    ::setenv("QUORX_VST_DIR", "/tmp/quorx-vst-folder", 1);
    EXPECT_EQ(standalone::getPluginFile("QUORX2.vst").getFullPathName(), "/tmp/quorx-vst-folder/QUORX2.vst");
    EXPECT_EQ(standalone::getBundleModule(standalone::getPluginFile("QUORX2.vst")).getFullPathName(),
              "/tmp/quorx-vst-folder/QUORX2.vst/QUORX2.so");
    ::unsetenv("QUORX_VST_DIR");
    // The answer changes within one process once the variable is gone, so the folder has to be
    // worked out at the call and not kept from the first use.
    EXPECT_EQ(standalone::getVstFolder().getFullPathName(), juce::String(home) + "/.vst");

    // JUCE's user application data, never the all-users file under /var.
    const std::string saved = home != nullptr ? home : "";
    ::setenv("HOME", "/tmp/quorx-home-folder", 1);
    EXPECT_EQ(standalone::getSettingsFile("Quorx2").getFullPathName(),
              "/tmp/quorx-home-folder/.config/Quorx2/standalone.settings");
    ::setenv("HOME", saved.c_str(), 1);
}

TEST(StandalonePlayHead, OneHundredAndTwentyBpmInFourFourStandingStill)
{
    quorxapp::QUORXApp app;
    const auto position = app.getPosition();
    // The ASSERT lines end the test before an empty optional would be dereferenced; the EXPECT
    // lines let the remaining checks run.
    ASSERT_TRUE(position.hasValue());
    ASSERT_TRUE(position->getBpm().hasValue());
    EXPECT_DOUBLE_EQ(*position->getBpm(), 120.0);
    ASSERT_TRUE(position->getTimeSignature().hasValue());
    EXPECT_EQ(position->getTimeSignature()->numerator, 4);
    EXPECT_EQ(position->getTimeSignature()->denominator, 4);
    ASSERT_TRUE(position->getTimeInSamples().hasValue()); // JUCE's VST host needs it
    EXPECT_EQ(*position->getTimeInSamples(), 0);
    EXPECT_FALSE(position->getIsPlaying());
    EXPECT_FALSE(position->getIsRecording());
    EXPECT_EQ(app.getApplicationName(), "QUORX2");
    EXPECT_EQ(app.getApplicationVersion(), "2.5.4");
}
} // namespace
