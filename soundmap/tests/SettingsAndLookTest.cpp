// The builder settings dialog (keys, defaults, OK's result, the weights it hands to the next
// rebuild), the two-decimal slider and the windows' look, painted into images.
#include "CMapLookAndFeel.h"
#include "CPresetCache.h"
#include "FakeSoundMapSupport.h"
#include "JuceGuiEnvironment.h"
#include "MapBuilderSettings.h"
#include "SliderExt.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
// The index ties three things together: key i names CPresetCache::sWeights[i], and it also belongs
// to the dialog's label i and slider i. The loops below rely on that order, so a reordered key
// would compare the wrong rows.
const juce::String kKeys[] = {"Inst", "Att", "Par", "Matx"};

// Restores the process-wide weights a test changes.
struct KeepWeights
{
    float saved[CPresetCache::kNbWeights];
    // The copy is taken on construction, so the object has to exist before a test first writes to
    // sWeights. The destructor also runs when a failed ASSERT returns early, which keeps one
    // test's weights out of the next.
    KeepWeights() { std::copy(std::begin(CPresetCache::sWeights), std::end(CPresetCache::sWeights), saved); }
    ~KeepWeights() { std::copy(std::begin(saved), std::end(saved), CPresetCache::sWeights); }
};

// The settings in a dialog window off the desktop, modal as the browser runs it.
struct ModalSettings
{
    MapBuilderSettings settings;
    // Declared after settings and therefore destroyed first, so the window never outlives the
    // component it shows.
    juce::DialogWindow window{"Generation settings", juce::Colours::white, true, false};
    // Stays -1 until the modal callback has run, which tells "not yet delivered" apart from 0, the
    // result of closing without OK.
    int result = -1;

    ModalSettings()
    {
        // Non-owned, because settings is a member here and the window must not delete it. The true
        // makes the window take its size from the content.
        window.setContentNonOwned(&settings, true);
        // The callback holds this, so the object must stay at its address and alive until the
        // modal state has ended and its message has been delivered.
        window.enterModalState(false, juce::ModalCallbackFunction::create([this](int r) { result = r; }));
    }
    ~ModalSettings() { window.clearContentComponent(); }
};

// Bounding box of the pixels of one colour.
juce::Rectangle<int> boxOf(const juce::Image& image, juce::Colour colour)
{
    // The box starts inside out, with left and top past the image and right and bottom at -1, so
    // the first matching pixel sets all four sides. If nothing matches, right is still -1 and the
    // result is an empty rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) == colour)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both ends are inclusive, hence the + 1: pixels 4 to 11 give a width of 8.
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}
} // namespace

TEST(MapBuilderSettings, KeysDefaultsAndLayout)
{
    EXPECT_EQ(MapBuilderSettings::kWeightInst, "Inst");
    EXPECT_EQ(MapBuilderSettings::kWeightAttribs, "Att");
    EXPECT_EQ(MapBuilderSettings::kWeightParams, "Par");
    EXPECT_EQ(MapBuilderSettings::kWeightMatrix, "Matx");

    // First use in a process: the cache's weights as the dialog shows them.
    MapBuilderSettings settings;
    // The weights are read from the process-wide array, not from literals, so this passes only
    // while no earlier test has left changed values behind. That is what KeepWeights is for.
    for (int i = 0; i < 4; ++i)
        settings.setWeight(kKeys[i], CPresetCache::sWeights[i]);
    const float defaults[] = {1, 10, 7, 2};
    const char* labels[] = {
        "Instrument Weight:", "Attributes Weight:", "Parameters Weight:", "Matrix Weight:"};
    const char* names[] = {"slider inst", "slider attribs", "slider params", "slider matrix"};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(settings.getWeight(kKeys[i]), defaults[i]);
        EXPECT_EQ(settings.getLabel(i)->getText(), labels[i]);
        EXPECT_EQ(settings.getSlider(i)->getName(), names[i]);
        EXPECT_EQ(settings.getSlider(i)->getMinimum(), 0.0);
        EXPECT_EQ(settings.getSlider(i)->getMaximum(), 10.0);
        // Rows are 24 pixels apart from a margin of 8, so row 3 starts at 8 + 24 * 3 = 80 and ends
        // at 104.
        EXPECT_EQ(settings.getLabel(i)->getBounds(), juce::Rectangle<int>(8, 8 + 24 * i, 150, 24));
        EXPECT_EQ(settings.getSlider(i)->getBounds(), juce::Rectangle<int>(184, 8 + 24 * i, 280, 24));
    }
    EXPECT_EQ(settings.getOKButton()->getBounds(), juce::Rectangle<int>(209, 144, 150, 24));
    EXPECT_EQ(settings.getOKButton()->getButtonText(), "OK");
    EXPECT_EQ(settings.getWidth(), 500);
    EXPECT_EQ(settings.getHeight(), 220);

    // Any other key is ignored and reads 0.
    settings.setWeight("inst", 5.0f);
    settings.setWeight("Other", 5.0f);
    // Still 1 after the write to "inst", which shows that keys are matched with their case.
    EXPECT_EQ(settings.getWeight("Inst"), 1.0f);
    EXPECT_EQ(settings.getWeight("Other"), 0.0f);
    EXPECT_EQ(settings.getWeight(""), 0.0f);
}

