// The process-wide style tables: every row's pictures, sizes and flags, the choice texts, fonts and
// colours, the pictures the generator draws for them, and the tables' life across bridges.
#include "AButton.h"
#include "AChoice.h"
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "Artwork.h"
#include "QuorGuiInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Stands for "no picture" in the expected rows. It must stay outside the range of real picture
// ids, and the ids listed in the tables below are all positive.
constexpr int kNone = -1;

// Folds a null bitmap into kNone, so one EXPECT_EQ per field covers both "the right picture" and
// "no picture at all". The number is read from the integer member of the resource description, so
// it means something only for a bitmap created from a numeric id.
int pictureId(const CBitmap* bitmap)
{
    return bitmap == nullptr ? kNone : static_cast<int>(bitmap->getResourceDescription().u.id);
}

// Each test starts and ends with no bridge and no table.
class QuorStyles : public ::testing::Test
{
  protected:
    // The tables belong to the process, not to the fixture object, so a fresh fixture alone would
    // still see what an earlier test had built.
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body. The life-cycle test
        // compares absolute counts, and a bridge left over from elsewhere would shift them all.
        ASSERT_EQ(QuorGuiInterface::getRegisterCount(), 0);
        QuorGuiInterface::deleteStyles();
    }
    // Most tests here ask for styles without creating a bridge, so no bridge's destruction would
    // drop the tables they cause to be built; this call does.
    void TearDown() override { QuorGuiInterface::deleteStyles(); }
};

// A row's position is the style index, so reordering rows changes what is asserted. Indexes 3, 6,
// 7 and 8 share pictures 202 and 203 and differ only in steps (0, 3, 5, 6); index 10 alone has a
// background and no highlight.
TEST_F(QuorStyles, SliderRows)
{
    const struct Row
    {
        int background, handle, width, height, a, b, c, d, travel, steps, highlight;
    } rows[] = {
        {kNone, 200, 20, 51, 20, 15, 0, 0, 36, 0, 201},   {kNone, 210, 20, 51, 20, 15, 0, 0, 36, 0, 211},
        {kNone, 204, 20, 51, 20, 15, 0, 0, 36, 0, 205},   {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 0, 203},
        {kNone, 206, 20, 51, 20, 15, 0, 0, 36, 0, 207},   {kNone, 208, 20, 51, 20, 15, 0, 0, 36, 0, 209},
        {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 3, 203},   {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 5, 203},
        {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 6, 203},   {kNone, 200, 20, 51, 20, 15, 0, 0, 36, 4, 201},
        {99001, 99000, 22, 61, 16, 8, 5, 1, 52, 0, kNone}};
    // Ties the literal to the table size at compile time: a style added without its row stops the
    // build, where the loop below would otherwise read past the end of rows.
    static_assert(sizeof rows / sizeof rows[0] == QuorGuiInterface::kNbSliderStyles);
    for (int i = 0; i < QuorGuiInterface::kNbSliderStyles; ++i)
    {
        // Adds the style index to every failure message in this iteration; without it a mismatch
        // would not tell which row it came from.
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        const ASliderStyle* s = QuorGuiInterface::getSliderStyle(i);
        // Fatal, unlike the field checks, because the lines below dereference s. The field checks
        // go on after a mismatch, so one run reports every wrong field of a row.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pictureId(s->background), r.background);
        EXPECT_EQ(pictureId(s->handle), r.handle);
        EXPECT_EQ(pictureId(s->highlight), r.highlight);
        EXPECT_EQ(s->width, r.width);
        EXPECT_EQ(s->height, r.height);
        EXPECT_EQ(s->handleA, r.a);
        EXPECT_EQ(s->handleB, r.b);
        EXPECT_EQ(s->handleC, r.c);
        EXPECT_EQ(s->handleD, r.d);
        EXPECT_EQ(s->travel, r.travel);
        EXPECT_EQ(s->steps, r.steps);
    }
}

