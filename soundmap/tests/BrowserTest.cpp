// The sound-map browser without a display: the map plane and its shapes, the minimap, the bar and
// the instrument filter, the preset list and the browser's history, zoom, views and snapshots,
// all on a cache file read from a data folder of the test's own.
#include "BrowserTestKit.h"
#include "CPresetBrowser.h"
#include "JuceGuiEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

using soundmap_test::MapLibrary;
using soundmap_test::MapPreset;

namespace
{
// Both component arguments are c, so p and down are relative to c. The last constructor argument
// marks the event as a drag whenever the two points differ, so a plain press or release passes p
// alone.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods,
                         juce::Point<float> down = {-1, -1})
{
    // A default argument cannot refer to p, so a negative x stands for "pressed where the mouse is
    // now". A press point left of the component therefore cannot be expressed with this helper.
    if (down.x < 0)
        down = p;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, down, now, 1, p != down);
}

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

// Records the entries it is given instead of loading them. The tests compare the stored pointers
// with addresses inside the cache, so identity counts and not equal contents.
struct Selector : IPresetSelector
{
    std::vector<const CPresetCacheEntry*> chosen;
    int reloads = 0;
    void selectPreset(const CPresetCacheEntry* e) override { chosen.push_back(e); }
    void forceReloading() override { ++reloads; }
};

// Collects the bar's action messages.
struct Commands : juce::ActionListener
{
    juce::StringArray received;
    void actionListenerCallback(const juce::String& m) override { received.add(m); }
};

// Fakes held keys for code that reads JUCE's global modifier state. The destructor resets to no
// modifiers at all, not to the earlier value, so two of these must not be nested.
struct ScopedModifiers
{
    explicit ScopedModifiers(juce::ModifierKeys m) { juce::ModifierKeys::currentModifiers = m; }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

// The float argument selects the constructor that takes alpha from 0 to 1. Colours are compared
// whole, so an equal RGB with a different alpha would still fail the test.
juce::Colour shapeColour(int r, int g, int b)
{
    return juce::Colour((juce::uint8)r, (juce::uint8)g, (juce::uint8)b, 0.7f);
}

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}
} // namespace

// --- map view ---------------------------------------------------------------------------------
TEST(MapView, ZoomPlacesShapesAndSizesThePlane)
{
    // The half in 300.5 makes rounding visible: the bounds must truncate, giving y = 300 at zoom
    // 1.
    MapLibrary library({{"One", 1, 100.0f, 300.5f}, {"Two", 2, 1000.0f, 10.0f}});
    CPresetMapComponent map(&library.support);
    ASSERT_EQ(map.getButtons().size(), 2u);
    EXPECT_EQ(map.getBounds(), juce::Rectangle<int>(0, 0, 1024, 1024));
    EXPECT_EQ(map.getButtons()[0]->getBounds(), juce::Rectangle<int>(100, 300, 16, 16));
    EXPECT_EQ(map.getButtons()[0]->getTooltip(), "One");

    // A shape is 16 pixels times the zoom, truncated and capped at 32; the plane is 1024 times the
    // zoom, truncated and not capped. At 1.7 that gives 27 (from 27.2) and 1740 (from 1740.8),
    // while at 5.0 the shape stays at 32 on a plane of 5120.
    const struct
    {
        float zoom;
        int shape, plane;
    } cases[] = {{0.5f, 8, 512}, {2.0f, 32, 2048}, {5.0f, 32, 5120}, {1.7f, 27, 1740}, {1.0f, 16, 1024}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        map.setZoomFactor(c.zoom);
        EXPECT_EQ(map.getWidth(), c.plane);
        EXPECT_EQ(map.getHeight(), c.plane);
        // Positions must come from the stored map coordinates at each step: 300.5 gives 510 at
        // zoom 1.7 (from 510.85). If they were scaled from the previous, already truncated bounds,
        // the error would add up, and the last case, back at zoom 1, would show it.
        const auto& b = *map.getButtons()[0];
        EXPECT_EQ(b.getBounds(),
                  juce::Rectangle<int>((int)(c.zoom * 100.0f), (int)(c.zoom * 300.5f), c.shape, c.shape));
        EXPECT_FLOAT_EQ(b.getZoomFactor(), c.zoom);
    }
}

TEST(MapView, MissingCacheGivesAnEmptyPlaneThatIgnoresPresses)
{
    MapLibrary library({});
    // The library object has set up its folder by now, so the file is taken away before the
    // component is built and tries to read it.
    std::filesystem::remove(library.product / library.support.getDefPresetCacheFName().toStdString());
    CPresetMapComponent map(&library.support);
    EXPECT_TRUE(map.getButtons().empty());
    map.mouseDown(mouseAt(map, {10, 10}, kLeft));
    EXPECT_TRUE(library.support.loaded.empty());
}

TEST(MapView, ShapesAndColoursByCategory)
{
    // There are six shapes for twelve instruments, chosen by the number modulo 6: 7 gives 1, the
    // same square as instrument 1. The colour is what tells such pairs apart.
    EXPECT_EQ(PresetMapButton::shapeIndex(7), 1);
    EXPECT_EQ(PresetMapButton::baseColour(7), shapeColour(144, 144, 46));
    EXPECT_EQ(PresetMapButton::glowColour(7), shapeColour(255, 255, 0));
    EXPECT_EQ(PresetMapButton::baseColour(11), shapeColour(143, 54, 121));
    EXPECT_EQ(PresetMapButton::glowColour(10), shapeColour(25, 0, 255));

    // Painted at 32 px: where each shape covers the box and where it leaves it empty.
    const struct
    {
        int instrument;
        // A negative outside x means there is no empty point to check, as for the square, which
        // fills its whole box.
        juce::Point<int> inside, outside;
    } cases[] = {
        {0, {16, 16}, {2, 2}},   // ellipse: corners empty
        {7, {4, 4}, {-1, -1}},   // square: corners filled
        {2, {16, 6}, {3, 28}},   // triangle down: bottom tip only
        {3, {16, 27}, {3, 3}},   // triangle up
        {4, {16, 16}, {2, 2}},   // diamond
        {5, {16, 16}, {16, 2}},  // bar: nothing in the top rows
        {11, {16, 16}, {16, 2}}, // 11 mod 6 = 5
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.instrument);
        PresetMapButton b{juce::String("b")};
        b.setInstrument(c.instrument);
        b.setSize(32, 32);
        // The last argument clears the image to transparent, so an alpha of 0 later proves that
        // nothing was painted at that point.
        juce::Image image(juce::Image::ARGB, 32, 32, true);
        {
            // The inner block ends the Graphics object before the pixels are read, so that its
            // drawing is finished by then.
            juce::Graphics g(image);
            b.paintButton(g, false, false);
        }
        // The shape colours are translucent (0.7 of 255 is about 178), so the check asks for
        // clearly covered and not for opaque.
        EXPECT_GT((int)pixel(image, c.inside.x, c.inside.y).getAlpha(), 100);
        if (c.outside.x >= 0)
        {
            EXPECT_EQ((int)pixel(image, c.outside.x, c.outside.y).getAlpha(), 0)
                << c.outside.x << "," << c.outside.y;
        }
    }
    // The red outline of a highlighted shape, grey otherwise (left edge of the square).
    for (bool on : {false, true})
    {
        PresetMapButton b{juce::String("b")};
        b.setInstrument(1);
        b.setSize(32, 32);
        b.setToggleState(on, juce::dontSendNotification);
        juce::Image image(juce::Image::ARGB, 32, 32, true);
        {
            juce::Graphics g(image);
            b.paintButton(g, false, false);
        }
        const auto edge = pixel(image, 1, 16);
        // Comparing with on covers both directions in one line: red has to be there when the shape
        // is toggled on and absent when it is off.
        EXPECT_EQ(on, edge.getRed() > 200 && edge.getGreen() < 60) << edge.toString();
    }
}

