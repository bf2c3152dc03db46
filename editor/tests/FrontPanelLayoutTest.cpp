// The front panel's widgets, dumped from the built panels (kind, style, id, place, size), against
// the tables written out here; the printed legends against the controls; every parameter that the
// panel edits has a control.
#include "AAnim.h"
#include "AButton.h"
#include "ADisplay.h"
#include "AChoice.h"
#include "AHitZone.h"
#include "AKnob.h"
#include "ALamp.h"
#include "AQRKeyboard.h"
#include "ARangeChoice.h"
#include "ARuban.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "FrontPanelTestKit.h"
#include "PanelLayout.h"
#include "PicturesPanels.h"
#include "QuorAboutWindow.h"
#include "QuorKeyboardPanel.h"
#include "QuorModulationPanel.h"
#include "QuorPanelMulti.h"
#include "QuorVoicePanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace frontpanel;

namespace
{
// One widget as the panel holds it.
struct Row
{
    std::string kind;
    int style; // -1: not from a style table
    int id;    // parameter id; -1 none
    int x, y, w, h;
    bool assignable;
    bool operator<(const Row& o) const
    {
        // The order leaves out style, size and the assignable flag, while equality compares them.
        // A widget with a wrong style or size therefore still sorts to the place of its expected
        // row, and the failure shows those two rows side by side.
        return std::tie(kind, x, y, id) < std::tie(o.kind, o.x, o.y, o.id);
    }
    bool operator==(const Row& o) const
    {
        return std::tie(kind, style, id, x, y, w, h, assignable) ==
               std::tie(o.kind, o.style, o.id, o.x, o.y, o.w, o.h, o.assignable);
    }
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    // Lets the test library print a failing row in readable form instead of as raw bytes.
    return os << r.kind << " style " << r.style << " id " << r.id << " at " << r.x << "," << r.y << " " << r.w
              << "x" << r.h << (r.assignable ? " assignable" : "");
}

template <class Style> int styleIndex(Style* s, Style* (*get)(int), int count)
{
    // Styles are matched by address, so a copy with equal contents does not count as the table's
    // style. The result -2 means a style from outside the table and stays distinct from -1, a
    // widget with no style looked up.
    for (int i = 0; i < count; ++i)
        if (get(i) == s)
            return i;
    return -2;
}

Row dump(AComponent* c)
{
    // Place and size are the same for every kind and are read first. Kinds without a style or id
    // then change only the kind, and a widget that matches no cast keeps "?" and fails the
    // comparison with the expected rows.
    Row r{"?", -1, -1, c->getX(), c->getY(), c->getWidth(), c->getHeight(), false};
    if (auto* s = dynamic_cast<ASlider*>(c))
        r = {"slider", styleIndex(s->getStyle(), QuorGuiInterface::getSliderStyle, 11), s->getParameterIndex(),
             r.x, r.y, r.w, r.h, s->isAssignable()};
    else if (auto* s = dynamic_cast<ASwitch*>(c))
        r = {"switch", styleIndex(s->getStyle(), QuorGuiInterface::getSwitchStyle, 17), s->getParameterIndex(),
             r.x, r.y, r.w, r.h, s->isAssignable()};
    else if (auto* k = dynamic_cast<AKnob*>(c))
        r = {"knob", styleIndex(k->getStyle(), QuorGuiInterface::getKnobStyle, 18), k->getParameterId(), r.x, r.y,
             r.w, r.h, k->isAssignable()};
    else if (auto* l = dynamic_cast<ALamp*>(c))
        r = {"lamp", styleIndex(l->getStyle(), QuorGuiInterface::getSwitchStyle, 17), -1, r.x, r.y, r.w, r.h, false};
    else if (auto* ch = dynamic_cast<AChoice*>(c))
        r = {"choice", styleIndex(ch->getStyle(), QuorGuiInterface::getChoiceStyle, 6), ch->getParameterIndex(),
             r.x, r.y, r.w, r.h, false};
    else if (auto* b = dynamic_cast<AButton*>(c))
        r = {"button", styleIndex(b->getStyle(), QuorGuiInterface::getButtonStyle, 33), b->getUserId(), r.x, r.y,
             r.w, r.h, false};
    else if (dynamic_cast<ARangeChoice*>(c) != nullptr)
        r.kind = "range";
    else if (dynamic_cast<AQRKeyboard*>(c) != nullptr)
        r.kind = "keyboard";
    else if (dynamic_cast<ARuban*>(c) != nullptr)
        r.kind = "ribbon";
    else if (dynamic_cast<AHitZone*>(c) != nullptr)
        r.kind = "zone";
    else if (dynamic_cast<AAnim*>(c) != nullptr)
        r.kind = "anim";
    else if (dynamic_cast<ADisplay*>(c) != nullptr)
        r.kind = "text";
    return r;
}

std::vector<Row> dumpPanel(APanel& panel)
{
    // The rows keep the order in which the panel holds its widgets, which the voice panel test
    // relies on when it checks that sliders come before switches.
    std::vector<Row> rows;
    for (AComponent* c : panel.getComponents())
        rows.push_back(dump(c));
    return rows;
}

void expectSameRows(std::vector<Row> actual, std::vector<Row> expected)
{
    // Both lists are copies, so sorting does not disturb the caller's creation order. The size is
    // asserted before the loop because the loop indexes both lists with one count.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "row " << i;
}

// Sizes of the style tables: sliders 20 x 51; knobs 0..2 26 x 26, 3..9 21 x 30, 10..17 24 x 24.
Row slider(int style, int id, int x, int y) { return {"slider", style, id, x, y, 20, 51, true}; }
Row knob(int style, int id, int x, int y)
{
    // Style 8, for example, gives 21 x 30, and style 10 gives 24 x 24.
    const int w = style <= 2 ? 26 : style <= 9 ? 21 : 24;
    const int h = style <= 2 ? 26 : style <= 9 ? 30 : 24;
    return {"knob", style, id, x, y, w, h, true};
}
Row switcher(int style, int id, int x, int y, bool assignable = true)
{
    // Indexed by style, 0 to 16. The sizes are written out here instead of being taken from the
    // style table, so a changed table entry shows up as a failing row.
    static const int sizes[17][2] = {{17, 37}, {18, 18}, {19, 19}, {17, 37}, {17, 18}, {18, 18},
                                     {23, 9},  {23, 9},  {19, 9},  {42, 17}, {26, 58}, {26, 58},
                                     {22, 58}, {19, 9},  {69, 27}, {69, 27}, {17, 37}};
    return {"switch", style, id, x, y, sizes[style][0], sizes[style][1], assignable};
}

TEST(FrontPanelLayout, VoicePanelHoldsBothLinesOfSlidersAndSwitches)
{
    Bridges b;
    QuorVoicePanel panel(&b.instrument, &b.gui);
    // Line 1: style, id, x; line 2 adds 24 (10 from 1000) and stands at y 119.
    const int line1[26][3] = {{6, 1008, 42}, {8, 1007, 74}, {0, 0, 97},   {5, 1, 119},  {5, 2, 141},  {1, 3, 198},
                              {5, 4, 243},   {4, 5, 265},   {5, 6, 287},  {4, 7, 309},  {3, 10, 331}, {3, 11, 353},
                              {3, 12, 375},  {3, 13, 397},  {2, 14, 419}, {1, 8, 445},  {1, 9, 467},  {3, 15, 489},
                              {3, 16, 511},  {3, 17, 533},  {2, 18, 555}, {1, 19, 577}, {5, 20, 603}, {1, 21, 625},
                              {5, 22, 647},  {1, 23, 669}};
    std::vector<Row> expected;
    for (const auto& c : line1)
    {
        expected.push_back(slider(c[0], c[1], c[2], 17));
        // The last four columns of line 2 stand one pixel further left.
        const int x2 = c[2] >= 603 ? c[2] - 1 : c[2];
        // Id 20 at x 603, for example, becomes id 44 at 602, and id 1008 at 42 becomes 1018 at 42.
        // The test on 1000 is needed because the two blocks of ids use different distances between
        // the lines.
        expected.push_back(slider(c[0], c[1] < 1000 ? c[1] + 24 : c[1] + 10, x2, 119));
    }
    // Seven switches come in pairs whose ids differ by 10. 1022 and 1023 stand between the rows at
    // y 84 and have no partner, which makes 16 and not 18.
    const Row switches[] = {
        switcher(1, 1009, 5, 45),   switcher(1, 1019, 6, 137),  switcher(1, 1022, 75, 84),
        switcher(0, 1001, 161, 20), switcher(0, 1011, 161, 121), switcher(3, 1000, 179, 20),
        switcher(3, 1010, 179, 121), switcher(1, 1023, 180, 84), switcher(1, 1006, 224, 45),
        switcher(1, 1016, 225, 137), switcher(6, 1004, 241, 70, false), switcher(6, 1014, 241, 103, false),
        switcher(7, 1005, 285, 70, false), switcher(7, 1015, 285, 103, false), switcher(8, 1003, 467, 69, false),
        switcher(8, 1013, 467, 104, false),
    };
    expected.insert(expected.end(), std::begin(switches), std::end(switches));
    const auto rows = dumpPanel(panel);
    EXPECT_EQ(panel.getSliders().size(), 52u);
    EXPECT_EQ(panel.getSwitches().size(), 16u);
    // Created sliders first, then switches.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].kind, i < 52 ? "slider" : "switch") << i;
    expectSameRows(rows, expected);
}

TEST(FrontPanelLayout, ModulationPanelHoldsTenMatrixRowsAndTheTrapButton)
{
    Bridges b;
    QuorModulationPanel panel(&b.instrument, &b.gui);
    std::vector<Row> expected;
    // Five rows stand in each of two blocks, and each triple gives the x of the first choice, the
    // knob and the second choice. Row 7 falls in the second block at k = 2: choice 1039 at 162,90,
    // knob 59 at 208,86 and choice 1038 at 233,90.
    const int columns[2][3] = {{35, 80, 106}, {162, 208, 233}};
    for (int r = 0; r < 10; ++r)
    {
        const int* c = columns[r / 5];
        const int k = r % 5;
        expected.push_back({"choice", 0, 1025 + 2 * r, c[0], 38 + 26 * k, 42, 14, false});
        expected.push_back({"choice", 1, 1024 + 2 * r, c[2], 38 + 26 * k, 42, 14, false});
        expected.push_back(knob(2, 52 + r, c[1], 34 + 26 * k));
    }
    // For buttons the id column holds the button's own user id, not a parameter, so this 0 does
    // not clash with voice parameter 0.
    expected.push_back({"button", 25, 0, 31, 157, 15, 19, false});
    expectSameRows(dumpPanel(panel), expected);
}

TEST(FrontPanelLayout, KeyboardPanelHoldsItsControlsButtonsKeyboardRibbonAndZone)
{
    Bridges b;
    QuorKeyboardPanel panel(&b.instrument, &b.gui);
    // Switch 2050 is written out as a full row because it is 18 x 15, while the helper would give
    // its style 1 a size of 18 x 18.
    std::vector<Row> expected = {
        knob(5, 500, 99, 19),   knob(5, 501, 120, 19),  knob(4, 502, 141, 19),   knob(3, 503, 162, 19),
        knob(4, 504, 183, 19),  switcher(13, 2106, 183, 9), slider(8, 2040, 233, 9), knob(3, 496, 265, 19),
        knob(3, 497, 286, 19),  knob(7, 498, 307, 19),  knob(4, 499, 328, 19),   knob(7, 505, 699, 19),
        knob(6, 506, 720, 19),  knob(3, 507, 754, 19),  knob(3, 508, 775, 19),   knob(3, 509, 796, 19),
        knob(7, 510, 817, 19),  knob(8, 511, 851, 19),  knob(8, 512, 872, 19),   knob(9, 513, 893, 19),
        knob(9, 514, 914, 19),  knob(3, 48, 70, 19),    slider(0, 1020, 359, 9), slider(0, 1021, 396, 9),
        knob(5, 49, 678, 19),   knob(0, 515, 947, 24),  knob(0, 547, 40, 20),    switcher(9, 2092, 30, 43, false),
        slider(7, 2081, 169, 67), slider(9, 2085, 197, 67), slider(9, 2087, 224, 67), knob(0, 2082, 62, 85),
        switcher(1, 2083, 38, 89), switcher(1, 2084, 121, 89), switcher(1, 2086, 94, 89), knob(0, 517, 120, 135),
        knob(0, 518, 144, 135), knob(0, 519, 173, 135), knob(0, 520, 197, 135),  knob(0, 521, 221, 135),
        slider(2, 2047, 71, 137), slider(0, 516, 93, 137), {"switch", 1, 2050, 29, 142, 18, 15, true},
        switcher(1, 2051, 29, 157), switcher(0, 2045, 30, 201), switcher(0, 2046, 51, 201),
        switcher(0, 2048, 73, 201), switcher(0, 2049, 95, 201), switcher(10, 2041, 145, 190),
        switcher(12, 2042, 122, 190), switcher(11, 2043, 197, 190), switcher(1, 2044, 227, 212),
        knob(0, 2090, 797, 85), switcher(1, 2091, 774, 89),
    };
    for (int i = 0; i < 24; ++i)
    {
        const int column = i % 12, line = i / 12;
        const int w = column == 11 ? 21 : 18, h = line == 0 ? 18 : 21;
        expected.push_back({"button", i + 1, i, 439 + 18 * column, 10 + 18 * line, w, h, false});
    }
    // These three kinds carry neither a style index nor an id in the dump, so only their kind,
    // place and size are compared.
    expected.push_back({"keyboard", -1, -1, 251, 129, 757, 127, false});
    expected.push_back({"ribbon", -1, -1, 260, 99, 500, 14, false});
    expected.push_back({"zone", -1, -1, 850, 76, 120, 40, false});
    expectSameRows(dumpPanel(panel), expected);

    // The buttons' names, and "Panel" lit on both lines at the start.
    const char* const names[2][12] = {
        {"String 1", "String 3", "Brass 1", "Flute", "Electric Piano", "Clavichord 1", "Harpsichord 1", "Organ 1",
         "Guitar 1", "Funky 1", "Funky 3", "Panel"},
        {"String 2", "String 4", "Brass 2", "Brass 3", "Bass", "Clavichord 2", "Harpsichord 2", "Organ 2",
         "Guitar 2", "Funky 2", "Funky 4", "Panel"}};
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(panel.getVoiceButton(i)->getName(), names[i / 12][i % 12]) << i;
        EXPECT_EQ(panel.getVoiceButton(i)->getStatus(), i % 12 == 11 ? 1 : 0) << i;
    }
}