// Indexes do not follow picture numbers: style 1 uses 302 and style 2 uses 301. Some pairs differ
// in a single flag: styles 7 and 8 share 228 and 229, styles 4 and 9 share 230 and 231, and in
// each pair only reversed changes.
TEST_F(QuorStyles, KnobRows)
{
    const struct Row
    {
        int strip, width, height, frames;
        bool transparent;
        int highlight;
        bool circularAllowed, reversed;
    } rows[] = {{300, 26, 26, 64, true, kNone, true, false}, {302, 26, 26, 64, true, kNone, true, false},
                {301, 26, 26, 64, true, kNone, true, false}, {220, 21, 30, 64, true, 221, false, true},
                {230, 21, 30, 64, true, 231, false, true},   {222, 21, 30, 64, true, 223, false, true},
                {226, 21, 30, 64, true, 227, false, true},   {228, 21, 30, 64, true, 229, false, true},
                {228, 21, 30, 64, true, 229, false, false},  {230, 21, 30, 64, true, 231, false, false},
                {310, 24, 24, 64, false, kNone, true, true}, {311, 24, 24, 64, false, kNone, true, true},
                {312, 24, 24, 64, false, kNone, true, true}, {313, 24, 24, 64, false, kNone, true, true},
                {314, 24, 24, 64, false, kNone, true, true}, {315, 24, 24, 64, false, kNone, true, true},
                {316, 24, 24, 64, false, kNone, true, true}, {317, 24, 24, 64, false, kNone, true, true}};
    static_assert(sizeof rows / sizeof rows[0] == QuorGuiInterface::kNbKnobStyles);
    for (int i = 0; i < QuorGuiInterface::kNbKnobStyles; ++i)
    {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        const AKnobStyle* s = QuorGuiInterface::getKnobStyle(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pictureId(s->strip), r.strip);
        EXPECT_EQ(pictureId(s->highlight), r.highlight);
        EXPECT_EQ(s->width, r.width);
        EXPECT_EQ(s->height, r.height);
        EXPECT_EQ(s->frames, r.frames);
        EXPECT_EQ(s->transparent, r.transparent);
        EXPECT_EQ(s->circularAllowed, r.circularAllowed);
        EXPECT_EQ(s->reversed, r.reversed);
        // The keyed strips come with the colour key; the plain ones (10..17) draw opaque.
        EXPECT_EQ(s->strip->isTransparencyEnabled(), r.transparent);
    }
}

// Two styles may share a highlight while their strips differ, as indexes 10 and 11 do with 356.
// Positions is the number of states, from 2 up to 5 at index 4.
TEST_F(QuorStyles, SwitchRows)
{
    const struct Row
    {
        int strip, width, height, positions, highlight;
    } rows[] = {{357, 17, 37, 2, 358},   {350, 18, 18, 2, 351},  {362, 19, 19, 2, 363},
                {359, 17, 37, 3, 360},   {364, 17, 18, 5, 365},  {366, 18, 18, 2, 367},
                {503, 23, 9, 2, kNone},  {504, 23, 9, 2, kNone}, {505, 19, 9, 2, kNone},
                {506, 42, 17, 2, kNone}, {353, 26, 58, 2, 356},  {354, 26, 58, 2, 356},
                {355, 22, 58, 2, 370},   {507, 19, 9, 2, kNone}, {349, 69, 27, 2, kNone},
                {352, 69, 27, 2, kNone}, {368, 17, 37, 2, 369}};
    static_assert(sizeof rows / sizeof rows[0] == QuorGuiInterface::kNbSwitchStyles);
    for (int i = 0; i < QuorGuiInterface::kNbSwitchStyles; ++i)
    {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        const ASwitchStyle* s = QuorGuiInterface::getSwitchStyle(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pictureId(s->strip), r.strip);
        EXPECT_EQ(pictureId(s->highlight), r.highlight);
        EXPECT_EQ(s->width, r.width);
        EXPECT_EQ(s->height, r.height);
        EXPECT_EQ(s->positions, r.positions);
        // Holds for every switch style, so it is asserted directly and has no column in Row.
        EXPECT_TRUE(s->transparent);
        // Only index 4, the five-position strip 364, is reversed; the comparison expects false for
        // all the others.
        EXPECT_EQ(s->reversed, i == 4);
    }
}

