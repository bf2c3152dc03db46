/*
 * Draws the presets as buttons on a zoomable plane, with a minimap to scroll it, and turns presses
 * on the plane into morphs between nearby presets. CPresetMapComponent loads the cache once and
 * gives each entry a button; entry coordinates stay unzoomed while button bounds are scaled by
 * mZoom. A click on a button goes to the selector; a press beside the buttons loads the nearest
 * visible presets and starts a morph. CMapViewport passes scrolling on to its listeners, such as
 * ViewportNavigator, which keeps the visible area as fractions of the plane. A rebuild goes
 * through menu, confirmation and builder, each continuing in a callback.
 */
#include "CPresetMapComponent.h"

#include "ISoundMapSupport.h"
#include "PresetMapBuilder.h"

#include <algorithm>

// --- PresetMapButton ----------------------------------------------------------------------------
namespace
{
// Colours per instrument and the button outlines, which are drawn in a box of 16 by 16 units. The
// units do not matter to callers, because paintButton scales the path to the button.
struct Tables
{
    juce::Colour base[CPresetCache::kNbInstruments];
    juce::Colour glow[CPresetCache::kNbInstruments];
    juce::Path shapes[PresetMapButton::kNbShapes];

    Tables()
    {
        static const juce::uint8 kBase[][3] = {{50, 50, 50},   {9, 88, 9},     {23, 23, 106}, {122, 21, 21},
                                               {25, 126, 126}, {46, 122, 84},  {45, 84, 122}, {144, 144, 46},
                                               {156, 95, 34},  {120, 160, 80}, {72, 66, 132}, {143, 54, 121}};
        static const juce::uint8 kGlow[][3] = {{50, 50, 50},  {0, 255, 0},   {0, 0, 255},   {255, 0, 0},
                                               {0, 255, 255}, {0, 255, 128}, {0, 128, 255}, {255, 255, 0},
                                               {255, 128, 0}, {128, 255, 0}, {25, 0, 255},  {25, 0, 128}};
        for (int i = 0; i < CPresetCache::kNbInstruments; ++i)
        {
            base[i] = juce::Colour(kBase[i][0], kBase[i][1], kBase[i][2], 0.7f);
            glow[i] = juce::Colour(kGlow[i][0], kGlow[i][1], kGlow[i][2], 0.7f);
        }
        shapes[0].addEllipse(0, 0, 16, 16);
        shapes[1].addRectangle(0, 0, 16, 16);
        shapes[2].addTriangle(0, 0, 16, 0, 8, 16);
        shapes[3].addTriangle(0, 16, 16, 16, 8, 0);
        shapes[4].startNewSubPath(8, 0);
        shapes[4].lineTo(16, 8);
        shapes[4].lineTo(8, 16);
        shapes[4].lineTo(0, 8);
        shapes[4].closeSubPath();
        // A bar 16 wide and 11 high; paintButton keeps the proportions, so it stays flatter than
        // the square of shape 1.
        shapes[5].addRectangle(0, 5, 16, 11);
    }
};

const Tables& tables()
{
    // Built on the first call and kept until the program ends, so shape() can hand out references
    // into it.
    static const Tables t;
    return t;
}

int clampInstrument(int i)
{
    return juce::jlimit(0, CPresetCache::kNbInstruments - 1, i);
}
} // namespace

PresetMapButton::PresetMapButton(const CPresetCacheEntry* entry, int instrument)
    : juce::ShapeButton(entry != nullptr ? juce::String(entry->name) : juce::String(),
                        juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                        juce::Colours::transparentBlack),
      mEntry(entry), mInstrument(instrument)
{
    init();
}

PresetMapButton::PresetMapButton(const juce::String& name)
    : juce::ShapeButton(name, juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                        juce::Colours::transparentBlack)
{
    init();
}

void PresetMapButton::init()
{
    setSize(kBaseSize, kBaseSize);
    if (mEntry != nullptr)
        setTooltip(juce::String::fromUTF8(mEntry->name));
}

