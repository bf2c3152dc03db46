// QuorPanelMulti: slots, zones, the patch menus with New, Copy and Paste, the edit buttons, the
// multi/single button and the two fans.
#include "QuorPanelMulti.h"

#include "AKnob.h"
#include "ALamp.h"
#include "ARangeChoice.h"
#include "ASwitch.h"
#include "PanelLayout.h"
#include "PreferencesManager.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "BitmapManager.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"

#include <cstdio>

namespace
{
// Builds the strip of slots and zones and keeps its patch menus in step with the instrument. All
// slots share one menu style, and the codes array says what each entry means: a patch index or one
// of the New, Copy and Paste commands. choiceChanged acts on that code and then presses the slot's
// edit button, so the chosen patch becomes the edited one. Parameter pushes are only recorded in
// atomics; idle takes them out and updates the widgets. When multi mode is off, the strip paints
// just its background.
constexpr int kShiftFlag = 16;
constexpr unsigned char kOpaque = 255;

// An entry without a buffer is skipped, and longer text is cut to the buffer size, terminator
// included.
void setEntry(AChoiceStyle* style, int entry, const char* text)
{
    if (char* buffer = style->getText(entry))
        std::snprintf(buffer, AChoiceStyle::kTextSize, "%s", text);
}

// Patch indexes travel as float parameters; the cast drops the fraction, so 2.9 gives 2.
int integerPart(float v)
{
    return static_cast<int>(v);
}
} // namespace

QuorPanelMulti::QuorPanelMulti(QuorInterface* instrument, QuorGuiInterface* gui)
    : APanel(instrument, gui), quorInstrument(instrument), quorGui(gui)
{
    setBounds(0, 0, kWidth, kHeight);
    // Every code starts as "nothing to paste", so the first listing writes every entry it uses.
    for (int& c : codes)
        c = kCodeNoPaste;
    createComponents();
    // The parameter is inverted against the flag: 0 means multi mode, while single mode stores the
    // patch index plus one.
    multiOn = !(quorInstrument->getParameter(kMultiId) > 0.5f);
    // Walks all the widgets, so it has to follow createComponents.
    setEnabled(multiOn);
    multiButton->setStatus(multiOn ? 1 : 0);
    const bool fansOn =
        PreferencesManagerImplementation::getInstance().getBoolValue(QuorxPrefs::kPrefFansOn, true);
    for (AAnim* fan : fans)
        fan->setPlay(fansOn);
}

QuorPanelMulti::~QuorPanelMulti()
{
    deleteComponents();
}

