// The toolbar, its buttons, the CPU meter, the knob-mode selector, the container's sizes and the
// look and feel, drawn into images without a display.
#include "Application.h"
#include "MainWindow.h"
#include "QuorxApp.h"
#include "StandaloneLookAndFeel.h"
#include "Toolbar.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using standalone::CommandEvent;

// Keeps each command as a pair of id and value, in order of arrival, so one comparison covers the
// sequence, the arguments and any command too many.
struct Commands : utilities::listener::Listener<CommandEvent>
{
    void onEvent(const CommandEvent& e) override { seen.push_back({e.id, e.value}); }
    std::vector<std::pair<int, int>> seen;
};

class StandaloneGui : public testing::Test
{
  protected:
    // The first member, so JUCE's GUI is running before the look and feel is fetched and is shut
    // down after it was last used. The test framework builds a new fixture for each test.
    juce::ScopedJuceInitialiser_GUI juce;
    standalone::StandaloneLookAndFeel& look = standalone::StandaloneLookAndFeel::getInstance();
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel(&look); }
    // Runs while the juce member still lives. Null gives JUCE its own default back, so no later
    // component starts with this look by accident.
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
};

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

TEST_F(StandaloneGui, TheCpuMeterShowsWholePercentsAndABarOfTheTruncatedWidth)
{
    // Text and bar both truncate: 0.374 of 50 pixels is 18.7 and gives 18, and 0.999 gives 99% and
    // 49, so only a full load shows 100% and 50.
    struct Case
    {
        double usage;
        const char* text;
        int bar; // of a 50-pixel meter
    } cases[] = {{0.374, "37%", 18}, {0.0, "0%", 0}, {0.999, "99%", 49}, {1.0, "100%", 50}};
    for (const Case& c : cases)
    {
        standalone::CpuMeter meter;
        meter.setSize(50, 22);
        // Called directly, as a subject would do it, so the meter is tested without a toolbar or
        // an audio device.
        meter.onEvent({c.usage});
        EXPECT_EQ(standalone::CpuMeter::usageText(meter.getUsage()), c.text);
        EXPECT_EQ(standalone::CpuMeter::barWidth(50, c.usage), c.bar) << c.usage;

        juce::Image image(juce::Image::ARGB, 50, 22, true);
        juce::Graphics g(image);
        meter.paintEntireComponent(g, false);
        // The bar is in the highlight colour up to its width; the background follows.
        const int row = 20;
        // With no bar there is no pixel to read: c.bar - 1 would be -1.
        if (c.bar > 1)
        {
            EXPECT_EQ(pixel(image, c.bar - 1, row), look.accent) << c.usage;
        }
        // For bars of 49 and 50 the pixel after the bar would lie outside the 50-pixel image. For
        // 18, columns 17 and 19 are read and the edge column 18 is left out.
        if (c.bar < 49)
        {
            EXPECT_EQ(pixel(image, c.bar + 1, row), look.dark) << c.usage;
        }
    }
    EXPECT_EQ(standalone::CpuMeter().getName(), "StdaloneCpuMeter");
}

TEST_F(StandaloneGui, TheButtonsSendTheirCommandsAndTheLayoutKeepsTheirPlaces)
{
    standalone::Toolbar toolbar;
    toolbar.initialise();
    toolbar.setSize(1000, 24);
    Commands commands;
    toolbar.attach(&commands);

    // The handler is called directly, so no mouse or message loop is needed. Panic must send id 2
    // and settings id 1, both with value 0; the foreign button would show up as a third pair.
    toolbar.buttonClicked(toolbar.getPanicButton());
    toolbar.buttonClicked(toolbar.getSettingsButton());
    juce::TextButton stranger("Other");
    toolbar.buttonClicked(&stranger);
    EXPECT_EQ(commands.seen, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}}));

    ASSERT_NE(toolbar.getCpuMeter(), nullptr);
    // The meter keeps 3 pixels to the right edge and so starts at 947; the panic button ends at
    // 941, 6 pixels before it.
    EXPECT_EQ(toolbar.getCpuMeter()->getBounds(), juce::Rectangle<int>(1000 - 3 - 50, 1, 50, 22));
    EXPECT_EQ(toolbar.getSettingsButton()->getPosition(), juce::Point<int>(3, -1));
    EXPECT_EQ(toolbar.getSettingsButton()->getHeight(), 23);
    EXPECT_EQ(toolbar.getPanicButton()->getRight(), 1000 - 50 - 9);
    EXPECT_EQ(toolbar.getSettingsButton()->getTooltip(), "Audio & MIDI Settings");
    EXPECT_EQ(toolbar.getButtonColour(), juce::Colour(128, 128, 128));
}