int PresetMapButton::getInstrument() const
{
    // The entry's instrument wins. mInstrument counts only for buttons without an entry, such as
    // the minimap marker and the icon of the preset list.
    return mEntry != nullptr ? mEntry->instrument : mInstrument;
}

juce::Colour PresetMapButton::baseColour(int instrument)
{
    return tables().base[clampInstrument(instrument)];
}

juce::Colour PresetMapButton::glowColour(int instrument)
{
    return tables().glow[clampInstrument(instrument)];
}

int PresetMapButton::shapeIndex(int instrument)
{
    // An index past the last shape wraps round to the first ones; instruments that share a shape
    // differ in colour.
    return clampInstrument(instrument) % kNbShapes;
}

const juce::Path& PresetMapButton::shape(int index)
{
    return tables().shapes[juce::jlimit(0, kNbShapes - 1, index)];
}

// Negative sizes are taken as 0, and paintButton handles a width of 0 without a gradient or an
// outline.
void PresetMapButton::setBoundsFast(int left, int top, int width, int height)
{
    // JUCE has no silent bounds setter; the plane repaints once after a zoom anyway.
    setBounds(left, top, std::max(0, width), std::max(0, height));
}

void PresetMapButton::paintButton(juce::Graphics& g, bool mouseOver, bool down)
{
    const int instrument = getInstrument();
    const float w = (float)getWidth(), h = (float)getHeight();
    // A disabled button shows neither hover nor press.
    if (!isEnabled())
        mouseOver = down = false;
    const juce::Colour base = mouseOver ? juce::Colours::white : baseColour(instrument);
    // At width 0 the two gradient points could coincide, so a flat colour is used. Otherwise the
    // glow fades from the centre towards a point outside the button: at 16 by 16 the radius is
    // about 13.6 while a corner is 11.3 away, so even the corners keep a trace of the glow.
    if (mouseOver || getWidth() == 0)
        g.setColour(base);
    else
        g.setGradientFill(
            juce::ColourGradient(glowColour(instrument), w * 0.5f, h * 0.5f, base, w * 1.1f, h * 1.1f, true));

    // The outline is an eighth of the width, at most 2 pixels, and is stroked centred on the path.
    // The offset of half its width keeps the stroke from being cut off at the left and top: width
    // 12 gives an outline of 1.5 and an offset of 0.75, width 24 gives 3, cut to 2, and an offset
    // of 1.
    float ow = w * 0.125f;
    float offset = ow * 0.5f;
    if (ow > 2.0f)
    {
        ow = 2.0f;
        offset = 1.0f;
    }
    // Moves only the left and top of the fitting box, since the far edge stays at w - ow. At width
    // 24 the box runs from 1 to 22, and from 2.5 to 22 while pressed.
    if (down)
        offset += 1.5f;
    const juce::Path& p = shape(shapeIndex(instrument));
    const auto transform = p.getTransformToScaleToFit(offset, offset, w - offset - ow, h - offset - ow, true);
    g.fillPath(p, transform);
    if (ow > 0.0f)
    {
        // The toggle state marks a highlighted preset; it changes only the outline, so the
        // instrument colour stays readable.
        g.setColour(getToggleState() ? juce::Colours::red : juce::Colour(0xff4c4c4c));
        g.strokePath(p, juce::PathStrokeType(ow, juce::PathStrokeType::beveled, juce::PathStrokeType::butt),
                     transform);
    }
}

// --- CMapViewport -------------------------------------------------------------------------------
void CMapViewport::addListener(ViewportListener* l)
{
    // Null is ignored, and so is a listener already in the list, so that each one is told once per
    // change and a single removeListener is enough.
    if (l != nullptr && std::find(mListeners.begin(), mListeners.end(), l) == mListeners.end())
        mListeners.push_back(l);
}

