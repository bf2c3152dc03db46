// QuorPanel: pages, background, trap door and about window.
#include "QuorPanel.h"

#include "AFrame.h"
#include "BitmapManager.h"
#include "IQuorPanelHost.h"
#include "QrTrap.h"
#include "QuorAboutWindow.h"
#include "QuorInterface.h"
#include "QuorKeyboardPanel.h"
#include "QuorModulationPanel.h"
#include "QuorPanelMulti.h"
#include "QuorVoicePanel.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"

#include <algorithm>

namespace
{
// Owns the sections of the editor and decides which of them are children of the root for the
// current page. The constructor creates them all but adds none; setPage takes the old page's
// children out, adds the new ones and resizes the frame. Parameter pushes only mark the look as
// changed, and idle then reads it again through readLook, which picks the background and the
// door's direction. idle also moves the door one position per call and applies a deferred page
// change.
constexpr int kMultiBounds[] = {0, 0, 1008, 128};
// The bounds are x, y, width, height. Modulation and voice share the row at y 128 and fill the
// width together: 290 + 718 = 1008.
constexpr int kModulationBounds[] = {0, 128, 290, 184};
constexpr int kVoiceBounds[] = {290, 128, 718, 184};
constexpr int kTopBounds[] = {0, 0, 1008, 33};
constexpr int kTrapX = 22;
constexpr int kTrapY = 134;
// On the full page the keyboard starts where the middle row ends, 128 + 184 = 312, and 312 + 275
// gives the frame height 587. On the compact page it sits under the top strip: 33 + 275 = 308.
constexpr int kKeyboardFullY = 312;
constexpr int kKeyboardCompactY = 33;
constexpr int kKeyboardWidth = 1008;
constexpr int kKeyboardHeight = 275;
// Door positions run from 0, closed, to this last index, fully open.
constexpr int kTrapOpen = QrTrap::kPositions - 1;
} // namespace

QuorPanel::QuorPanel(AFrame* frame, QuorInterface* instrument, QuorGuiInterface* gui, int page)
    : APanel(instrument, gui), panelFrame(frame), quorInstrument(instrument), quorGui(gui), page(page)
{
    if (quorGui != nullptr)
    {
        quorGui->setPanel(this);
        quorGui->setVoiceListener(this);
    }
    // The door starts at rest at the end that matches the parameter, so opening the editor shows
    // no movement.
    trapPos = above(kTrapParam) ? kTrapOpen : 0;

    fullSingleBack = BitmapManager::getBitmap(kFullSingleBack);
    fullMultiBack = BitmapManager::getBitmap(kFullMultiBack);
    compactBack = BitmapManager::getBitmap(kCompactBack);
    doorStrip = BitmapManager::getBitmap(QrTrap::kDoorId);
    if (doorStrip != nullptr)
        doorStrip->setTransparentColor(MakeCColor(255, 0, 255, 0));
    // Keyed, as the door asks for it: the first loader decides for the cache's life.
    doorShadow = BitmapManager::getTransparentBitmap(QrTrap::kShadowId);
    // Needs the bitmaps loaded above, since it only picks one of their pointers.
    readLook();

    multi = new QuorPanelMulti(instrument, gui);
    voice = new QuorVoicePanel(instrument, gui);
    keyboard = new QuorKeyboardPanel(instrument, gui);
    modulation = new QuorModulationPanel(instrument, gui);
    top = new APanel(nullptr, nullptr);
    about = new QuorAboutWindow(instrument, gui);
    trap = new QrTrap();

    trap->setBounds(kTrapX, kTrapY, QrTrap::kWidth, QrTrap::kHeight);
    trap->setTrapPos(trapPos);
    top->setBounds(kTopBounds[0], kTopBounds[1], kTopBounds[2], kTopBounds[3]);
    multi->setBounds(kMultiBounds[0], kMultiBounds[1], kMultiBounds[2], kMultiBounds[3]);
    modulation->setBounds(kModulationBounds[0], kModulationBounds[1], kModulationBounds[2],
                          kModulationBounds[3]);
    voice->setBounds(kVoiceBounds[0], kVoiceBounds[1], kVoiceBounds[2], kVoiceBounds[3]);

    if (quorGui != nullptr)
    {
        // Registered last, when every section exists.
        quorGui->addParameterListener(kTrapParam, this);
        quorGui->addParameterListener(kSingleParam, this);
    }
}

