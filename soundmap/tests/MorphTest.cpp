// Morphing on the compass pad: the blend of the snapshots at the pointer, the press, drag and
// release rules, the arrows, the pad's picture and the snapshot dump.
#include "CMorpherComponent.h"
#include "FakeSoundMapSupport.h"
#include "JuceGuiEnvironment.h"
#include "TestDataRoot.h"

#include <cmath>
#include <cstring>

using soundmap_test::FakeSoundMapSupport;

namespace
{
// These ids stand for different ways of blending, so one press on the pad can show all of them
// side by side in a single record.
constexpr int kMean = 0;     // weighted mean
constexpr int kNearest = 50; // voice slot 50: nearest snapshot
constexpr int kRounded = 1;  // made a rounded mean by the test
constexpr int kGlobal = 520; // an automatable global parameter

// strncpy pads a short name with zeros up to the last byte but one and leaves that last byte as
// the default entry has it, so the names used here end properly.
CPresetCacheEntry entry(int id, int instrument, const char* name, float x = 0, float y = 0)
{
    CPresetCacheEntry e;
    e.id = id;
    e.instrument = instrument;
    e.x = x;
    e.y = y;
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}

float valueOf(const ParamProgramme& record, int id)
{
    return record.floatAt(ParamFloatIndex(id));
}

// A pad with snapshots north (slot 0) and south (slot 2), taken the way the browser takes them:
// the instrument holds the sound when the slot is filled.
struct TwoSnapshotPad
{
    FakeSoundMapSupport support;
    CPresetCacheEntry north = entry(1001001, 3, "Lead North", 100, 100);
    CPresetCacheEntry south = entry(1001002, 2, "Bass South", 400, 500);
    // Declared last, so it is destroyed first: the pad was given a pointer to support, which must
    // outlive it.
    std::unique_ptr<CMorpherComponent> pad;

    // The order matters: support.current must hold a sound before updatePreset fills a slot from
    // it. North gets low values (0.2, nearest 0.1) and south high ones (0.8, nearest 0.9), so a
    // result tells which slot it came from and in what share.
    TwoSnapshotPad()
    {
        // One id is forced to method 2 and the others keep their real method, so rounding can be
        // tested beside the plain mean.
        support.methodOverride = [](int id)
        { return id == kRounded ? 2 : SoundMapSupportImpl::instrumentMorphingMethod(id); };
        pad = std::make_unique<CMorpherComponent>(&support);
        support.current = FakeSoundMapSupport::recordWith(
            {{kMean, 0.2f}, {kNearest, 0.1f}, {kRounded, 0.2f}, {kGlobal, 0.2f}});
        // Set for north alone; the next recordWith replaces the whole record, so this text marks
        // data that came from slot 0.
        std::strcpy(support.current.programName, "north's name");
        pad->updatePreset(&north, 0);
        support.current = FakeSoundMapSupport::recordWith(
            {{kMean, 0.8f}, {kNearest, 0.9f}, {kRounded, 0.8f}, {kGlobal, 0.8f}});
        pad->updatePreset(&south, 2);
        // Clears the current sound, so the values the tests expect can come only from the records
        // kept in the slots.
        support.current = FakeSoundMapSupport::recordWith({});
    }
};
} // namespace