void CMapViewport::removeListener(ViewportListener* l)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), l), mListeners.end());
}

// A listener may remove itself while told: walk a copy, skipping those gone meanwhile.
void CMapViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    const auto listeners = mListeners;
    for (auto* l : listeners)
        if (std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end())
            l->visibleAreaChanged(this, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

void CMapViewport::viewedComponentChanged(juce::Component* component)
{
    // Walks a copy for the same reason as visibleAreaChanged. A listener added during the walk is
    // first told of the next change.
    const auto listeners = mListeners;
    for (auto* l : listeners)
        if (std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end())
            l->viewedComponentChanged(this, component);
}

// --- ViewportNavigator --------------------------------------------------------------------------
ViewportNavigator::ViewportNavigator(juce::Viewport* viewport)
{
    setOpaque(true);
    setWantsKeyboardFocus(false);
    // Ends in resized(), so the first picture is taken by the timer and not during construction.
    setViewedViewport(viewport);
}

ViewportNavigator::~ViewportNavigator()
{
    stopTimer();
    // Takes this object off the listener lists of the viewport and the viewed component, which
    // would otherwise keep a dangling pointer to it.
    setViewedViewport(nullptr);
}

// Leaves the old viewport completely before joining the new one. Null only detaches: the last
// snapshot is kept, but paint draws no frame any more.
void ViewportNavigator::setViewedViewport(juce::Viewport* viewport)
{
    const bool hadViewport = mViewport != nullptr;
    if (mViewport != nullptr)
    {
        // mWatched is the component this object registered with. The viewport may show another one
        // by now, so asking it again could leave the old registration behind.
        if (mWatched != nullptr)
            mWatched->removeComponentListener(this);
        mViewport->removeComponentListener(this);
        if (auto* v = dynamic_cast<CMapViewport*>(mViewport))
            v->removeListener(this);
    }
    mWatched = nullptr;
    mViewport = viewport;
    if (viewport == nullptr)
    {
        if (hadViewport)
            resized();
        return;
    }
    mWatched = viewport->getViewedComponent();
    if (mWatched != nullptr)
        mWatched->addComponentListener(this);
    // A plain juce::Viewport works too, but then only resizes are noticed: scrolling is reported
    // through CMapViewport's listeners.
    if (auto* v = dynamic_cast<CMapViewport*>(viewport))
        v->addListener(this);
    viewport->addComponentListener(this);
    resized();
}

// Stores the visible area as fractions of the viewed component, which makes it independent of zoom
// and minimap size. With a component 2048 wide and 512 pixels visible from x = 1024, the frame
// starts at 0.5 and is 0.25 wide. Without a viewport or a component of some size, the previous
// fractions stay.
void ViewportNavigator::computeFractions()
{
    if (mViewport == nullptr)
        return;
    auto* viewed = mViewport->getViewedComponent();
    if (viewed == nullptr || viewed->getWidth() <= 0 || viewed->getHeight() <= 0)
        return;
    const auto area = mViewport->getViewArea();
    const float cw = (float)viewed->getWidth(), ch = (float)viewed->getHeight();
    mView = {area.getX() / cw, area.getY() / ch, area.getWidth() / cw, area.getHeight() / ch};
}

void ViewportNavigator::updateViewPosition()
{
    computeFractions();
}

void ViewportNavigator::updateSnapshot()
{
    // Any empty size leaves the earlier snapshot in place.
    if (mViewport == nullptr || getWidth() < 1 || getHeight() < 1)
        return;
    auto* viewed = mViewport->getViewedComponent();
    if (viewed == nullptr || viewed->getWidth() < 1 || viewed->getHeight() < 1)
        return;
    // Drawn straight at the minimap's scale: at zoom 5 a full-size picture would be 5120 pixels
    // square (100 MB) for a 128-pixel minimap.
    const float scale = std::min(1.0f, std::max((float)getWidth() / (float)viewed->getWidth(),
                                                (float)getHeight() / (float)viewed->getHeight()));
    // The larger of the two ratios is used so that the picture has enough pixels in both
    // directions. A 128-pixel minimap of a 5120-pixel plane gives 0.025 and a picture 128 pixels
    // square; the limit of 1 avoids enlarging a small component.
    mSnapshot =
        viewed->createComponentSnapshot({0, 0, viewed->getWidth(), viewed->getHeight()}, false, scale);
}

bool ViewportNavigator::isPointInsideCurrentViewArea(float x, float y) const
{
    // Scales the fractions to minimap pixels; points on the frame's edge count as inside.
    const float w = (float)getWidth(), h = (float)getHeight();
    return w * mView.getX() <= x && x <= w * (mView.getX() + mView.getWidth()) && h * mView.getY() <= y &&
           y <= h * (mView.getY() + mView.getHeight());
}

void ViewportNavigator::updateCursor(const juce::MouseEvent& e)
{
    setMouseCursor(isPointInsideCurrentViewArea(e.position.x, e.position.y)
                       ? juce::MouseCursor::DraggingHandCursor
                       : juce::MouseCursor::NormalCursor);
}

void ViewportNavigator::mouseMove(const juce::MouseEvent& e)
{
    updateCursor(e);
}

void ViewportNavigator::mouseDown(const juce::MouseEvent& e)
{
    // A press outside the frame starts no drag, because mDragStart then keeps its negative "no
    // drag" value from mouseUp.
    if (mViewport == nullptr || !e.mods.isLeftButtonDown() ||
        !isPointInsideCurrentViewArea(e.position.x, e.position.y))
        return;
    // Remembers where the frame was at the press. mouseDrag adds the whole distance since then, so
    // rounding to pixels does not add up over many small moves.
    mDragStart = {mView.getX(), mView.getY()};
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void ViewportNavigator::mouseDrag(const juce::MouseEvent& e)
{
    if (mViewport == nullptr || !e.mods.isLeftButtonDown() || mDragStart.x < 0.0f || getWidth() < 1 ||
        getHeight() < 1)
        return;
    auto* viewed = mViewport->getViewedComponent();
    if (viewed == nullptr)
        return;
    // The inner limit stops the frame at the right edge, the outer one at 0. A frame at 0.25 with
    // width 0.5, dragged 64 pixels on a 128-pixel minimap, would reach 0.75 and is held at 0.5.
    // The outer limit must come last: when the viewport is wider than the plane, 1 - width is
    // negative.
    const float left =
        std::max(0.0f, std::min(mDragStart.x + e.getDistanceFromDragStartX() / (float)getWidth(),
                                1.0f - mView.getWidth()));
    const float top =
        std::max(0.0f, std::min(mDragStart.y + e.getDistanceFromDragStartY() / (float)getHeight(),
                                1.0f - mView.getHeight()));
    // mView is not changed here. With a CMapViewport the new position comes back through
    // visibleAreaChanged, which moves the frame.
    mViewport->setViewPosition((int)(left * viewed->getWidth()), (int)(top * viewed->getHeight()));
}

void ViewportNavigator::mouseUp(const juce::MouseEvent& e)
{
    // A negative x means that no drag is active; mouseDrag tests for it.
    mDragStart = {-1.0f, -1.0f};
    updateCursor(e);
}

void ViewportNavigator::paint(juce::Graphics& g)
{
    if (mSnapshot.isValid() && mSnapshot.getWidth() >= 1)
        g.drawImage(mSnapshot, 0, 0, getWidth(), getHeight(), 0, 0, mSnapshot.getWidth(),
                    mSnapshot.getHeight());
    else
        g.fillAll(juce::Colours::black);
    if (mViewport != nullptr)
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        g.setColour(juce::Colours::red.withAlpha(0.55f));
        g.drawRect(w * mView.getX(), h * mView.getY(), w * mView.getWidth(), h * mView.getHeight(), 2.0f);
    }
}

void ViewportNavigator::resized()
{
    // Starting a running timer resets its countdown, so a series of quick resizes ends in one
    // snapshot instead of one for each step.
    startTimer(kSnapshotDelayMs);
}

void ViewportNavigator::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    // Pure moves are ignored, since scrolling also moves the viewed component and is already
    // handled by visibleAreaChanged. A resized viewport changes just the frame, while a resized
    // viewed component, as after a zoom, also needs a new picture.
    if (!wasResized || mViewport == nullptr)
        return;
    if (&component == mViewport)
    {
        computeFractions();
        repaint();
    }
    else if (&component == mViewport->getViewedComponent())
    {
        updateSnapshot();
        computeFractions();
        repaint();
    }
}

