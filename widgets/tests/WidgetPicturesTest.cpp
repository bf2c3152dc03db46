// Buttons, choices, small widgets, keyboards and the ribbon drawn with the pictures the artwork
// generator makes, headless: each sheet is written as a PNG under the build folder, and what is on
// screen is checked against the picture frame each value calls for.
#include "AButton.h"
#include "AChoice.h"
#include "AQRKeyboard.h"
#include "ALamp.h"
#include "ARangeChoice.h"
#include "ARuban.h"
#include "AAnim.h"
#include "ADisplay.h"
#include "ASwitch.h"
#include "BitmapManager.h"
#include "GeneratedPictures.h"
#include "WidgetTestKit.h"
#include "cbitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace widgettest;

namespace
{
// Draws real widgets into an offscreen screen and judges them by pixels. Each test loads the
// generated pictures, builds a TestEditor, adds widgets, sets their values and calls e.draw()
// before it reads e.screen; a change made after a draw needs another draw to be seen. Picture
// widgets are compared exactly with a strip frame drawn over the panel colour, while text is
// judged by counting pixels of a colour in an area. The PNG sheets are for viewing and no check
// reads them.
const CColor kBack{40, 40, 44, 255}; // TestEditor's panel

void writeSheet(COffscreenContext& screen, const char* name)
{
    juce::File dir(QUORX_WIDGET_PICTURE_DIR);
    dir.createDirectory();
    juce::File file = dir.getChildFile(name);
    // A juce::FileOutputStream opens an existing file at its end, so without the delete a second
    // run would append its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    png.writeImageToStream(screen.getImage(), out);
    // And three times the size, for the eye.
    const juce::Image& image = screen.getImage();
    juce::File large = dir.getChildFile(file.getFileNameWithoutExtension() + "-x3.png");
    large.deleteFile();
    juce::FileOutputStream bigOut(large);
    png.writeImageToStream(
        image.rescaled(image.getWidth() * 3, image.getHeight() * 3, juce::Graphics::lowResamplingQuality),
        bigOut);
}

// Whether the screen at (x, y), w x h, shows part (px, py) of frame of strip (frame height fh)
// drawn transparent over the panel.
::testing::AssertionResult shows(COffscreenContext& screen, int x, int y, int w, int h, CBitmap* strip,
                                 int frame, int fh, int px = 0, int py = 0)
{
    // The reference starts in the panel's colour so that see-through pixels of the strip blend as
    // they do on screen. The check therefore holds only where nothing but the bare panel lies
    // behind the widget.
    COffscreenContext reference(nullptr, w, h, kBack);
    CRect r(0, 0, w, h);
    // Frames are stacked downwards, so the source row is frame x fh plus py: frame 3 of a 127
    // pixel strip starts at row 381, and with py 90 at row 471.
    strip->drawTransparent(&reference, r, CPoint(px, frame * fh + py));
    int differing = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            differing += pixelAt(screen, x + i, y + j) == pixelAt(reference, i, j) ? 0 : 1;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from frame " << frame;
}

int countColour(COffscreenContext& screen, CRect area, CColor colour)
{
    int n = 0;
    // The right and bottom edges are left out, so an area of 100,500 to 326,514 holds 226 x 14
    // pixels.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += pixelAt(screen, x, y) == colour ? 1 : 0;
    return n;
}

int countDark(COffscreenContext& screen, CRect area)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
        {
            const CColor c = pixelAt(screen, x, y);
            // The panel colour 40, 40, 44 also counts as dark, so the area must lie wholly on a
            // light fill for the number to mean text.
            n += c.red < 100 && c.green < 100 && c.blue < 100 ? 1 : 0;
        }
    return n;
}

// Text pixels of a green between low and high (the glyphs' cores; their edges are blended).
int countGreen(COffscreenContext& screen, CRect area, int low, int high)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
        {
            const CColor c = pixelAt(screen, x, y);
            // The red and blue limits sit just above the panel's 40 and 44, so green text blended
            // into the panel still passes, while the bare panel fails on its green of 40 when low
            // is higher than that.
            n += c.green >= low && c.green <= high && c.red < 45 && c.blue < 50 ? 1 : 0;
        }
    return n;
}

// The frames of a two-frame strip must not look alike.
bool framesDiffer(CBitmap* strip, int w, int h)
{
    const juce::Image& image = strip->getImage();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.getPixelAt(x, y) != image.getPixelAt(x, y + h))
                return true;
    return false;
}