TEST(MapView, NearestFourInSlotOrderAndTiesDoNotReplace)
{
    // Centres at x + 8: distances from (508, 508) in map units.
    MapLibrary library({{"A", 1, 500, 400},   // 100
                        {"B", 1, 500, 600},   // 100
                        {"C", 1, 500, 300},   // 200 (farthest)
                        {"D", 1, 600, 500},   // 100
                        {"E", 1, 300, 500},   // 200: same as C, must not replace it
                        {"F", 1, 1000, 1000}, // far away
                        {"G", 2, 520, 520}}); // nearest of all, but hidden below
    CPresetMapComponent map(&library.support);
    // Bit n of the mask stands for instrument n. This leaves instrument 1 visible and hides G,
    // whose centre (528, 528) is only about 28 units from the point and would otherwise take a
    // slot.
    map.updateInstVisibility(1 << 1);
    const CPresetCacheEntry* e[4];
    juce::Point<float> p[4];
    EXPECT_EQ(map.findNearestPresets(508, 508, e, p), 4);
    const auto& entries = map.getPresetCache().getEntries();
    // The result is not sorted by distance. The first four visible entries fill the slots in cache
    // order, and a later one takes the place of the farthest only when it is strictly nearer. E,
    // at 200, equals C and so changes nothing.
    EXPECT_EQ(e[0], &entries[0]);
    EXPECT_EQ(e[1], &entries[1]);
    EXPECT_EQ(e[2], &entries[2]);
    EXPECT_EQ(e[3], &entries[3]);
    EXPECT_EQ(p[2], juce::Point<float>(508, 308));

    // A nearer one replaces the farthest; at zoom 2 the point and centres are in plane pixels.
    map.updateInstVisibility(4095);
    // Zoom 2 doubles the positions and makes the shapes 32 wide, so a centre lies at 2x + 16. For
    // G that is 1040 + 16 = 1056, about 57 pixels from (1016, 1016), while C is 400 away and gives
    // up slot 2. The other slots keep their entries.
    map.setZoomFactor(2.0f);
    EXPECT_EQ(map.findNearestPresets(1016, 1016, e, p), 4);
    EXPECT_EQ(e[2], &entries[6]);
    EXPECT_EQ(p[2], juce::Point<float>(1056, 1056));
}

TEST(MapView, PressLoadsTheNearestAndStartsTheMorph)
{
    {
        MapLibrary library({{"Alone", 1, 100, 100}, {"Hidden", 3, 200, 200}});
        CPresetMapComponent map(&library.support);
        map.updateInstVisibility(1 << 1);
        // With the mask applied just one preset is left, and there is nothing to blend it with.
        // The press must then load nothing, send nothing and start no drag.
        map.mouseDown(mouseAt(map, {150, 150}, kLeft));
        EXPECT_TRUE(library.support.loaded.empty());
        EXPECT_TRUE(library.support.chunksSet.empty());
        EXPECT_FALSE(map.isDragging());
    }
    MapLibrary library({{"Left", 1, 100, 100}, {"Right", 3, 300, 100}, {"Hidden", 5, 200, 120}});
    CPresetMapComponent map(&library.support);
    map.updateInstVisibility((1 << 1) | (1 << 3));
    // The visible centres are (108, 108) and (308, 108), so 92 and 108 pixels away. The hidden
    // one, centred on (208, 128), is nearer than both and must still be passed over. Loading
    // follows slot order, which is cache order here.
    map.mouseDown(mouseAt(map, {200, 108}, kLeft));
    EXPECT_EQ(library.support.loaded, (std::vector<int>{MapLibrary::idOf(0), MapLibrary::idOf(1)}));
    EXPECT_TRUE(map.getButtons()[0]->getToggleState());
    EXPECT_TRUE(map.getButtons()[1]->getToggleState());
    EXPECT_FALSE(map.getButtons()[2]->getToggleState());
    EXPECT_EQ(map.getSlotEntry(0), &map.getPresetCache().getEntries()[0]);
    // Two presets fill slots 0 and 1; the slots without a neighbour are null, so code that walks
    // over the four has to check each one.
    EXPECT_EQ(map.getSlotEntry(2), nullptr);
    // The slots hold what the instrument loaded; the blend went to the instrument.
    EXPECT_FLOAT_EQ(map.getSlotRecord(1).floatAt(ParamFloatIndex(0)), 0.01f);
    EXPECT_TRUE(map.isDragging());
    // The press alone already sends one blended sound, before the mouse has moved.
    EXPECT_EQ(library.support.chunksSet.size(), 1u);
    map.mouseUp(mouseAt(map, {200, 108}, kLeft));
    EXPECT_TRUE(map.isArrowShown());
}

TEST(MapView, ClickOnAShapeSelectsItsPreset)
{
    MapLibrary library({{"One", 1, 100, 100}});
    CPresetMapComponent map(&library.support);
    Selector selector;
    map.getButtons()[0]->triggerClick(); // without a selector: nothing
    // triggerClick posts the click instead of running it. The queue has to be emptied before the
    // selector is set, or this first click would reach the selector and the count below would be
    // 2.
    soundmap_test::dispatchPendingMessages();
    map.setPresetSelector(&selector);
    map.getButtons()[0]->triggerClick();
    soundmap_test::dispatchPendingMessages();
    ASSERT_EQ(selector.chosen.size(), 1u);
    EXPECT_EQ(selector.chosen[0], &map.getPresetCache().getEntries()[0]);
    EXPECT_TRUE(library.support.loaded.empty()); // the browser loads it, not the plane
}