// The rows are appended in style order, so each push_back must land on its own index. Runs of
// consecutive pictures are generated, and the loop variable n equals the style index being filled.
TEST_F(QuorStyles, ButtonRows)
{
    struct Row
    {
        int strip, width, height, underlay;
    };
    std::vector<Row> rows = {{366, 18, 18, 367}};
    // Gives styles 1 to 11 the pictures 170 to 180.
    for (int n = 1; n <= 11; ++n)
        rows.push_back({169 + n, 18, 18, kNone});
    rows.push_back({181, 21, 18, kNone});
    // Gives styles 13 to 23 the pictures 184 to 194. The offset is 171 here, not 169, because 182
    // and 183 belong to no button style.
    for (int n = 13; n <= 23; ++n)
        rows.push_back({171 + n, 18, 21, kNone});
    rows.push_back({195, 21, 21, kNone});
    // This style and the next have a size but no strip, so a non-null style does not guarantee a
    // picture to draw.
    rows.push_back({kNone, 9, 9, kNone});
    rows.push_back({kNone, 13, 13, kNone});
    rows.push_back({380, 37, 22, kNone});
    rows.push_back({381, 13, 11, kNone});
    // Placeholder whose values are never compared; it keeps the three rows after it at indexes 30
    // to 32.
    rows.push_back({0, 0, 0, 0}); // 29: no style
    rows.push_back({99002, 64, 20, kNone});
    rows.push_back({99003, 13, 13, kNone});
    rows.push_back({99004, 13, 13, kNone});
    // The vector's size is known only at run time, hence no static_assert. It is fatal because the
    // loop indexes rows up to kNbButtonStyles.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(QuorGuiInterface::kNbButtonStyles));
    for (int i = 0; i < QuorGuiInterface::kNbButtonStyles; ++i)
    {
        SCOPED_TRACE(i);
        const AButtonStyle* s = QuorGuiInterface::getButtonStyle(i);
        // Tested before the non-null assertion below, since a null pointer is the expected answer
        // for this one index inside the table.
        if (i == 29)
        {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        const Row& r = rows[static_cast<std::size_t>(i)];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pictureId(s->strip), r.strip);
        EXPECT_EQ(pictureId(s->underlay), r.underlay);
        EXPECT_EQ(s->disabled, nullptr);
        EXPECT_EQ(s->width, r.width);
        EXPECT_EQ(s->height, r.height);
    }
}

TEST_F(QuorStyles, ChoiceTextsFontsAndColours)
{
    // The outer index is the choice style. Entries 3 and 4 start empty and are filled by the loops
    // below. The order of the texts matters, because each is compared with getChoice at the same
    // position.
    std::vector<std::vector<std::string>> texts = {
        {"LFO 1", "LFO 2", "SubOsc", "EG Filter 1", "EG ampl 1", "EG filter 2", "EG ampl 2", "Velocity",
         "After touch", "Ribbon", "Wheel", "Foot Exp", "Keyb.Follow", "Off"},
        {"VCO 1 Freq",  "VCO 1 PW",   "Noise 1 vol", "Noise 2 vol", "VCO 2 Freq",  "VCO 2 PW",
         "HP 1 cut",    "HP 1 res",   "LP 1 cut",    "LP 1 res",    "HP 2 cut",    "HP 2 res",
         "LP 2 cut",    "LP 2 res",   "VCA 1 vol",   "VCA 2 vol",   "Sin 1 vol",   "Sin 2 vol",
         "LFO 1 speed", "LFO 1 vol",  "LFO 2 speed", "LFO 2 vol",   "EG VCF 1 IL", "EG VCF 1 AL",
         "EG VCF 1 A",  "EG VCF 1 D", "EG VCF 1 R",  "EG VCF 2 IL", "EG VCF 2 AL", "EG VCF 2 A",
         "EG VCF 2 D",  "EG VCF 2 R", "EG VCA 1 A",  "EG VCA 1 D",  "EG VCA 1 R",  "EG VCA 2 A",
         "EG VCA 2 D",  "EG VCA 2 R", "Off"},
        {"Z 1", "Z 2", "Z 3", "Z 4", "Off"},
        {},
        {},
        {"Random", "Rotate", "ReAssign", "Reset", "UniLow", "UniHigh", "UniLast"}};
    // Channels are numbered from 1 in the text but from 0 as entries: "Ch 1" is entry 0, "Ch 16"
    // is entry 15, and "Omni" follows as entry 16, which makes 17.
    for (int ch = 1; ch <= 16; ++ch)
        texts[3].push_back("Ch " + std::to_string(ch));
    texts[3].push_back("Omni");
    // Here text and entry number agree, from "0" to "127", giving 128 entries.
    for (int k = 0; k < 128; ++k)
        texts[4].push_back(std::to_string(k));

    // Count and font size per choice style; the two longest-worded lists, 0 and 1, use size 8 and
    // the others size 10.
    const struct Row
    {
        int count;
        long size;
    } rows[] = {{14, 8}, {39, 8}, {5, 10}, {17, 10}, {128, 10}, {7, 10}};
    static_assert(sizeof rows / sizeof rows[0] == QuorGuiInterface::kNbChoiceStyles);
    const CColor green{0, 230, 0, 255};
    const CColor dimGreen{0, 128, 0, 255};
    for (int i = 0; i < QuorGuiInterface::kNbChoiceStyles; ++i)
    {
        SCOPED_TRACE(i);
        const AChoiceStyle* s = QuorGuiInterface::getChoiceStyle(i);
        ASSERT_NE(s, nullptr);
        // The count is settled first, and fatally, so that the loop asks getChoice only for
        // entries that exist.
        ASSERT_EQ(s->getNbChoice(), rows[i].count);
        // Checks this test's own lists against the counts, so a text dropped from the literal
        // above is reported here instead of being read out of range.
        ASSERT_EQ(texts[static_cast<std::size_t>(i)].size(), static_cast<std::size_t>(rows[i].count));
        // EXPECT_STREQ compares characters, where EXPECT_EQ on two C strings would compare
        // addresses. It also reports a null text as a failure without dereferencing it.
        for (int k = 0; k < rows[i].count; ++k)
            EXPECT_STREQ(s->getChoice(k),
                         texts[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)].c_str())
                << "entry " << k;
        EXPECT_EQ(s->font, kNormalFont);
        EXPECT_EQ(s->fontSize, rows[i].size);
        EXPECT_EQ(s->fontStyle, 0);
        EXPECT_EQ(s->enabledColour, green);
        EXPECT_EQ(s->disabledColour, dimGreen);
        EXPECT_EQ(s->background, nullptr);
    }
}

