// QuorPanel: the root panel of the front panel. It arranges the sections on two pages (full, and
// the keyboard alone), draws the page background, animates the trap door over the modulation
// section and shows the about window.
#pragma once

#include "AParameterReceptor.h"
#include "APanel.h"
#include "QuorGuiInterface.h"

#include <atomic>

class AFrame;
class CBitmap;
class IQuorPanelHost;
class QrTrap;
class QuorAboutWindow;
class QuorInterface;
class QuorKeyboardPanel;
class QuorModulationPanel;
class QuorPanelMulti;
class QuorVoicePanel;

// GUI thread, except setParameter (a receptor: any thread), which only marks.
class QuorPanel : public APanel,
                  public QuorVoiceEditListener,
                  public AParameterReceptor,
                  public QuorPanelInterface
{
  public:
    static constexpr int kWidth = 1008;
    static constexpr int kHeight = 600;
    static constexpr int kBandHeight = 21; // the backgrounds include the toolbar band above us
    static constexpr int kFullPage = 0;
    static constexpr int kCompactPage = 1;
    static constexpr int kFullFrameHeight = 587;
    static constexpr int kCompactFrameHeight = 308;
    static constexpr int kTrapParam = 2088;   // above 0.5: the trap door is open
    static constexpr int kSingleParam = 2089; // above 0.5: single mode
    static constexpr int kFullMultiBack = 1003;
    static constexpr int kFullSingleBack = 1001;
    static constexpr int kCompactBack = 1004;

    // No section is a child until the first setPage.
    QuorPanel(AFrame* frame, QuorInterface* instrument, QuorGuiInterface* gui, int page);
    ~QuorPanel() override;

    // Where the preferences are saved and what the editor asks of the instrument; may be null.
    void setHost(IQuorPanelHost* host) { panelHost = host; }

    void paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha) override;
    void idle() override;

    // Receptor of 2088 and 2089: marks the look to be read again at the next idle.
    void setParameter(int id, float value) override;
    void setHighlight(float level) override {}

    void editingVoiceChanged(bool multiple) override;

    // deferred: applied at the next idle (the toolbar's page buttons).
    void setPage(int page, bool deferred) override;
    int getPage() const { return page; }
    // On the full page only; shown already: hides it.
    void showAbout() override;
    void hideAbout() override;
    bool isAboutShown() const { return aboutShown != 0; }
    // Ends a running door movement at its end.
    void skipAnim();

    void sendNoteOn(int note);
    void sendNoteOff(int note);

    int getTrapStep() const { return trapStep; }
    int getTrapPos() const { return trapPos; }
    CBitmap* getBackground() const { return background; }

    QuorPanelMulti* getMultiStrip() const { return multi; }
    QuorVoicePanel* getVoicePanel() const { return voice; }
    QuorKeyboardPanel* getKeyboardPanel() const { return keyboard; }
    QuorModulationPanel* getModulationPanel() const { return modulation; }
    APanel* getTopPanel() const { return top; }
    QuorAboutWindow* getAboutWindow() const { return about; }
    QrTrap* getTrap() const { return trap; }

  private:
    bool above(int id) const;
    // Background and door direction from 2088 and 2089 (full page) or the compact background.
    void readLook();
    void removePageChildren();
    void savePreferences();

    AFrame* panelFrame;
    QuorInterface* quorInstrument;
    QuorGuiInterface* quorGui;
    IQuorPanelHost* panelHost = nullptr;

    QuorPanelMulti* multi = nullptr;
    QuorVoicePanel* voice = nullptr;
    QuorKeyboardPanel* keyboard = nullptr;
    QuorModulationPanel* modulation = nullptr;
    APanel* top = nullptr;
    QuorAboutWindow* about = nullptr;
    QrTrap* trap = nullptr;

    int aboutShown = 0;
    CBitmap* fullSingleBack;
    CBitmap* fullMultiBack;
    CBitmap* compactBack;
    CBitmap* doorStrip;
    CBitmap* doorShadow;
    CBitmap* background = nullptr;

    int trapStep = 0;
    int trapPos = 0;
    int page;
    int pendingPage = 0;
    bool pending = false;
    // Set by pushes of 2088 and 2089 from any thread; read at the next idle.
    std::atomic<bool> lookChanged{false};
};