TEST(MapView, MaskHidesAndHighlightShowsAgain)
{
    MapLibrary library({{"A", 1, 10, 10}, {"B", 2, 50, 50}, {"C", 7, 90, 90}});
    CPresetMapComponent map(&library.support);
    map.updateInstVisibility(0);
    for (const auto& b : map.getButtons())
        EXPECT_FALSE(b->isVisible());
    // The array may contain null entries, as it does when fewer than four neighbours were found;
    // they are skipped.
    const CPresetCacheEntry* chosen[] = {&map.getPresetCache().getEntries()[2], nullptr};
    // Highlighting makes a shape visible even though the mask hides its instrument, so a chosen
    // preset can be seen under any filter. A, which is not in the array, stays hidden.
    map.highlightPresets(chosen, 2, true);
    EXPECT_FALSE(map.getButtons()[0]->isVisible());
    EXPECT_TRUE(map.getButtons()[2]->isVisible());
    EXPECT_TRUE(map.getButtons()[2]->getToggleState());
    map.highlightPresets(chosen, 2, false);
    map.updateInstVisibility(1 << 2);
    EXPECT_TRUE(map.getButtons()[1]->isVisible());
    EXPECT_FALSE(map.getButtons()[2]->isVisible());
}

TEST(MapView, QuadrantSearchTakesTheNearestOfEachQuadrant)
{
    MapLibrary library({{"S", 1, 500, 600},
                        {"E", 1, 600, 500},
                        {"N", 1, 500, 420},
                        {"W", 2, 400, 500},
                        {"W2", 1, 450, 500}});
    CPresetMapComponent map(&library.support);
    map.updateInstVisibility(1 << 1);
    // The result index is the direction from the point: 0 below, 1 right, 2 above, 3 left. W is
    // both hidden by the mask and farther away than W2 (100 against 50), so W2 wins in v and in a.
    const CPresetCacheEntry *v[4], *a[4];
    juce::Point<float> vp[4], ap[4];
    map.findNearestPresetsUsingRegion(500, 500, v, vp, a, ap);
    const auto& entries = map.getPresetCache().getEntries();
    EXPECT_EQ(v[0], &entries[0]); // dy > |dx|: below
    EXPECT_EQ(v[1], &entries[1]);
    EXPECT_EQ(v[2], &entries[2]);
    EXPECT_EQ(v[3], &entries[4]); // the nearer visible one on the left
    EXPECT_EQ(a[3], &entries[4]);
    // The points handed back here are the presets' own map positions. findNearestPresets differs:
    // it returns shape centres, 8 units further right and down at zoom 1.
    EXPECT_EQ(vp[1], juce::Point<float>(600, 500));
}

// --- navigator ----------------------------------------------------------------------------------
TEST(Navigator, FractionsSnapshotDragAndMarker)
{
    MapLibrary library({{"One", 1, 512, 256}});
    CMapViewport viewport;
    // The viewport owns the component, since setViewedComponent is called with true, and deletes
    // it; the test must not. The navigator is declared last and so is destroyed before the
    // viewport and the map it looks at.
    auto* map = new CPresetMapComponent(&library.support);
    viewport.setViewedComponent(map, true);
    viewport.setBounds(0, 0, 512, 512);
    map->setZoomFactor(2.0f);
    CMapNavigator navigator(&viewport);
    navigator.setBounds(0, 0, 128, 128);

    // The snapshot waits 500 ms after a resize; the timer takes it.
    EXPECT_TRUE(navigator.isTimerRunning());
    EXPECT_EQ(navigator.getTimerInterval(), 500);
    // Calling the callback by hand stands in for the wait, so the test needs neither a running
    // message loop nor half a second.
    navigator.timerCallback();
    EXPECT_FALSE(navigator.isTimerRunning());
    ASSERT_TRUE(navigator.getSnapshot().isValid());
    // The whole plane, at the minimap's scale.
    EXPECT_EQ(navigator.getSnapshot().getWidth(), 128);
    EXPECT_EQ(navigator.getSnapshot().getHeight(), 128);
    EXPECT_EQ(navigator.getSnapshot().getPixelAt(10, 10), juce::Colour(0xffdadae1));
    // The shape at (512, 256) of the map, (1024, 512) of the plane at zoom 2.
    EXPECT_NE(navigator.getSnapshot().getPixelAt(65, 33), juce::Colour(0xffdadae1));

    viewport.setViewPosition(512, 256);
    // Scroll bars may take space from the 512 pixels, so the size comes from the viewport and is
    // not written as a number.
    const float w = (float)viewport.getViewWidth(), h = (float)viewport.getViewHeight();
    EXPECT_EQ(navigator.getViewFractions(), juce::Rectangle<float>(0.25f, 0.125f, w / 2048, h / 2048));
    // The view starts at (512, 256), which is (32, 16) on the minimap. The left edge itself counts
    // as inside and the pixel before it does not.
    EXPECT_TRUE(navigator.isPointInsideCurrentViewArea(32, 16));
    EXPECT_FALSE(navigator.isPointInsideCurrentViewArea(31, 16));

    // The red rectangle, dragged far past either edge, stays inside the plane.
    const struct
    {
        float dx, dy;
        int x, y;
    } drags[] = {{1000, 1000, 2048 - (int)w, 2048 - (int)h}, {-1000, -1000, 0, 0}, {16, 8, 768, 384}};
    for (const auto& d : drags)
    {
        SCOPED_TRACE(d.dx);
        // Each case needs the same start, because a drag is measured from where the view was at
        // the press.
        viewport.setViewPosition(512, 256);
        // The press is 8 and 4 pixels inside the rectangle. Its corner must not jump to the mouse,
        // so the navigator has to work with the distance dragged and not with the mouse position.
        navigator.mouseDown(mouseAt(navigator, {40, 20}, kLeft));
        EXPECT_TRUE(navigator.isDragging());
        navigator.mouseDrag(mouseAt(navigator, {40 + d.dx, 20 + d.dy}, kLeft, {40, 20}));
        EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(d.x, d.y));
        navigator.mouseUp(mouseAt(navigator, {40 + d.dx, 20 + d.dy}, kLeft, {40, 20}));
        EXPECT_FALSE(navigator.isDragging());
    }
    // A press outside the rectangle starts no drag.
    viewport.setViewPosition(0, 0);
    navigator.mouseDown(mouseAt(navigator, {120, 120}, kLeft));
    EXPECT_FALSE(navigator.isDragging());

    // The painted rectangle: red at its left edge, the snapshot elsewhere.
    viewport.setViewPosition(1024, 1024);
    const auto image = soundmap_test::paintOf(navigator);
    // The view at (1024, 1024) puts the rectangle's left edge at x = 64. A height of 80 is about
    // the middle of that edge, away from the corners.
    const auto edge = image.getPixelAt(64, 80);
    EXPECT_GT(edge.getRed(), edge.getGreen() + 60) << edge.toString();

    // The marker: hidden until a preset is shown, 9 x 9 at the preset's place on the minimap.
    auto& marker = navigator.getMarker();
    EXPECT_FALSE(marker.isVisible());
    navigator.highlightPreset(&map->getPresetCache().getEntries()[0]);
    EXPECT_TRUE(marker.isVisible());
    // The place comes from map coordinates, independent of the zoom: 512 and 256 out of 1024 give
    // 64 and 32 out of 128. The marker has its top left corner there and is not centred on it.
    EXPECT_EQ(marker.getBounds(), juce::Rectangle<int>(64, 32, 9, 9));
    EXPECT_TRUE(marker.getToggleState());
    EXPECT_EQ(marker.getInstrument(), 1);
    navigator.highlightPreset(nullptr);
    EXPECT_FALSE(marker.isVisible());
}

