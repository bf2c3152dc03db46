// The list view: every preset of the map's cache in a table (name, instrument, author, snapshot),
// filtered by the instrument mask, sortable by any column, the current preset drawn inverted.
#pragma once

#include "CPresetMapComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ISoundMapSupport;
class CPresetListComponent;

// Sort order of two entries for a column (1 name, 2 instrument, 3 author, 4 snapshot).
class PresetSorter
{
  public:
    PresetSorter(const CPresetListComponent& list, int column, bool descending)
        : mList(list), mColumn(column), mDescending(descending)
    {
    }
    // Negative when a goes before b (after the descending flag is applied).
    int compare(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const;
    bool operator()(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const
    {
        return compare(a, b) < 0;
    }

  private:
    const CPresetListComponent& mList;
    int mColumn;
    bool mDescending;
};

class CPresetListComponent : public juce::Component, public juce::TableListBoxModel
{
  public:
    enum Column
    {
        kColName = 1,
        kColInstrument,
        kColAuthor,
        kColSnap
    };
    static constexpr int kNbSnapshots = 4; // North, East, South, West
    static const char* const kInstrumentNames[CPresetCache::kNbInstruments];

    explicit CPresetListComponent(ISoundMapSupport* support);
    ~CPresetListComponent() override;

    void setPresetCache(const CPresetCache* cache);
    void updateInstVisibility(int mask);
    void highlightPreset(const CPresetCacheEntry* entry);
    void setPresetSelector(IPresetSelector* selector) { mSelector = selector; }
    // The browser's four snapshot entries, North, East, South, West.
    void setSnapshots(const CPresetCacheEntry* const* snapshots) { mSnapshots = snapshots; }

    // 1 West, 2 North, 3 South, 4 East, 0 in no slot (first match in North, East, South, West).
    int snapshotNumber(const CPresetCacheEntry* entry) const;
    static juce::String snapText(int number);
    juce::String cellText(int row, int column) const;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged(int columnId, bool forwards) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::Array<const CPresetCacheEntry*>& getRows() const { return mRows; }
    const CPresetCacheEntry* getCurrentEntry() const { return mCurrent; }
    int getMask() const { return mMask; }
    int getSortKey() const { return mSortKey; }
    juce::TableListBox& getTable() { return *mTable; }

  private:
    void rebuildList();

    IPresetSelector* mSelector = nullptr;
    int mMask = 4095;
    int mSortKey = 0;
    const CPresetCache* mCache = nullptr;
    juce::Array<const CPresetCacheEntry*> mRows;
    const CPresetCacheEntry* mCurrent = nullptr;
    const CPresetCacheEntry* const* mSnapshots = nullptr;
    std::unique_ptr<PresetMapButton> mIcon;
    std::unique_ptr<juce::TableListBox> mTable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPresetListComponent)
};
