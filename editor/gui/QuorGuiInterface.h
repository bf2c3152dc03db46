// QuorGuiInterface: this instrument's GUI bridge. The panels show one voice (patch) at a time
// through voice-independent ids; the bridge routes each pushed id of a voice to them only while
// that voice is being edited, reports the touched synthesis line and the preset's modification,
// forwards about and page commands to the root panel, and owns the process-wide style tables.
#pragma once

#include "GuiInterface.h"

#include <atomic>

class ASliderStyle;
class AKnobStyle;
class ASwitchStyle;
class AButtonStyle;
class AChoiceStyle;

// The listeners are held as raw pointers, never owned.
class QuorVoiceEditListener
{
  public:
    // multiple: more than one voice is now being edited.
    virtual void editingVoiceChanged(bool multiple) = 0;

  protected:
    ~QuorVoiceEditListener() = default;
};

class QuorLineChangeListener
{
  public:
    // line 0 or 1 for synthesis line 1 or 2. Called on the pushing thread, the audio thread included.
    virtual void lineChanged(int line) = 0;

  protected:
    ~QuorLineChangeListener() = default;
};

class QuorPresetModifListener
{
  public:
    // presetModified comes on the pushing thread, the audio thread included.
    virtual void presetModified() = 0;
    virtual void presetClean() = 0;

  protected:
    ~QuorPresetModifListener() = default;
};

// What the bridge asks of the root panel; GUI thread.
class QuorPanelInterface
{
  public:
    virtual void showAbout() = 0;
    virtual void hideAbout() = 0;
    // atNextIdle: applied at the panel's next idle rather than at once.
    virtual void setPage(int page, bool atNextIdle) = 0;

  protected:
    ~QuorPanelInterface() = default;
};

class QuorGuiInterface : public GuiInterface
{
  public:
    static constexpr int kNbVoices = 8;
    static constexpr int kNbSliderStyles = 11;
    static constexpr int kNbKnobStyles = 18;
    static constexpr int kNbSwitchStyles = 17;
    static constexpr int kNbButtonStyles = 33;
    static constexpr int kNbChoiceStyles = 6;

    // Voice 0 alone is being edited.
    QuorGuiInterface();
    // The last bridge of the process frees the style tables.
    ~QuorGuiInterface() override;

    // GUI thread. Setting or clearing a line or preset listener returns only when no push can
    // still be calling the previous one, so a panel may clear it and then go.
    void setVoiceListener(QuorVoiceEditListener* listener);
    void setLineListener(QuorLineChangeListener* listener);
    void setPresetModifListener(QuorPresetModifListener* listener);
    void setPanel(QuorPanelInterface* panel) { mPanel.store(panel, std::memory_order_release); }
    QuorPanelInterface* getPanel() const { return mPanel.load(std::memory_order_acquire); }

    // GUI thread; voices outside 0..7 are ignored. The listener hears of every valid call.
    void setVoiceEdit(int voice, bool editing);
    // Any thread; false outside 0..7.
    bool isVoiceEditing(int voice) const;
    int numVoiceEditing() const;

    void presetModified();
    void presetClean();

    void showAbout();
    void hideAbout();
    void setPage(int page);

    // Any thread, the audio thread included: wait-free, no allocation.
    void setParameter(int id, float value) override;
    void setHighlight(int id, float level) override;

    // GUI thread. The table is built on the first call of its kind; null outside it (and for
    // button style 29, which does not exist).
    static ASliderStyle* getSliderStyle(int index);
    static AKnobStyle* getKnobStyle(int index);
    static ASwitchStyle* getSwitchStyle(int index);
    static AButtonStyle* getButtonStyle(int index);
    static AChoiceStyle* getChoiceStyle(int index);
    static void deleteStyles();

    // Live bridges of the process, and how many of the five tables exist now.
    static int getRegisterCount();
    static int getBuiltStyleTables();

  private:
    // Whether a pushed id of this voice reaches the voice-independent receptors.
    bool routes(long voice) const;
    void waitForPushes();
    // register_count, under the tables' lock.
    static void registerBridge();
    static void unregisterBridge();

    std::atomic<bool> mEditing[kNbVoices];
    std::atomic<QuorVoiceEditListener*> mVoiceListener{nullptr};
    std::atomic<QuorLineChangeListener*> mLineListener{nullptr};
    std::atomic<QuorPresetModifListener*> mPresetListener{nullptr};
    std::atomic<QuorPanelInterface*> mPanel{nullptr};

    // Pushes in flight, counted under the phase they started in (as the base does for receptors).
    std::atomic<unsigned> mPushPhase{0};
    std::atomic<int> mPushers[2] = {};
};