void ViewportNavigator::viewedComponentChanged(juce::Viewport* viewport, juce::Component* component)
{
    if (viewport != mViewport)
        return;
    // Follow the new viewed component for its resizes.
    if (mWatched != nullptr)
        mWatched->removeComponentListener(this);
    mWatched = component;
    if (mWatched != nullptr)
        mWatched->addComponentListener(this);
    startTimer(kSnapshotDelayMs);
}

void ViewportNavigator::visibleAreaChanged(juce::Viewport* viewport, int, int, int, int)
{
    if (viewport != mViewport)
        return;
    // Scrolling leaves the content as it is, so only the frame is updated and the costly snapshot
    // is skipped.
    computeFractions();
    repaint();
}

void ViewportNavigator::timerCallback()
{
    // juce::Timer repeats until stopped; stopping here makes it a single delayed refresh.
    stopTimer();
    updateSnapshot();
    computeFractions();
    repaint();
}

// --- CMapNavigator ------------------------------------------------------------------------------
CMapNavigator::CMapNavigator(juce::Viewport* viewport)
    : ViewportNavigator(viewport), mMarker(std::make_unique<PresetMapButton>(juce::String("marker")))
{
    mMarker->setSize(kMarkerSize, kMarkerSize);
    // Toggled on for good, so that the marker has the red outline of a highlighted preset.
    mMarker->setToggleState(true, juce::dontSendNotification);
    // Lets presses on the marker reach the navigator, so the frame can be dragged from under it.
    mMarker->setInterceptsMouseClicks(false, false);
    addChildComponent(*mMarker);
}

