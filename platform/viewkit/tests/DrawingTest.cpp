// Drawing into offscreen pictures with no display: rectangles in their three modes, lines, clip
// and offset, translucent colours, strings inside their rectangles, and copying between contexts.
#include "ViewKitTestSupport.h"

#include <gtest/gtest.h>

using namespace viewkit_test;

namespace
{
// Fill and frame differ from each other and from the black background, so one pixel tells which of
// the three it shows.
constexpr CColor kFill{200, 40, 10, 255};
constexpr CColor kFrame{10, 220, 30, 255};

struct PixelCase
{
    const char* what;
    CDrawStyle style;
    int x, y;
    CColor expected;
};

// The rectangle (2, 3)-(10, 8) on black.
const PixelCase kRectCases[] = {
    {"filled: top-left corner", kDrawFilled, 2, 3, kFill},
    {"filled: last pixel inside", kDrawFilled, 9, 7, kFill},
    {"filled: right edge is outside", kDrawFilled, 10, 5, kBlackCColor},
    {"filled: bottom edge is outside", kDrawFilled, 5, 8, kBlackCColor},
    {"filled: left of it", kDrawFilled, 1, 5, kBlackCColor},
    {"stroked: top-left corner", kDrawStroked, 2, 3, kFrame},
    {"stroked: right column is the right edge", kDrawStroked, 10, 5, kFrame},
    {"stroked: bottom row is the bottom edge", kDrawStroked, 6, 8, kFrame},
    {"stroked: bottom-right corner", kDrawStroked, 10, 8, kFrame},
    {"stroked: inside stays", kDrawStroked, 5, 5, kBlackCColor},
    {"stroked: right of the edge", kDrawStroked, 11, 5, kBlackCColor},
    {"filled and stroked: inside is the fill", kDrawFilledAndStroked, 5, 5, kFill},
    {"filled and stroked: edge is the frame", kDrawFilledAndStroked, 2, 5, kFrame},
    {"filled and stroked: right edge is the frame", kDrawFilledAndStroked, 10, 4, kFrame},
};
} // namespace

TEST(Drawing, RectanglesInTheirThreeModes)
{
    for (const PixelCase& c : kRectCases)
    {
        // A fresh picture for each case, so that no pixel is left over from another mode.
        COffscreenContext context(nullptr, 20, 12, kBlackCColor);
        context.setFillColor(kFill);
        context.setFrameColor(kFrame);
        // The fill covers columns 2 to 9 and rows 3 to 7, without the right and bottom edges. The
        // stroke runs on the edges themselves, columns 2 to 10 and rows 3 to 8, and so reaches one
        // pixel further.
        context.drawRect(CRect(2, 3, 10, 8), c.style);
        EXPECT_EQ(pixel(context, c.x, c.y), c.expected) << c.what << ": " << show(pixel(context, c.x, c.y));
    }
}

TEST(Drawing, LinesCoverBothEndPoints)
{
    COffscreenContext context(nullptr, 12, 12, kBlackCColor);
    context.setFrameColor(kWhiteCColor);
    context.moveTo(CPoint(1, 1));
    context.lineTo(CPoint(5, 1)); // horizontal
    // Each lineTo leaves the pen at its end point, so this line starts at (5, 1) without another
    // moveTo.
    context.lineTo(CPoint(5, 6)); // vertical, from the pen
    CPoint pen;
    context.getLoc(pen);
    EXPECT_EQ(pen, CPoint(5, 6));
    EXPECT_EQ(pixel(context, 1, 1), kWhiteCColor);
    EXPECT_EQ(pixel(context, 5, 1), kWhiteCColor);
    EXPECT_EQ(pixel(context, 6, 1), kBlackCColor);
    EXPECT_EQ(pixel(context, 5, 6), kWhiteCColor);
    EXPECT_EQ(pixel(context, 5, 7), kBlackCColor);
    EXPECT_EQ(pixel(context, 0, 1), kBlackCColor);
    // The point takes the colour passed in, not the white frame colour set above.
    context.drawPoint(CPoint(9, 9), kRedCColor);
    EXPECT_EQ(pixel(context, 9, 9), kRedCColor);
}