TEST(Morph, PressBlendsTheSnapshotsAtThePointer)
{
    const struct
    {
        float x, y;
        // The weights are inverse distances to the filled points. At (256, 144), 1/112 against
        // 1/336 is 3 to 1, so the mean is 0.75 * 0.2 + 0.25 * 0.8 = 0.35, which rounds to 0. At
        // (256, 400) the south's share is 368/448, giving 0.2 + 0.6 * 0.8214 = 0.692857, which
        // rounds to 1. An exact 0.5 rounds up.
        float mean, nearest, rounded;
    } cases[] = {
        {256, 256, 0.5f, 0.1f, 1.0f},      // 224 from both: equal weights, the lower slot wins a tie
        {256, 144, 0.35f, 0.1f, 0.0f},     // 112 and 336 away: weights 1/112 and 1/336
        {256, 400, 0.692857f, 0.9f, 1.0f}, // 368 and 80 away: nearer the south
        {256, 32, 0.2f, 0.1f, 0.0f},       // on the north point: that snapshot, up to a tiny share
        {256, 480, 0.8f, 0.9f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // A fresh pad per case, so chunksSet[0] is the record of this press.
        TwoSnapshotPad pad;
        pad.pad->morphPress({c.x, c.y});
        ASSERT_EQ(pad.support.chunksSet.size(), 1u);
        const auto& set = pad.support.chunksSet[0];
        // The mean is computed and needs a tolerance; the nearest value is copied and the rounded
        // one is whole, so those two must match exactly.
        EXPECT_NEAR(valueOf(set, kMean), c.mean, 1e-5f);
        EXPECT_EQ(valueOf(set, kNearest), c.nearest);
        EXPECT_EQ(valueOf(set, kRounded), c.rounded);
        // Outside the walk, the record is the first filled slot's.
        EXPECT_STREQ(set.programName, "north's name");
    }
}

TEST(Morph, PressSetsTheWholeRecordUnderTheProcessLock)
{
    TwoSnapshotPad pad;
    pad.pad->morphPress({256, 144});
    // One entry of value 1 means one setChunk call, made while the lock was held once; the zero
    // count after it shows the lock was given back.
    ASSERT_EQ(pad.support.lockDuringSetChunk, (std::vector<int>{1}));
    EXPECT_EQ(pad.support.lockCount(), 0);
    EXPECT_TRUE(pad.support.liveSets.empty());
    EXPECT_TRUE(pad.pad->isDragging());
    // Bit i stands for slot i: bits 0 and 2 are the filled north and south.
    EXPECT_EQ(pad.pad->getArrows().getMask(), 0b0101);
    EXPECT_TRUE(pad.pad->getArrows().isVisible());
}

TEST(Morph, DragSendsOnlyTheAutomatableParametersWithoutTheLock)
{
    TwoSnapshotPad pad;
    pad.pad->morphPress({256, 144});
    pad.pad->morphDrag({256, 256});
    // Still the one record from the press: a drag adds no whole-record call.
    EXPECT_EQ(pad.support.chunksSet.size(), 1u);
    ASSERT_EQ(pad.support.liveSets.size(), 549u);
    int expected = 0;
    // Ids must come as 0, 1, 2 up to 548 without gaps or repeats, which also lets the lines below
    // use an id as an index.
    for (const auto& [id, v] : pad.support.liveSets)
        ASSERT_EQ(id, expected++);
    // The pointer is now 224 from both points, so 0.2 and 0.8 meet at 0.5.
    EXPECT_NEAR(pad.support.liveSets[kMean].second, 0.5f, 1e-5f);
    EXPECT_NEAR(pad.support.liveSets[kGlobal].second, 0.5f, 1e-5f);
    EXPECT_EQ(pad.support.lockCount(), 0);
    EXPECT_EQ(pad.pad->getArrows().getCurrentPoint(), juce::Point<float>(256, 256));
}

TEST(Morph, DragWithoutAPressOrAfterAReleaseDoesNothing)
{
    TwoSnapshotPad pad;
    // No press has started a drag yet, so this must send nothing.
    pad.pad->morphDrag({256, 256});
    EXPECT_TRUE(pad.support.liveSets.empty());

    pad.pad->morphPress({256, 144});
    pad.pad->morphRelease();
    EXPECT_FALSE(pad.pad->isDragging());
    EXPECT_FALSE(pad.pad->getArrows().isVisible());
    // The release ended the drag; the single record counted below is from the press before it.
    pad.pad->morphDrag({256, 300});
    EXPECT_TRUE(pad.support.liveSets.empty());
    EXPECT_EQ(pad.support.chunksSet.size(), 1u);
}

TEST(Morph, EverySnapshotEmptyChangesNothing)
{
    FakeSoundMapSupport support;
    CMorpherComponent pad(&support);
    const ParamProgramme before = support.current;
    pad.morphPress({100, 100});
    pad.morphDrag({200, 200});
    pad.morphRelease();
    EXPECT_TRUE(support.chunksSet.empty());
    EXPECT_TRUE(support.liveSets.empty());
    EXPECT_EQ(support.lockCount(), 0);
    EXPECT_FALSE(pad.isArrowShown());
    EXPECT_EQ(std::memcmp(&before, &support.current, sizeof before), 0);

    // The engine alone: no weight above 0 leaves the output as it was (no 0 / 0).
    CMorphEngine engine(&support);
    // The 0.3 would be lost if the engine cleared its output or divided by a zero sum of weights.
    ParamProgramme out = FakeSoundMapSupport::recordWith({{kMean, 0.3f}});
    const ParamProgramme copy = out;
    // Null records stand for empty slots and go with weights of 0.
    ParamProgramme* records[4] = {nullptr, nullptr, nullptr, nullptr};
    const float weights[4] = {0, 0, 0, 0};
    engine.morph(&out, records, weights, 4);
    EXPECT_EQ(std::memcmp(&out, &copy, sizeof out), 0);
}

TEST(Morph, ReleaseLeavesTheArrowUntilTheNextPress)
{
    TwoSnapshotPad pad;
    pad.pad->morphPress({128, 128});
    pad.pad->morphDrag({384, 384});
    pad.pad->morphRelease();
    ASSERT_TRUE(pad.pad->isArrowShown());
    // The arrow's ends are kept as fractions of the 512-pixel pad: 128 / 512 = 0.25 and 384 / 512
    // = 0.75.
    EXPECT_EQ(pad.pad->getArrowStart(), juce::Point<float>(0.25f, 0.25f));
    EXPECT_EQ(pad.pad->getArrowEnd(), juce::Point<float>(0.75f, 0.75f));

    // Cyan along the arrow's second half, where the compass has only greys.
    const auto image = soundmap_test::paintOf(*pad.pad);
    int cyan = 0;
    // The arrow runs down the diagonal from 128 to 384, so x equals y on it. These 80 pixels lie
    // past its middle at 256 and stop short of the tip; more than 60 must be cyan, which leaves
    // room for soft edges.
    for (int k = 300; k < 380; ++k)
    {
        const auto c = image.getPixelAt(k, k);
        cyan += c.getBlue() > 200 && c.getGreen() > 200 && c.getRed() < 80;
    }
    EXPECT_GT(cyan, 60);

    pad.pad->morphPress({256, 256});
    EXPECT_FALSE(pad.pad->isArrowShown());
}

TEST(Morph, InitEmptiesTheSlotsAndResetsTheirRecords)
{
    TwoSnapshotPad pad;
    pad.pad->morphingInit(pad.pad.get(), &pad.support);
    EXPECT_EQ(pad.pad->getSnapshotMask(), 0);
    for (int slot = 0; slot < 4; ++slot)
    {
        // A zero first byte makes each text an empty string.
        auto& record = pad.pad->getSlotRecord(slot);
        EXPECT_EQ(record.controlMapId, 0);
        EXPECT_EQ(record.pathName[0], 0);
        EXPECT_EQ(record.programName[0], 0);
    }
    EXPECT_EQ(pad.pad->getWorkingRecord().pathName[0], 0);
    const auto cursor = CMorpherUtil::arrowMorphImage();
    EXPECT_EQ(cursor.getWidth(), 17);
    // In a picture 17 wide, index 8 is the middle column: opaque there, transparent in the corner.
    EXPECT_EQ(cursor.getPixelAt(8, 8).getAlpha(), 255);
    EXPECT_EQ(cursor.getPixelAt(0, 0).getAlpha(), 0);
}

TEST(CompassPad, SlotsLabelsButtonsAndPicture)
{
    TwoSnapshotPad pad;
    auto& c = *pad.pad;
    EXPECT_EQ(c.getWidth(), 512);
    EXPECT_EQ(c.getHeight(), 512);
    const struct
    {
        // Slots run clockwise from north: north, east, south, west, each point 224 from the centre
        // (256, 256). The button names follow another order (slot 0 is btn2, slot 3 is btn1), so a
        // slot number can't be read from a name.
        juce::Point<float> point;
        juce::Rectangle<int> label, button;
        const char* name;
        bool filled;
    } slots[] = {
        {{256, 32}, {272, 72, 104, 16}, {240, 33, 32, 32}, "Preset Map btn2", true},
        {{480, 256}, {360, 296, 104, 16}, {447, 240, 32, 32}, "Preset Map btn4", false},
        {{256, 480}, {128, 440, 104, 16}, {240, 447, 32, 32}, "Preset Map btn3", true},
        {{32, 256}, {40, 224, 104, 16}, {34, 240, 32, 32}, "Preset Map btn1", false},
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.getSlotPoint(i), slots[i].point);
        EXPECT_EQ(c.getLabel(i)->getBounds(), slots[i].label);
        EXPECT_EQ(c.getButton(i)->getBounds(), slots[i].button);
        EXPECT_EQ(c.getButton(i)->getName(), slots[i].name);
        EXPECT_EQ(c.getButton(i)->isVisible(), slots[i].filled);
    }
    EXPECT_EQ(c.getLabel(0)->getText(), "Lead North");
    EXPECT_EQ(c.getLabel(1)->getText(), "<no preset loaded>");
    EXPECT_EQ(c.getButton(0)->getInstrument(), 3);
    EXPECT_EQ(c.getButton(2)->getInstrument(), 2);

    const auto image = soundmap_test::paintOf(c);
    // The compass covers the white ground; its centre is dark and its north point light.
    EXPECT_LT(image.getPixelAt(10, 10).getBrightness(), 0.3f);
    EXPECT_GT(image.getPixelAt(254, 130).getBrightness(), 0.7f);
    // The filled south slot's button shows the bass colour (23, 23, 106) at its centre.
    const auto bass = image.getPixelAt(256, 463);
    // The pure colour has 83 more blue than red; a margin of 40 allows for shading on the button.
    EXPECT_GT(bass.getBlue(), bass.getRed() + 40);
    // The picture is written only when the variable names a folder, so a normal run leaves no
    // file.
    if (const char* folder = std::getenv("QUORX_TEST_PICTURES"))
    {
        juce::FileOutputStream out(juce::File(folder).getChildFile("compass-pad.png"));
        // A JUCE file stream opens an existing file at its end, so without the rewind and the
        // truncation a new picture would be appended to the old one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
}

TEST(CompassPad, SnapshotButtonsBroadcastTheirCommand)
{
    TwoSnapshotPad pad;
    struct Listener : juce::ActionListener
    {
        juce::StringArray heard;
        void actionListenerCallback(const juce::String& message) override { heard.add(message); }
    } listener;
    pad.pad->addActionListener(&listener);
    for (int slot : {0, 2, 1, 3})
        pad.pad->buttonClicked(pad.pad->getButton(slot));
    // Action messages are posted to the message queue, not delivered inside buttonClicked, so they
    // must be dispatched before the list is checked.
    soundmap_test::dispatchPendingMessages();
    EXPECT_EQ(listener.heard, juce::StringArray({"FN", "FS", "FE", "FW"}));
    // The listener is destroyed before the pad, which must not keep a pointer to it.
    pad.pad->removeActionListener(&listener);
}

TEST(CompassPad, DumpListsThePairsOfFilledSlots)
{
    TwoSnapshotPad pad;
    // The distance is between the entries' map places, not the pad's points: 300 across and 400
    // down give 500.
    EXPECT_EQ(pad.pad->snapshotsDump(), "\n\n\nCouple, Dist. carte\nNorth-South, 500\n");

    CPresetCacheEntry east = entry(1001003, 0, "East", 101, 101);
    pad.pad->updatePreset(&east, 1);
    // Pairs come in slot order with the lower slot first, each pair once. East to south is 299 by
    // 399, whose root prints as 498.6 at six significant digits.
    EXPECT_EQ(pad.pad->snapshotsDump(), "\n\n\nCouple, Dist. carte\nNorth-East, 1.41421\nNorth-South, 500\n"
                                        "East-South, 498.6\n");
}

TEST(Stringify, AppliesOnlyTheNonZeroSettings)
{
    const struct
    {
        // A zero width, precision, format or fill leaves the stream's default, hence six
        // significant digits and a space as fill. In the fixed case precision counts decimals:
        // 3.142 takes 5 of 8 places and three stars fill the rest.
        double v;
        int width, precision;
        std::ios_base::fmtflags format;
        char fill;
        const char* text;
    } cases[] = {
        {500.0, 0, 0, std::ios_base::dec, 0, "500"},
        {1.0 / 3.0, 0, 0, std::ios_base::dec, 0, "0.333333"},
        {1.0 / 3.0, 0, 2, std::ios_base::dec, 0, "0.33"},
        {3.14159, 8, 3, std::ios_base::fixed, '*', "***3.142"},
        {2.5, 6, 0, std::ios_base::fmtflags(), 0, "   2.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringify(c.v, c.width, c.precision, c.format, c.fill), c.text) << c.text;
}