TEST(Navigator, WithoutViewportPaintsBlackAndIgnoresTheMouse)
{
    CMapNavigator navigator;
    navigator.setBounds(0, 0, 64, 64);
    // The timer may fire while there is no viewport. The callback has to return without a
    // snapshot, and painting then falls back to plain black.
    navigator.timerCallback();
    EXPECT_FALSE(navigator.getSnapshot().isValid());
    const auto image = soundmap_test::paintOf(navigator);
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colours::black);
    navigator.mouseDown(mouseAt(navigator, {0, 0}, kLeft));
    EXPECT_FALSE(navigator.isDragging());
}

// --- bar and filter -----------------------------------------------------------------------------
TEST(BrowserBar, ButtonsSendTheirCommands)
{
    CPresetBrowserBar bar;
    Commands commands;
    bar.addActionListener(&commands);
    // A new bar has both history buttons disabled and the tools button hidden, so they are put
    // into their usable state before the clicks.
    bar.enableAction("<", true);
    bar.enableAction(">", true);
    bar.getToolsButton()->setVisible(true);

    // Snapshot buttons 0 to 3 stand for W, N, S and E. Without Shift they send the upper-case
    // command and with Shift the lower-case one, whether the plain or the lit button is pressed.
    // The history and list rows with Shift set show that those buttons ignore it.
    const struct
    {
        juce::Button* button;
        bool shift;
        const char* command;
    } cases[] = {
        {bar.getPrevButton(), false, "<"},   {bar.getNextButton(), true, ">"},
        {bar.getSnapButton(0), false, "FW"}, {bar.getSnapButton(0), true, "fw"},
        {bar.getSnapButton(1), false, "FN"}, {bar.getSnapButton(2), true, "fs"},
        {bar.getSnapButton(3), false, "FE"}, {bar.getLitButton(3), true, "fe"},
        {bar.getLitButton(1), false, "FN"},  {bar.getMapButton(), false, "SM"},
        {bar.getListButton(), true, "SL"},   {bar.getMorpherButton(), false, "SMo"},
        {bar.getToolsButton(), false, "T"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        commands.received.clear();
        {
            // Shift is released again before the queue runs. The command must therefore be chosen
            // at the moment of the click; reading the keys on delivery would turn "fw" into "FW".
            ScopedModifiers mods(c.shift ? juce::ModifierKeys::shiftModifier : 0);
            bar.buttonClicked(c.button);
        }
        EXPECT_TRUE(commands.received.isEmpty()); // posted, not sent during the click
        soundmap_test::dispatchPendingMessages();
        EXPECT_EQ(commands.received, juce::StringArray(c.command));
    }
    bar.removeActionListener(&commands);
}

TEST(BrowserBar, BoundsTooltipsAndStartState)
{
    CPresetBrowserBar bar;
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 0, 640, 30));
    const struct
    {
        juce::Component* c;
        const char* name;
        juce::Rectangle<int> bounds;
        const char* tooltip;
    } cases[] = {
        {bar.getPrevButton(), "prev", {7, 5, 38, 23}, "Load previous preset from navigation history"},
        {bar.getNextButton(), "next", {44, 5, 38, 23}, "Load next preset in navigation history"},
        {bar.getSnapButton(0), "snap W", {262, 5, 38, 23}, "Save current preset to snapshot memory #1"},
        {bar.getSnapButton(1), "snap N", {299, 5, 38, 23}, "Save current preset to snapshot memory #2"},
        {bar.getSnapButton(2), "snap S", {336, 5, 38, 23}, "Save current preset to snapshot memory #3"},
        {bar.getSnapButton(3), "snap E", {373, 5, 38, 23}, "Save current preset to snapshot memory #4"},
        {bar.getLitButton(0),
         "snap W",
         {262, 5, 38, 23},
         "Load preset from snapshot memory #1 (press \"Shift\" key to save)"},
        {bar.getLitButton(3),
         "snap E",
         {373, 5, 38, 23},
         "Load preset from snapshot memory #4 (press \"Shift\" key to save)"},
        {bar.getToolsButton(), "tool", {446, 2, 24, 24}, ""},
        {bar.getMapButton(), "show map", {521, 5, 38, 23}, "Show presets using a map"},
        {bar.getListButton(), "show list", {558, 5, 38, 23}, "Show presets using a traditional list"},
        {bar.getMorpherButton(), "show morpher", {595, 5, 38, 23}, "Show preset morpher view"},
        {bar.getNameField(), "preset", {87, 7, 137, 19}, "Current preset name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c->getName(), c.name);
        EXPECT_EQ(c.c->getBounds(), c.bounds);
        // juce::Component has no getTooltip, so the cast goes across to the tooltip base class. A
        // row added to the table must be a component that derives from it, otherwise the cast
        // gives null and this line dereferences it.
        EXPECT_EQ(dynamic_cast<juce::SettableTooltipClient*>(c.c)->getTooltip(), c.tooltip);
    }
    EXPECT_FALSE(bar.getPrevButton()->isEnabled());
    EXPECT_FALSE(bar.getNextButton()->isEnabled());
    EXPECT_FALSE(bar.getToolsButton()->isVisible());
    EXPECT_EQ(bar.getPresetName(), "<preset>");
    EXPECT_TRUE(bar.getNameField()->isReadOnly());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(bar.getLitButton(i)->isVisible());
        EXPECT_TRUE(bar.getSnapButton(i)->isVisible());
    }
    // The lit buttons lie over the plain ones.
    EXPECT_GT(bar.getIndexOfChildComponent(bar.getLitButton(0)),
              bar.getIndexOfChildComponent(bar.getSnapButton(3)));

    // Lighting shows the lit button on top of the plain one, which stays visible below. The
    // command picks the button: "FS" is index 2.
    bar.toggleAction("FS", true);
    EXPECT_TRUE(bar.getLitButton(2)->isVisible());
    bar.toggleAction("fs", false); // only the load commands
    EXPECT_TRUE(bar.getLitButton(2)->isVisible());
    bar.enableAction("FN", false);
    EXPECT_FALSE(bar.getSnapButton(1)->isEnabled());
    // The loop below allows just three disabled children: the North button switched off above and
    // the two history buttons that start that way.
    bar.enableAction("ZI", false); // not a bar button: nothing changes
    for (auto* c : bar.getChildren())
        EXPECT_TRUE(c->isEnabled() || c == bar.getSnapButton(1) || c == bar.getPrevButton() ||
                    c == bar.getNextButton());
    bar.setPresetName("Deep Pad");
    EXPECT_EQ(bar.getPresetName(), "Deep Pad");

    // The bar's picture is drawn, not left to the grey fill.
    const auto image = soundmap_test::paintOf(bar);
    // The point lies above the name field, which starts at y = 7, and to the right of the history
    // buttons, so it shows the bar's own background.
    EXPECT_NE(image.getPixelAt(150, 2), juce::Colour(0xff8c8c8c));
}

