// Headless renders of the whole front panel: both pages, multi and single mode, the about window
// shown and the trap door open, written as PNG under the build folder for the eye, and checked for
// what must show.
#include "FrontPanelShot.h"

#include "AQRKeyboard.h"
#include "PanelLayout.h"
#include "QuorKeyboardPanel.h"

#include <gtest/gtest.h>

using namespace frontpanel;

namespace
{
juce::File outputFolder()
{
    return juce::File(QUORX_FRONT_PANEL_PICTURE_DIR);
}

// How many pixels of area differ between two images.
int differing(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt(x, y) == b.getPixelAt(x, y) ? 0 : 1;
    return n;
}

TEST(FrontPanelRender, EveryPageDrawsItsSectionsOverItsBackground)
{
    GeneratedPictures pictures;
    ASSERT_TRUE(pictures.loaded);
    const struct Case
    {
        const char* file;
        int page;
        Shot::Mode mode;
        bool about;
        bool trapOpen;
        int background;
    } cases[] = {
        {"front-panel-multi.png", 0, Shot::Mode::multi, false, true, 1003},
        {"front-panel-single.png", 0, Shot::Mode::single, false, false, 1001},
        {"front-panel-about.png", 0, Shot::Mode::multi, true, false, 1003},
        {"front-panel-compact.png", 1, Shot::Mode::multi, false, false, 1004},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Bridges b;
        const juce::Image shot = Shot::render(b, c.page, c.mode, c.about, c.trapOpen);
        ASSERT_TRUE(writePng(shot, outputFolder().getChildFile(c.file)));
        const Artwork::Picture* back = Artwork::findPicture(c.background);
        ASSERT_NE(back, nullptr);
        const juce::Image plain = Artwork::render(*back, pictures.fonts);
        ASSERT_EQ(shot.getWidth(), plain.getWidth());
        ASSERT_EQ(shot.getHeight(), plain.getHeight());
        // The band is the background's; the keyboard's keys are drawn over it.
        EXPECT_EQ(differing(shot, plain, {0, 0, 1008, 21}), 0);
        const auto& kb = PanelLayout::kPictureKeyboard;
        const int top = 21 + (c.page == 0 ? 312 : 33);
        EXPECT_GT(differing(shot, plain, {kb.x, top + kb.y, kb.w, kb.h}), kb.w * kb.h / 2);
        if (c.page == 0)
        {
            // Voice panel sliders drawn (or the about window over them).
            EXPECT_GT(differing(shot, plain, {290 + 42, 149 + 17, 20, 51}), 100);
            // The strip draws its widgets only in multi mode.
            const int strip = differing(shot, plain, {95, 21 + 40, 310, 80});
            if (c.mode == Shot::Mode::single)
            {
                EXPECT_EQ(strip, 0);
            }
            else if (!c.about)
            {
                EXPECT_GT(strip, 1000);
            }
        }
    }
}

// The keyboard file for the window tests names a key and its note: both follow from the layout.
TEST(FrontPanelRender, TheKeyNamedForTheWindowTestsPlaysItsNote)
{
    // x 541, y 567 in the window: 21 + 312 down to the keyboard panel.
    const int kx = 541 - PanelLayout::kPictureKeyboard.x;
    const int ky = 567 - 21 - 312 - PanelLayout::kPictureKeyboard.y;
    EXPECT_EQ(AQRKeyboard::keyAt(kx, ky) + AQRKeyboard::kLowestNote, 60);
}
} // namespace