QuorPanel::~QuorPanel()
{
    if (quorGui != nullptr)
    {
        // Returns only when no push is still inside us.
        quorGui->removeParameterListener(kTrapParam, this);
        quorGui->removeParameterListener(kSingleParam, this);
        quorGui->setVoiceListener(nullptr);
        // Another panel may have taken the place in the meantime; its registration must stay.
        if (quorGui->getPanel() == this)
            quorGui->setPanel(nullptr);
    }
    // The sections are owned here whether or not the current page shows them, so all leave the
    // child list first and all are deleted.
    removeAllComponents();
    delete multi;
    delete voice;
    delete keyboard;
    delete modulation;
    delete top;
    delete about;
    delete trap;
}

bool QuorPanel::above(int id) const
{
    // Without an instrument every switch reads as off: door closed, multi background.
    return quorInstrument != nullptr && quorInstrument->getParameter(id) > 0.5f;
}

void QuorPanel::readLook()
{
    if (page == kCompactPage)
    {
        background = compactBack;
        return;
    }
    background = above(kSingleParam) ? fullSingleBack : fullMultiBack;
    // Only the direction is set here; idle does the moving. If the door already stands at that
    // end, the next idle just clears the step.
    if (page == kFullPage)
        trapStep = above(kTrapParam) ? 1 : -1;
}

// The id and the value are not used, because readLook fetches both parameters itself.
void QuorPanel::setParameter(int id, float value)
{
    // Any thread: the look is read again on the GUI thread.
    lookChanged.store(true, std::memory_order_relaxed);
    repaint();
}

void QuorPanel::editingVoiceChanged(bool multiple)
{
    // The constructor registers this panel as voice listener before it creates the sections, hence
    // the null checks.
    if (voice != nullptr)
        voice->voiceChanged(multiple);
    if (modulation != nullptr)
        modulation->voiceChanged(multiple);
    if (keyboard != nullptr)
        keyboard->voiceChanged(multiple);
}

void QuorPanel::savePreferences()
{
    if (panelHost != nullptr)
        panelHost->WriteModularControlMidi();
}

// Works on the page being left, so setPage must call it before it changes the page member. An open
// about window is closed here too, and the preferences are saved only in that case.
void QuorPanel::removePageChildren()
{
    if (page == kFullPage)
    {
        removeComponent(about);
        repaint();
        if (aboutShown != 0)
        {
            aboutShown = 0;
            savePreferences();
        }
        removeComponent(trap);
        removeComponent(multi);
        removeComponent(voice);
        removeComponent(keyboard);
        removeComponent(modulation);
    }
    else if (page == kCompactPage)
    {
        removeComponent(keyboard);
        removeComponent(top);
    }
}

void QuorPanel::setPage(int newPage, bool deferred)
{
    if (deferred)
    {
        // Only the latest request is kept; a second deferred call before the next idle replaces
        // the first.
        pendingPage = newPage;
        pending = true;
        return;
    }
    removePageChildren();
    if (newPage == kFullPage)
    {
        // The page must be set before readLook, which chooses the background by it.
        page = kFullPage;
        // The door is put straight to its end, so a parameter change made while another page was
        // shown is not animated afterwards.
        trapPos = above(kTrapParam) ? kTrapOpen : 0;
        trap->setTrapPos(trapPos);
        readLook();
        // Both pages use the same keyboard object, so each has to place it again.
        keyboard->setBounds(0, kKeyboardFullY, kKeyboardWidth, kKeyboardHeight);
        keyboard->setBackOffset(0);
        addComponent(multi);
        addComponent(voice);
        addComponent(keyboard);
        addComponent(modulation);
        addComponent(trap); // over the modulation panel
        if (panelFrame != nullptr)
            panelFrame->resize(kWidth, kFullFrameHeight, -1);
    }
    else if (newPage == kCompactPage)
    {
        page = kCompactPage;
        readLook();
        keyboard->setBounds(0, kKeyboardCompactY, kKeyboardWidth, kKeyboardHeight);
        keyboard->setBackOffset(0);
        addComponent(keyboard);
        addComponent(top);
        if (panelFrame != nullptr)
            panelFrame->resize(kWidth, kCompactFrameHeight, -1);
    }
    else
    {
        page = newPage; // an unknown page shows nothing
    }
    keyboard->repaint();
    repaint();
}

