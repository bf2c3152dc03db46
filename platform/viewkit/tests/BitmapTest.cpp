// Bitmaps: the resource lookup order in a temporary resources folder, decoding, colour keys,
// alpha blends, strips, unloaded pictures and reference counting.
#include "ViewKitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace viewkit_test;

namespace
{
// One colour for each decodable format, so a pixel read back tells which file was taken. The
// strong channel is 220 and the others are 20, a gap that the tolerance of 8 in the lookup test
// cannot bridge.
const juce::Colour kPngColour(220, 20, 20);
const juce::Colour kBmpColour(20, 220, 20);
const juce::Colour kJpgColour(20, 20, 220);

// The resource folder is a static setting of CBitmap, shared by the whole test program. SetUp
// points it at this test's own folder and TearDown clears it, so that no later test looks here.
class Resources : public ::testing::Test
{
  protected:
    void SetUp() override { CBitmap::setResourceFolder(folder.path().c_str()); }
    void TearDown() override { CBitmap::setResourceFolder(nullptr); }

    juce::File file(const char* name) const { return folder.get().getChildFile(name); }
    // Writes a resource under the name the lookup expects, the id padded to five digits: put(101,
    // "png") makes bmp00101.png. An extension without a writer here gets plain text, a file that
    // exists but cannot be decoded. A failing ASSERT leaves only this helper, not the calling
    // test.
    void put(long id, const char* ext)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "bmp%05ld.%s", id, ext);
        const juce::File f = file(name);
        const std::string e = ext;
        if (e == "png")
            ASSERT_TRUE(writePng(solidImage(3, 2, kPngColour), f));
        else if (e == "bmp")
            ASSERT_TRUE(writeBmp24(solidImage(3, 2, kBmpColour), f));
        else if (e == "jpg")
            ASSERT_TRUE(writeJpeg(solidImage(3, 2, kJpgColour), f));
        else
            ASSERT_TRUE(f.replaceWithText("QuickDraw picture"));
    }

    TempFolder folder;
};

struct LookupCase
{
    const char* what;
    // Files are created in this order. The cases list them in reverse of the lookup priority, so
    // creation order cannot produce the expected choice.
    std::vector<const char*> present;
    const char* chosen; // extension of the file taken, "" for none
    bool loaded;
    // Compared only when loaded is true.
    juce::Colour colour;
};
} // namespace

TEST_F(Resources, LookupTriesPngThenBmpThenJpgThenPict)
{
    const LookupCase cases[] = {
        {"all four: png", {"pict", "jpg", "bmp", "png"}, ".png", true, kPngColour},
        {"no png: bmp", {"pict", "jpg", "bmp"}, ".bmp", true, kBmpColour},
        {"jpg and pict: jpg", {"pict", "jpg"}, ".jpg", true, kJpgColour},
        {"png and bmp: png", {"bmp", "png"}, ".png", true, kPngColour},
        {"pict alone: found, not decoded", {"pict"}, ".pict", false, {}},
        {"nothing", {}, "", false, {}},
    };
    // Each case takes a fresh id, from 101 on, because the files of earlier cases stay in the
    // folder and would otherwise be found again.
    long id = 100;
    for (const LookupCase& c : cases)
    {
        ++id;
        for (const char* ext : c.present)
            put(id, ext);
        const std::string found = CBitmap::findResourceFile(id);
        // The zeros fill the id up to five digits: for 101 there are 5 - 3 = 2 of them, giving
        // /bmp00101 and then the extension.
        const std::string expected =
            *c.chosen ? folder.path() + "/bmp" + std::string(5 - std::to_string(id).size(), '0') + std::to_string(id) +
                            c.chosen
                      : "";
        EXPECT_EQ(found, expected) << c.what;
        // The inner braces matter: with parentheses this line would declare a function taking a
        // CResourceDescription named id.
        CBitmap bitmap{CResourceDescription(id)};
        EXPECT_EQ(bitmap.isLoaded(), c.loaded) << c.what;
        if (c.loaded)
        {
            EXPECT_EQ(bitmap.getWidth(), 3) << c.what;
            EXPECT_EQ(bitmap.getHeight(), 2) << c.what;
            const juce::Colour got = bitmap.getImage().getPixelAt(1, 1);
            // JPEG is lossy, so the channels are compared with a tolerance instead of exactly.
            EXPECT_NEAR(got.getRed(), c.colour.getRed(), 8) << c.what;
            EXPECT_NEAR(got.getGreen(), c.colour.getGreen(), 8) << c.what;
            EXPECT_NEAR(got.getBlue(), c.colour.getBlue(), 8) << c.what;
        }
        else
        {
            EXPECT_EQ(bitmap.getWidth(), 0) << c.what;
            EXPECT_EQ(bitmap.getHeight(), 0) << c.what;
        }
    }
}