TEST_F(StandaloneGui, TheKnobModeSelectorSendsTheModeOfEachItem)
{
    quorxapp::QUORXToolbar toolbar;
    toolbar.initialise();
    toolbar.setSize(1008, 24);
    Commands commands;
    toolbar.attach(&commands);

    juce::ComboBox& combo = toolbar.getCombo();
    ASSERT_EQ(combo.getNumItems(), 3);
    // The mode is the item's id less one, because JUCE reserves id 0 for "nothing selected". Each
    // pass picks another id than the one before, since a combo box sends nothing when its
    // selection stays the same.
    const struct
    {
        int id;
        const char* text;
        int mode;
    } items[] = {{3, "Linear", 2}, {2, "Relative Circular", 1}, {1, "Circular", 0}};
    for (const auto& item : items)
    {
        // getItemText takes an index, not an id: id 3 is at index 2.
        EXPECT_EQ(combo.getItemText(item.id - 1), item.text);
        // The synchronous notification reaches the listener before the call returns; an
        // asynchronous one would need a message loop, which this test does not run.
        combo.setSelectedId(item.id, juce::sendNotificationSync);
        ASSERT_FALSE(commands.seen.empty());
        EXPECT_EQ(commands.seen.back(), std::make_pair(101, item.mode)) << item.text;
        EXPECT_EQ(toolbar.getKnobMode(), item.mode);
    }
    const size_t sent = commands.seen.size();
    combo.setSelectedId(0, juce::sendNotificationSync); // no selection sends nothing
    EXPECT_EQ(commands.seen.size(), sent);

    EXPECT_EQ(toolbar.getLabel().getName(), "KnobModeLbl");
    EXPECT_EQ(toolbar.getLabel().getText(), "Knob Mode:");
    EXPECT_EQ(combo.getName(), "KnobModeCb");
    // Label and selector are placed from the settings button's right edge, so they move with its
    // width. The selector starts where the 80-pixel label ends.
    const int x = toolbar.getSettingsButton()->getRight() + 6;
    EXPECT_EQ(toolbar.getLabel().getBounds(), juce::Rectangle<int>(x, 4, 80, 16));
    EXPECT_EQ(combo.getBounds(), juce::Rectangle<int>(x + 80, 2, 120, 20));
    // The instrument's toolbar has a grey of its own, 120, where the base toolbar above has 128.
    EXPECT_EQ(toolbar.getButtonColour(), juce::Colour(120, 120, 120));
}

TEST_F(StandaloneGui, TheContainerIsTheEditorPlusTheToolbarOrAThousandWide)
{
    // Declared outside the two blocks so that it outlives both containers, which are given its
    // address.
    quorxapp::QUORXApp app;
    {
        juce::Component* editor = new juce::Component();
        editor->setSize(1008, 608);
        standalone::MainContainer container;
        container.setContent(editor, &app);
        container.embedEditor(); // off the desktop: a child
        EXPECT_EQ(container.getWidth(), 1008);
        // The editor's 608 plus the toolbar's 24; the editor is moved down by the same 24 below.
        EXPECT_EQ(container.getHeight(), 632);
        ASSERT_NE(container.getToolbar(), nullptr);
        // The container must have taken the instrument's own toolbar from the application, not the
        // plain base class.
        EXPECT_NE(dynamic_cast<quorxapp::QUORXToolbar*>(container.getToolbar()), nullptr);
        EXPECT_EQ(container.getToolbar()->getBounds(), juce::Rectangle<int>(0, 0, 1008, 24));
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 24, 1008, 608));

        editor->setSize(1008, 329); // the plug-in resizes its editor: the container follows
        EXPECT_EQ(container.getHeight(), 329 + 24);
    }
    {
        standalone::MainContainer container;
        // Without an editor there is no width to follow, so the container takes 1000 and is only
        // as high as the toolbar.
        container.setContent(nullptr, &app);
        EXPECT_EQ(container.getWidth(), 1000);
        EXPECT_EQ(container.getHeight(), 24);
    }
    // Without a plug-in the knob-mode request only says so.
    testing::internal::CaptureStderr();
    app.setKnobMode(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: [set_knob_mode] Could not set knob mode\n");
}

