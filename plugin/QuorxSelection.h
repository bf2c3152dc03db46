// The instrument's preset selection, shared by its source files: the names as the instrument keeps
// them, and Quorx::SelectionHold, one thread's use of the selection state (indices, names,
// requests, flags). Host and editor threads wait for the hold; the audio thread only tries it.
//
// Tree listeners run on whichever thread edited the tree, often another instance's. They never
// wait: the refresh they ask for runs at once when the selection is free, else when its holder lets
// it go.
#pragma once

#include "PresetTree.h"
#include "Quorx.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace quorx::selection
{
// The instrument keeps names of at most kNameSize - 1 bytes; a longer tree name is cut there, at
// the start of a UTF-8 sequence so that no character is split.
constexpr int kNameSize = 24;
inline void CutName(const char* name, char* out)
{
    size_t length = 0;
    if (name != nullptr)
        while (length < kNameSize - 1 && name[length] != '\0')
            ++length;
    if (name != nullptr && name[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    if (length > 0)
        std::memmove(out, name, length);
    out[length] = '\0';
}
// Whether a tree name is the name the instrument holds (both as the instrument keeps them).
inline bool SameName(const char* treeName, const char* held)
{
    char cut[kNameSize];
    CutName(treeName, cut);
    return std::strcmp(cut, held) == 0;
}
// The entry of that name: `preferred` when it has it, else the nearest one that has it (the lower
// of two as near); -1 when none. nameAt(i) gives the tree's name of entry i.
template <class NameAt> int64_t FindName(int64_t count, int64_t preferred, const char* held, NameAt nameAt)
{
    if (held == nullptr)
        return -1;
    if (preferred >= 0 && preferred < count && SameName(nameAt(preferred), held))
        return preferred;
    int64_t best = -1;
    for (int64_t i = 0; i < count; ++i)
    {
        if (!SameName(nameAt(i), held))
            continue;
        const int64_t distance = i > preferred ? i - preferred : preferred - i;
        const int64_t bestDistance = best > preferred ? best - preferred : preferred - best;
        if (best < 0 || distance < bestDistance)
            best = i;
    }
    return best;
}
// As FindName, but first the entry that still is the object noted (objectAt(i) gives entry i's)
// and still has the name: same-named entries keep apart when the list is re-sorted.
template <class ObjectAt, class NameAt>
int64_t FindItem(int64_t count, int64_t preferred, const char* held, const void* object, ObjectAt objectAt,
                 NameAt nameAt)
{
    if (held == nullptr)
        return -1;
    for (int64_t i = 0; object != nullptr && i < count; ++i)
        if (objectAt(i) == object && SameName(nameAt(i), held))
            return i;
    return FindName(count, preferred, held, nameAt);
}
// Counts from the tree, which answers -1 for some missing lists.
inline int64_t Count(int count)
{
    return count > 0 ? count : 0;
}
// An index in a list of count: past the end goes to the start, below it to the last.
inline int64_t Wrap(int64_t index, int64_t count)
{
    if (count <= 0 || index >= count)
        return 0;
    if (index < 0)
        return count - 1;
    return index;
}
} // namespace quorx::selection

class Quorx::SelectionHold
{
  public:
    explicit SelectionHold(const Quorx& owner) : mOwner(const_cast<Quorx&>(owner))
    {
        mOwner.mSelectionMutex.lock();
        ++mOwner.mSelectionDepth;
        mHeld = true;
    }
    SelectionHold(const Quorx& owner, std::try_to_lock_t) : mOwner(const_cast<Quorx&>(owner))
    {
        if (mOwner.mSelectionMutex.try_lock())
        {
            ++mOwner.mSelectionDepth;
            mHeld = true;
        }
    }
    ~SelectionHold()
    {
        if (mHeld)
            Release(mOwner);
    }
    SelectionHold(const SelectionHold&) = delete;
    SelectionHold& operator=(const SelectionHold&) = delete;

    explicit operator bool() const { return mHeld; }

  private:
    // The audio thread's refresh only tries the tree: false (and the request kept) when it is busy.
    static bool Refresh(Quorx& q)
    {
        if (Quorx::ptree == nullptr)
            return true;
        if (q.mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        {
            PresetTree::TryReadLock tree(*Quorx::ptree);
            if (!tree)
                return false;
            q.RefreshSelectionHeld();
            return true;
        }
        PresetTree::ReadLock tree(*Quorx::ptree);
        q.RefreshSelectionHeld();
        return true;
    }

    static void Release(Quorx& q)
    {
        const bool outermost = q.mSelectionDepth == 1;
        for (;;)
        {
            bool busy = false;
            if (outermost)
                while (!busy && q.mRefreshPending.exchange(false))
                    if (!Refresh(q))
                    {
                        q.mRefreshPending = true;
                        busy = true;
                    }
            --q.mSelectionDepth;
            q.mSelectionMutex.unlock();
            // A request that came in after the check above: the next holder, or this thread again.
            if (!outermost || busy || !q.mRefreshPending.load() || !q.mSelectionMutex.try_lock())
                return;
            ++q.mSelectionDepth;
        }
    }

    Quorx& mOwner;
    bool mHeld = false;
};
