// QuorBand: the learn controls at the places the full toolbar gives them.
#include "QuorBand.h"

#include "QuorGuiInterface.h"
#include "QuorInterface.h"

namespace
{
// Hosts the MIDI learn controls in the band and passes their changes to the learn support. Marks
// from other threads arrive as atomic flags, which idle takes and clears.
const CRect kLearnMenuRect(902, 0, 914, 24);
const CRect kLearnButtonRect(868, 0, 902, 24);
} // namespace

QuorBand::QuorBand(const CRect& size, CFrame* frame, CBitmap* background, QuorInterface* instrument,
                   QuorGuiInterface* gui)
    : CViewContainer(size, frame, background), instrument(instrument), gui(gui), learn(this)
{
    learn.create(kLearnMenuRect, kLearnButtonRect, this, this,
                 instrument != nullptr ? instrument->getControlMapClient() : nullptr);
}

QuorBand::~QuorBand() = default;

void QuorBand::idle()
{
    // exchange reads and clears in one step, so a mark set meanwhile waits for the next idle.
    // Several program changes between two idles count as one.
    if (programPending.exchange(false, std::memory_order_relaxed))
        ++programChangesSeen;
    if (modified.exchange(false, std::memory_order_relaxed))
        modificationSeen = true;
}

void QuorBand::valueChanged(CControl* control)
{
    learn.process(control, instrument != nullptr ? instrument->getControlMapClient() : nullptr);
}

void QuorBand::closeLearnWindow()
{
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}