TEST(FrontPanelLayout, MultiStripHoldsEightSlotsFourZonesTheButtonAndTheFans)
{
    Bridges b;
    QuorPanelMulti panel(&b.instrument, &b.gui);
    std::vector<Row> expected;
    // Slots 0 to 3 use the first list of x positions and slots 4 to 7 the second. The lists are
    // separate because the gaps between columns differ by a pixel here and there, so a fixed
    // offset would not do.
    const int left[11] = {95, 129, 164, 188, 210, 241, 271, 301, 332, 359, 386};
    const int right[11] = {426, 460, 495, 519, 542, 572, 602, 632, 664, 691, 718};
    for (int s = 0; s < 8; ++s)
    {
        const int* x = s < 4 ? left : right;
        // Both halves count their rows from the top again: slot 6 is the third row of the right
        // half, at y 47 + 44 = 91.
        const int y = 47 + 22 * (s % 4);
        expected.push_back({"choice", 2, 2008 + s, x[0], y, 27, 14, false});
        expected.push_back({"choice", -2, -1, x[1], y, 27, 14, false}); // the strip's own menu style
        expected.push_back({"lamp", 4, -1, x[2], y - 2, 17, 18, false});
        expected.push_back({"button", 0, s, x[3], y - 1, 18, 18, false});
        // Each column has its own block of eight ids, one per slot. Slot 6 has 2058, 544, 536 and
        // 528 from left to right, so the last three blocks run downwards.
        const int knobs[4] = {2052 + s, 538 + s, 530 + s, 522 + s};
        for (int k = 0; k < 4; ++k)
            expected.push_back(knob(0, knobs[k], x[4 + k], y - 8));
        const int switches[3] = {2016 + s, 2024 + s, 2032 + s};
        for (int k = 0; k < 3; ++k)
            expected.push_back({"switch", 5, switches[k], x[8 + k], y - 1, 18, 18, true});
    }
    for (int k = 0; k < 4; ++k)
    {
        // The zones lie five ids apart. Zone 3 stands at y 112 with channel 2076, mode 2079 and
        // arpeggiator switch 2080. Its range widget is dumped without an id, so this test does not
        // check which parameters it is bound to.
        const int y = 46 + 22 * k;
        expected.push_back({"choice", 3, 2061 + 5 * k, 765, y, 24, 14, false});
        expected.push_back({"range", -1, -1, 799, y, 42, 14, false});
        expected.push_back({"choice", 5, 2064 + 5 * k, 851, y, 42, 14, false});
        expected.push_back({"switch", 5, 2065 + 5 * k, 904, y, 18, 18, false});
    }
    // The user ids 0 to 7 belong to the edit buttons of the slots, so the multi button takes the
    // next one, 8.
    expected.push_back({"button", 26, 8, 29, 115, 15, 13, false});
    expected.push_back({"anim", -1, -1, 20, 46, 63, 63, false});
    expected.push_back({"anim", -1, -1, 925, 46, 63, 63, false});
    expectSameRows(dumpPanel(panel), expected);
    // The rows prove that two fans are on the panel; these checks prove that the accessors give
    // them out.
    EXPECT_NE(panel.getFan(0), nullptr);
    EXPECT_NE(panel.getFan(1), nullptr);
}