TEST(WidgetPictures, ButtonsLampAndAnimationShowTheFramesOfTheirValues)
{
    GeneratedPictures pictures("quorx-widget-pictures");
    // Every later step takes strips from BitmapManager, so the test ends here if they did not
    // load.
    ASSERT_TRUE(pictures.loaded);
    TestEditor e;
    struct Case
    {
        int id, width, height, status;
    };
    const Case cases[] = {{170, 18, 18, 0},   {170, 18, 18, 1},   {181, 21, 18, 1},    {184, 18, 21, 0},
                          {195, 21, 21, 1},   {380, 37, 22, 0},   {380, 37, 22, 1},    {381, 13, 11, 1},
                          {99002, 64, 20, 1}, {99003, 13, 13, 1}, {99004, 13, 13, 0},  {99102, 34, 24, 0},
                          {99102, 34, 24, 1}, {99100, 12, 24, 0}, {99101, 12, 24, 0},  {99000, 11, 7, 0},
                          {99001, 22, 61, 0}, {99006, 91, 21, 0}, {99005, 280, 114, 0}};
    // Each style is allocated on its own, so the pointer a button was given stays valid when the
    // vector grows.
    std::vector<std::unique_ptr<AButtonStyle>> styles;
    std::vector<AButton*> buttons;
    int x = 10;
    int y = 20;
    for (const Case& k : cases)
    {
        styles.push_back(std::make_unique<AButtonStyle>(BitmapManager::getBitmap(k.id), k.width, k.height));
        // Strips with a single frame skip the comparison, which would otherwise read below the
        // picture.
        if (styles.back()->strip->getHeight() >= 2 * k.height)
        {
            ASSERT_TRUE(framesDiffer(styles.back()->strip, k.width, k.height))
                << k.id << ": its two states alike";
        }
        // A button that would pass x 1000 starts a new row 40 pixels down. With the present widths
        // the last one runs from 643 to 923, so all stay in the first row; a longer table may
        // wrap.
        if (x + k.width > 1000)
        {
            x = 10;
            y += 40;
        }
        AButton* b = e.add(new AButton(styles.back().get(), nullptr), x, y);
        b->setStatus(k.status);
        buttons.push_back(b);
        x += k.width + 8;
    }
    // The lamp on a voice button's strip, the animation on a key strip.
    ASwitchStyle lampStyle(BitmapManager::getBitmap(172), 18, 18, 2, true, nullptr);
    ALamp* dark = e.add(new ALamp(&lampStyle), 10, 360);
    ALamp* lit = e.add(new ALamp(&lampStyle), 40, 360);
    lit->setValue(1);
    AAnim* anim = e.add(new AAnim(nullptr, BitmapManager::getBitmap(5004), 24, 127, 8), 80, 360, 24, 127);
    {
        TestClock clock;
        anim->idle();
        // 75 ms at 25 ms a frame makes three steps, from frame 0 to frame 3, the frame compared
        // with the screen below.
        clock.advance(75); // 8 frames: one every 25 ms
        anim->idle();
    }
    ASSERT_EQ(anim->getFrame(), 3);
    ACloseButton* close = e.add(new ACloseButton(), 120, 360);
    ALearnButton* learn = e.add(new ALearnButton(), 140, 360);
    learn->setStatus(1);
    e.draw();
    writeSheet(e.screen, "buttons.png");

    // Buttons, styles and cases were filled in the same order, so one index serves all three.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        EXPECT_TRUE(shows(e.screen, buttons[i]->getX(), buttons[i]->getY(), cases[i].width, cases[i].height,
                          styles[i]->strip, cases[i].status, cases[i].height))
            << cases[i].id << " status " << cases[i].status;
    EXPECT_TRUE(shows(e.screen, 10, 360, 18, 18, lampStyle.strip, 0, 18)) << "dark lamp";
    EXPECT_TRUE(shows(e.screen, 40, 360, 18, 18, lampStyle.strip, 1, 18)) << "lit lamp";
    EXPECT_TRUE(shows(e.screen, 80, 360, 24, 127, BitmapManager::getBitmap(5004), 3, 127))
        << "animation frame";
    EXPECT_EQ(pixelAt(e.screen, 125, 361), kWhiteCColor) << "close box";
    EXPECT_EQ(pixelAt(e.screen, 120, 360), kBlackCColor) << "close box: the cross from the corner";
    // The area begins one pixel inside the button's corner at 140, 360, which keeps its outermost
    // edge out of the count.
    EXPECT_GT(countDark(e.screen, CRect(141, 361, 267, 375)), 20) << "learn button text";
    learn->setStatus(2);
    e.draw();
    // Zero dark pixels shows both that the text is gone and that the button still paints a light
    // fill, as the bare panel would count as dark.
    EXPECT_EQ(countDark(e.screen, CRect(141, 361, 267, 375)), 0) << "no text for other statuses";
    (void)dark;
    (void)close;
}