TEST(MapBuilderSettings, OKEndsTheDialogWith1234AndHandsTheWeightsOn)
{
    KeepWeights keep;
    ModalSettings modal;
    // All four weights are loaded first, since takeWeights hands over the whole set and the two
    // not edited here should come back as they were.
    modal.settings.setWeights(CPresetCache::sWeights);
    modal.settings.setWeight("Inst", 0.0f);
    modal.settings.setWeight("Par", 4.5f);
    // Calls the listener method directly, so no mouse event or visible window is needed.
    modal.settings.buttonClicked(modal.settings.getOKButton());
    // JUCE delivers the end of a modal state through the message queue. Without this dispatch
    // result would still be -1.
    soundmap_test::dispatchPendingMessages();
    ASSERT_EQ(modal.result, 1234);
    // Writes the dialog's values into the static array and returns true for the OK result. It is
    // asserted because the checks below, and the feature vectors after them, read that array.
    ASSERT_TRUE(modal.settings.takeWeights(modal.result, CPresetCache::sWeights));
    EXPECT_EQ(CPresetCache::sWeights[CPresetCache::kWeightInst], 0.0f);
    EXPECT_EQ(CPresetCache::sWeights[CPresetCache::kWeightPar], 4.5f);

    // The next rebuild's vectors ignore the instrument category entirely.
    soundmap_test::FakeSoundMapSupport support;
    // Id 0 is set to 0.5, which gives the first parameter entry a value that can be worked out by
    // hand.
    const auto record = soundmap_test::FakeSoundMapSupport::recordWith({{0, 0.5f}});
    for (int instrument : {0, 3, 11})
    {
        std::vector<float> vector;
        CPresetCache::appendFeatureVector(&support, record, instrument, vector);
        // 12 instrument entries come first, then one for each of the 902 parameter ids. The size
        // is asserted because the lines below index into the vector.
        ASSERT_EQ(vector.size(), 914u);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(vector[k], 0.0f) << instrument << ", " << k;
        // 0.5 * 9 * 4.5 = 20.25, which a float holds exactly, so plain equality works.
        EXPECT_EQ(vector[12], 0.5f * 9.0f * 4.5f); // id 0: value x weight 9 x "Par"
    }
}

TEST(MapBuilderSettings, ClosingWithoutOKKeepsTheWeights)
{
    KeepWeights keep;
    ModalSettings modal;
    modal.settings.setWeights(CPresetCache::sWeights);
    modal.settings.setWeight("Inst", 0.0f);
    modal.window.exitModalState(0); // Escape or the close button
    soundmap_test::dispatchPendingMessages();
    // 0 and not -1, so the callback did run and the refusal below comes from the result code.
    EXPECT_EQ(modal.result, 0);
    EXPECT_FALSE(modal.settings.takeWeights(modal.result, CPresetCache::sWeights));
    EXPECT_EQ(CPresetCache::sWeights[CPresetCache::kWeightInst], keep.saved[CPresetCache::kWeightInst]);
}