TEST_F(Resources, FolderFromTheOverrideThenTheEnvironmentThenBesideTheProgram)
{
    EXPECT_EQ(CBitmap::getResourceFolder(), folder.path());
    // Each step removes the source that won before, since a higher one would hide the next: first
    // the override goes, later the environment variable.
    CBitmap::setResourceFolder(nullptr);
    TempFolder other;
    ::setenv("QUORX_RESOURCE_DIR", other.path().c_str(), 1);
    EXPECT_EQ(CBitmap::getResourceFolder(), other.path());
    ::unsetenv("QUORX_RESOURCE_DIR");
    const juce::File beside =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile("Resources");
    EXPECT_EQ(CBitmap::getResourceFolder(), beside.getFullPathName().toStdString());
}

TEST_F(Resources, BmpFilesBottomUpAndTopDown)
{
    // Four different colours, one for each pixel, so that flipped rows, mirrored columns or
    // swapped channels all show. A row of two 24-bit pixels takes 6 bytes and BMP pads it to 8, so
    // a reader that ignores the padding gets the second row wrong.
    juce::Image image = solidImage(2, 2, juce::Colours::black);
    image.setPixelAt(0, 0, juce::Colour(255, 0, 0));
    image.setPixelAt(1, 0, juce::Colour(0, 255, 0));
    image.setPixelAt(0, 1, juce::Colour(0, 0, 255));
    image.setPixelAt(1, 1, juce::Colour(255, 255, 0));
    for (bool topDown : {false, true})
    {
        // Both passes write the same file name, so the second bitmap must come from the rewritten
        // file, not from the picture loaded before.
        ASSERT_TRUE(writeBmp24(image, file("bmp00007.bmp"), topDown));
        CBitmap bitmap{CResourceDescription(7)};
        ASSERT_TRUE(bitmap.isLoaded());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(bitmap.getImage().getPixelAt(x, y), image.getPixelAt(x, y))
                    << "top-down " << topDown << " at " << x << ", " << y;
    }
    // The text starts with the BMP signature, so a check of the first two bytes alone would accept
    // it.
    ASSERT_TRUE(file("bmp00007.bmp").replaceWithText("BM but nothing else"));
    EXPECT_FALSE(CBitmap{CResourceDescription(7)}.isLoaded()) << "a broken file stays unloaded";
}

namespace
{
// magenta, white, green, magenta
CBitmap* keyedStrip()
{
    // The new bitmap starts with one reference, which passes to the caller, who must call
    // forget().
    juce::Image image = solidImage(4, 1, juce::Colours::white);
    image.setPixelAt(0, 0, juce::Colour(255, 0, 255));
    image.setPixelAt(2, 0, juce::Colour(0, 255, 0));
    image.setPixelAt(3, 0, juce::Colour(255, 0, 255));
    return new CBitmap(image);
}

struct KeyCase
{
    const char* what;
    bool transparent;       // drawTransparent, else draw
    bool setKey;
    // The keys in the table have alpha 0 while the strip's pixels are opaque, so a match has to
    // disregard alpha.
    CColor key;
    CColor expected[4];
};
} // namespace

TEST(Bitmap, ColourKeysLeaveTheirPixelsOutOfTransparentDraws)
{
    constexpr CColor magenta{255, 0, 255, 255};
    // The context starts out blue, a colour the strip does not contain, so blue in an expected
    // column means that the pixel was left out.
    const KeyCase cases[] = {
        {"magenta key, transparent draw", true, true, CColor{255, 0, 255, 0},
         {kBlueCColor, kWhiteCColor, kGreenCColor, kBlueCColor}},
        {"magenta key, plain draw", false, true, CColor{255, 0, 255, 0},
         {magenta, kWhiteCColor, kGreenCColor, magenta}},
        {"green key (the ribbon handle's)", true, true, CColor{0, 255, 0, 0},
         {magenta, kWhiteCColor, kBlueCColor, magenta}},
        {"no key, transparent draw", true, false, {}, {magenta, kWhiteCColor, kGreenCColor, magenta}},
    };
    for (const KeyCase& c : cases)
    {
        // A new bitmap for each case, as a key set on a shared one would carry over to the case
        // without a key.
        CBitmap* bitmap = keyedStrip();
        if (c.setKey)
            bitmap->setTransparentColor(c.key);
        COffscreenContext context(nullptr, 4, 1, kBlueCColor);
        CRect r(0, 0, 4, 1);
        if (c.transparent)
            bitmap->drawTransparent(&context, r);
        else
            bitmap->draw(&context, r);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(context, x, 0), c.expected[x]) << c.what << " at " << x << ": " << show(pixel(context, x, 0));
        bitmap->forget();
    }
}