CMapNavigator::~CMapNavigator()
{
    removeChildComponent(mMarker.get());
    mMarker.reset();
}

void CMapNavigator::highlightPreset(const CPresetCacheEntry* entry)
{
    mMarker->setVisible(entry != nullptr);
    if (entry == nullptr)
        return;
    mMarker->setInstrument(entry->instrument);
    mMarker->repaint();
    // Map coordinates run to 1024: x = 512 on a minimap 128 wide gives 64. The position refers to
    // the marker's top left corner.
    mMarker->setTopLeftPosition((int)(getWidth() * entry->x / (float)CPresetCache::kMapSize),
                                (int)(getHeight() * entry->y / (float)CPresetCache::kMapSize));
}

// --- CPresetMapComponent ------------------------------------------------------------------------
const char* const CPresetMapComponent::kRebuildTitle = "Rebuild Preset Map";
const char* const CPresetMapComponent::kRebuildMessage =
    "This will recalculate the preset locations on the map, and is the only way to see recently added "
    "preset.This operation may take a long time (10-30 min.), are you sure you want to proceed now ?";
const char* const CPresetMapComponent::kCompleteTitle = "Rebuild complete";
const char* const CPresetMapComponent::kCompleteMessage =
    "The Preset Map window will close now, and the updated map will be available next time you open the "
    "Preset Map.";