TEST(InstrumentFilter, MaskFollowsTheButtons)
{
    CInstSelectorComponent filter;
    filter.setBounds(0, 0, 128, 336);
    // No real mask is -1, so a listener that was never called cannot be mistaken for one that
    // reported 0.
    int changes = 0, lastMask = -1;
    struct Listener : juce::ChangeListener
    {
        std::function<void()> f;
        void changeListenerCallback(juce::ChangeBroadcaster*) override { f(); }
    } listener;
    // The mask is read inside the callback, so the test also proves that the filter has updated
    // its mask before it notifies the listeners.
    listener.f = [&] { ++changes, lastMask = filter.getMask(); };
    filter.addChangeListener(&listener);

    EXPECT_EQ(filter.getMask(), 4095);
    EXPECT_TRUE(filter.getNoneButton()->isVisible());
    auto click = [&](juce::Button* b, bool shift)
    {
        // Here the modifiers must last until the queue has run. triggerClick only posts the click,
        // and the button looks at the keys when the message is delivered. Emptying the queue each
        // time also keeps the notifications of two clicks apart.
        ScopedModifiers mods(shift ? juce::ModifierKeys::shiftModifier : 0);
        b->triggerClick();
        soundmap_test::dispatchPendingMessages();
    };

    // The none and all buttons share one place, and just one of them is visible at a time.
    // Clearing the mask swaps in the all button, so the next click there brings everything back.
    click(filter.getNoneButton(), false);
    EXPECT_EQ(lastMask, 0);
    EXPECT_FALSE(filter.getNoneButton()->isVisible());
    EXPECT_TRUE(filter.getAllButton()->isVisible());
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(filter.getToggle(i)->getToggleState());

    click(filter.getToggle(5), false); // only FM, the all button stays
    EXPECT_EQ(lastMask, 1 << 5);
    EXPECT_FALSE(filter.getNoneButton()->isVisible());

    click(filter.getToggle(5), false);
    EXPECT_EQ(lastMask, 0);

    click(filter.getAllButton(), false);
    EXPECT_EQ(lastMask, 4095);
    EXPECT_TRUE(filter.getNoneButton()->isVisible());

    // The mask is full before this click. Shift does not toggle the one button but replaces the
    // whole selection, so the result is 1 << 2 = 4.
    click(filter.getToggle(2), true); // Shift on Bass: Bass alone
    EXPECT_EQ(lastMask, 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(filter.getToggle(i)->getToggleState(), i == 2);
    click(filter.getToggle(2), true); // Shift again: still Bass alone
    EXPECT_EQ(lastMask, 4);
    // Six clicks were made and each gave one notification, including the last, which left the mask
    // as it was.
    EXPECT_EQ(changes, 6);

    // Layout, names and the legends.
    const struct
    {
        int i;
        const char *name, *text, *tip;
    } rows[] = {{0, "none button", "Other", "Hide/Show Other Presets"},
                {2, "bass button", "Bass", "Hide/Show Bass Presets"},
                {8, "sequence button", "Sequence", "Hide/Show Sequence/Arp Presets"},
                {11, "kbd button", "Keyboard", "Hide/Show Keyboard Presets"}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(filter.getToggle(r.i)->getName(), r.name);
        EXPECT_EQ(filter.getToggle(r.i)->getButtonText(), r.text);
        EXPECT_EQ(filter.getToggle(r.i)->getTooltip(), r.tip);
        // Rows are 24 pixels high from y = 8, so row 11 ends at 296, above the all/none button at
        // 307. A legend is 12 high and starts 6 pixels into its row, which centres it.
        EXPECT_EQ(filter.getToggle(r.i)->getBounds(), juce::Rectangle<int>(8, 8 + 24 * r.i, 112, 24));
        EXPECT_EQ(filter.getLegend(r.i)->getBounds(), juce::Rectangle<int>(107, 14 + 24 * r.i, 12, 12));
        EXPECT_EQ(filter.getLegend(r.i)->getInstrument(), r.i);
    }
    EXPECT_EQ(filter.getAllButton()->getBounds(), juce::Rectangle<int>(42, 307, 38, 23));
    EXPECT_EQ(filter.getNoneButton()->getBounds(), juce::Rectangle<int>(42, 307, 38, 23));
    filter.removeChangeListener(&listener);
}

// --- list ---------------------------------------------------------------------------------------
namespace
{
// The list works on pointers to the library's support, the cache and the snapshot array, so these
// are declared as members of the same object. The presets have mixed-case names and authors, and
// each column sorts them in a different order.
struct ListFixture
{
    MapLibrary library{{{"b_low", 3, 0, 0, "Zed"},
                        {"B_upper", 0, 0, 0, "alpha"},
                        {"a_first", 7, 0, 0, "Mid"},
                        {"c_last", 11, 0, 0, "Bank"}}};
    CPresetCache cache;
    CPresetListComponent list{&library.support};
    const CPresetCacheEntry* snapshots[4] = {};
    Selector selector;

    ListFixture()
    {
        cache.loadCache(library.support.getDefPresetCacheFName().toRawUTF8(), &library.support.specific);
        list.setPresetSelector(&selector);
        list.setSnapshots(snapshots);
        list.setPresetCache(&cache);
    }
    const CPresetCacheEntry* entry(int k) const { return &cache.getEntries()[(size_t)k]; }
    // Joins one column from top to bottom, so that a single comparison checks the texts, their
    // order and the number of rows.
    std::string column(int c)
    {
        juce::StringArray out;
        for (int r = 0; r < list.getNumRows(); ++r)
            out.add(list.cellText(r, c));
        return out.joinIntoString("|").toStdString();
    }
};
} // namespace

TEST(PresetList, ColumnsNamesAndSnapshots)
{
    ListFixture f;
    auto& header = f.list.getTable().getHeader();
    ASSERT_EQ(header.getNumColumns(true), 4);
    const struct
    {
        int id;
        const char* title;
        int width;
    } columns[] = {{1, "Name", 235}, {2, "Instrument", 80}, {3, "Author", 125}, {4, "Snap", 60}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(header.getColumnIdOfIndex(i, true), columns[i].id);
        EXPECT_EQ(header.getColumnName(columns[i].id), columns[i].title);
        EXPECT_EQ(header.getColumnWidth(columns[i].id), columns[i].width);
    }
    // Nothing has been sorted yet, so the rows follow the cache: instruments 3, 0, 7 and 11.
    EXPECT_EQ(f.column(2), "Lead|Other|Perc.|Keyboard");
    EXPECT_EQ(f.column(3), "Zed|alpha|Mid|Bank");
    EXPECT_STREQ(CPresetListComponent::kInstrumentNames[4], "Efx");
    EXPECT_STREQ(CPresetListComponent::kInstrumentNames[8], "Sequence");

    // A preset without a snapshot shows two spaces and not an empty text, so its cell is as long
    // as "*2".
    EXPECT_EQ(f.column(4), "  |  |  |  ");
    // The array is indexed North, East, South, West, but the digits shown count the bar's buttons,
    // W, N, S, E from 1. Index 0 thus reads "*2" and index 3 "*1". The list reads the array
    // itself, so a write here shows up without another call.
    f.snapshots[0] = f.entry(0); // North: 2
    f.snapshots[3] = f.entry(1); // West: 1
    f.snapshots[1] = f.entry(2); // East: 4
    f.snapshots[2] = f.entry(2); // and South: North, East, South, West order picks East
    EXPECT_EQ(f.column(4), "*2|*1|*4|  ");
}

TEST(PresetList, SortsByEveryColumn)
{
    ListFixture f;
    f.snapshots[2] = f.entry(3); // South: 3
    f.snapshots[3] = f.entry(0); // West: 1
    const struct
    {
        int column;
        bool forwards;
        std::vector<const char*> names;
    } cases[] = {
        {1, true, {"B_upper", "a_first", "b_low", "c_last"}}, // byte-wise: upper case first
        {1, false, {"c_last", "b_low", "a_first", "B_upper"}},
        {2, true, {"B_upper", "b_low", "a_first", "c_last"}}, // Other (0) first
        {3, true, {"Bank", "Mid", "Zed", "alpha"}},
        {4, true, {"*", "*", "*1", "*3"}}, // no snapshot first, then West, South
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << c.forwards);
        f.list.sortOrderChanged(c.column, c.forwards);
        // Column and direction share one number: the sign is the direction and the magnitude the
        // column id. This works because ids start at 1.
        EXPECT_EQ(f.list.getSortKey(), c.forwards ? c.column : -c.column);
        ASSERT_EQ(f.list.getNumRows(), 4);
        for (int r = 0; r < 4; ++r)
        {
            // A sort by instrument is checked through the names, because it goes by number (0, 3,
            // 7, 11) and the displayed words would look unsorted. For column 4 the first two
            // expected texts are placeholders: those presets tie, and their order between
            // themselves is not checked.
            const int col = c.column == 4 ? 4 : (c.column == 3 ? 3 : 1);
            const auto text = f.list.cellText(r, col);
            EXPECT_EQ(text.toStdString(), c.column == 4 && r < 2 ? "  " : c.names[(size_t)r]);
        }
    }
}