TEST(Drawing, ClipAndOffsetLimitWhatIsDrawn)
{
    COffscreenContext context(nullptr, 40, 30, kBlackCColor);
    context.setClipRect(CRect(5, 5, 10, 10));
    // getClipRect fills the rectangle passed in and also returns it, so the calls can stand inside
    // the expectations.
    CRect clip;
    EXPECT_EQ(context.getClipRect(clip), CRect(5, 5, 10, 10));
    context.setFillColor(kWhiteCColor);
    // Covers the whole picture, so only the clip can keep pixels black. The clip's right and
    // bottom edges are outside: column 9 is painted, column 10 is not.
    context.drawRect(CRect(0, 0, 40, 30), kDrawFilled);
    EXPECT_EQ(pixel(context, 5, 5), kWhiteCColor);
    EXPECT_EQ(pixel(context, 9, 9), kWhiteCColor);
    EXPECT_EQ(pixel(context, 10, 9), kBlackCColor);
    EXPECT_EQ(pixel(context, 4, 5), kBlackCColor);

    // The clip can grow again, up to the whole picture.
    context.resetClipRect();
    EXPECT_EQ(context.getClipRect(clip), CRect(0, 0, 40, 30));
    context.setFillColor(kRedCColor);
    context.drawRect(CRect(30, 20, 32, 22), kDrawFilled);
    EXPECT_EQ(pixel(context, 31, 21), kRedCColor);

    // With an offset, coordinates and clip move together.
    context.setOffset(CPoint(10, 10));
    // The clip is given and read back in offset coordinates: (0, 0)-(3, 3) with the offset (10,
    // 10) is picture pixels 10 to 12 in both directions.
    context.setClipRect(CRect(0, 0, 3, 3));
    EXPECT_EQ(context.getClipRect(clip), CRect(0, 0, 3, 3));
    context.setFillColor(kBlueCColor);
    // Without the clip this would cover picture pixels 5 to 19, so the checks at 9 and 13 depend
    // on the clip alone.
    context.drawRect(CRect(-5, -5, 10, 10), kDrawFilled);
    EXPECT_EQ(pixel(context, 10, 10), kBlueCColor);
    EXPECT_EQ(pixel(context, 12, 12), kBlueCColor);
    EXPECT_EQ(pixel(context, 13, 12), kBlackCColor);
    EXPECT_EQ(pixel(context, 9, 9), kWhiteCColor) << "outside the clip: the earlier white stays";
}

TEST(Drawing, TranslucentFillBlendsOverWhatIsThere)
{
    COffscreenContext context(nullptr, 4, 4, kBlackCColor);
    // Alpha 128 over black gives 255 * 128 / 255 = 128 in each channel. A fill that replaced the
    // pixels instead of blending would not leave this opaque grey.
    context.setFillColor(CColor{255, 255, 255, 128});
    context.drawRect(CRect(0, 0, 4, 4), kDrawFilled);
    EXPECT_TRUE(near(pixel(context, 1, 1), CColor{128, 128, 128, 255})) << show(pixel(context, 1, 1));
}