CPresetMapComponent::CPresetMapComponent(ISoundMapSupport* support) : mSupport(support)
{
    if (support != nullptr)
        mCache.loadCache(support->getDefPresetCacheFName().toRawUTF8(), support->getPluginSpecific());
    // The buttons point into the entries: the cache is never touched again.
    const auto& entries = mCache.getEntries();
    mButtons.reserve(entries.size());
    for (const auto& entry : entries)
    {
        // The 0 is a placeholder, since a button with an entry takes its instrument from there.
        auto button = std::make_unique<PresetMapButton>(&entry, 0);
        button->setTopLeftPosition((int)entry.x, (int)entry.y);
        button->addListener(this);
        addAndMakeVisible(*button);
        mButtons.push_back(std::move(button));
    }
    morphingInit(this, support);
    setSize(kPlaneSize, kPlaneSize);
    if (support != nullptr)
    {
        const auto path = support->getDefMapImageFName(true);
        // juce::File expects an absolute path, hence the test first. If no picture can be loaded,
        // mBackground stays invalid and paint shows the plain colour.
        if (juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile())
            mBackground = juce::ImageFileFormat::loadFrom(juce::File(path));
    }
}

CPresetMapComponent::~CPresetMapComponent()
{
    mBuilder.reset();
    for (auto& b : mButtons)
        removeChildComponent(b.get());
    // The buttons go while mCache still exists, because they point into its entries.
    mButtons.clear();
}

PresetMapButton* CPresetMapComponent::buttonFor(const CPresetCacheEntry* entry) const
{
    // Compares pointers, not ids, so only entries from this component's own cache are found.
    for (const auto& b : mButtons)
        if (b->getEntry() == entry)
            return b.get();
    return nullptr;
}

void CPresetMapComponent::setZoomFactor(float zoom)
{
    // Buttons grow with the zoom up to kMaxSize, while the distances between them keep growing.
    const int size = std::min((int)(PresetMapButton::kBaseSize * zoom), (int)PresetMapButton::kMaxSize);
    for (auto& b : mButtons)
    {
        b->setZoomFactor(zoom);
        const auto* e = b->getEntry();
        // Computed from the entry's own coordinates and not from the present bounds, so repeated
        // zooming gathers no rounding errors.
        b->setBoundsFast((int)(zoom * e->x), (int)(zoom * e->y), size, size);
    }
    mZoom = zoom;
    // Must follow the button loop: a ViewportNavigator watching this component takes its snapshot
    // during the size change and would otherwise draw the buttons at their old places.
    setSize((int)(kPlaneSize * zoom), (int)(kPlaneSize * zoom));
    repaint();
}

void CPresetMapComponent::updateInstVisibility(int mask)
{
    // Bit i stands for instrument i: mask 6 shows instruments 1 and 2. Hidden buttons also drop
    // out of findNearestPresets, so the filter decides what a press can morph between.
    for (auto& b : mButtons)
        b->setVisible((mask & (1 << b->getInstrument())) != 0);
}

void CPresetMapComponent::highlightPresets(const CPresetCacheEntry* const* entries, int count,
                                           bool makeVisible)
{
    // Every button is set, so the previous highlight is cleared as well, and a count of 0 clears
    // them all. makeVisible can reveal a preset hidden by the instrument mask but hides nothing.
    for (auto& b : mButtons)
    {
        bool on = false;
        for (int i = 0; i < count && !on; ++i)
            on = entries[i] != nullptr && entries[i] == b->getEntry();
        b->setToggleState(on, juce::dontSendNotification);
        if (on && makeVisible)
            b->setVisible(true);
    }
}

