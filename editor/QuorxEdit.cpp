// QuorxEdit: opening, idling and closing the editor window, the pushes of the instrument's values
// to the GUI bridge, and the notes and program changes recorded for the next idle.
#include "QuorxEdit.h"

#include "AFrame.h"
#include "BitmapManager.h"
#include "ControlMapClient.h"
#include "IQuorInstrument.h"
#include "IQuorPanelHost.h"
#include "IQuorxEditHost.h"
#include "ISoundMapSupport.h"
#include "QuorBar.h"
#include "QuorBarSoundMapWindow.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "QuorPanel.h"
#include "SMToolbarSupport.h"
#include "WidgetHelpers.h"
#include "audioeffect.h"
#include "cframe.h"

#include <cstddef>
#include <thread>

namespace
{
constexpr int kRootWidth = 1008;
constexpr int kRootHeight = 600;
constexpr VstInt32 kHighlightBase = 100000; // pushes above 99999 are highlights of id - 100000
} // namespace

QuorxEdit::QuorxEdit(AudioEffect* effect) : AEffGUIEditor(effect)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
    BitmapManager::regist();
}

QuorxEdit::~QuorxEdit()
{
    // Whatever the last close left (all of it without a close, the host frame and the bridges
    // after one under MAS), each exactly once.
    retireGuiBridge();
    removePanelFrame();
    releaseHostFrame();
    deleteBridges();
    BitmapManager::unregist();
}

APanel* QuorxEdit::getRootPanel() const
{
    return mRootPanel;
}

InstrumentInterface* QuorxEdit::getInstrumentInterface() const
{
    return mInstrumentBridge;
}

GuiInterface* QuorxEdit::getGuiInterface() const
{
    return mGuiBridge;
}

IQuorInstrument* QuorxEdit::quorInstrument() const
{
    return dynamic_cast<IQuorInstrument*>(effect);
}

bool QuorxEdit::runsUnderMAS() const
{
    IQuorInstrument* q = quorInstrument();
    return q != nullptr && q->isRunningMAS();
}

bool QuorxEdit::runsUnderRTAS() const
{
    IQuorInstrument* q = quorInstrument();
    return q != nullptr && q->isRunningRTAS();
}

bool QuorxEdit::runsUnderAudioUnit() const
{
    return effect != nullptr && effect->audioUnitHost;
}

bool QuorxEdit::open(void* ptr)
{
    if (mInstrumentBridge == nullptr)
    {
        // Without an instrument behind it (a bare editor) the frame runs without a bridge.
        if (IQuorInstrument* q = quorInstrument())
            mInstrumentBridge = new QuorInterface(q);
    }
    if (mGuiBridge == nullptr)
        mGuiBridge = new QuorGuiInterface();
    if (mInstrumentBridge != nullptr)
        mInstrumentBridge->setGuiInterface(mGuiBridge);
    mGuiBridge->setInstrumentInterface(mInstrumentBridge);

    // Only the Audio Unit view reopens on the page it closed on.
    if (!runsUnderAudioUnit())
        mPage = 0;

    AEffGUIEditor::open(ptr);

    int64_t x = 0;
    int64_t y = 0;
    if (auto* host = dynamic_cast<const IQuorxEditHost*>(effect))
        host->getViewPosition(x, y);
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);

    // An open without a close in between, or after a close under MAS that kept the host frame,
    // starts on a new window; no push reaches the old tree while it goes.
    retireGuiBridge();
    removePanelFrame();
    releaseHostFrame();
    frame =
        new CFrame(CRect(left, top, left + kWidth, top + (mPage == 1 ? kCompactHeight : kHeight)), ptr, this);
    secureOpen(left, top);
    if (mPanelFrame != nullptr)
        frame->addView(mPanelFrame); // the host frame takes the references
    if (mBar != nullptr)
        frame->addView(mBar);
    // Pushes reach the linked bridge only once every widget registered with it is built: a
    // receptor (the toolbar too) registers itself while it is being constructed.
    publishGuiBridge(mGuiBridge);
    mApplyPage = true;
    return true;
}