TEST(FrontPanelLayout, AboutWindowHoldsTextsSwitchesKnobsLampsAndButtonsInsideItsPicture)
{
    GeneratedPictures pictures;
    // The window takes the size of its background picture, so without the pictures the size checks
    // at the end would mean nothing.
    ASSERT_TRUE(pictures.loaded);
    Bridges b;
    QuorAboutWindow about(&b.instrument, &b.gui);
    std::vector<Row> expected = {
        {"text", -1, -1, 312, 120, 300, 15, false}, {"text", -1, -1, 312, 132, 300, 15, false},
        {"text", -1, -1, 312, 144, 300, 15, false}, switcher(14, 2108, 197, 135), switcher(15, 2107, 197, 177),
        knob(0, 2105, 552, 247),                 {"button", 27, 0, 40, 316, 37, 22, false},
        {"button", 28, 1, 604, 3, 13, 11, false},
    };
    // Knobs and lamps have separate lists because their columns do not line up exactly: the lamp
    // is 11 to the right of the first knob but only 4 to the right of the last.
    const int knobX[8] = {104, 158, 214, 268, 326, 377, 433, 489};
    const int lampX[8] = {115, 169, 223, 277, 331, 385, 439, 493};
    for (int v = 0; v < 8; ++v)
    {
        // Every voice has its own knob style as well as its own id: voice 7 uses style 17 and id
        // 2104.
        expected.push_back(knob(10 + v, 2097 + v, knobX[v], 243));
        expected.push_back({"lamp", 5, -1, lampX[v], 365, 18, 18, false});
    }
    const auto rows = dumpPanel(about);
    expectSameRows(rows, expected);
    // The window is its picture's size, and that picture holds every widget.
    const Artwork::Picture* back = Artwork::findPicture(2000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(about.getWidth(), back->width);
    EXPECT_EQ(about.getHeight(), back->height);
    for (const Row& r : rows)
    {
        // Right and bottom edges may touch the window's limits but not pass them.
        EXPECT_LE(r.x + r.w, about.getWidth()) << r;
        EXPECT_LE(r.y + r.h, about.getHeight()) << r;
    }
}

// The layout table's sizes are the style tables' (the legends are placed from them).
TEST(FrontPanelLayout, LayoutSizesAreThoseOfTheStyleTables)
{
    using namespace PanelLayout;
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(sliderSize(i).w, QuorGuiInterface::getSliderStyle(i)->width) << i;
        EXPECT_EQ(sliderSize(i).h, QuorGuiInterface::getSliderStyle(i)->height) << i;
        // A style may hold a negative step count where the layout table gives 0, so negative
        // counts are raised to 0 before comparing.
        EXPECT_EQ(sliderSteps(i), std::max(0, QuorGuiInterface::getSliderStyle(i)->steps)) << i;
    }
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ(knobSize(i).w, QuorGuiInterface::getKnobStyle(i)->width) << i;
        EXPECT_EQ(knobSize(i).h, QuorGuiInterface::getKnobStyle(i)->height) << i;
    }
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ(switchSize(i).w, QuorGuiInterface::getSwitchStyle(i)->width) << i;
        EXPECT_EQ(switchSize(i).h, QuorGuiInterface::getSwitchStyle(i)->height) << i;
    }
    for (int i = 0; i < 29; ++i)
    {
        AButtonStyle* s = QuorGuiInterface::getButtonStyle(i);
        // The style is dereferenced just below, so a missing one has to end the test here.
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(buttonSize(i).w, s->width) << i;
        EXPECT_EQ(buttonSize(i).h, s->height) << i;
    }
}