TEST(PresetList, MaskCurrentRowAndSelection)
{
    ListFixture f;
    f.list.sortOrderChanged(1, false);
    // Dropping all the rows first makes the next mask rebuild them from the cache. The chosen
    // order must survive that: c_last, b_low, B_upper, without a_first, whose instrument 7 is
    // filtered out.
    f.list.updateInstVisibility(0);
    EXPECT_EQ(f.list.getNumRows(), 0);
    f.list.updateInstVisibility((1 << 0) | (1 << 3) | (1 << 11));
    EXPECT_EQ(f.column(1), "c_last|b_low|B_upper"); // still sorted backwards

    f.list.highlightPreset(f.entry(0)); // "b_low", row 1
    EXPECT_EQ(f.list.getTable().getSelectedRow(), 1);
    EXPECT_TRUE(f.selector.chosen.empty()); // highlighting never selects again

    f.list.selectedRowsChanged(1); // the current row: nothing
    f.list.selectedRowsChanged(7); // out of range: nothing
    f.list.selectedRowsChanged(-1);
    EXPECT_TRUE(f.selector.chosen.empty());
    // This goes through the table, which reports the new row to the list. The list then hands
    // c_last to the selector and makes it the current entry.
    f.list.getTable().selectRow(0); // as a click does
    ASSERT_EQ(f.selector.chosen.size(), 1u);
    EXPECT_EQ(f.selector.chosen[0], f.entry(3));
    EXPECT_EQ(f.list.getCurrentEntry(), f.entry(3));

    // A filtered-out preset stays current but takes no row.
    f.list.highlightPreset(f.entry(2));
    EXPECT_EQ(f.list.getTable().getSelectedRow(), 0);

    // The current row is painted inverted: filled with the text colour.
    f.list.highlightPreset(f.entry(1)); // "B_upper", row 2
    f.list.setBounds(0, 0, 512, 512);
    const auto image = soundmap_test::paintOf(f.list);
    // Three pixels below the top of the third row. At x = 400 the point is in the Author column,
    // which runs from 315 to 440, and to the right of the short author text, so it shows the fill
    // and not a letter.
    const int rowY = f.list.getTable().getHeaderHeight() + 2 * f.list.getTable().getRowHeight() + 3;
    const auto text = f.list.findColour(juce::ListBox::textColourId);
    EXPECT_EQ(image.getPixelAt(400, rowY), text);
    // The row above must keep its normal background, which rules out a list filled with the text
    // colour all over.
    EXPECT_NE(image.getPixelAt(400, rowY - f.list.getTable().getRowHeight()), text);
}

TEST(PresetList, WithoutCacheHasNoRows)
{
    // A list with neither support nor cache has to survive every call made here, including a sort
    // with nothing to sort and a null highlight.
    CPresetListComponent list(nullptr);
    EXPECT_EQ(list.getNumRows(), 0);
    list.sortOrderChanged(2, true);
    list.highlightPreset(nullptr);
    EXPECT_EQ(list.getNumRows(), 0);
}

// --- browser ------------------------------------------------------------------------------------
namespace
{
// The library is declared before the browser and so outlives it, as the browser keeps using its
// support.
struct BrowserFixture
{
    MapLibrary library{
        {{"A", 1, 100, 100}, {"B", 2, 200, 200}, {"C", 3, 300, 300}, {"D", 4, 400, 400}, {"E", 5, 500, 500}}};
    std::unique_ptr<CPresetBrowser> browser = std::make_unique<CPresetBrowser>(&library.support);

    // Building the browser may leave messages in the queue. They are delivered here, so that later
    // dispatches in a test carry just what the test itself caused.
    BrowserFixture() { soundmap_test::dispatchPendingMessages(); }
    // Entries come from the browser's own map cache, because the browser is compared by pointer;
    // an equal entry from another cache would not match.
    const CPresetCacheEntry* entry(int k) const
    {
        return &browser->getMap().getPresetCache().getEntries()[(size_t)k];
    }
    // Returns a copy, oldest entry first. A test can keep it and compare it with the history after
    // further commands.
    std::vector<const CPresetCacheEntry*> back() const
    {
        const auto& h = browser->getBackHistory();
        return {h.begin(), h.end()};
    }
    std::vector<const CPresetCacheEntry*> forward() const
    {
        const auto& h = browser->getForwardHistory();
        return {h.begin(), h.end()};
    }
};
} // namespace

