// The picture keyboard played on the real instrument: a click through the frame control reaches
// the instrument's on-screen note path at velocity 64 and the note sounds in the rendered audio.
#include "AQRKeyboard.h"
#include "TestDataRoot.h"
#include "TestQuorx.h"
#include "WidgetTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace widgettest;

namespace
{
constexpr int kBlock = 512;
constexpr float kSilence = 0.001f;

float loudest(quorxtest::TestQuorx& q, int blocks)
{
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        q.render(kBlock, 0.0f);
        peak = std::max(peak, q.peak());
    }
    return peak;
}

TEST(KeyboardSound, AClickPlaysTheNoteOnTheOnScreenChannelAndItSounds)
{
    ASSERT_FALSE(quorxtest::TestDataRoot::path().empty()); // never the user's folders
    quorxtest::FakeHost::get().reset();
    struct Case
    {
        int x, y, note;
    };
    const Case cases[] = {{280, 100, 60}, {25, 50, 37}, {710, 50, 96}};
    for (const Case& k : cases)
    {
        quorxtest::TestQuorx q;
        q.resume();
        TestEditor e(&q);
        e.add(new AQRKeyboard(&e.bridge), 100, 300, 720, 127);
        loudest(q, 1); // the engine's effects bus settles in its first block
        EXPECT_LT(loudest(q, 8), kSilence) << "quiet before the click";

        e.down(100 + k.x, 300 + k.y);
        ASSERT_EQ(q.arrivals.size(), 1u) << k.note;
        EXPECT_EQ(q.arrivals[0].note, k.note);
        EXPECT_EQ(q.arrivals[0].velocity, 64);
        EXPECT_EQ(q.arrivals[0].channel, -1) << "the instrument's on-screen note path";
        EXPECT_GT(loudest(q, 20), 0.01f) << "note " << k.note << " sounds";

        e.up(100 + k.x, 300 + k.y);
        ASSERT_EQ(q.arrivals.size(), 2u);
        EXPECT_EQ(q.arrivals[1].note, k.note);
        EXPECT_EQ(q.arrivals[1].velocity, 0);
        EXPECT_EQ(q.arrivals[1].channel, -1);
        loudest(q, 400); // the release runs out
        EXPECT_LT(loudest(q, 4), kSilence) << "note " << k.note << " released";
    }
}
} // namespace
