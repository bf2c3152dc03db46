// The map view: the 1024 x 1024 plane with one shape per preset of the cache (a click loads it,
// a press between shapes morphs the four nearest), the shapes themselves, the viewport that
// holds the plane and the minimap beside it.
#pragma once

#include "CMorpherUtil.h"
#include "CPresetCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ISoundMapSupport;
class PresetMapBuilder;

// How the map and the list hand a chosen preset to the browser.
class IPresetSelector
{
  public:
    virtual ~IPresetSelector() = default;
    virtual void selectPreset(const CPresetCacheEntry* entry) = 0;
    // The map was rebuilt: the window goes, the next one reads the new files.
    virtual void forceReloading() {}
};

// One preset's shape: shape and colours by instrument, outlined red while toggled on.
class PresetMapButton : public juce::ShapeButton
{
  public:
    static constexpr int kBaseSize = 16;
    static constexpr int kMaxSize = 32;
    static constexpr int kNbShapes = 6;

    PresetMapButton(const CPresetCacheEntry* entry, int instrument);
    explicit PresetMapButton(const juce::String& name);

    void paintButton(juce::Graphics& g, bool mouseOver, bool down) override;
    // Negative sizes become 0.
    void setBoundsFast(int left, int top, int width, int height);

    const CPresetCacheEntry* getEntry() const { return mEntry; }
    int getInstrument() const;
    void setInstrument(int instrument) { mInstrument = instrument; }
    float getZoomFactor() const { return mZoom; }
    void setZoomFactor(float zoom) { mZoom = zoom; }

    static juce::Colour baseColour(int instrument);
    static juce::Colour glowColour(int instrument);
    // Shape index of an instrument (i mod 6) and the shape in its 16 x 16 box.
    static int shapeIndex(int instrument);
    static const juce::Path& shape(int index);

  private:
    void init();

    const CPresetCacheEntry* mEntry = nullptr;
    int mInstrument = 0;
    float mZoom = 1.0f;
};

// JUCE 7's viewport has no listener list: this one tells its listeners of a new viewed component
// and of every change of the visible area.
class ViewportListener
{
  public:
    virtual ~ViewportListener() = default;
    virtual void viewedComponentChanged(juce::Viewport* viewport, juce::Component* component) = 0;
    virtual void visibleAreaChanged(juce::Viewport* viewport, int x, int y, int width, int height) = 0;
};

class CMapViewport : public juce::Viewport
{
  public:
    explicit CMapViewport(const juce::String& name = {}) : juce::Viewport(name) {}

    void addListener(ViewportListener* l);
    void removeListener(ViewportListener* l);

    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    void viewedComponentChanged(juce::Component* component) override;

  private:
    std::vector<ViewportListener*> mListeners;
};

// A minimap of any viewport: the viewed component shrunk to the navigator's size, a red
// rectangle over the visible area that can be dragged to scroll.
class ViewportNavigator : public juce::Component,
                          public ViewportListener,
                          public juce::ComponentListener,
                          public juce::Timer
{
  public:
    static constexpr int kSnapshotDelayMs = 500;

    explicit ViewportNavigator(juce::Viewport* viewport = nullptr);
    ~ViewportNavigator() override;

    void setViewedViewport(juce::Viewport* viewport);
    juce::Viewport* getViewedViewport() const { return mViewport; }
    void updateSnapshot();
    void updateViewPosition();
    bool isPointInsideCurrentViewArea(float x, float y) const;

    // Left, top, width and height of the visible area as fractions of the viewed component.
    juce::Rectangle<float> getViewFractions() const { return mView; }
    const juce::Image& getSnapshot() const { return mSnapshot; }
    bool isDragging() const { return mDragStart.x >= 0.0f; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void viewedComponentChanged(juce::Viewport* viewport, juce::Component* component) override;
    void visibleAreaChanged(juce::Viewport* viewport, int x, int y, int width, int height) override;
    void timerCallback() override;

  private:
    void computeFractions();
    void updateCursor(const juce::MouseEvent& e);

    juce::Viewport* mViewport = nullptr;
    juce::Component* mWatched = nullptr; // the viewed component we listen to
    juce::Image mSnapshot;
    juce::Rectangle<float> mView;
    juce::Point<float> mDragStart{-1.0f, -1.0f};
};

// The navigator with a 9 x 9 marker at the current preset.
class CMapNavigator : public ViewportNavigator
{
  public:
    static constexpr int kMarkerSize = 9;

    explicit CMapNavigator(juce::Viewport* viewport = nullptr);
    ~CMapNavigator() override;

    void highlightPreset(const CPresetCacheEntry* entry);
    PresetMapButton& getMarker() { return *mMarker; }

  private:
    std::unique_ptr<PresetMapButton> mMarker;
};

// The plane: preset shapes at their map positions (top-left corner at the scaled position).
class CPresetMapComponent : public juce::Component, public juce::Button::Listener, public CMorpherUtil
{
  public:
    static constexpr int kPlaneSize = CPresetCache::kMapSize;
    static constexpr float kFarDistance = 100000.0f;
    static constexpr int kRebuildItem = 1;

    explicit CPresetMapComponent(ISoundMapSupport* support);
    ~CPresetMapComponent() override;

    void setZoomFactor(float zoom);
    float getZoomFactor() const { return mZoom; }
    void updateInstVisibility(int mask);
    void highlightPresets(const CPresetCacheEntry* const* entries, int count, bool makeVisible);
    // The four nearest visible presets (slot order, not sorted); points get the shapes' centres
    // in plane pixels. Answers how many slots were filled.
    int findNearestPresets(float x, float y, const CPresetCacheEntry* (&entries)[kNbSlots],
                           juce::Point<float> (&points)[kNbSlots]) const;
    // The nearest preset of each quadrant, among the visible shapes and among all of them.
    void findNearestPresetsUsingRegion(float x, float y, const CPresetCacheEntry* (&visible)[kNbSlots],
                                       juce::Point<float> (&visiblePoints)[kNbSlots],
                                       const CPresetCacheEntry* (&all)[kNbSlots],
                                       juce::Point<float> (&allPoints)[kNbSlots]) const;

    const CPresetCache& getPresetCache() const { return mCache; }
    void setPresetSelector(IPresetSelector* selector) { mSelector = selector; }
    IPresetSelector* getPresetSelector() const { return mSelector; }
    const juce::Image& getBackground() const { return mBackground; }
    const std::vector<std::unique_ptr<PresetMapButton>>& getButtons() const { return mButtons; }
    PresetMapButton* buttonFor(const CPresetCacheEntry* entry) const;

    // A morph press at a plane point (outside the shapes): loads the four nearest presets into
    // the morph slots and starts the morph; nothing with fewer than two.
    void morphPressAt(juce::Point<float> p);
    // The rebuild menu and its dialogs, all asynchronous.
    void showRebuildMenu();
    void confirmRebuild();
    void startRebuild();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}

    static const char* const kRebuildTitle;
    static const char* const kRebuildMessage;
    static const char* const kCompleteTitle;
    static const char* const kCompleteMessage;

  private:
    void rebuildFinished(bool completed);

    ISoundMapSupport* mSupport;
    CPresetCache mCache;
    juce::Image mBackground;
    IPresetSelector* mSelector = nullptr;
    float mZoom = 1.0f;
    std::vector<std::unique_ptr<PresetMapButton>> mButtons;
    std::unique_ptr<PresetMapBuilder> mBuilder;

    JUCE_DECLARE_WEAK_REFERENCEABLE(CPresetMapComponent)
    JUCE_DECLARE_NON_COPYABLE(CPresetMapComponent)
};