TEST(SliderExt, ShowsTwoDecimals)
{
    SliderExt slider;
    // Whole numbers are padded to two decimals, and the third decimal is rounded, not cut off:
    // 2.345 shows as 2.35.
    const struct
    {
        double v;
        const char* text;
    } cases[] = {{1.5, "1.50"}, {0.0, "0.00"}, {2.345, "2.35"}, {10.0, "10.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(slider.getTextFromValue(c.v), c.text);
}

// A host may switch the process to a comma-decimal locale (the system's when installed, else one
// compiled into a temporary folder); the slider's text stays with a point, which its own text
// reading expects.
TEST(SliderExt, ShowsAPointWhateverTheProcessLocale)
{
    const std::string folder = testing::TempDir() + "quorx-soundmap-locale";
    const auto commaLocale = [&]
    {
        // Systems spell the same locale differently. A failed setlocale returns null and leaves
        // the current locale alone, so the names can be tried in turn.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name) != nullptr)
                return true;
        const std::string make = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder +
                                 "/de_DE.UTF-8' >/dev/null 2>&1";
        // A non-zero exit, for instance because localedef is not installed, ends in a skipped test
        // and not a failed one.
        if (std::system(make.c_str()) != 0)
            return false;
        ::setenv("LOCPATH", folder.c_str(), 1);
        return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    };
    if (!commaLocale())
        GTEST_SKIP() << "no comma-decimal locale available";
    char probe[16];
    // Proves that C formatting really writes a comma at this point. Without the probe the slider
    // check could pass simply because the locale had no effect.
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    SliderExt slider;
    const juce::String shown = slider.getTextFromValue(1.5);
    const double back = slider.getValueFromText(shown);
    // The locale belongs to the whole process, so it is put back before any assertion can return
    // from the test. The results were collected above for that reason.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::system(("rm -rf '" + folder + "'").c_str());
    ASSERT_STREQ(probe, "1,50") << "the locale did not take effect";
    EXPECT_EQ(shown, "1.50");
    EXPECT_EQ(back, 1.5);
}

TEST(MapLookAndFeel, ColoursAndScrollbar)
{
    CMapLookAndFeel look;
    // The table derives its lighter shades from these two base colours, so a changed base shows up
    // first in the two checks that follow.
    const auto B = CMapLookAndFeel::kBackColor, F = CMapLookAndFeel::kForeColor;
    EXPECT_EQ(B, juce::Colour(41, 43, 42));
    EXPECT_EQ(F, juce::Colour(220, 224, 223));
    const struct
    {
        int id;
        juce::Colour colour;
    } cases[] = {
        {0x1000100, juce::Colours::transparentBlack},
        {0x1000101, B.brighter(0.4f)},
        {0x1000102, F},
        {0x1000103, F.brighter(0.4f)},
        {0x1000202, B.brighter(0.4f)},
        {0x1000300, B},
        {0x1000400, F},
        {0x1000600, F},
        {0x1000700, B},
        {0x1000800, F},
        {0x1000900, B.brighter(0.4f)},
        {0x1000a00, F},
        {0x1000b00, B},
        {0x1000c00, F},
        {0x1000d00, F},
        {0x1001310, juce::Colour(128, 128, 128)},
        {0x1001800, B},
        {0x1001810, F},
        {0x1001820, F},
        {0x1001b00, juce::Colour(119, 119, 121)},
        {0x1001c00, F},
        {0x1002800, B},
        {0x1002810, F},
        {0x1002820, F},
    };
    // The id is printed in hex to match the way the table writes it.
    for (const auto& c : cases)
        EXPECT_EQ(look.findColour(c.id), c.colour) << std::hex << c.id;
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 14);
}

TEST(MapLookAndFeel, ToggleButtonTickBoxFollowsTheHeight)
{
    CMapLookAndFeel look;
    const juce::Colour mark(255, 0, 0);
    // The rows follow height - 12 up to a limit of 15: 20 gives 8, 26 gives 14, 27 is the first to
    // reach 15, and 40 stays there.
    const struct
    {
        int height;
        int tick;
    } cases[] = {{20, 8}, {26, 14}, {27, 15}, {40, 15}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(CMapLookAndFeel::tickSize(c.height), c.tick);
        juce::ToggleButton button;
        button.setColour(juce::ToggleButton::textColourId, mark);
        button.setBounds(0, 0, 120, c.height);
        button.setToggleState(true, juce::dontSendNotification);
        // Cleared to transparent, so each pixel in the mark colour must come from the drawing
        // call.
        juce::Image image(juce::Image::ARGB, 120, c.height, true);
        juce::Graphics g(image);
        look.drawToggleButton(g, button, false, false);
        // Outline and the inset fill, in the button's text colour; no text was given.
        EXPECT_EQ(boxOf(image, mark), juce::Rectangle<int>(4, (c.height - c.tick) / 2, c.tick, c.tick));
        EXPECT_EQ(image.getPixelAt(4 + 3, (c.height - c.tick) / 2 + 3), mark);
        // Only the larger boxes are checked for a gap between outline and fill, one pixel in from
        // the corner; the 8-pixel box is left out.
        if (c.tick > 8)
        {
            EXPECT_NE(image.getPixelAt(4 + 1, (c.height - c.tick) / 2 + 1), mark);
        }
    }
}

TEST(MapLookAndFeel, SortedColumnShowsATriangleThatPointsTheSortWay)
{
    CMapLookAndFeel look;
    juce::TableHeaderComponent header;
    const int width = 120, height = 40;
    for (bool forwards : {true, false})
    {
        SCOPED_TRACE(forwards);
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        // The empty column name keeps text out of the image, so the visible pixels counted below
        // are the triangle's.
        look.drawTableHeaderColumn(g, header, "", 1, width, height, false, false,
                                   forwards ? juce::TableHeaderComponent::sortedForwards
                                            : juce::TableHeaderComponent::sortedBackwards);
        // Rows holding the triangle, and how wide it is at its first and last row.
        int first = -1, last = -1, widthFirst = 0, widthLast = 0;
        for (int y = 0; y < height; ++y)
        {
            int count = 0;
            for (int x = 0; x < width; ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0x40;
            if (count > 0)
            {
                if (first < 0)
                {
                    first = y;
                    widthFirst = count;
                }
                last = y;
                widthLast = count;
            }
        }
        ASSERT_GE(first, 0);
        EXPECT_NEAR(first, 14, 1); // 35 % of the height
        // 65 % of 40 is 26, the lower edge of the shape, so the last row of pixels is 25. One row
        // of tolerance covers antialiasing.
        EXPECT_NEAR(last, 25, 1);  // 65 %
        if (forwards)
            EXPECT_LT(widthFirst, widthLast); // apex up
        else
            EXPECT_GT(widthFirst, widthLast); // apex down
    }
}

TEST(MapLookAndFeel, HeaderBackgroundLinesAndPlainTickBox)
{
    CMapLookAndFeel look;
    juce::TableHeaderComponent header;
    header.addColumn("a", 1, 50);
    header.addColumn("b", 2, 30);
    header.setBounds(0, 0, 120, 20);
    juce::Image image(juce::Image::ARGB, 120, 20, true);
    {
        // The context lives in its own scope, so drawing has finished before pixels are read.
        juce::Graphics g(image);
        look.drawTableHeaderBackground(g, header);
    }
    const auto back = image.getPixelAt(10, 5);
    EXPECT_EQ(back, CMapLookAndFeel::kBackColor);
    // Column 1 covers x 0 to 49 and column 2 covers x 50 to 79, so each separator sits on the last
    // pixel of its own column.
    EXPECT_NE(image.getPixelAt(49, 5), back); // right edge of column 1, less one
    EXPECT_NE(image.getPixelAt(79, 5), back);
    EXPECT_NE(image.getPixelAt(10, 19), back); // bottom line
    // The first pixel of column 2 is plain background again, so the separator is one pixel wide.
    EXPECT_EQ(image.getPixelAt(50, 5), back);
}