// Collects up to kNbSlots visible presets nearest to a point given in zoomed pixels, and returns
// how many slots are filled. The slots are not sorted by distance, and the unused ones hold null.
// Distances are squared and in map units, while the returned points are button centres in zoomed
// pixels.
int CPresetMapComponent::findNearestPresets(float x, float y, const CPresetCacheEntry* (&entries)[kNbSlots],
                                            juce::Point<float> (&points)[kNbSlots]) const
{
    float distances[kNbSlots];
    for (int k = 0; k < kNbSlots; ++k)
    {
        entries[k] = nullptr;
        distances[k] = kFarDistance;
        points[k] = {};
    }
    const float px = x / mZoom, py = y / mZoom;
    int filled = 0;
    int half = -1;
    float offset = 0.0f;
    for (const auto& b : mButtons)
    {
        if (!b->isVisible())
            continue;
        // The first visible button gives the half size for all, as setZoomFactor makes them equal.
        // The offset turns it into map units: a 32-pixel button at zoom 2 has half 16 and offset
        // 8, so distances are measured to the centres.
        if (half < 0)
        {
            half = b->getWidth() / 2;
            if (half == 0)
                half = 1;
            offset = (float)half / mZoom;
        }
        const auto* e = b->getEntry();
        const float dx = e->x + offset - px, dy = e->y + offset - py;
        const float d = dx * dx + dy * dy;
        int slot = -1;
        if (filled < kNbSlots)
            slot = filled++;
        else
        {
            // Looks for the farthest held preset that is farther than the new one. With 4, 25, 9
            // and 16 held, a distance of 10 replaces the 25 and a distance of 30 leaves slot at
            // -1. An equal distance replaces nothing.
            float largest = d;
            for (int k = 0; k < kNbSlots; ++k)
                if (distances[k] > largest)
                {
                    largest = distances[k];
                    slot = k;
                }
        }
        if (slot < 0)
            continue;
        entries[slot] = e;
        distances[slot] = d;
        points[slot] = {(float)(b->getX() + half), (float)(b->getY() + half)};
    }
    return filled;
}

// Finds the nearest preset in each of four sectors around the point, once among the visible
// buttons and once among all. Unlike findNearestPresets it measures to top left corners, and a
// sector without a preset keeps null.
void CPresetMapComponent::findNearestPresetsUsingRegion(float x, float y,
                                                        const CPresetCacheEntry* (&visible)[kNbSlots],
                                                        juce::Point<float> (&visiblePoints)[kNbSlots],
                                                        const CPresetCacheEntry* (&all)[kNbSlots],
                                                        juce::Point<float> (&allPoints)[kNbSlots]) const
{
    float dv[kNbSlots], da[kNbSlots];
    for (int k = 0; k < kNbSlots; ++k)
    {
        visible[k] = all[k] = nullptr;
        visiblePoints[k] = allPoints[k] = {};
        dv[k] = da[k] = kFarDistance;
    }
    for (const auto& b : mButtons)
    {
        const auto* e = b->getEntry();
        const float dx = e->x - x / mZoom, dy = e->y - y / mZoom;
        int q;
        // The two diagonals through the point part the sectors. With y growing downwards, 0 is
        // below, 1 right, 2 above and 3 left: dx = 10, dy = 3 gives 1. A preset exactly at the
        // point falls into 2.
        if (dy > dx)
            q = dy > -dx ? 0 : 3;
        else
            q = dy > -dx ? 1 : 2;
        const float d = dx * dx + dy * dy;
        const juce::Point<float> corner((float)b->getX(), (float)b->getY());
        if (b->isVisible() && d < dv[q])
        {
            dv[q] = d;
            visible[q] = e;
            visiblePoints[q] = corner;
        }
        if (d < da[q])
        {
            da[q] = d;
            all[q] = e;
            allPoints[q] = corner;
        }
    }
}

void CPresetMapComponent::buttonClicked(juce::Button* button)
{
    if (mSelector == nullptr)
        return;
    // Only a button that has an entry and sits directly on this plane is passed on.
    if (auto* b = dynamic_cast<PresetMapButton*>(button);
        b != nullptr && b->getEntry() != nullptr && b->getParentComponent() == this)
        mSelector->selectPreset(b->getEntry());
}