TEST(Bitmap, AlphaBlendsAtTheGivenOpacity)
{
    struct Case
    {
        unsigned char alpha;
        CColor expected;
    };
    // White over black gives the opacity itself: 255 * 128 / 255 = 128.
    const Case cases[] = {{255, kWhiteCColor}, {128, CColor{128, 128, 128, 255}}, {0, kBlackCColor}};
    CBitmap bitmap(solidImage(2, 2, juce::Colours::white));
    for (const Case& c : cases)
    {
        // Blends add up, so each opacity needs a fresh black picture.
        COffscreenContext context(nullptr, 2, 2, kBlackCColor);
        CRect r(0, 0, 2, 2);
        bitmap.drawAlphaBlend(&context, r, CPoint(0, 0), c.alpha);
        EXPECT_TRUE(near(pixel(context, 1, 1), c.expected)) << int(c.alpha) << ": " << show(pixel(context, 1, 1));
    }

    // The picture's own alpha channel counts, unless the bitmap is told it has none.
    CBitmap half(solidImage(2, 2, juce::Colour(255, 255, 255).withAlpha(static_cast<juce::uint8>(128))));
    COffscreenContext context(nullptr, 2, 2, kBlackCColor);
    CRect r(0, 0, 2, 2);
    half.draw(&context, r);
    EXPECT_TRUE(near(pixel(context, 0, 0), CColor{128, 128, 128, 255})) << show(pixel(context, 0, 0));
    half.setNoAlpha(true);
    // Drawn over the grey of the first draw. If the alpha channel still counted, the result would
    // be about 128 + 64 = 192 instead of white.
    half.draw(&context, r);
    EXPECT_TRUE(near(pixel(context, 0, 0), kWhiteCColor, 3)) << show(pixel(context, 0, 0));
}

TEST(Bitmap, StripFramesAreCutAtThePictureEdges)
{
    juce::Image image = solidImage(2, 4, juce::Colours::red);
    image.clear({0, 2, 2, 2}, juce::Colours::yellow); // frame 1
    CBitmap strip(image);
    COffscreenContext context(nullptr, 6, 6, kBlackCColor);
    // The target is 4 by 4, but from offset (0, 2) only 2 by 2 source pixels remain. They land on
    // columns and rows 1 to 2; column 3 would need source column 2, and row 3 source row 4.
    CRect r(1, 1, 5, 5); // larger than what is left of the picture
    strip.draw(&context, r, CPoint(0, 2));
    EXPECT_EQ(pixel(context, 1, 1), kYellowCColor);
    EXPECT_EQ(pixel(context, 2, 2), kYellowCColor);
    EXPECT_EQ(pixel(context, 3, 1), kBlackCColor) << "no source column left";
    EXPECT_EQ(pixel(context, 1, 3), kBlackCColor) << "no source row left";
}

TEST(Bitmap, AnUnloadedBitmapIsEmptyAndDrawsNothing)
{
    CBitmap::setResourceFolder("/nonexistent-folder");
    CBitmap bitmap{CResourceDescription(12345)};
    // The folder is needed only while the bitmap is constructed. It is cleared before the checks
    // so that the static setting does not reach other tests.
    CBitmap::setResourceFolder(nullptr);
    EXPECT_FALSE(bitmap.isLoaded());
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);
    // The description survives a failed load.
    EXPECT_EQ(bitmap.getResourceDescription().u.id, 12345);
    bitmap.setTransparentColor(kMagentaCColor);
    COffscreenContext context(nullptr, 3, 3, kBlueCColor);
    CRect r(0, 0, 3, 3);
    bitmap.draw(&context, r);
    bitmap.drawTransparent(&context, r);
    bitmap.drawAlphaBlend(&context, r, CPoint(0, 0), 255);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel(context, x, y), kBlueCColor);
}

namespace
{
struct CountedBitmap : public CBitmap
{
    explicit CountedBitmap(bool& deleted) : CBitmap(solidImage(1, 1, juce::Colours::red)), deleted(deleted) {}
    ~CountedBitmap() override { deleted = true; }
    // Refers to a variable of the test, which must outlive the bitmap because the destructor
    // writes to it.
    bool& deleted;
};
} // namespace

TEST(Bitmap, ReferenceCounting)
{
    bool deleted = false;
    auto* bitmap = new CountedBitmap(deleted);
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->remember();
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
    EXPECT_EQ(bitmap->getNbReference(), 1);

    // A view holds one reference of its background while it lives.
    auto* control = new COnOffButton(CRect(0, 0, 1, 1), nullptr, 0, bitmap);
    EXPECT_EQ(bitmap->getNbReference(), 2);
    auto* other = new CBitmap(solidImage(1, 1, juce::Colours::blue));
    // The control takes a reference to the new background and drops the one it held, so bitmap
    // goes from 2 back to 1.
    control->setBackground(other);
    EXPECT_EQ(bitmap->getNbReference(), 1) << "replaced: the old one is released";
    control->setBackground(bitmap);
    EXPECT_EQ(bitmap->getNbReference(), 2);
    // Destroys the control, whose only reference is the test's, and with it the reference to its
    // background.
    control->forget();
    EXPECT_EQ(bitmap->getNbReference(), 1);
    other->forget();
    EXPECT_FALSE(deleted);
    // Drops the last reference and deletes the object, so from here only the flag may be read.
    bitmap->forget();
    EXPECT_TRUE(deleted);
}
