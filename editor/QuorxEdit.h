// QuorxEdit: the instrument's editor object. It lives as long as the instrument and builds its
// window each time the host opens it: a host frame holding the panel frame below a 21-pixel band,
// whose content is the root panel.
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

// open, idle and close run on the host's GUI thread; setParameter and the IQuorxEdit entries run
// on any thread, the audio thread included, and only store values and clear flags.
class QuorxEdit : public AEffGUIEditor, public CControlListener, public IQuorxEdit
{
  public:
    static constexpr short kWidth = 1008; // pixels
    static constexpr short kHeight = 608;
    static constexpr short kCompactHeight = 329;
    static constexpr short kBandHeight = 21; // above the panel frame
    static constexpr int kPanelIdleMs = 33;  // the widgets' idle pass at most this often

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
    APanel* getRootPanel() const { return mRootPanel; }
    InstrumentInterface* getInstrumentInterface() const { return mInstrumentBridge; }
    GuiInterface* getGuiInterface() const { return mGuiBridge; }
    // 0 full, 1 compact.
    int getPage() const { return mPage; }

    // What the keyboard display and the preset menus will show at the next idle.
    bool isKeyDown(int note) const;
    bool isProgramChangePending() const { return mProgramChanged.load(std::memory_order_relaxed); }

  private:
    void removePanelFrame();
    void releaseHostFrame();
    void deleteBridges();
    // The GUI bridge as pushes from other threads see it; retiring waits until no push uses it.
    void publishGuiBridge(GuiInterface* gui);
    void retireGuiBridge();

    AFrame* mPanelFrame = nullptr;
    InstrumentInterface* mInstrumentBridge = nullptr;
    GuiInterface* mGuiBridge = nullptr;
    APanel* mRootPanel = nullptr;
    int mPage = 0;
    int64_t mLastPanelIdle = 0;

    std::atomic<GuiInterface*> mPushTarget{nullptr};
    // Pushes in flight, counted under the phase they started in (as the bridge's own registry).
    std::atomic<unsigned> mPushPhase{0};
    std::atomic<int> mPushers[2] = {};

    static constexpr int kNbKeys = 128;
    std::array<std::atomic<bool>, kNbKeys> mKeys{};
    std::atomic<bool> mProgramChanged{false};
};