// Every printed legend and title lies inside its panel and over no control, and no two overlap;
// every control that sets something is labelled, by its own legend or by its column's heading.
TEST(FrontPanelLayout, LegendsLabelEveryControlInsideThePanelOverNoControl)
{
    using namespace PanelLayout;
    Artwork::Fonts fonts;
    std::string error;
    // The boxes of the printed texts are measured with these fonts; without them there is nothing
    // to compare.
    ASSERT_TRUE(fonts.load(juce::File(QUORX_ARTWORK_FONT_DIR), error)) << error;
    // Each area is given in the coordinates in which its texts and widgets are placed. The about
    // window is a window of its own, so its area starts at 0,0.
    const struct Case
    {
        const char* what;
        Panel panel;
        Rect area;
    } cases[] = {
        {"multi strip", Panel::multi, kMultiArea},
        {"modulation panel", Panel::modulation, kModulationArea},
        {"voice panel", Panel::voice, kVoiceArea},
        {"keyboard panel", Panel::keyboard, kKeyboardArea},
        {"about window", Panel::about, {0, 0, kAboutWidth, kAboutHeight}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Placed> widgets;
        // All widgets are collected first because every text is compared with every one of them,
        // and they are gone through once more for the legend check.
        forEachWidget(c.panel, [&](const Placed& w) { widgets.push_back(w); });
        const auto texts = Artwork::Panels::printedTexts(c.panel, fonts);
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            const auto& t = texts[i];
            const Rect box{t.box.getX(), t.box.getY(), t.box.getWidth(), t.box.getHeight()};
            EXPECT_TRUE(box.inside(c.area)) << '"' << t.text << "\" at " << box.x << "," << box.y;
            for (const Placed& w : widgets)
            {
                // The hit zone is invisible: text may lie there.
                if (w.kind == Kind::hitZone)
                    continue;
                EXPECT_FALSE(box.intersects(w.rect))
                    << '"' << t.text << "\" covers the control " << w.id << " at " << w.rect.x << "," << w.rect.y;
            }
            // Starting at i + 1 compares each pair once and never a text with itself.
            for (std::size_t j = i + 1; j < texts.size(); ++j)
            {
                const auto& u = texts[j];
                EXPECT_FALSE(t.box.intersects(u.box)) << '"' << t.text << "\" and \"" << u.text << "\" overlap";
            }
        }
        // Labelled: every parameter control, except the matrix and the strip's slots and zones,
        // whose columns carry headings, and the buttons whose pictures carry their names.
        for (const Placed& w : widgets)
        {
            const bool headed = c.panel == Panel::multi || c.panel == Panel::modulation;
            const bool named = w.kind == Kind::button && c.panel == Panel::keyboard;
            // Kinds that set no parameter need no legend, and neither does a button with id 1.
            // Other buttons do, unless their panel is exempt: the about window's button 0 must
            // have one.
            const bool bare = w.kind == Kind::keyboard || w.kind == Kind::hitZone || w.kind == Kind::lamp ||
                              w.kind == Kind::fan || w.kind == Kind::text || (w.kind == Kind::button && w.id == 1);
            if (!headed && !named && !bare)
            {
                // Both parts are needed: a legend with no side to stand on would not be printed
                // next to its control.
                EXPECT_TRUE(w.legend != nullptr && w.side != Side::none) << "control " << w.id << " has no legend";
            }
        }
    }
}