void QuorPanel::paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha)
{
    // Turns a panel offset into a place in the picture. For a panel at 0, 0 and an offset of 0, 0
    // the source point is 0, 21, just below the band.
    if (background != nullptr)
        background->drawAlphaBlend(context, area, CPoint(offset.x + x, offset.y + y + kBandHeight), alpha);
}

void QuorPanel::idle()
{
    if (lookChanged.exchange(false, std::memory_order_relaxed))
    {
        readLook();
        repaint();
    }

    // The step is cleared one idle after the last move. This call returns early, so a pending page
    // change waits for a later idle.
    if ((trapStep == 1 && trapPos == kTrapOpen) || (trapStep == -1 && trapPos == 0))
    {
        trapStep = 0;
        trap->setTrapPos(trapPos);
        repaintComponent(trap);
        return;
    }
    if (trapStep != 0)
    {
        // One position per idle; the clamp keeps the index within the door's range.
        trapPos = std::clamp(trapPos + trapStep, 0, kTrapOpen);
        trap->setTrapPos(trapPos);
        repaintComponent(trap);
        repaint();
    }

    if (pending)
    {
        // Cleared before the call, and setPage runs undeferred, so the request is applied once.
        pending = false;
        setPage(pendingPage, false);
    }
    APanel::idle();
}

// Jumps to the end the door was heading for, without touching the parameter. With the step at 0,
// idle has nothing left to move.
void QuorPanel::skipAnim()
{
    if (trapStep == 0)
        return;
    trapPos = trapStep > 0 ? kTrapOpen : 0;
    trapStep = 0;
    trap->setTrapPos(trapPos);
    repaintComponent(trap);
    repaint();
}

void QuorPanel::showAbout()
{
    if (page != kFullPage)
        return;
    if (aboutShown != 0)
    {
        hideAbout();
        return;
    }
    // Centres the window: a window 400 wide in a panel 1008 wide starts at (1008 - 400) / 2 = 304.
    about->setLocation((getWidth() - about->getWidth()) / 2, (getHeight() - about->getHeight()) / 2);
    addComponent(about);
    aboutShown = 1;
    // The previous holder must hear of the loss before the pointer to it is overwritten.
    if (focusComponent != nullptr && focusComponent != about)
        focusComponent->focusLost();
    focusComponent = about;
    about->focusGained();
    repaintComponent(about);
}

void QuorPanel::hideAbout()
{
    if (about != nullptr)
    {
        // The focus is dropped before the window leaves, so it does not stay on a component that
        // is no longer shown.
        if (focusComponent == about)
            focusComponent = nullptr;
        removeComponent(about);
        repaint();
    }
    // Saves only when the window was really open; a repeated call writes nothing.
    if (aboutShown != 0)
    {
        aboutShown = 0;
        savePreferences();
    }
}

void QuorPanel::sendNoteOn(int note)
{
    // The keyboard gets the note on whatever page is set, as it exists independently of the child
    // list.
    if (keyboard != nullptr)
        keyboard->sendNoteOn(note);
}

void QuorPanel::sendNoteOff(int note)
{
    if (keyboard != nullptr)
        keyboard->sendNoteOff(note);
}