void QuorxEdit::secureOpen(int x, int y)
{
    if (mPanelFrame != nullptr)
        return;
    CRect size(x, y + kBandHeight, x + kWidth, y + kHeight);
    CPoint offset(x, y);
    mPanelFrame = new AFrame(size, this, 0, nullptr, offset, frame, mInstrumentBridge, mGuiBridge);
    mPanelFrame->setFrame(frame);

    mRootPanel = new QuorPanel(mPanelFrame, mInstrumentBridge, mGuiBridge, mPage);
    mRootPanel->setHost(dynamic_cast<IQuorPanelHost*>(effect));
    mRootPanel->setBounds(0, 0, kRootWidth, kRootHeight);
    mPanelFrame->setContentPanel(mRootPanel); // the panel frame owns it

    mShownKeys.fill(false); // a new keyboard display shows no key yet
    mBar = new QuorBar(CRect(x, y, x + kWidth, y + QuorBar::kHeight), frame,
                       BitmapManager::getBitmap(QuorBar::kBackgroundId), mInstrumentBridge, mGuiBridge);
    mBar->setSoundMapSupport(dynamic_cast<ISoundMapSupport*>(effect));
    // Our standalone host deletes the sound-map window once hidden rather than keeping it.
    mBar->setDeleteHiddenSoundMap(effect != nullptr && effect->standaloneHost);
}

void QuorxEdit::passNotes()
{
    if (mRootPanel == nullptr)
        return;
    for (int note = 0; note < kNbKeys; ++note)
    {
        const auto k = static_cast<std::size_t>(note);
        const bool down = mKeys[k].load(std::memory_order_relaxed);
        if (down == mShownKeys[k])
            continue;
        mShownKeys[k] = down;
        if (down)
            mRootPanel->sendNoteOn(note);
        else
            mRootPanel->sendNoteOff(note);
    }
}

void QuorxEdit::idle()
{
    const int64_t now = getTimeMillis();
    const bool due = now - mLastPanelIdle > kPanelIdleMs;
    // Taken at every idle; a closed editor has no toolbar to tell.
    const bool programChanged = mProgramChanged.exchange(false, std::memory_order_relaxed);

    if (mPanelFrame != nullptr && frame != nullptr)
    {
        passNotes();
        if (due && mPanelFrame->isVisible())
        {
            // Our own standalone and Audio Unit view pass no mouse moves: poll the live pointer.
            // Other hosts do, and the panel frame remembers the last one.
            if (effect != nullptr && (effect->standaloneHost || effect->audioUnitHost))
            {
                CPoint where;
                frame->getCurrentMouseLocation(where);
                mPanelFrame->idle(where.x, where.y);
            }
            else
            {
                const CPoint& moved = mPanelFrame->getLastMovedPoint();
                mPanelFrame->idlevst(moved.x, moved.y);
            }
        }
        if (mBar != nullptr)
        {
            if (programChanged)
                mBar->programChanged();
            mBar->idle();
        }
    }

    // From 0 the first update falls on the second call, then on every 42nd.
    const int countdown = mTreeCountdown;
    mTreeCountdown = countdown - 1;
    if (countdown < 0)
    {
        if (auto* host = dynamic_cast<IQuorPanelHost*>(effect))
            host->UpdateSessionTree();
        mTreeCountdown = kTreeUpdatePeriod;
    }

    if (mApplyPage)
    {
        mApplyPage = false;
        if (mRootPanel != nullptr)
            mRootPanel->setPage(mPage, false);
    }

    AEffGUIEditor::idle();

    if (due)
        mLastPanelIdle = now;

    // MIDI-learn assignments the audio thread queued.
    if (mInstrumentBridge != nullptr)
        if (ControlMapClient* client = mInstrumentBridge->getControlMapClient())
            client->handleAssignmentRequest();
}