namespace
{
// The columns and rows that received ink (not black) in the picture.
struct Ink
{
    // The starting values lie beyond every picture, so the first inked pixel replaces all four
    // bounds. With no ink they stay as they are, and count is 0.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, count = 0;
};

Ink inkOf(COffscreenContext& context)
{
    Ink ink;
    // The brightness threshold of 0.05, about 13 of 255, leaves out the faintest antialiased edge
    // pixels. It works only on a black background, where ink is whatever is brighter.
    const juce::Image& image = context.getImage();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.05f)
            {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

struct StringCase
{
    const char* what;
    const char* text;
    CHoriTxtAlign align;
    // Ranges instead of exact columns, because glyph widths depend on the font in use. For centred
    // text they mirror each other around column 50, the middle of the rectangle: 25 to 45 on the
    // left, 55 to 75 on the right.
    int minLeft, maxLeft;   // where the ink may start
    int minRight, maxRight; // and end
};

// The rectangle (10, 5)-(90, 25) in a 100 x 30 picture.
const StringCase kStringCases[] = {
    {"left", "Quorx", kLeftText, 10, 13, 20, 60},
    {"right", "Quorx", kRightText, 40, 80, 86, 89},
    {"centred", "Quorx", kCenterText, 25, 45, 55, 75},
    {"too long, left: cut at the right edge", "A rather long text that cannot fit", kLeftText, 10, 13, 80, 89},
    {"too long, centred: cut at both edges", "A rather long text that cannot fit", kCenterText, 10, 14, 80, 89},
};
} // namespace

TEST(Drawing, StringsStayInsideTheirRectangles)
{
    for (const StringCase& c : kStringCases)
    {
        COffscreenContext context(nullptr, 100, 30, kBlackCColor);
        context.setFont(kNormalFont, 12, kNormalFace);
        context.setFontColor(kWhiteCColor);
        context.drawString(c.text, CRect(10, 5, 90, 25), false, c.align);
        const Ink ink = inkOf(context);
        // Has to stop the test: without ink the bounds below would be compared with the starting
        // values of Ink.
        ASSERT_GT(ink.count, 20) << c.what << ": the text was drawn";
        EXPECT_GE(ink.left, c.minLeft) << c.what;
        EXPECT_LE(ink.left, c.maxLeft) << c.what;
        EXPECT_GE(ink.right, c.minRight) << c.what;
        EXPECT_LE(ink.right, c.maxRight) << c.what;
        // The rectangle's rows run from 5 to 24, as its bottom edge 25 is outside.
        EXPECT_GE(ink.top, 5) << c.what;
        EXPECT_LE(ink.bottom, 24) << c.what;
    }
}

TEST(Drawing, StringsFollowTheClipAndTheOpaqueFlag)
{
    COffscreenContext context(nullptr, 100, 30, kBlackCColor);
    context.setFont(kNormalFontSmall, 12);
    context.setFontColor(kWhiteCColor);
    // The clip ends at 30, well inside the text rectangle, which goes on to 90. The last column
    // that may hold ink is therefore 29.
    context.setClipRect(CRect(0, 0, 30, 30));
    context.drawString("Quorx Quorx Quorx", CRect(10, 5, 90, 25), false, kLeftText);
    EXPECT_LE(inkOf(context).right, 29) << "cut at the clip";

    COffscreenContext opaque(nullptr, 40, 20, kBlackCColor);
    opaque.setFillColor(kBlueCColor);
    opaque.setFontColor(kWhiteCColor);
    opaque.drawString("x", CRect(5, 5, 35, 15), true, kLeftText);
    // The letter sits at the left, so this far corner, the last pixel inside the rectangle, shows
    // the fill and no glyph.
    EXPECT_EQ(pixel(opaque, 34, 14), kBlueCColor) << "opaque: the rectangle is filled first";
    EXPECT_EQ(pixel(opaque, 35, 14), kBlackCColor);
}

TEST(Drawing, StringWidthFollowsTextSizeAndFace)
{
    // Text is only measured here, not drawn, so a picture smaller than the strings will do.
    COffscreenContext context(nullptr, 10, 10);
    context.setFont(kNormalFont, 12, kNormalFace);
    const CCoord one = context.getStringWidth("W");
    const CCoord two = context.getStringWidth("WW");
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_EQ(context.getStringWidth(""), 0);
    context.setFont(kNormalFont, 12, kBoldFace);
    // Four bold letters against twice the width of two plain ones; the 1 taken off leaves room for
    // rounding.
    EXPECT_GT(context.getStringWidth("WWWW"), 2 * two - 1) << "bold is at least as wide";
    // Without a style argument the bold face set before must not stay, which the last check of
    // this test confirms.
    context.setFont(kNormalFont, 24);
    EXPECT_GT(context.getStringWidth("W"), one);
    EXPECT_EQ(context.getFontSize(), 24);
    EXPECT_EQ(context.getFontStyle(), kNormalFont->getStyle()) << "style -1 keeps the font's own face";
}

TEST(Drawing, RectangleArithmetic)
{
    CRect r(10, 20, 5, 8);
    // Swaps the sides that are the wrong way round, here left 10 with right 5 and top 20 with
    // bottom 8. Until then width() and height() would not be usable sizes.
    r.normalize();
    EXPECT_EQ(r, CRect(5, 8, 10, 20));
    EXPECT_EQ(r.width(), 5);
    EXPECT_EQ(r.height(), 12);
    EXPECT_TRUE(CRect(-1, -1, -1, -1).isEmpty());
    EXPECT_TRUE(CRect(3, 3, 3, 9).isEmpty());
    EXPECT_FALSE(r.isEmpty());
    EXPECT_TRUE(r.pointInside(CPoint(5, 8)));
    EXPECT_FALSE(r.pointInside(CPoint(10, 8))) << "right edge outside";
    // rectOverlap counts shared edges, while pointInside leaves out the right and bottom ones.
    // CView::checkUpdate relies on rectOverlap, so a view that only touches the update area counts
    // as affected.
    EXPECT_TRUE(CRect(0, 0, 10, 10).rectOverlap(CRect(10, 10, 20, 20))) << "touching edges overlap";
    EXPECT_FALSE(CRect(0, 0, 10, 10).rectOverlap(CRect(11, 0, 20, 10)));
    CRect a(0, 0, 10, 10);
    // bound cuts the rectangle itself down to the common part: left max(0, 5) = 5, top max(0, -5)
    // = 0, right min(10, 20) = 10, bottom min(10, 5) = 5.
    EXPECT_EQ(a.bound(CRect(5, -5, 20, 5)), CRect(5, 0, 10, 5));
    CRect apart(0, 0, 10, 10);
    EXPECT_TRUE(apart.bound(CRect(20, 20, 30, 30)).isEmpty());
    // An empty rectangle must not take part with its corner, or the union would start at (-1, -1).
    // This lets a union be gathered starting from an empty rectangle.
    CRect u(-1, -1, -1, -1);
    EXPECT_EQ(u.unite(CRect(10, 10, 20, 20)), CRect(10, 10, 20, 20)) << "empty united with a rectangle";
    CRect v(0, 0, 5, 5);
    EXPECT_EQ(v.unite(CRect(-1, -1, -1, -1)), CRect(0, 0, 5, 5)) << "united with empty";
    // unite changes v, which is still (0, 0, 5, 5) here since the empty one added nothing. The
    // result takes the smaller left and top and the larger right and bottom.
    EXPECT_EQ(v.unite(CRect(3, -2, 8, 4)), CRect(0, -2, 8, 5));
    CRect m(1, 2, 4, 6);
    EXPECT_EQ(m.moveTo(10, 10), CRect(10, 10, 13, 14));
    // Works on the already moved rectangle: 10 - 10 = 0 and 10 + 1 = 11, with the size of 3 by 4
    // kept.
    EXPECT_EQ(m.offset(-10, 1), CRect(0, 11, 3, 15));
}

TEST(Drawing, OffscreenCopiesItsPartIntoAnotherContext)
{
    COffscreenContext source(nullptr, 20, 20, kBlackCColor);
    source.setFillColor(kRedCColor);
    source.drawRect(CRect(10, 0, 20, 10), kDrawFilled); // top-right quadrant
    source.setFillColor(kGreenCColor);
    source.drawRect(CRect(10, 10, 20, 20), kDrawFilled); // bottom-right

    COffscreenContext dest(nullptr, 30, 30, kBlueCColor);
    // The point is where reading starts in the source, so destination pixel (x, y) comes from
    // source (x + 5, y - 5). That puts the change of colour between (14, 14), read from (19, 9),
    // and (14, 15), read from (19, 10).
    source.copyFrom(&dest, CRect(5, 5, 15, 25), CPoint(10, 0));
    EXPECT_EQ(pixel(dest, 5, 5), kRedCColor);
    EXPECT_EQ(pixel(dest, 14, 14), kRedCColor);
    EXPECT_EQ(pixel(dest, 14, 15), kGreenCColor);
    EXPECT_EQ(pixel(dest, 14, 24), kGreenCColor);
    EXPECT_EQ(pixel(dest, 15, 5), kBlueCColor) << "outside the destination";
    EXPECT_EQ(pixel(dest, 4, 5), kBlueCColor);

    // The destination's clip and offset apply.
    COffscreenContext clipped(nullptr, 30, 30, kBlueCColor);
    clipped.setOffset(CPoint(2, 2));
    // Given in offset coordinates, so it admits picture pixels 2 to 6 and column 7 is the first
    // one beyond it. The copy below is larger than that on the right and at the bottom.
    clipped.setClipRect(CRect(0, 0, 5, 5));
    source.copyFrom(&clipped, CRect(0, 0, 20, 20), CPoint(0, 0));
    EXPECT_EQ(pixel(clipped, 2, 2), kBlackCColor);
    EXPECT_EQ(pixel(clipped, 7, 2), kBlueCColor) << "beyond the clip";
    EXPECT_EQ(pixel(clipped, 1, 1), kBlueCColor) << "before the offset";
}