void CPresetMapComponent::morphPressAt(juce::Point<float> p)
{
    const CPresetCacheEntry* entries[kNbSlots];
    juce::Point<float> points[kNbSlots];
    // A morph needs at least two presets; with fewer, the earlier slots, records and highlight
    // stay untouched.
    if (findNearestPresets(p.x, p.y, entries, points) < 2)
        return;
    for (int k = 0; k < kNbSlots; ++k)
    {
        mEntries[k] = entries[k];
        mPoints[k] = points[k];
        if (entries[k] == nullptr || mSupport == nullptr)
            continue;
        // Each record is fetched right after its own load. With separate loops for loading and
        // fetching, the slots would not get their own presets' records.
        mSupport->loadPreset(entries[k]->id);
        mRecords[k] = mSupport->getCurrentChunk();
    }
    // Marks the presets taking part and switches off all other highlights.
    highlightPresets(entries, kNbSlots, true);
    morphPress(p);
}

void CPresetMapComponent::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        // The menu replaces the morph press, so no presets are loaded for this click.
        showRebuildMenu();
        return;
    }
    morphPressAt(e.position);
}

void CPresetMapComponent::mouseDrag(const juce::MouseEvent& e)
{
    juce::Component::mouseDrag(e);
    morphingMouseDrag(e);
}

void CPresetMapComponent::mouseUp(const juce::MouseEvent& e)
{
    juce::Component::mouseUp(e);
    morphingMouseUp(e);
}

void CPresetMapComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xffdadae1));
    // The picture is stretched to the zoomed plane, so it stays aligned with the buttons. The
    // morph drawing goes over it, and the buttons, being children, are painted on top of both.
    if (mBackground.isValid() && mBackground.getWidth() >= 1)
        g.drawImage(mBackground, 0, 0, getWidth(), getHeight(), 0, 0, mBackground.getWidth(),
                    mBackground.getHeight());
    drawMorphBackground(g);
}

void CPresetMapComponent::showRebuildMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kRebuildItem, "Rebuild map...");
    // The menu returns at once and answers later, when this component may be gone; the weak
    // reference is then null. Dismissing the menu gives 0, which does nothing.
    juce::WeakReference<CPresetMapComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                       [self](int result)
                       {
                           if (self != nullptr && result == kRebuildItem)
                               self->confirmRebuild();
                       });
}

void CPresetMapComponent::confirmRebuild()
{
    juce::WeakReference<CPresetMapComponent> self(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::NoIcon, kRebuildTitle, kRebuildMessage, "OK",
                                       "Cancel", nullptr,
                                       juce::ModalCallbackFunction::create(
                                           [self](int result)
                                           {
                                               // 1 is the OK button; cancelling gives 0.
                                               if (self != nullptr && result == 1)
                                                   self->startRebuild();
                                           }));
}

void CPresetMapComponent::startRebuild()
{
    // A builder that still exists means a rebuild is under way, so a second request is dropped.
    if (mBuilder != nullptr || mSupport == nullptr)
        return;
    mBuilder = std::make_unique<PresetMapBuilder>(mSupport);
    juce::WeakReference<CPresetMapComponent> self(this);
    mBuilder->launch(
        [self](bool completed)
        {
            if (self != nullptr)
                self->rebuildFinished(completed);
        });
}

void CPresetMapComponent::rebuildFinished(bool completed)
{
    mBuilder.reset(); // it hands us its result as its last act
    juce::WeakReference<CPresetMapComponent> self(this);
    // Used on both paths below, possibly long after this method has returned, hence the weak
    // reference. The new map is not read into mCache here, whose entries the buttons still point
    // to.
    auto close = [self]
    {
        if (self != nullptr && self->mSelector != nullptr)
            self->mSelector->forceReloading();
    };
    // An unfinished rebuild closes without a message; after a completed one, closing waits until
    // the message box is dismissed.
    if (!completed)
    {
        close();
        return;
    }
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, kCompleteTitle, kCompleteMessage,
                                           "OK", nullptr,
                                           juce::ModalCallbackFunction::create([close](int) { close(); }));
}
