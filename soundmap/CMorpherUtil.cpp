/*
 * Turns a mouse position among four slot points into a blended sound record and sends it to the
 * instrument. A press blends and sends the whole record; a drag after it blends again but sends
 * only the automated parameters; the release hides the overlay and leaves the last arrow for the
 * host to draw. The arrays mEntries, mPoints and mRecords run in parallel, and a null entry marks
 * its slot as empty whatever the record holds. morphingInit has to come before the mouse handlers,
 * since blendAt refuses to work without the engine it creates.
 */
#include "CMorpherUtil.h"

#include "PicturesSoundMap.h"

#include <cmath>
#include <cstring>

namespace
{
void resetRecord(ParamProgramme& record)
{
    record.controlMapId = 0;
    record.setToDefaultV1();
    record.pathName[0] = 0;
    record.programName[0] = 0;
}
} // namespace

// --- CMorpherArrowsComponent ------------------------------------------------------------------

CMorpherArrowsComponent::CMorpherArrowsComponent()
{
    // Only a picture over the host: the host keeps every mouse event.
    setInterceptsMouseClicks(false, false);
}

// Keeps the address of the points, not a copy: a slot moved later shows at the next paint, and the
// array must outlive the overlay.
void CMorpherArrowsComponent::init(juce::Component* host, const juce::Point<float>* points)
{
    mHost = host;
    mPoints = points;
    if (host != nullptr)
        host->addChildComponent(this);
}

void CMorpherArrowsComponent::start(juce::Point<float> point, int mask)
{
    mMask = mask;
    // Sized at each press, so the overlay follows a host resized since init and both share the
    // same coordinates.
    if (mHost != nullptr)
        setBounds(0, 0, mHost->getWidth(), mHost->getHeight());
    setVisible(true);
    toFront(false);
    mPress = mCurrent = point;
    repaint();
}

void CMorpherArrowsComponent::update(juce::Point<float> point)
{
    mCurrent = point;
    repaint();
}

void CMorpherArrowsComponent::stop()
{
    setVisible(false);
}

void CMorpherArrowsComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::red);
    // Bit i of the mask draws the arrow from point i: mask 5 gives arrows from slots 0 and 2. The
    // green arrow comes last and lies over the red ones.
    for (int i = 0; i < kNbSlots && mPoints != nullptr; ++i)
        if ((mMask & (1 << i)) != 0)
            drawArrow(g, mPoints[i], mCurrent, 1.0f);
    g.setColour(juce::Colours::green);
    drawArrow(g, mPress, mCurrent, 1.0f);
}

void CMorpherArrowsComponent::drawArrow(juce::Graphics& g, juce::Point<float> A, juce::Point<float> B,
                                        float thickness)
{
    // The head sits at the middle, and the line starts 1 % earlier so that no gap shows at the
    // tip. From 0 to 100, the arrow ends at 50 and the line runs from 49 to 100.
    const auto middle = A + (B - A) * 0.5f;
    g.drawArrow(juce::Line<float>(A, middle), thickness, 8.0f, 10.0f);
    g.drawLine(juce::Line<float>(A + (B - A) * 0.49f, B), thickness);
}

// --- CMorpherUtil -------------------------------------------------------------------------------

CMorpherUtil::CMorpherUtil()
{
    for (auto& record : mRecords)
        resetRecord(record);
    resetRecord(mWorking);
}

CMorpherUtil::~CMorpherUtil()
{
    if (auto* parent = mArrows.getParentComponent())
        parent->removeChildComponent(&mArrows);
}

juce::Image CMorpherUtil::arrowMorphImage()
{
    return Artwork::SoundMap::cachedInMemory(Artwork::SoundMap::kArrowCursorId, 0);
}

void CMorpherUtil::morphingInit(juce::Component* host, ISoundMapSupport* s)
{
    mHost = host;
    mSupport = s;
    mEngine = std::make_unique<CMorphEngine>(s);
    mArrows.init(host, mPoints);
    for (int i = 0; i < kNbSlots; ++i)
    {
        mEntries[i] = nullptr;
        resetRecord(mRecords[i]);
    }
    mWorking.pathName[0] = 0;
    mWorking.programName[0] = 0;
    if (host != nullptr)
        host->setMouseCursor(juce::MouseCursor(arrowMorphImage(), 8, 8));
}

// Ignores a slot outside 0 to 3. The entry is kept as a pointer and must outlive its stay in the
// slot; the record is copied. A null entry empties the slot.
void CMorpherUtil::setSlot(int slot, const CPresetCacheEntry* entry, juce::Point<float> point,
                           const ParamProgramme& record)
{
    if (slot < 0 || slot >= kNbSlots)
        return;
    mEntries[slot] = entry;
    mPoints[slot] = point;
    mRecords[slot] = record;
}