// The count itself is the first index past the end, so passing it catches an off-by-one bound, and
// -1 does the same below zero. The getters answer null and do not clamp, so a caller with an
// unchecked index has to test the result.
TEST_F(QuorStyles, OutsideTheTablesThereIsNoStyle)
{
    EXPECT_EQ(QuorGuiInterface::getSliderStyle(-1), nullptr);
    EXPECT_EQ(QuorGuiInterface::getSliderStyle(QuorGuiInterface::kNbSliderStyles), nullptr);
    EXPECT_EQ(QuorGuiInterface::getKnobStyle(-1), nullptr);
    EXPECT_EQ(QuorGuiInterface::getKnobStyle(QuorGuiInterface::kNbKnobStyles), nullptr);
    EXPECT_EQ(QuorGuiInterface::getSwitchStyle(QuorGuiInterface::kNbSwitchStyles), nullptr);
    EXPECT_EQ(QuorGuiInterface::getButtonStyle(QuorGuiInterface::kNbButtonStyles), nullptr);
    EXPECT_EQ(QuorGuiInterface::getChoiceStyle(-1), nullptr);
    EXPECT_EQ(QuorGuiInterface::getChoiceStyle(QuorGuiInterface::kNbChoiceStyles), nullptr);
}

// Every picture a style names is one the generator draws, with the frame the style cuts from it.
TEST_F(QuorStyles, EveryPictureTheStylesNameIsDrawnAtTheirFrameSize)
{
    // One requirement on the generator: the frame size a style expects and the least number of
    // frames it uses.
    struct Need
    {
        int id, width, height, frames; // width 0: the style does not fix the frame size
    };
    // Requirements are collected first and checked in one loop. Shared pictures appear several
    // times, so every style's demand is checked: 366 comes from both switch 5 and button 0.
    std::vector<Need> needs;
    for (int i = 0; i < QuorGuiInterface::kNbSliderStyles; ++i)
    {
        const ASliderStyle* s = QuorGuiInterface::getSliderStyle(i);
        if (s->background != nullptr)
            needs.push_back({pictureId(s->background), s->width, s->height, 1});
        // Only the background is held to the slider's width and height; the handle and highlight
        // sizes are left open. Every slider row has a handle, so there is no null test here.
        needs.push_back({pictureId(s->handle), 0, 0, 1});
        if (s->highlight != nullptr)
            needs.push_back({pictureId(s->highlight), 0, 0, 1});
    }
    for (int i = 0; i < QuorGuiInterface::kNbKnobStyles; ++i)
    {
        const AKnobStyle* s = QuorGuiInterface::getKnobStyle(i);
        // The strip has to supply every frame of the knob, for example 64 frames of 26 by 26 for
        // style 0, while a highlight is a single frame of the same size.
        needs.push_back({pictureId(s->strip), s->width, s->height, s->frames});
        if (s->highlight != nullptr)
            needs.push_back({pictureId(s->highlight), s->width, s->height, 1});
    }
    for (int i = 0; i < QuorGuiInterface::kNbSwitchStyles; ++i)
    {
        const ASwitchStyle* s = QuorGuiInterface::getSwitchStyle(i);
        // A switch needs one frame per position, so style 4 asks picture 364 for five frames of 17
        // by 18.
        needs.push_back({pictureId(s->strip), s->width, s->height, s->positions});
        if (s->highlight != nullptr)
            needs.push_back({pictureId(s->highlight), s->width, s->height, 1});
    }
    for (int i = 0; i < QuorGuiInterface::kNbButtonStyles; ++i)
    {
        const AButtonStyle* s = QuorGuiInterface::getButtonStyle(i);
        // Passes over index 29, which has no style, and indexes 25 and 26, which have a size but
        // no strip.
        if (s == nullptr || s->strip == nullptr)
            continue;
        // Two frames are required of every button strip, a number the style itself does not carry.
        needs.push_back({pictureId(s->strip), s->width, s->height, 2});
        if (s->underlay != nullptr)
            needs.push_back({pictureId(s->underlay), s->width, s->height, 1});
    }
    for (const Need& n : needs)
    {
        SCOPED_TRACE(n.id);
        const Artwork::Picture* p = Artwork::findPicture(n.id);
        // Fatal because p is dereferenced next, so the first picture unknown to the generator ends
        // the test.
        ASSERT_NE(p, nullptr);
        if (n.width != 0)
        {
            // The generator's width and height describe one frame, not the whole strip, so they
            // compare directly with the style's.
            EXPECT_EQ(p->width, n.width);
            EXPECT_EQ(p->height, n.height);
        }
        // A picture may hold more frames than a style uses; only too few is a failure.
        EXPECT_GE(p->frames, n.frames);
    }
}