TEST(WidgetPictures, TheKeyboardShowsEachKeyFrameForTheNotesDown)
{
    GeneratedPictures pictures("quorx-widget-pictures");
    ASSERT_TRUE(pictures.loaded);
    TestEditor e;
    constexpr int kx = 100, ky = 300;
    auto* keyboard = e.add(new AQRKeyboard(&e.bridge), kx, ky, 720, 127);
    const std::vector<std::vector<int>> chords = {{}, {36, 37}, {48, 52, 55, 58}, {47, 60, 61, 95, 96}};
    int sheet = 0;
    for (const auto& chord : chords)
    {
        // Note -1 releases all keys, so a chord does not inherit the notes of the one before.
        keyboard->setNote(-1, false);
        for (int note : chord)
            keyboard->setNote(note, true);
        e.draw();
        // The counter moves on as the sheet is named, which is why the messages below use sheet -
        // 1 for the chord on screen.
        writeSheet(e.screen, ("keyboard-" + std::to_string(sheet++) + ".png").c_str());
        // Each white key in the middle of its own slot below the black keys, where only its own
        // picture draws; each black key in the picture of the white key to its right.
        constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
        // Where each white key's picture starts within its octave of 140 pixels. It can lie left
        // of the key's own 20 pixel slot: the second key has its slot at 20 but its picture at 12,
        // to make room for the black key.
        constexpr int kLeftEdge[7] = {0, 12, 36, 60, 72, 94, 116};
        for (int index = 0; index <= 60; ++index)
        {
            int picture = 0, frame = 0;
            // Keys without a picture of their own are passed over. The search below needs this,
            // since w would stay 0 for an index not in kWhiteSemitone.
            if (!keyboard->pictureOf(index, picture, frame))
                continue;
            // The last key, index 60, begins a sixth octave at x 700, and its 20 pixels end at the
            // keyboard's width of 720.
            const int octave = index == 60 ? 5 : index / 12;
            int w = 0;
            for (int i = 0; i < 7; ++i)
                if (kWhiteSemitone[i] == index % 12)
                    w = i;
            const int left = 140 * octave + (index == 60 ? 0 : kLeftEdge[w]);
            const int slot = 140 * octave + 20 * w + 7; // 6 pixels inside the key's own 20
            CBitmap* strip = BitmapManager::getBitmap(picture);
            // The sample is given in screen and in picture coordinates. For index 14, left is 140
            // + 12 = 152 and slot is 140 + 20 + 7 = 167, so the strip is read from column 15.
            EXPECT_TRUE(shows(e.screen, kx + slot, ky + 90, 6, 30, strip, frame, 127, slot - left, 90))
                << "key " << index << " of chord " << sheet - 1;
            // Only these pictures are checked for a black key at their left side; the sample
            // covers rows 20 to 59, above the rows used for the white keys.
            if (picture == 5003 || picture == 5004 || picture >= 5006)
            {
                EXPECT_TRUE(shows(e.screen, kx + left + 4, ky + 20, 6, 40, strip, frame, 127, 4, 20))
                    << "black key left of " << index << " of chord " << sheet - 1;
            }
        }
    }
    keyboard->setNote(-1, false);
    e.draw();
    // This point lies in the first white key, x 0 to 19, which is the key of note 36 pressed next.
    const CColor up = pixelAt(e.screen, kx + 10, ky + 110);
    keyboard->setNote(36, true);
    e.draw();
    EXPECT_NE(pixelAt(e.screen, kx + 10, ky + 110), up) << "a held key looks held";
}