void QuorxEdit::close()
{
    if (mRootPanel != nullptr && (runsUnderRTAS() || runsUnderAudioUnit()))
        mRootPanel->setPage(0, false);
    // effEditClose may come twice.
    if (mPanelFrame == nullptr)
        return;
    systemWindow = nullptr;
    if (mRootPanel != nullptr)
        mPage = mRootPanel->getPage();
    // No push may reach the tree while it goes.
    retireGuiBridge();
    removePanelFrame();
    mApplyPage = false;
    if (runsUnderMAS())
        return; // the host frame and both bridges stay for the next open, which replaces the frame
    releaseHostFrame();
    deleteBridges();
}

void QuorxEdit::removePanelFrame()
{
    if (mPanelFrame != nullptr)
        mPanelFrame->close();
    if (mBar != nullptr)
    {
        // Its destructor leaves the bridges and takes the sound-map window with it.
        if (frame != nullptr && frame->isChild(mBar))
            frame->removeView(mBar, true);
        else
            mBar->forget();
    }
    if (mPanelFrame != nullptr)
    {
        if (frame != nullptr && frame->isChild(mPanelFrame))
            frame->removeView(mPanelFrame, true); // deletes the panel frame and its root panel
        else
            mPanelFrame->forget();
    }
    // Every branch forgets them: nothing released here is reached again.
    mBar = nullptr;
    mPanelFrame = nullptr;
    mRootPanel = nullptr;
}

void QuorxEdit::releaseHostFrame()
{
    if (frame == nullptr)
        return;
    CFrame* going = frame;
    frame = nullptr;
    going->forget();
}

void QuorxEdit::deleteBridges()
{
    retireGuiBridge();
    delete mInstrumentBridge;
    mInstrumentBridge = nullptr;
    delete mGuiBridge;
    mGuiBridge = nullptr;
}

void QuorxEdit::publishGuiBridge(QuorGuiInterface* gui)
{
    mPushTarget.store(gui, std::memory_order_seq_cst);
}

void QuorxEdit::retireGuiBridge()
{
    mPushTarget.store(nullptr, std::memory_order_seq_cst);
    // Two flips, so that a steady stream of pushes cannot keep the close waiting.
    for (int pass = 0; pass < 2; ++pass)
    {
        const unsigned old = mPushPhase.fetch_xor(1u, std::memory_order_seq_cst) & 1u;
        while (mPushers[old].load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
}

void QuorxEdit::setParameter(VstInt32 id, float value)
{
    const unsigned phase = mPushPhase.load(std::memory_order_seq_cst) & 1u;
    mPushers[phase].fetch_add(1, std::memory_order_seq_cst);
    if (QuorGuiInterface* gui = mPushTarget.load(std::memory_order_seq_cst))
    {
        if (id >= kHighlightBase)
            gui->setHighlight(id - kHighlightBase, value);
        else
            gui->setParameter(id, value);
    }
    mPushers[phase].fetch_sub(1, std::memory_order_release);
}

void QuorxEdit::sendNoteOn(int note)
{
    if (note >= 0 && note < kNbKeys)
        mKeys[static_cast<std::size_t>(note)].store(true, std::memory_order_relaxed);
}

void QuorxEdit::sendNoteOff(int note)
{
    if (note == -1)
    {
        for (auto& key : mKeys)
            key.store(false, std::memory_order_relaxed);
    }
    else if (note >= 0 && note < kNbKeys)
    {
        mKeys[static_cast<std::size_t>(note)].store(false, std::memory_order_relaxed);
    }
}

void QuorxEdit::programChanged()
{
    mProgramChanged.store(true, std::memory_order_relaxed);
}

void QuorxEdit::closeSoundMap()
{
    // Reached from a message the browser posted once its own event had returned: safe to delete now.
    if (mBar == nullptr)
        return;
    if (auto* window = dynamic_cast<QuorBarSoundMapWindow*>(mBar->getSoundMap()))
        static_cast<SMToolbarSupport*>(window)->removePresetBrowser();
}

bool QuorxEdit::isKeyDown(int note) const
{
    return note >= 0 && note < kNbKeys &&
           mKeys[static_cast<std::size_t>(note)].load(std::memory_order_relaxed);
}
