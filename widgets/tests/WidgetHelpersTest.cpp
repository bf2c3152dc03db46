// Helpers of the widget library: rectangle union, colours, the clock and the pointer's nesting.
#include "WidgetHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Checks the widget library's free helper functions without building a widget or a window. The
// rectangle and colour tests walk tables of inputs with expected results, while the clock and
// pointer tests call the real functions in sequence. The pointer's hide count outlives a single
// call, so its test must start from zero and bring the count back there.
const CRect kEmpty(-1, -1, -1, -1);

TEST(WidgetHelpers, UnionRect)
{
    struct Case
    {
        const char* what;
        CRect r, other, expected;
    };
    const Case cases[] = {
        {"empty with a rectangle", kEmpty, CRect(10, 10, 20, 20), CRect(10, 10, 20, 20)},
        {"a rectangle with empty", CRect(0, 0, 5, 5), kEmpty, CRect(0, 0, 5, 5)},
        {"empty with empty", kEmpty, kEmpty, kEmpty},
        {"two apart", CRect(0, 0, 5, 5), CRect(10, 20, 30, 40), CRect(0, 0, 30, 40)},
        {"one inside the other", CRect(0, 0, 50, 50), CRect(10, 10, 20, 20), CRect(0, 0, 50, 50)},
        {"overlapping", CRect(10, 10, 30, 30), CRect(0, 20, 20, 40), CRect(0, 10, 30, 40)},
        {"a zero-width rectangle counts as empty", CRect(0, 0, 5, 5), CRect(50, 50, 50, 60),
         CRect(0, 0, 5, 5)},
    };
    for (const Case& k : cases)
    {
        // unionRect widens its first argument in place, so each case works on a copy and the table
        // stays const.
        CRect r = k.r;
        unionRect(r, k.other);
        EXPECT_EQ(r, k.expected) << k.what;
    }
}

TEST(WidgetHelpers, Colours)
{
    EXPECT_EQ(MakeCColor(1, 2, 3, 4), (CColor{1, 2, 3, 4}));
    struct Case
    {
        float h, s, l;
        int rgb;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 0x0000ff},        // red in the lowest byte
        {1.0f / 3.0f, 1.0f, 0.5f, 0x00ff00}, // green
        {2.0f / 3.0f, 1.0f, 0.5f, 0xff0000}, // blue
        {0.0f, 0.0f, 0.5f, 0x7f7f7f},        // no saturation: grey l x 255, truncated
        {0.5f, 0.0f, 1.0f, 0xffffff},        {0.25f, 1.0f, 0.0f, 0x000000},
        {1.0f / 6.0f, 1.0f, 0.5f, 0x00ffff}, // yellow
    };
    for (const Case& k : cases)
        EXPECT_EQ(HSL2RGB(k.h, k.s, k.l), k.rgb) << k.h << " " << k.s << " " << k.l;
    // The per-channel step wraps its hue into 0..1.
    EXPECT_FLOAT_EQ(Hue_2_RGB(0.0f, 1.0f, -0.5f), Hue_2_RGB(0.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(Hue_2_RGB(0.0f, 1.0f, 1.1f), Hue_2_RGB(0.0f, 1.0f, 0.1f));
    EXPECT_FLOAT_EQ(Hue_2_RGB(0.2f, 0.8f, 0.9f), 0.2f);
}

TEST(WidgetHelpers, TheClockNeverGoesBack)
{
    int64_t last = getTimeMillis();
    EXPECT_GT(last, 0);
    for (int i = 0; i < 10000; ++i)
    {
        const int64_t now = getTimeMillis();
        // Equal readings are allowed because many turns of this loop fall within one millisecond.
        // ASSERT stops at the first step back.
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(WidgetHelpers, PointerHidesAndShowsNest)
{
    // The figures below assume a start at zero, so a count left over from elsewhere ends the test
    // here.
    ASSERT_EQ(getMousePointerHideCount(), 0);
    hideMousePointer();
    hideMousePointer();
    showMousePointer();
    EXPECT_EQ(getMousePointerHideCount(), 1);
    showMousePointer();
    EXPECT_EQ(getMousePointerHideCount(), 0);
    showMousePointer(); // one show too many is ignored
    EXPECT_EQ(getMousePointerHideCount(), 0);
    // Had the surplus show taken the count to -1, this hide would only bring it to 0 instead of 1.
    hideMousePointer();
    EXPECT_EQ(getMousePointerHideCount(), 1);
    showMousePointer();
}
} // namespace
