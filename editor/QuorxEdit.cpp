// QuorxEdit: opening, idling and closing the editor window, the pushes of the instrument's values
// to the GUI bridge, and the notes and program changes recorded for the next idle.
#include "QuorxEdit.h"

#include "AFrame.h"
#include "APanel.h"
#include "BitmapManager.h"
#include "GuiInterface.h"
#include "IQuorxEditHost.h"
#include "InstrumentInterface.h"
#include "VstInstInterface.h"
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

// The instrument bridge over the instrument's own interface; this editor offers no MIDI learn yet.
using InstrumentBridge = NoLearnInstrumentInterface;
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
    // Whatever the last close left, each exactly once.
    removePanelFrame();
    releaseHostFrame();
    deleteBridges();
    BitmapManager::unregist();
}

bool QuorxEdit::open(void* ptr)
{
    if (mInstrumentBridge == nullptr)
    {
        // Without an instrument behind it (a bare editor) the frame runs without a bridge.
        if (auto* instrument = dynamic_cast<VstInstInterface*>(effect))
            mInstrumentBridge = new InstrumentBridge(instrument);
    }
    if (mGuiBridge == nullptr)
        mGuiBridge = new GuiInterface();
    if (mInstrumentBridge != nullptr)
        mInstrumentBridge->setGuiInterface(mGuiBridge);
    mGuiBridge->setInstrumentInterface(mInstrumentBridge);
    // Only a linked bridge takes pushes.
    publishGuiBridge(mGuiBridge);

    // Only the Audio Unit view reopens on the page it closed on.
    if (effect == nullptr || !effect->audioUnitHost)
        mPage = 0;

    AEffGUIEditor::open(ptr);

    int64_t x = 0;
    int64_t y = 0;
    if (auto* host = dynamic_cast<const IQuorxEditHost*>(effect))
        host->getViewPosition(x, y);
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);

    // An open without a close in between starts on a new window.
    removePanelFrame();
    releaseHostFrame();
    frame =
        new CFrame(CRect(left, top, left + kWidth, top + (mPage == 1 ? kCompactHeight : kHeight)), ptr, this);
    secureOpen(left, top);
    if (mPanelFrame != nullptr)
        frame->addView(mPanelFrame); // the host frame takes the reference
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

    mRootPanel = new APanel(mInstrumentBridge, mGuiBridge);
    mRootPanel->setBounds(0, 0, kRootWidth, kRootHeight);
    mPanelFrame->setContentPanel(mRootPanel); // the panel frame owns it
}

void QuorxEdit::idle()
{
    const int64_t now = getTimeMillis();
    const bool due = now - mLastPanelIdle > kPanelIdleMs;

    if (mPanelFrame != nullptr && frame != nullptr && due && mPanelFrame->isVisible())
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

    mProgramChanged.store(false, std::memory_order_relaxed);

    AEffGUIEditor::idle();

    if (due)
        mLastPanelIdle = now;
}

void QuorxEdit::close()
{
    // effEditClose may come twice.
    if (mPanelFrame == nullptr)
        return;
    systemWindow = nullptr;
    removePanelFrame();
    releaseHostFrame();
    deleteBridges();
}

void QuorxEdit::removePanelFrame()
{
    if (mPanelFrame == nullptr)
        return;
    mPanelFrame->close();
    if (frame != nullptr)
        frame->removeView(mPanelFrame, true); // deletes the panel frame and its root panel
    else
        mPanelFrame->forget();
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

void QuorxEdit::publishGuiBridge(GuiInterface* gui)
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
    if (GuiInterface* gui = mPushTarget.load(std::memory_order_seq_cst))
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

void QuorxEdit::closeSoundMap() {}

bool QuorxEdit::isKeyDown(int note) const
{
    return note >= 0 && note < kNbKeys &&
           mKeys[static_cast<std::size_t>(note)].load(std::memory_order_relaxed);
}