// Follows the count of built tables through a full life: none at construction, one more per kind
// on first request, unchanged while a bridge remains, none after the last, then built anew.
TEST_F(QuorStyles, TablesGoWithTheLastBridgeAndComeBackAtTheNextRequest)
{
    // Held by unique_ptr so that each bridge can be destroyed at a chosen point with reset.
    auto first = std::make_unique<QuorGuiInterface>();
    auto second = std::make_unique<QuorGuiInterface>();
    EXPECT_EQ(QuorGuiInterface::getRegisterCount(), 2);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0); // nothing asked yet

    // Kept so that later requests can be compared by address: the same pointer means the table was
    // not rebuilt.
    AKnobStyle* knob = QuorGuiInterface::getKnobStyle(0);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 1);
    // The results are dropped on purpose; each call is made for its side effect of building its
    // own kind of table, taking the total from 1 to 5.
    QuorGuiInterface::getSliderStyle(0);
    QuorGuiInterface::getSwitchStyle(0);
    QuorGuiInterface::getButtonStyle(0);
    QuorGuiInterface::getChoiceStyle(0);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 5);
    EXPECT_EQ(QuorGuiInterface::getKnobStyle(0), knob); // later requests only index

    // With one of two bridges gone the tables must stay, because the remaining one may still hold
    // pointers into them.
    first.reset();
    EXPECT_EQ(QuorGuiInterface::getRegisterCount(), 1);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 5);
    EXPECT_EQ(QuorGuiInterface::getKnobStyle(0), knob);

    // From here on knob points into a deleted table and must not be dereferenced.
    second.reset();
    EXPECT_EQ(QuorGuiInterface::getRegisterCount(), 0);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0);

    auto third = std::make_unique<QuorGuiInterface>();
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0);
    AKnobStyle* again = QuorGuiInterface::getKnobStyle(0);
    ASSERT_NE(again, nullptr);
    // The rebuilt style is recognised by its picture, not by its address: new storage may or may
    // not land where the old table was, so comparing with knob would prove nothing.
    EXPECT_EQ(pictureId(again->strip), 300);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 1);
    // The last bridge clears the tables even when only one of the five kinds was ever built.
    third.reset();
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0);
}
} // namespace
