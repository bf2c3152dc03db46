// CMorpherUtil: the morph pad's mouse handling and its four snapshot slots, a base of the
// compass pad and of the map view; CMorpherArrowsComponent: the arrows shown while the mouse is
// held.
#pragma once

#include "CMorphEngine.h"
#include "CPresetCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CMorpherArrowsComponent : public juce::Component
{
  public:
    static constexpr int kNbSlots = 4;

    CMorpherArrowsComponent();

    // Joins host as a hidden child; points is the host's array of four slot points.
    void init(juce::Component* host, const juce::Point<float>* points);
    void start(juce::Point<float> point, int mask);
    void update(juce::Point<float> point);
    void stop();
    void paint(juce::Graphics& g) override;

    // An arrow from A to the middle of AB, then a plain line from 49 % of the way to B.
    static void drawArrow(juce::Graphics& g, juce::Point<float> A, juce::Point<float> B, float thickness);

    juce::Point<float> getPressPoint() const { return mPress; }
    juce::Point<float> getCurrentPoint() const { return mCurrent; }
    int getMask() const { return mMask; }

  private:
    juce::Component* mHost = nullptr;
    const juce::Point<float>* mPoints = nullptr;
    int mMask = 0;
    juce::Point<float> mPress, mCurrent;
};

class CMorpherUtil
{
  public:
    static constexpr int kNbSlots = 4;
    // Weight of a point that lies on a slot's point.
    static constexpr float kOnPointWeight = 1000000.0f;

    CMorpherUtil();
    virtual ~CMorpherUtil();

    // Binds host and support, adds the arrows overlay to host, empties and resets the slots and
    // gives host the morph cursor.
    void morphingInit(juce::Component* host, ISoundMapSupport* s);

    void morphingMouseDown(const juce::MouseEvent& e);
    void morphingMouseDrag(const juce::MouseEvent& e);
    void morphingMouseUp(const juce::MouseEvent& e);
    // The same at a point of the host, in pixels.
    void morphPress(juce::Point<float> p);
    void morphDrag(juce::Point<float> p);
    void morphRelease();

    // The last morph's arrow, drawn by the host at the end of its paint.
    void drawMorphBackground(juce::Graphics& g);

    // Slot contents; the browser (snapshots) and the map view (nearest presets) fill them.
    void setSlot(int slot, const CPresetCacheEntry* entry, juce::Point<float> point,
                 const ParamProgramme& record);
    const CPresetCacheEntry* getSlotEntry(int slot) const { return mEntries[slot]; }
    juce::Point<float> getSlotPoint(int slot) const { return mPoints[slot]; }
    ParamProgramme& getSlotRecord(int slot) { return mRecords[slot]; }
    // Bit i set when slot i holds an entry.
    int getSnapshotMask() const;

    // Inverse-distance weights of p (0 for an empty slot).
    void computeWeights(juce::Point<float> p, float (&weights)[kNbSlots]) const;

    const ParamProgramme& getWorkingRecord() const { return mWorking; }
    bool isDragging() const { return mDragging; }
    bool isArrowShown() const { return mArrowShown; }
    void setArrowShown(bool shown) { mArrowShown = shown; }
    juce::Point<float> getArrowStart() const { return mArrowStart; }
    juce::Point<float> getArrowEnd() const { return mArrowEnd; }
    CMorpherArrowsComponent& getArrows() { return mArrows; }

    // The morph cursor's picture (hot spot at 8, 8), from the image cache.
    static juce::Image arrowMorphImage();

  protected:
    const CPresetCacheEntry* mEntries[kNbSlots] = {};
    juce::Point<float> mPoints[kNbSlots];
    ParamProgramme mRecords[kNbSlots];

  private:
    // The blend at p into the working record; false when every slot is empty.
    bool blendAt(juce::Point<float> p);
    juce::Point<float> fractionOf(juce::Point<float> p) const;

    juce::Component* mHost = nullptr;
    ISoundMapSupport* mSupport = nullptr;
    std::unique_ptr<CMorphEngine> mEngine;
    CMorpherArrowsComponent mArrows;
    ParamProgramme mWorking;
    bool mDragging = false;
    bool mArrowShown = false;
    juce::Point<float> mArrowStart, mArrowEnd; // fractions of the host's width and height
};