TEST(Browser, LayoutAndStart)
{
    BrowserFixture f;
    auto& b = *f.browser;
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(0, 0, 640, 542));
    EXPECT_EQ(b.getName(), "Preset Browser");
    // The right-hand column is stacked without gaps: the minimap ends at 30 + 128 = 158, the
    // slider at 182, the zoom buttons at 205 and the filter at 541. The map, list and morpher
    // share one place, so just one of them may be visible.
    const struct
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {&b.getBar(), {0, 0, 640, 30}},
        {&b.getViewport(), {0, 30, 512, 512}},
        {&b.getList(), {0, 30, 512, 512}},
        {&b.getMorpher(), {0, 30, 512, 512}},
        {&b.getNavigator(), {512, 30, 128, 128}},
        {&b.getZoomSlider(), {512, 158, 128, 24}},
        {&b.getZoomButton(0), {512, 182, 34, 23}},
        {&b.getZoomButton(3), {608, 182, 34, 23}},
        {&b.getFilter(), {512, 205, 128, 336}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.c->getBounds(), c.bounds) << c.c->getName();
    // The all/none button sits inside the window, at rows 512 to 535.
    EXPECT_LE(b.getFilter().getY() + b.getFilter().getNoneButton()->getBottom(), b.getHeight());
    EXPECT_TRUE(b.getViewport().isVisible());
    EXPECT_FALSE(b.getList().isVisible());
    EXPECT_FALSE(b.getMorpher().isVisible());
    EXPECT_DOUBLE_EQ(b.getZoomSlider().getValue(), 1.0);
    EXPECT_EQ(b.getZoomSlider().getTooltip(), "Map Zoom Factor");
    EXPECT_EQ(b.getNavigator().getViewedViewport(), &b.getViewport());
    EXPECT_EQ(b.getList().getNumRows(), 5);
    EXPECT_EQ(b.getMap().getPresetSelector(), &b);
}

TEST(Browser, HistoryBackForwardAndSelect)
{
    BrowserFixture f;
    auto& b = *f.browser;
    const auto *A = f.entry(0), *B = f.entry(1), *C = f.entry(2), *D = f.entry(3);
    // With no current preset yet, the first selection has nothing to put into the history. That is
    // why three selections leave two entries.
    b.selectPreset(A);
    b.selectPreset(B);
    b.selectPreset(C);
    EXPECT_EQ(f.back(), (std::vector<const CPresetCacheEntry*>{A, B}));
    EXPECT_TRUE(b.getBar().getPrevButton()->isEnabled());
    EXPECT_FALSE(b.getBar().getNextButton()->isEnabled());
    EXPECT_EQ(f.library.support.loaded.size(), 3u);

    b.selectPreset(C); // the current one: neither loaded again nor recorded
    EXPECT_EQ(f.library.support.loaded.size(), 3u);
    EXPECT_EQ(f.back().size(), 2u);

    // Going back takes B off the end of the back history and moves C, the current one, to the
    // forward history. B is loaded into the instrument again, but nothing new is recorded.
    b.actionListenerCallback("<");
    EXPECT_EQ(b.getCurrentEntry(), B);
    EXPECT_EQ(f.back(), (std::vector<const CPresetCacheEntry*>{A}));
    EXPECT_EQ(f.forward(), (std::vector<const CPresetCacheEntry*>{C}));
    EXPECT_TRUE(b.getBar().getNextButton()->isEnabled());
    EXPECT_EQ(f.library.support.loaded.back(), B->id);
    // Shown everywhere: map highlight, minimap marker, list row, bar name.
    EXPECT_TRUE(b.getMap().buttonFor(B)->getToggleState());
    EXPECT_FALSE(b.getMap().buttonFor(C)->getToggleState());
    EXPECT_TRUE(b.getNavigator().getMarker().isVisible());
    EXPECT_EQ(b.getList().getCurrentEntry(), B);
    EXPECT_EQ(b.getBar().getPresetName(), "B");

    b.actionListenerCallback(">");
    EXPECT_EQ(b.getCurrentEntry(), C);
    b.actionListenerCallback("<");
    // At this point B is current, with A behind it and C ahead. A fresh selection records B and
    // drops the forward history, as C no longer follows from D.
    b.selectPreset(D);
    EXPECT_TRUE(f.forward().empty());
    EXPECT_EQ(f.back(), (std::vector<const CPresetCacheEntry*>{A, B}));
    EXPECT_FALSE(b.getBar().getNextButton()->isEnabled());

    // "<" with an empty back history does nothing and leaves it disabled.
    b.actionListenerCallback("<");
    b.actionListenerCallback("<");
    // The first two steps lead from D to B and then A; this third one finds the history empty.
    b.actionListenerCallback("<");
    EXPECT_EQ(b.getCurrentEntry(), A);
    EXPECT_FALSE(b.getBar().getPrevButton()->isEnabled());

    // A map click and a list selection both reach the history.
    b.getMap().buttonFor(f.entry(4))->triggerClick();
    soundmap_test::dispatchPendingMessages();
    EXPECT_EQ(b.getCurrentEntry(), f.entry(4));
    // f.back() copies the history and the second back() takes its newest entry. A is there because
    // it was current when E was clicked.
    EXPECT_EQ(f.back().back(), A);
}

TEST(Browser, ExternalPresetsAreShownWithoutLoading)
{
    BrowserFixture f;
    auto& b = *f.browser;
    // The instrument already plays this preset, so the browser shows it and must not load it a
    // second time.
    b.externalLoadPreset(MapLibrary::idOf(3));
    EXPECT_EQ(b.getCurrentEntry(), f.entry(3));
    EXPECT_TRUE(f.library.support.loaded.empty());
    b.externalLoadPreset(MapLibrary::idOf(40)); // not in the cache
    EXPECT_EQ(b.getCurrentEntry(), f.entry(3));
    EXPECT_TRUE(f.back().empty());
}