int CMorpherUtil::getSnapshotMask() const
{
    int mask = 0;
    for (int i = 0; i < kNbSlots; ++i)
        if (mEntries[i] != nullptr)
            mask |= 1 << i;
    return mask;
}

// The weights are not normalised: distances of 50 and 100 pixels give 0.02 and 0.01. Below
// 0.000001 the fixed weight avoids a division by zero and lets that slot outweigh one a pixel away
// a million to one.
void CMorpherUtil::computeWeights(juce::Point<float> p, float (&weights)[kNbSlots]) const
{
    for (int i = 0; i < kNbSlots; ++i)
    {
        if (mEntries[i] == nullptr)
        {
            weights[i] = 0.0f;
            continue;
        }
        const float dx = p.x - mPoints[i].x, dy = p.y - mPoints[i].y;
        const float d = std::sqrt(dx * dx + dy * dy);
        weights[i] = d >= 0.000001f ? 1.0f / d : kOnPointWeight;
    }
}

bool CMorpherUtil::blendAt(juce::Point<float> p)
{
    int first = -1;
    for (int i = 0; i < kNbSlots && first < 0; ++i)
        if (mEntries[i] != nullptr)
            first = i;
    if (first < 0 || mEngine == nullptr)
        return false;
    float weights[kNbSlots];
    computeWeights(p, weights);
    // Starts from the first filled slot, so anything morph leaves unwritten comes from there and
    // not from the previous blend.
    mWorking = mRecords[first];
    ParamProgramme* records[kNbSlots] = {&mRecords[0], &mRecords[1], &mRecords[2], &mRecords[3]};
    mEngine->morph(&mWorking, records, weights, kNbSlots);
    return true;
}

// Fractions let the arrow keep its place when the host is resized: x = 128 on a width of 512 is
// stored as 0.25. Without a host or a size the result is 0.
juce::Point<float> CMorpherUtil::fractionOf(juce::Point<float> p) const
{
    const float w = mHost != nullptr ? (float)mHost->getWidth() : 0.0f;
    const float h = mHost != nullptr ? (float)mHost->getHeight() : 0.0f;
    return {w > 0.0f ? p.x / w : 0.0f, h > 0.0f ? p.y / h : 0.0f};
}

void CMorpherUtil::morphPress(juce::Point<float> p)
{
    // With every slot empty there is nothing to blend: nothing changes, not even the arrow.
    if (!blendAt(p))
        return;
    mDragging = true;
    mArrowShown = false;
    {
        // Held for the setChunk call only and released before the drawing work below.
        ISoundMapSupport::ScopedProcessLock lock(mSupport);
        mSupport->setChunk(&mWorking);
    }
    mArrows.start(p, getSnapshotMask());
    mArrowStart = mArrowEnd = fractionOf(p);
}

void CMorpherUtil::morphDrag(juce::Point<float> p)
{
    if (!mDragging || !blendAt(p))
        return;
    // Only the automatable parameters, one at a time as a knob sends them; the others keep the
    // values of the press.
    for (int id = mSupport->getNextParameterID(-1); id >= 0; id = mSupport->getNextParameterID(id))
        if (mSupport->isParameterAutomated(id))
            mSupport->setParameterValue(id, nullptr, mSupport->getParameterValue(id, &mWorking));
    mArrows.update(p);
    mArrowEnd = fractionOf(p);
}

void CMorpherUtil::morphRelease()
{
    mArrows.stop();
    // A release after a refused press leaves the arrow flag as it was.
    if (mDragging)
        mArrowShown = true;
    mDragging = false;
}

void CMorpherUtil::morphingMouseDown(const juce::MouseEvent& e)
{
    morphPress(e.position);
}

void CMorpherUtil::morphingMouseDrag(const juce::MouseEvent& e)
{
    morphDrag(e.position);
}

void CMorpherUtil::morphingMouseUp(const juce::MouseEvent&)
{
    morphRelease();
}

void CMorpherUtil::drawMorphBackground(juce::Graphics& g)
{
    if (!mArrowShown || mHost == nullptr)
        return;
    const float w = (float)mHost->getWidth(), h = (float)mHost->getHeight();
    g.setColour(juce::Colours::cyan);
    CMorpherArrowsComponent::drawArrow(g, {mArrowStart.x * w, mArrowStart.y * h},
                                       {mArrowEnd.x * w, mArrowEnd.y * h}, 3.0f);
}
