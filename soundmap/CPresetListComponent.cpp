/*
 * Shows the preset cache as a sortable table and reports the row the user picks. The rows are
 * pointers into the cache's entries, so the cache must outlive them and its entry list must not
 * change while they are shown. A new cache, mask or sort order goes through rebuildList, which
 * filters, sorts with PresetSorter and refreshes the table. mCurrent joins both directions of
 * selection: highlightPreset sets it from outside, selectedRowsChanged after a click, and the
 * painting code inverts that row.
 */
#include "CPresetListComponent.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kSnapOrderNumbers[CPresetListComponent::kNbSnapshots] = {2, 4, 3, 1}; // N, E, S, W

// strcmp may return any int; reduced to -1, 0 or 1, the result can be negated for a descending
// sort without overflow.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
} // namespace

const char* const CPresetListComponent::kInstrumentNames[CPresetCache::kNbInstruments] = {
    "Other", "Pad",   "Bass",     "Lead",    "Efx",    "FM",
    "Brass", "Perc.", "Sequence", "Strings", "Guitar", "Keyboard"};

int PresetSorter::compare(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const
{
    int result = 0;
    switch (mColumn)
    {
    case CPresetListComponent::kColName:
        // Compares bytes, so upper case sorts before lower case: "Z" (90) comes before "a" (97).
        result = sign(std::strcmp(a->name, b->name));
        break;
    case CPresetListComponent::kColInstrument:
        result = sign(a->instrument - b->instrument);
        break;
    case CPresetListComponent::kColAuthor:
        result = sign(std::strcmp(a->author, b->author));
        break;
    case CPresetListComponent::kColSnap:
        // A preset in no slot counts as 0, so it comes first in ascending order and last in
        // descending order.
        result = sign(mList.snapshotNumber(a) - mList.snapshotNumber(b));
        break;
    default:
        break;
    }
    // Negating leaves equal entries at 0, so operator() stays a strict ordering in both
    // directions, as std::sort requires.
    return mDescending ? -result : result;
}

CPresetListComponent::CPresetListComponent(ISoundMapSupport*)
{
    mTable = std::make_unique<juce::TableListBox>("presets", this);
    addAndMakeVisible(*mTable);
    mTable->setOutlineThickness(1);
    mTable->setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
    auto& header = mTable->getHeader();
    const int flags = juce::TableHeaderComponent::defaultFlags;
    header.addColumn("Name", kColName, 235, 30, -1, flags);
    header.addColumn("Instrument", kColInstrument, 80, 30, -1, flags);
    header.addColumn("Author", kColAuthor, 125, 30, -1, flags);
    header.addColumn("Snap", kColSnap, 60, 30, -1, flags);
    mIcon = std::make_unique<PresetMapButton>(juce::String("icon"));
    mIcon->setSize(12, 12);
    setSize(512, 512);
}

CPresetListComponent::~CPresetListComponent()
{
    mTable->setModel(nullptr);
}

void CPresetListComponent::setPresetCache(const CPresetCache* cache)
{
    mCache = cache;
    rebuildList();
}

void CPresetListComponent::updateInstVisibility(int mask)
{
    mMask = mask;
    rebuildList();
}

void CPresetListComponent::rebuildList()
{
    mRows.clearQuick();
    // Bit i of the mask lets instrument i through; 4095 has the 12 low bits set and shows all of
    // them.
    if (mCache != nullptr)
        for (const auto& e : mCache->getEntries())
            if ((mMask & (1 << e.instrument)) != 0)
                mRows.add(&e);
    // Without a sort key the rows keep the cache's order. Rows that compare equal may land in any
    // order, because std::sort is not stable.
    if (mSortKey != 0 && !mRows.isEmpty())
        std::sort(mRows.begin(), mRows.end(), PresetSorter(*this, std::abs(mSortKey), mSortKey < 0));
    mTable->updateContent();
    mTable->repaint();
}

void CPresetListComponent::highlightPreset(const CPresetCacheEntry* entry)
{
    // Set before selectRow, whose callback selectedRowsChanged then finds the entry already
    // current and does not report it to the selector.
    mCurrent = entry;
    const int row = entry != nullptr ? mRows.indexOf(entry) : -1;
    if (row >= 0)
    {
        mTable->selectRow(row);
        mTable->scrollToEnsureRowIsOnscreen(row);
    }
    mTable->repaint();
}

int CPresetListComponent::snapshotNumber(const CPresetCacheEntry* entry) const
{
    // A null entry must stop here, or it would match a null slot.
    if (mSnapshots == nullptr || entry == nullptr)
        return 0;
    for (int i = 0; i < kNbSnapshots; ++i)
        if (mSnapshots[i] == entry)
            return kSnapOrderNumbers[i];
    return 0;
}

juce::String CPresetListComponent::snapText(int number)
{
    return number > 0 ? "*" + juce::String(number) : juce::String("  ");
}

juce::String CPresetListComponent::cellText(int row, int column) const
{
    if (row < 0 || row >= mRows.size())
        return {};
    const auto* e = mRows[row];
    switch (column)
    {
    case kColName:
        return juce::String::fromUTF8(e->name);
    case kColInstrument:
        return kInstrumentNames[juce::jlimit(0, CPresetCache::kNbInstruments - 1, e->instrument)];
    case kColAuthor:
        return juce::String::fromUTF8(e->author);
    case kColSnap:
        return snapText(snapshotNumber(e));
    default:
        return {};
    }
}

int CPresetListComponent::getNumRows()
{
    return mRows.size();
}

void CPresetListComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool)
{
    if (row >= 0 && row < mRows.size() && mRows[row] == mCurrent)
        g.fillAll(findColour(juce::ListBox::textColourId));
}

void CPresetListComponent::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (row < 0 || row >= mRows.size())
        return;
    const auto* e = mRows[row];
    const bool current = e == mCurrent;
    int indent = 0;
    if (column == kColName)
    {
        // This one icon is not a child component; it is set up for each row in turn and painted
        // into the cell.
        mIcon->setInstrument(e->instrument);
        mIcon->setToggleState(current, juce::dontSendNotification);
        {
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(2, 4);
            mIcon->paintButton(g, false, false);
        }
        indent = 16;
    }
    g.setColour(findColour(current ? juce::ListBox::backgroundColourId : juce::ListBox::textColourId));
    g.drawText(cellText(row, column), 2 + indent, 0, width - 4 - indent, height,
               juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}

void CPresetListComponent::sortOrderChanged(int columnId, bool forwards)
{
    // The sign carries the direction: Author descending is -3, which rebuildList splits again.
    // Column ids start at 1, which leaves 0 for unsorted.
    mSortKey = forwards ? columnId : -columnId;
    rebuildList();
}

void CPresetListComponent::selectedRowsChanged(int row)
{
    if (row < 0 || row >= mRows.size())
        return;
    const auto* e = mRows[row];
    if (e == mCurrent)
        return;
    if (mSelector != nullptr)
        mSelector->selectPreset(e);
    mCurrent = e;
}

void CPresetListComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff292b2a));
}

void CPresetListComponent::resized()
{
    mTable->setBounds(0, 0, 512, 512);
}