TEST(Browser, ZoomCommandsClampAndKeepTheViewCentred)
{
    BrowserFixture f;
    auto& b = *f.browser;
    auto& viewport = b.getViewport();
    // ZI and ZO move by 1 and are held between 0.5 and 5: 1.0 - 1 would be 0 and becomes 0.5, and
    // 4.5 + 1 becomes 5.0. ZA sets 1.0. ZF sets 0.5, where the plane of 512 pixels just fits the
    // view. Each step starts from the zoom the previous one left.
    const struct
    {
        const char* command;
        double zoom;
    } steps[] = {{"ZO", 0.5}, {"ZO", 0.5}, {"ZI", 1.5}, {"ZI", 2.5}, {"ZI", 3.5},
                 {"ZI", 4.5}, {"ZI", 5.0}, {"ZI", 5.0}, {"ZA", 1.0}, {"ZF", 0.5}};
    for (const auto& s : steps)
    {
        b.actionListenerCallback(s.command);
        EXPECT_DOUBLE_EQ(b.getZoomSlider().getValue(), s.zoom) << s.command;
        EXPECT_FLOAT_EQ(b.getMap().getZoomFactor(), (float)s.zoom);
        EXPECT_EQ(b.getMap().getWidth(), (int)(1024 * s.zoom));
    }
    // At zoom 2, centre the view on map point (600, 300), then zoom in: the same point stays in
    // the middle of the view.
    b.actionListenerCallback("ZA");
    // The synchronous notification applies the zoom before the next line runs; otherwise the view
    // position would be set on a plane of the old size.
    b.getZoomSlider().setValue(2.0, juce::sendNotificationSync);
    const int half = viewport.getViewWidth() / 2;
    // Map point (600, 300) lies at (1200, 600) at zoom 2 and at (1800, 900) at zoom 3. Half the
    // view is subtracted each time, because a view position is its top left corner.
    viewport.setViewPosition(1200 - half, 600 - half);
    b.actionListenerCallback("ZI");
    EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(1800 - half, 900 - half));
    // From the far corner (where the viewport itself stops the view) the centre is kept too.
    viewport.setViewPosition(3072, 3072);
    const int corner = viewport.getViewPositionX();
    // The centre as a fraction of the plane, carried over to the 4096 pixels of zoom 4. For a view
    // 500 wide the corner is 2572 and the centre 2822, which becomes 3762 and a position of 3512,
    // below the limit of 3584.
    const float centre = (corner + viewport.getViewWidth() * 0.5f) / 3072.0f;
    b.actionListenerCallback("ZI");
    EXPECT_EQ(viewport.getViewPosition(),
              juce::Point<int>(std::min((int)(centre * 4096) - half, 4096 - 512),
                               std::min((int)(centre * 4096) - half, 4096 - 512)));
    b.actionListenerCallback("ZF");
    EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(0, 0));

    // The zoom buttons send the same commands.
    b.getZoomButton(1).triggerClick();
    soundmap_test::dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(b.getZoomSlider().getValue(), 1.5);
    b.getZoomButton(0).triggerClick();
    soundmap_test::dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(b.getZoomSlider().getValue(), 0.5);
}

TEST(Browser, ViewsSnapshotsAndFilter)
{
    BrowserFixture f;
    auto& b = *f.browser;
    b.actionListenerCallback("SL");
    EXPECT_TRUE(b.getList().isVisible());
    EXPECT_FALSE(b.getViewport().isVisible());

    b.actionListenerCallback("FN"); // nothing shown yet: nothing stored
    EXPECT_EQ(b.countSnapshots(), 0);
    EXPECT_FALSE(b.getBar().getLitButton(1)->isVisible());

    b.selectPreset(f.entry(0));
    b.actionListenerCallback("FN"); // empty slot: stores A, lights North
    // North has a different number in each place: snapshot and morpher slot 0, bar button 1, and
    // digit 2 in the list.
    EXPECT_EQ(b.getSnapshot(0), f.entry(0));
    EXPECT_TRUE(b.getBar().getLitButton(1)->isVisible());
    EXPECT_EQ(b.getMorpher().getSlotEntry(0), f.entry(0));
    EXPECT_EQ(b.getList().cellText(0, 4), "*2");

    b.selectPreset(f.entry(1));
    // The copy is taken after B was selected. Recalling a snapshot must leave it unchanged, even
    // though the current preset goes from B to A and one more load takes place.
    const auto back = f.back();
    const size_t loads = f.library.support.loaded.size();
    b.actionListenerCallback("FN"); // set: loads A, history untouched
    EXPECT_EQ(b.getCurrentEntry(), f.entry(0));
    EXPECT_EQ(f.back(), back);
    EXPECT_EQ(f.library.support.loaded.size(), loads + 1);

    b.selectPreset(f.entry(2));
    b.actionListenerCallback("fn"); // store: overwrites
    EXPECT_EQ(b.getSnapshot(0), f.entry(2));
    // West is snapshot 3 but bar button 0. North and West now both hold C: storing the same preset
    // twice fills two slots.
    b.actionListenerCallback("fw");
    EXPECT_EQ(b.getSnapshot(3), f.entry(2));
    EXPECT_TRUE(b.getBar().getLitButton(0)->isVisible());

    b.actionListenerCallback("SMo"); // two snapshots: the morph pad
    EXPECT_TRUE(b.getMorpher().isVisible());
    EXPECT_FALSE(b.getList().isVisible());
    b.actionListenerCallback("SM");
    EXPECT_TRUE(b.getViewport().isVisible());
    EXPECT_FALSE(b.getMorpher().isVisible());
    b.actionListenerCallback("XYZ"); // unknown: nothing
    EXPECT_TRUE(b.getViewport().isVisible());

    // The bar's own clicks arrive as posted commands.
    b.getBar().getListButton()->triggerClick();
    soundmap_test::dispatchPendingMessages();
    EXPECT_TRUE(b.getList().isVisible());

    // The filter reaches the map and the list.
    b.getFilter().getNoneButton()->triggerClick();
    soundmap_test::dispatchPendingMessages();
    EXPECT_EQ(b.getList().getNumRows(), 0);
    // The list is in front at this moment, but isVisible reports a component's own flag and not
    // its parent's, so the map's shapes can still be checked. C is current, and the filter hides
    // its shape as well.
    for (const auto& button : b.getMap().getButtons())
        EXPECT_FALSE(button->isVisible());
}

TEST(Browser, ForceReloadingClosesAfterTheEventReturned)
{
    BrowserFixture f;
    int closes = 0;
    // Closing goes to a callback that the test sets later. It has to be set before any close
    // message is delivered, as calling an empty std::function throws.
    struct Support : soundmap_test::FakeSoundMapSupport
    {
        std::function<void()> onClose;
        void closeSoundMap() override { onClose(); }
    };
    // The browser's own support is the fixture's; closeSoundMap goes through a support that
    // deletes the browser, as the editor does.
    Support support;
    // Sharing the fixture's data lets the second browser find the same cache file. The fixture
    // must stay alive as long, because its library provides the folder.
    support.specific = f.library.support.specific;
    auto browser = std::make_unique<CPresetBrowser>(&support);
    support.onClose = [&]
    {
        ++closes;
        // Destroys the browser from inside the call it made to its support. After closeSoundMap
        // returns, the browser must not touch its own members any more.
        browser.reset();
    };
    // The caller may be one of the browser's own children, still in the middle of an event, so the
    // close is posted and not made at once.
    browser->forceReloading();
    EXPECT_EQ(closes, 0); // not from inside the caller
    ASSERT_NE(browser, nullptr);
    soundmap_test::dispatchPendingMessages();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(browser, nullptr);

    // A browser gone before the message arrives closes nothing.
    browser = std::make_unique<CPresetBrowser>(&support);
    browser->forceReloading();
    // The posted message is still in the queue when its browser goes away. It has to notice this
    // on delivery; if it did not, it would use a deleted object or raise the count to 2.
    browser.reset();
    soundmap_test::dispatchPendingMessages();
    EXPECT_EQ(closes, 1);
}