TEST_F(StandaloneGui, TheLookAndFeelsSizesAndColours)
{
    EXPECT_EQ(look.dark, juce::Colour(27, 27, 27));
    EXPECT_EQ(look.outline, juce::Colour(155, 155, 155));
    EXPECT_EQ(look.text, juce::Colour(245, 245, 245));
    EXPECT_EQ(look.accent, juce::Colour(127, 127, 127));
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), look.dark);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId), look.accent);
    EXPECT_EQ(look.findColour(juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ(look.findColour(juce::TextButton::buttonColourId), look.accent);

    // These sizes are the height less 4, at most 20: 23 gives 19, 24 just reaches the limit and 30
    // stays at it.
    struct TickCase
    {
        int height, tick;
    } ticks[] = {{18, 14}, {30, 20}, {24, 20}, {23, 19}};
    for (const TickCase& c : ticks)
        EXPECT_EQ(standalone::StandaloneLookAndFeel::tickBoxSize(c.height), c.tick) << c.height;

    // The font is 0.85 of the box's height, at most 11: 12 gives 10.2, while 20 would give 17 and
    // is held at 11.
    struct FontCase
    {
        int height;
        float font;
    } fonts[] = {{10, 8.5f}, {12, 10.2f}, {20, 11.0f}};
    for (const FontCase& c : fonts)
    {
        juce::ComboBox box;
        box.setSize(100, c.height);
        EXPECT_FLOAT_EQ(look.getComboBoxFont(box).getHeight(), c.font) << c.height;
    }
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 11.0f);

    juce::ScrollBar bar(true);
    EXPECT_EQ(look.getMinimumScrollbarThumbSize(bar), 10);
}

TEST_F(StandaloneGui, PressedButtonsFillBrighterAndAnEmptyScrollBarIsOnlyDark)
{
    juce::TextButton button("b");
    button.setSize(40, 20);
    const struct
    {
        bool down;
        // JUCE's brighter(0.4) divides the distance to 255 by 1.4: 255 - 228 / 1.4 = 92.1, stored
        // as 92.
        int grey; // 27, and 27 brightened by 0.4 while held down
    } cases[] = {{false, 27}, {true, 92}};
    for (const auto& c : cases)
    {
        juce::Image image(juce::Image::RGB, 40, 20, true);
        juce::Graphics g(image);
        // Red is passed on purpose as the button's colour: the grey expected below shows that the
        // fill does not depend on it.
        look.drawButtonBackground(g, button, juce::Colours::red, false, c.down);
        EXPECT_EQ(pixel(image, 20, 10), juce::Colour(c.grey, c.grey, c.grey)) << c.down;
    }

    juce::Image image(juce::Image::RGB, 16, 100, true);
    juce::Graphics g(image);
    juce::ScrollBar bar(true);
    // A thumb of size 0 with the mouse over the bar: even then nothing but the background may be
    // drawn.
    look.drawScrollbar(g, bar, 0, 0, 16, 100, true, 0, 0, true, false);
    // A grid of 15 rows by 6 columns instead of every pixel. ASSERT stops at the first wrong one,
    // which would otherwise be reported up to 90 times.
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 16; x += 3)
            ASSERT_EQ(pixel(image, x, y), look.dark) << x << "," << y;
    // Now the thumb starts at 10 and is 30 long, so the pixel at height 20 in the middle column
    // lies well inside it.
    look.drawScrollbar(g, bar, 0, 0, 16, 100, true, 10, 30, false, false);
    EXPECT_EQ(pixel(image, 8, 20), look.outline.brighter(0.1f)); // the thumb
}

TEST_F(StandaloneGui, AToggleButtonsTickBoxHasTheSizeOfItsHeight)
{
    // The tick box's outline ends at 4 + 6 t / 9 across; nothing of it lies further right.
    for (const int height : {18, 30})
    {
        // The empty text matters: letters to the right of the box would be found as its right edge
        // by the search below.
        juce::ToggleButton toggle("");
        toggle.setSize(60, height);
        juce::Image image(juce::Image::RGB, 60, height, true);
        juce::Graphics g(image);
        look.drawToggleButton(g, toggle, false, false);
        const int t = standalone::StandaloneLookAndFeel::tickBoxSize(height);
        int right = 0;
        // Finds the rightmost bright column. The look's dark has a brightness of about 0.11 and
        // its outline about 0.61, so 0.2 separates the two.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 60; ++x)
                if (pixel(image, x, y).getBrightness() > 0.2f)
                    right = std::max(right, x);
        // A height of 18 gives t = 14 and an edge at 13.3; 30 gives t = 20 and 17.3. The tolerance
        // of one pixel covers the line's width and smoothing.
        EXPECT_NEAR(right, 4.0 + 6.0 * t / 9.0, 1.0) << height;
    }
}
} // namespace
