// GuiInterface: the receptor registry, its lock-free snapshot and the fan-outs.
#include "GuiInterface.h"

#include "AParameterReceptor.h"

#include <algorithm>
#include <thread>

// Delivers values and highlights pushed for a parameter id to the receptors registered under it,
// without a lock on the pushing side. Adding or removing a receptor edits a multimap, copies it
// into a new sorted array and swaps that in atomically; pushes read only the array. The replaced
// array is deleted once the pushes that might hold it have left. The style getters stand apart:
// each fills its list on demand and indexes into it.
GuiInterface::GuiInterface() = default;

GuiInterface::~GuiInterface()
{
    // A push already inside a fan-out finishes before the snapshot goes.
    const Snapshot* old = mSnapshot.exchange(nullptr, std::memory_order_seq_cst);
    waitForReaders();
    delete old;
}

template <class Call> void GuiInterface::fanOut(int id, Call&& call)
{
    const unsigned phase = mPhase.load(std::memory_order_seq_cst) & 1u;
    // Counted before the snapshot is loaded; in the other order a publisher could see no readers
    // and delete the array between the two steps.
    mReaders[phase].fetch_add(1, std::memory_order_seq_cst);
    if (const Snapshot* snapshot = mSnapshot.load(std::memory_order_seq_cst))
    {
        const Entry* begin = snapshot->entries.get();
        const Entry* end = begin + snapshot->count;
        // The array keeps the multimap's id order: with ids 3, 7, 7, 9, a push for 7 starts at
        // index 1, calls two receptors and stops at 9. An unregistered id calls none.
        const Entry* it =
            std::lower_bound(begin, end, id, [](const Entry& e, int key) { return e.id < key; });
        for (; it != end && it->id == id; ++it)
            call(*it->receptor);
    }
    mReaders[phase].fetch_sub(1, std::memory_order_release);
}

void GuiInterface::setParameter(int id, float value)
{
    fanOut(id, [id, value](AParameterReceptor& r) { r.setParameter(id, value); });
}

void GuiInterface::setIntParameter(int id, int value)
{
    fanOut(id, [id, value](AParameterReceptor& r) { r.setIntParameter(id, value); });
}

void GuiInterface::setHighlight(int id, float level)
{
    fanOut(id, [level](AParameterReceptor& r) { r.setHighlight(level); });
}

void GuiInterface::addParameterListener(int id, AParameterReceptor* receptor)
{
    // A multimap inserts at the end of the equal range: registration order is kept.
    mRegistry.emplace(id, receptor);
    publish();
}

void GuiInterface::removeParameterListener(int id, AParameterReceptor* receptor)
{
    auto range = mRegistry.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == receptor)
        {
            // Drops one registration per call, so a pair added twice needs two removals.
            mRegistry.erase(it);
            publish();
            return;
        }
    }
}

// Must not be reached from a receptor's own callback: that push is still counted, so the wait
// would never end.
void GuiInterface::publish()
{
    auto* snapshot = new Snapshot;
    snapshot->count = mRegistry.size();
    snapshot->entries.reset(new Entry[snapshot->count]);
    std::size_t i = 0;
    for (const auto& [id, receptor] : mRegistry)
        snapshot->entries[i++] = Entry{id, receptor};

    // The array is complete before the exchange, so no push sees it half filled.
    const Snapshot* old = mSnapshot.exchange(snapshot, std::memory_order_seq_cst);
    waitForReaders();
    delete old;
}

void GuiInterface::waitForReaders()
{
    // Two flips: readers counted under either phase before the exchange have both drained when
    // this returns, and readers arriving meanwhile see the new snapshot.
    for (int pass = 0; pass < 2; ++pass)
    {
        // fetch_xor returns the phase before the flip: from 0, the first pass drains mReaders[0],
        // the second mReaders[1].
        const unsigned old = mPhase.fetch_xor(1u, std::memory_order_seq_cst) & 1u;
        while (mReaders[old].load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
}

namespace
{
template <class Style> Style* styleAt(std::vector<std::shared_ptr<Style>>& list, int index)
{
    // Outside the list there is no defined style; null rather than a wild read.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return nullptr;
    // The list keeps its ownership; the raw pointer does not extend the style's life.
    return list[static_cast<std::size_t>(index)].get();
}
} // namespace

ASliderStyle* GuiInterface::GetSliderStyle(int index)
{
    // Emptiness is the only sign of an unbuilt list.
    if (mSliderStyles.empty())
        makeSliderStyles();
    return styleAt(mSliderStyles, index);
}

AKnobStyle* GuiInterface::GetKnobStyle(int index)
{
    if (mKnobStyles.empty())
        makeKnobStyles();
    return styleAt(mKnobStyles, index);
}

ASwitchStyle* GuiInterface::GetSwitchStyle(int index)
{
    if (mSwitchStyles.empty())
        makeSwitchStyles();
    return styleAt(mSwitchStyles, index);
}

ACableConnectorStyle* GuiInterface::GetConnectorStyle(int index)
{
    if (mConnectorStyles.empty())
        makeConnectorStyles();
    return styleAt(mConnectorStyles, index);
}

AButtonStyle* GuiInterface::GetButtonStyle(int index)
{
    if (mButtonStyles.empty())
        makeButtonStyles();
    return styleAt(mButtonStyles, index);
}

ADisplayStyle* GuiInterface::GetDisplayStyle(int index)
{
    if (mDisplayStyles.empty())
        makeDisplayStyles();
    return styleAt(mDisplayStyles, index);
}

AChoiceStyle* GuiInterface::GetChoiceStyle(int index)
{
    if (mChoiceStyles.empty())
        makeChoiceStyles();
    return styleAt(mChoiceStyles, index);
}