// Every parameter the front panel edits has a control bound to it, on some panel.
TEST(FrontPanelLayout, EveryParameterOfThePanelHasAControl)
{
    GeneratedPictures pictures;
    Bridges b;
    // All five panels stay alive until the end of the test, so their registrations are counted
    // together. An id passes if it has a listener on any one of them.
    QuorVoicePanel voice(&b.instrument, &b.gui);
    QuorModulationPanel modulation(&b.instrument, &b.gui);
    QuorKeyboardPanel keyboard(&b.instrument, &b.gui);
    QuorPanelMulti multi(&b.instrument, &b.gui);
    QuorAboutWindow about(&b.instrument, &b.gui);
    std::set<int> ids;
    // Voice ids 0..61 except 50 and 51 (no parameter), the further block 1000..1043 except the
    // line switches without a control (1002, 1012), globals 496..547, performance ids of the
    // slots, zones, arpeggiator, pedals, effects, bend and tuning, and the settings.
    auto add = [&](int from, int to)
    {
        for (int id = from; id <= to; ++id)
            ids.insert(id);
    };
    add(0, 49);
    add(52, 61);
    add(1000, 1001);
    add(1003, 1011);
    add(1013, 1043);
    add(496, 547);
    add(2000, 2059);
    add(2061, 2087);
    add(2089, 2092);
    add(2097, 2108);
    // The ids without a listener are gathered before anything is reported, so one run names them
    // all instead of only the first.
    std::set<int> missing;
    for (int id : ids)
        // A control registers with the GUI bridge for its id; the strip's patch and mode buttons
        // (2000..2007, 2089) and its receptor count too.
        if (b.gui.getListenerCount(id) == 0)
            missing.insert(id);
    // 2088 is the trap door's: the modulation panel listens to it.
    EXPECT_GE(b.gui.getListenerCount(2088), 1u);
    std::ostringstream list;
    for (int id : missing)
        list << id << ' ';
    EXPECT_TRUE(missing.empty()) << "no control for: " << list.str();
}
} // namespace
