// QuorxEdit: the instrument's editor object. It lives as long as the instrument and builds its
// window each time the host opens it: a host frame holding the toolbar and, below it, the panel
// frame, whose content is the root panel.
#pragma once

#include "IQuorxEdit.h"
#include "aeffguieditor.h"
#include "vstcontrols.h"

#include <array>
#include <atomic>
#include <cstdint>

class AFrame;
class APanel;
class GuiInterface;
class InstrumentInterface;
class IQuorInstrument;
class IQuorPanelHost;
class QuorBar;
class QuorGuiInterface;
class QuorInterface;
class QuorPanel;

// open, idle and close run on the host's GUI thread; setParameter and the IQuorxEdit entries run
// on any thread, the audio thread included, and only store values and clear flags.
class QuorxEdit : public AEffGUIEditor, public CControlListener, public IQuorxEdit
{
  public:
    static constexpr short kWidth = 1008; // pixels
    static constexpr short kHeight = 608;
    static constexpr short kCompactHeight = 329;
    static constexpr short kBandHeight = 21;     // above the panel frame
    static constexpr int kPanelIdleMs = 33;      // the widgets' idle pass at most this often
    static constexpr int kTreeUpdatePeriod = 40; // the countdown's restart: an update every 42nd idle

    explicit QuorxEdit(AudioEffect* effect);
    ~QuorxEdit() override;

    bool open(void* ptr) override;
    void close() override;
    void idle() override;

    // The instrument's push of every change of the current program; id + 100000 asks for a highlight.
    void setParameter(VstInt32 id, float value) override;

    void sendNoteOn(int note) override;
    void sendNoteOff(int note) override;
    void programChanged() override;
    void closeSoundMap() override;

    // The panel frame's listener.
    void valueChanged(CControl* control) override {}

    // Builds the panel frame and its root panel at (x, y) of the host frame; nothing when they exist.
    void secureOpen(int x, int y);

    AFrame* getPanelFrame() const { return mPanelFrame; }
    APanel* getRootPanel() const;
    QuorPanel* getQuorPanel() const { return mRootPanel; }
    QuorBar* getToolbar() const { return mBar; }
    InstrumentInterface* getInstrumentInterface() const;
    GuiInterface* getGuiInterface() const;
    QuorInterface* getQuorInterface() const { return mInstrumentBridge; }
    QuorGuiInterface* getQuorGuiInterface() const { return mGuiBridge; }
    // The page remembered for the next open: 0 full, 1 compact.
    int getPage() const { return mPage; }

    // What the keyboard display and the preset menus will show at the next idle.
    bool isKeyDown(int note) const;
    bool isProgramChangePending() const { return mProgramChanged.load(std::memory_order_relaxed); }

  private:
    IQuorInstrument* quorInstrument() const;
    bool runsUnderMAS() const;
    bool runsUnderRTAS() const;
    bool runsUnderAudioUnit() const;
    // The notes recorded since the last idle, to the keyboard display.
    void passNotes();
    // Takes the toolbar and the panel frame (with the root panel) out of the host frame and
    // forgets every pointer to them.
    void removePanelFrame();
    void releaseHostFrame();
    void deleteBridges();
    // The GUI bridge as pushes from other threads see it; retiring waits until no push uses it.
    void publishGuiBridge(QuorGuiInterface* gui);
    void retireGuiBridge();

    AFrame* mPanelFrame = nullptr;
    QuorInterface* mInstrumentBridge = nullptr;
    QuorGuiInterface* mGuiBridge = nullptr;
    QuorPanel* mRootPanel = nullptr;
    QuorBar* mBar = nullptr;
    int mTreeCountdown = 0;
    int mPage = 0;
    bool mApplyPage = false;
    int64_t mLastPanelIdle = 0;

    // What pushes from other threads reach; null while the tree is being built or dismantled.
    std::atomic<QuorGuiInterface*> mPushTarget{nullptr};
    // Pushes in flight, counted under the phase they started in (as the bridge's own registry).
    std::atomic<unsigned> mPushPhase{0};
    std::atomic<int> mPushers[2] = {};

    static constexpr int kNbKeys = 128;
    std::array<std::atomic<bool>, kNbKeys> mKeys{};
    std::array<bool, kNbKeys> mShownKeys{}; // what the keyboard display was last told; GUI thread
    std::atomic<bool> mProgramChanged{false};
};