TEST(WidgetPictures, RibbonRangeFieldChoiceAndPopups)
{
    GeneratedPictures pictures("quorx-widget-pictures");
    ASSERT_TRUE(pictures.loaded);
    TestClock clock;
    TestEditor e;
    auto* ribbon = e.add(new ARuban(&e.bridge, &e.gui, 2100), 100, 500, 226, 14);
    // The two values stand in the instrument before the field is made; 60 and 84 are the C3 and C5
    // the mini keyboard is checked for at the end.
    e.instrument.values[2050] = 60.0f;
    e.instrument.values[2051] = 84.0f;
    auto* range = e.add(new ARangeChoice(&e.bridge, 2050, 2051), 100, 400, 60, 16);
    auto* style =
        new AChoiceStyle(3, kNormalFont, 10, 0, CColor{0, 230, 0, 255}, CColor{0, 128, 0, 255}, nullptr);
    std::snprintf(style->getText(0), AChoiceStyle::kTextSize, "Random");
    std::snprintf(style->getText(1), AChoiceStyle::kTextSize, "Rotate");
    std::snprintf(style->getText(2), AChoiceStyle::kTextSize, "Reset");
    // Both choices share this one style through a raw pointer, and owned frees it when the test
    // ends.
    std::unique_ptr<AChoiceStyle> owned(style);
    auto* enabled = e.add(new AChoice(style, &e.bridge, 2094), 300, 100, 60, 16);
    auto* disabled = e.add(new AChoice(style, &e.bridge, 2095), 300, 130, 60, 16);
    disabled->setEnabled(false);
    ADisplayStyle displayStyle(nullptr, 100, 20, 10, kWhiteCColor, 0, 0);
    e.add(new ADisplay(&displayStyle, "ASSIGNED", false), 400, 100);
    // Without a strip the button has no picture; it is here to give the name pop-up something to
    // belong to.
    AButtonStyle plain(nullptr, 18, 18);
    auto* named = e.add(new AButton(&plain, &e.bridge), 600, 100);
    named->setName("Organ 1");
    named->showControlPopup();

    // At rest the ribbon shows no handle.
    e.draw();
    // All 3164 pixels must be panel colour, so even one pixel of a handle would fail.
    EXPECT_EQ(countColour(e.screen, CRect(100, 500, 326, 514), kBack), 226 * 14);
    const CColor green{0, 230, 0, 255};
    const CColor dimGreen{0, 128, 0, 255};
    // Only the solid cores of the glyphs match the exact green, hence a low threshold. The field
    // is 60 pixels wide, and each half is searched for its own name.
    EXPECT_GT(countColour(e.screen, CRect(100, 400, 130, 416), green), 10) << "minimum name";
    EXPECT_GT(countColour(e.screen, CRect(130, 400, 160, 416), green), 10) << "maximum name";
    EXPECT_GT(countColour(e.screen, CRect(300, 100, 360, 116), green), 10) << "enabled choice text";
    // The dimmed style colour has a green of 128, so nothing may reach 150, while the next check
    // finds its text between 100 and 128.
    EXPECT_EQ(countGreen(e.screen, CRect(300, 130, 360, 146), 150, 255), 0) << "disabled: no bright text";
    EXPECT_GT(countGreen(e.screen, CRect(300, 130, 360, 146), 100, 128), 10) << "disabled choice text";
    (void)dimGreen;
    EXPECT_GT(countColour(e.screen, CRect(400, 100, 500, 120), kWhiteCColor), 10) << "display text";
    // The area starts one pixel past the button's lower right corner at 618, 118. It holds 98 x 18
    // = 1764 pixels, so more than 1000 of the fill colour leaves room for the text.
    EXPECT_GT(countColour(e.screen, CRect(619, 119, 717, 137), CColor{224, 208, 160, 255}), 1000)
        << "name pop-up";
    EXPECT_GT(countDark(e.screen, CRect(622, 121, 690, 136)), 10) << "name pop-up text";
    writeSheet(e.screen, "ribbon-range-choice-0.png");

    // A value from outside: the handle at the right end.
    e.gui.setParameter(2100, 0.75f);
    e.draw();
    CBitmap* handle = BitmapManager::getBitmap(198);
    EXPECT_TRUE(shows(e.screen, 300, 500, 13, 14, handle, 0, 14)) << "handle at 200";
    // Held: the handle under the pointer.
    clock.advance(751);
    e.idle();
    e.down(150, 505);
    e.drag(180, 505);
    e.draw();
    // The handle's left edge follows the pointer: 180 less the ribbon's left edge of 100 gives 80.
    EXPECT_TRUE(shows(e.screen, 180, 500, 13, 14, handle, 0, 14)) << "handle at 80";
    // The range field's double click shows the keyboard window over the panel.
    e.up(180, 505);
    // The ribbon is released first so that the clicks go to the field, and the test clock does not
    // move between the two.
    e.click(105, 405);
    e.click(105, 405);
    // The window is used through its pointer below, so a missing one must end the test here.
    ASSERT_NE(range->getKeyboardWindow(), nullptr);
    e.draw();
    writeSheet(e.screen, "ribbon-range-choice-1.png");
    EXPECT_EQ(e.panel->getWindow(), range->getKeyboardWindow()) << "the name pop-up gave way";

    // The mini keyboard greys the keys outside C3..C5 (marks 189 and 324).
    AKeyboardWindow* w = range->getKeyboardWindow();
    const int mx = w->getX() + 4;
    const int my = w->getY() + 16;
    // The sample columns fall on either side of the marks: 100 is left of 189, 250 lies between
    // the two, and 400 is right of 324.
    EXPECT_EQ(pixelAt(e.screen, mx + 100, my + 25), (CColor{127, 127, 127, 255})) << "below the range";
    EXPECT_EQ(pixelAt(e.screen, mx + 250, my + 25), kWhiteCColor) << "inside the range";
    EXPECT_EQ(pixelAt(e.screen, mx + 400, my + 25), (CColor{127, 127, 127, 255})) << "above the range";
    (void)ribbon;
    (void)enabled;
}
} // namespace