// Creates the widgets in an order that later steps rely on: the menu entries before the patch
// choices that display them, and the patch choices before updateEditButton, which reads them.
// Bounds come last, from the layout tables.
void QuorPanelMulti::createComponents()
{
    using namespace PanelLayout;
    // One style serves all the patch menus, so a rewritten entry changes in each of them. It is
    // allocated with kEntries buffers, though fewer may be shown.
    patchStyle = new AChoiceStyle(kEntries, kNormalFont, 12, 0, MakeCColor(0, 230, 0, 255),
                                  MakeCColor(0, 128, 0, 255), nullptr);
    listAvailablePatchs();

    for (int s = 0; s < kSlots; ++s)
    {
        zoneChoices[s] = new AChoice(QuorGuiInterface::getChoiceStyle(2), quorInstrument, 2008 + s);
        zoneChoices[s]->setUserId(2008 + s);
        addComponent(zoneChoices[s]);
    }
    for (int s = 0; s < kSlots; ++s)
    {
        // Reports to this panel instead of writing a parameter itself, because an entry's position
        // is not a patch index; choiceChanged translates it.
        patchChoices[s] = new AChoice(patchStyle, this);
        patchChoices[s]->setUserId(kFirstPatchId + s);
        addComponent(patchChoices[s]);
        showPatch(s);
        if (quorGui != nullptr)
            quorGui->addParameterListener(kFirstPatchId + s, this);
    }
    for (int s = 0; s < kSlots; ++s)
    {
        editButtons[s] = new AButton(QuorGuiInterface::getButtonStyle(0), quorInstrument);
        editButtons[s]->setUserId(s);
        editButtons[s]->setListener(this);
        addComponent(editButtons[s]);
    }
    updateEditButton(-1);
    for (int s = 0; s < kSlots; ++s)
    {
        // The four parameters of a slot lie in separate blocks: slot 2 gets 2054, 540, 532 and
        // 524.
        const int ids[4] = {2052 + s, 538 + s, 530 + s, 522 + s};
        for (int k = 0; k < 4; ++k)
        {
            knobs[s][k] = new AKnob(QuorGuiInterface::getKnobStyle(0), quorInstrument, ids[k], -1, true);
            addComponent(knobs[s][k]);
        }
    }
    for (int s = 0; s < kSlots; ++s)
    {
        const int ids[3] = {2016 + s, 2024 + s, 2032 + s};
        for (int k = 0; k < 3; ++k)
        {
            switches[s][k] = new ASwitch(QuorGuiInterface::getSwitchStyle(5), quorInstrument, ids[k], true);
            addComponent(switches[s][k]);
        }
    }
    for (int k = 0; k < kZones; ++k)
    {
        // Each zone takes five consecutive ids: 2061 to 2065 for zone 0, 2066 to 2070 for zone 1.
        channels[k] = new AChoice(QuorGuiInterface::getChoiceStyle(3), quorInstrument, 2061 + 5 * k);
        addComponent(channels[k]);
        ranges[k] = new ARangeChoice(quorInstrument, 2062 + 5 * k, 2063 + 5 * k);
        addComponent(ranges[k]);
        modes[k] = new AChoice(QuorGuiInterface::getChoiceStyle(5), quorInstrument, 2064 + 5 * k);
        addComponent(modes[k]);
        arps[k] = new ASwitch(QuorGuiInterface::getSwitchStyle(5), quorInstrument, 2065 + 5 * k, false);
        addComponent(arps[k]);
    }
    for (int s = 0; s < kSlots; ++s)
    {
        // Lamps are bound to no parameter; idle feeds them.
        lamps[s] = new ALamp(QuorGuiInterface::getSwitchStyle(4));
        addComponent(lamps[s]);
    }
    multiButton = new AButton(QuorGuiInterface::getButtonStyle(kMultiButton.style), quorInstrument);
    multiButton->setUserId(kMultiButtonId);
    multiButton->setStatus(quorInstrument->getParameter(kMultiId) > 0.5f ? 0 : 1);
    multiButton->setListener(this);
    multiButton->setBounds(kMultiButton.x, kMultiButton.y, kMultiButton.w, kMultiButton.h);
    addComponent(multiButton);
    if (quorGui != nullptr)
        quorGui->addParameterListener(kMultiId, this);

    // Placement, from the layout table.
    for (int s = 0; s < kSlots; ++s)
    {
        // The order must match kSlotWidgets, since widget and table entry are paired by index
        // alone. A new widget needs its entry at the same position.
        AComponent* slotWidgets[11] = {zoneChoices[s], patchChoices[s], lamps[s],    editButtons[s],
                                       knobs[s][0],    knobs[s][1],     knobs[s][2], knobs[s][3],
                                       switches[s][0], switches[s][1],  switches[s][2]};
        for (int i = 0; i < 11; ++i)
        {
            const Rect r = slotRect(kSlotWidgets[i], s);
            slotWidgets[i]->setBounds(r.x, r.y, r.w, r.h);
        }
    }
    for (int k = 0; k < kZones; ++k)
    {
        // Paired by index with kZoneWidgets in the same way.
        AComponent* zoneWidgets[4] = {channels[k], ranges[k], modes[k], arps[k]};
        for (int i = 0; i < 4; ++i)
        {
            const Rect r = zoneRect(kZoneWidgets[i], k);
            zoneWidgets[i]->setBounds(r.x, r.y, r.w, r.h);
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        fans[i] = new AAnim(quorInstrument, BitmapManager::getTransparentBitmap(kFanPicture), kFanSize, kFanSize,
                            kFanFrames);
        fans[i]->setBounds(kFans[i].x, kFans[i].y, kFans[i].w, kFans[i].h);
        fans[i]->setListener(this);
        addComponent(fans[i]);
    }
}

void QuorPanelMulti::deleteComponents()
{
    // Registrations first: no push may reach a widget that is going.
    if (quorGui != nullptr)
    {
        for (int s = 0; s < kSlots; ++s)
            quorGui->removeParameterListener(kFirstPatchId + s, this);
        quorGui->removeParameterListener(kMultiId, this);
    }
    // Takes the member pointer by reference so that it ends up null, and lets a null pointer pass.
    auto drop = [this](auto*& c)
    {
        if (c == nullptr)
            return;
        removeComponent(c);
        delete c;
        c = nullptr;
    };
    drop(multiButton);
    for (int s = 0; s < kSlots; ++s)
    {
        drop(zoneChoices[s]);
        drop(patchChoices[s]);
        drop(lamps[s]);
        drop(editButtons[s]);
        for (AKnob*& k : knobs[s])
            drop(k);
        for (ASwitch*& w : switches[s])
            drop(w);
    }
    for (int k = 0; k < kZones; ++k)
    {
        drop(channels[k]);
        drop(ranges[k]);
        drop(modes[k]);
        drop(arps[k]);
    }
    drop(fans[0]);
    drop(fans[1]);
    // The menu shows fewer entries than it allocated: free every buffer.
    if (patchStyle != nullptr)
        patchStyle->count = kEntries;
    // Deleted after the choices that use it.
    delete patchStyle;
    patchStyle = nullptr;
}

// Rebuilds the shared menu and returns whether anything in it changed. With patches 0 and 2
// present the entries are "1", "3", "New", "Copy" and the paste entry, with codes 0, 2, kCodeNew,
// kCodeCopy and the paste code, so the count becomes 5.
bool QuorPanelMulti::listAvailablePatchs()
{
    bool changed = false;
    // Every entry's buffer is writable while the list is rebuilt; the count is set at the end.
    const int oldCount = patchStyle->count;
    patchStyle->count = kEntries;
    // Compares codes, not texts: an entry is rewritten only when its meaning changes.
    auto put = [&](int entry, int code, const char* text)
    {
        if (codes[entry] == code)
            return;
        codes[entry] = code;
        setEntry(patchStyle, entry, text);
        changed = true;
    };
    int c = 0;
    for (int p = 0; p < kSlots; ++p)
        if (quorInstrument->PatchPresent(p))
        {
            char number[8];
            std::snprintf(number, sizeof number, "%d", p + 1);
            put(c++, p, number);
        }
    int next = c;
    // With eight patches listed, neither New nor the paste entry is offered, and the menu ends
    // with Copy.
    if (c <= 7)
        put(next++, kCodeNew, "New");
    put(next++, kCodeCopy, "Copy");
    if (c <= 7)
    {
        const bool paste = quorInstrument->IsPasteSemAvailable();
        const int entry = next++;
        // "Paste" stays once written; "-GPaste" (greyed) until something is copied.
        if (codes[entry] != kCodePaste)
        {
            const int code = paste ? kCodePaste : kCodeNoPaste;
            // Rewriting the same "-GPaste" is no change: it must not count as one.
            changed = changed || codes[entry] != code;
            codes[entry] = code;
            // Written even when the code is unchanged: the codes start as kCodeNoPaste before any
            // text exists, so a skip on equal codes would leave the entry without its text.
            setEntry(patchStyle, entry, paste ? "Paste" : "-GPaste");
        }
    }
    // Hides the entries beyond the last one in use; their buffers stay allocated.
    patchStyle->count = next;
    if (oldCount != next)
        changed = true;
    return changed;
}

// Translates the entry a slot's menu shows into its code. An entry out of range counts as
// kCodeNoPaste, and callers go on only with a result of 0 or more.
int QuorPanelMulti::patchOf(int slot) const
{
    const int entry = patchChoices[slot]->getValue();
    return entry >= 0 && entry < kEntries ? codes[entry] : kCodeNoPaste;
}

// Finds the entry that stands for the slot's patch: with patches 0 and 2 listed, a parameter of
// 2.0 selects entry 1. Patches come first in the list, one entry each, so the first kSlots entries
// are enough. If none matches, the menu keeps its value.
void QuorPanelMulti::showPatch(int slot)
{
    const int patch = integerPart(quorInstrument->getParameter(kFirstPatchId + slot));
    for (int e = 0; e < kSlots; ++e)
        if (codes[e] == patch)
        {
            patchChoices[slot]->setValue(e);
            return;
        }
}

// Entries can shift when the list changes, so every slot is selected anew. If patch 1 appears
// between 0 and 2, patch 2 moves from entry 1 to entry 2.
void QuorPanelMulti::resynchronise()
{
    listAvailablePatchs();
    for (int t = 0; t < kSlots; ++t)
    {
        patchChoices[t]->styleChanged();
        showPatch(t);
    }
}

// A slot of -1 means all slots. A button lights when the patch its menu shows is being edited, so
// the menus must be current before the call.
void QuorPanelMulti::updateEditButton(int slot)
{
    for (int s = 0; s < kSlots; ++s)
        if (slot == -1 || slot == s)
        {
            const int p = patchOf(s);
            editButtons[s]->setStatus(quorGui != nullptr && p >= 0 && quorGui->isVoiceEditing(p) ? 1 : 0);
        }
}

// Carries out the chosen entry. A command is not a patch, so each such branch also sets the menu
// back to the patch the slot plays. The early returns leave the edited patches as they were.
void QuorPanelMulti::choiceChanged(AChoice* choice, int index)
{
    const int s = choice->getUserId() - kFirstPatchId;
    if (s < 0 || s >= kSlots || index < 0 || index >= kEntries)
        return;
    switch (codes[index])
    {
    case kCodeNew:
    {
        const long g = quorInstrument->NewSinglePatch(s);
        if (g < 0)
        {
            // No patch is free: the slot keeps its patch, and nothing else changes.
            showPatch(s);
            return;
        }
        // The parameter goes first, because resynchronise selects the entry by reading it back.
        quorInstrument->setParameter(kFirstPatchId + s, static_cast<float>(g));
        resynchronise();
        break;
    }
    case kCodePaste:
    {
        std::fputs("Paste single\n", stdout);
        std::fflush(stdout);
        const long g = quorInstrument->NewSinglePatch(s);
        if (g < 0)
        {
            showPatch(s);
            return;
        }
        // The new patch is filled before the slot is switched to it.
        quorInstrument->PasteSem(g);
        quorInstrument->setParameter(kFirstPatchId + s, static_cast<float>(g));
        resynchronise();
        break;
    }
    case kCodeCopy:
    {
        std::fputs("Copy single\n", stdout);
        std::fflush(stdout);
        // The patch the slot plays, not the entry just chosen.
        const int p = integerPart(quorInstrument->getParameter(kFirstPatchId + s));
        quorInstrument->CopySem(p);
        // The slot still plays the same patch, but the paste entry may have to change from grey to
        // active.
        resynchronise();
        break;
    }
    case kCodeNoPaste:
        showPatch(s);
        return;
    default:
        // Any other code is the patch index itself.
        quorInstrument->setParameter(kFirstPatchId + s, static_cast<float>(codes[index]));
        showPatch(s);
        break;
    }
    // No shift flag is passed, so the slot's patch becomes the only one edited. The menu must
    // already show that patch, since buttonPressed looks it up there.
    buttonPressed(editButtons[s], 0);
}

// Serves the edit buttons, whose user id is the slot, and the multi/single button. A plain press
// on an edit button selects one patch; with shift it adds or removes the patch. If patches 0 and 2
// are edited, a shift press on the slot playing 2 leaves only 0.
void QuorPanelMulti::buttonPressed(AButton* button, int buttons)
{
    const int id = button->getUserId();
    if (id >= 0 && id < kSlots)
    {
        const int p = patchOf(id);
        if (p < 0 || quorGui == nullptr)
            return;
        if ((buttons & kShiftFlag) == 0)
        {
            for (int v = 0; v < kSlots; ++v)
                quorGui->setVoiceEdit(v, false);
            quorGui->setVoiceEdit(p, true);
        }
        else if (!quorGui->isVoiceEditing(p))
            quorGui->setVoiceEdit(p, true);
        else if (quorGui->numVoiceEditing() > 1)
            quorGui->setVoiceEdit(p, false);
        else
            return; // the only edited patch stays edited
        // All buttons are updated, as several slots may play the same patch.
        updateEditButton(-1);
        return;
    }
    if (id != kMultiButtonId)
        return;
    if (multiButton->getStatus() != 0)
    {
        multiButton->setStatus(0);
        // Single mode takes over the first slot whose edit button is lit.
        int t = 0;
        while (t < kSlots && editButtons[t]->getStatus() == 0)
            ++t;
        // No slot plays an edited patch: slot 0's patch.
        if (t == kSlots)
            t = 0;
        // A plain press, so that editing narrows to the one patch single mode will play.
        buttonPressed(editButtons[t], 0);
        // The plus one keeps patch 0 apart from multi mode: it is stored as 1, and 0 is left to
        // mean multi. The strip's enabled state is not changed here but in applyMulti, when idle
        // finds a push of this parameter.
        quorInstrument->setParameter(kMultiId, static_cast<float>(patchOf(t) + 1));
    }
    else
    {
        multiButton->setStatus(1);
        quorInstrument->setParameter(kMultiId, 0.0f);
    }
}

void QuorPanelMulti::setParameter(int id, float value)
{
    if (id >= kFirstPatchId && id < kFirstPatchId + kSlots)
    {
        // One bit per slot, added with fetch_or so that pushes for different slots add up: slots 0
        // and 3 give 1 + 8 = 9. The value is not kept, because showPatch reads the parameter
        // again.
        pendingSlots.fetch_or(1 << (id - kFirstPatchId), std::memory_order_acq_rel);
        repaint();
    }
    else if (id == kMultiId)
    {
        // Only the latest mode counts, so a later push replaces an earlier one; idle puts back -1
        // for nothing pending.
        pendingMulti.store(value > 0.5f ? 0 : 1, std::memory_order_release);
        repaint();
    }
}

void QuorPanelMulti::applyMulti(bool multi)
{
    multiButton->setStatus(multi ? 1 : 0);
    setEnabled(multi);
    multiOn = multi;
    repaint();
}

// The first fan toggles and the second copies its result, so both end up in the same state. The
// constructor reads the stored preference back.
void QuorPanelMulti::movieClicked()
{
    if (fans[0] == nullptr || fans[1] == nullptr)
        return;
    const bool playing = fans[0]->playStop();
    fans[1]->setPlay(playing);
    PreferencesManagerImplementation::getInstance().setValue(QuorxPrefs::kPrefFansOn, playing);
}

// Leaves out the multi button, whose press is what leads back from single mode, and the lamps.
void QuorPanelMulti::setEnabled(bool state)
{
    for (int s = 0; s < kSlots; ++s)
    {
        zoneChoices[s]->setEnabled(state);
        patchChoices[s]->setEnabled(state);
        editButtons[s]->setEnabled(state);
        for (AKnob* k : knobs[s])
            k->setEnabled(state);
        for (ASwitch* w : switches[s])
            w->setEnabled(state);
    }
    for (int k = 0; k < kZones; ++k)
    {
        channels[k]->setEnabled(state);
        ranges[k]->setEnabled(state);
        modes[k]->setEnabled(state);
        arps[k]->setEnabled(state);
    }
    for (AAnim* fan : fans)
        fan->setEnabled(state);
    repaint();
}

void QuorPanelMulti::idle()
{
    // Each exchange takes the mark and resets it in one step, so a push arriving in between is
    // kept for the next idle.
    const int multi = pendingMulti.exchange(-1, std::memory_order_acq_rel);
    if (multi >= 0)
        applyMulti(multi == 1);
    const int slots = pendingSlots.exchange(0, std::memory_order_acq_rel);
    if (slots != 0)
    {
        if (listAvailablePatchs())
        {
            // A changed list can move entries in every menu, so all slots are redone and not just
            // the marked ones.
            for (int t = 0; t < kSlots; ++t)
            {
                patchChoices[t]->styleChanged();
                showPatch(t);
            }
            // After a change of the list, editing goes back to the patch of slot 0 alone.
            buttonPressed(editButtons[0], 0);
        }
        else
            for (int s = 0; s < kSlots; ++s)
                if (slots & (1 << s))
                    showPatch(s);
        updateEditButton(-1);
    }
    // Polled on every idle, whether or not a push has arrived.
    for (int s = 0; s < kSlots; ++s)
        lamps[s]->setValue(static_cast<int>(quorInstrument->getEtatNote(s)));
    APanel::idle();
}

void QuorPanelMulti::paintBackground(CDrawContext* context, CRect& area, const CPoint& offset)
{
    paintBack(context, area, offset, kOpaque);
}

// In single mode the widgets are skipped and the background covers the whole strip.
void QuorPanelMulti::paint(CDrawContext* context, int x, int y)
{
    if (multiOn)
    {
        APanel::paint(context, x, y);
        return;
    }
    CRect area = getRectAt(x, y);
    paintBackground(context, area, CPoint(0, 0));
}

void QuorPanelMulti::paint(CDrawContext* context, int x, int y, CRect& clip)
{
    if (multiOn)
    {
        APanel::paint(context, x, y, clip);
        return;
    }
    const CRect area = getRectAt(x, y);
    context->setClipRect(clip);
    // The offset is the clip's place inside the strip, which keeps the picture aligned: a clip at
    // 100 in a strip starting at 40 gives 60.
    paintBackground(context, clip, CPoint(clip.left - area.left, clip.top - area.top));
}

void QuorPanelMulti::update(CDrawContext* context, int x, int y, CRect& painted)
{
    if (multiOn)
    {
        APanel::update(context, x, y, painted);
        return;
    }
    // Single mode looks at the strip's own flag only, through AComponent. The painted area is set
    // only when something was drawn.
    if (!AComponent::isUpToDate())
    {
        setUpToDate(true);
        paint(context, x, y);
        painted = getRectAt(x, y);
    }
}

bool QuorPanelMulti::needsUpdate()
{
    // Must use the same test as update in each mode; otherwise the strip could ask for an update
    // that update then does not carry out.
    return multiOn ? APanel::needsUpdate() : !AComponent::isUpToDate();
}
