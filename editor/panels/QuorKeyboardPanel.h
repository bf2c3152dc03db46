// QuorKeyboardPanel: the performance controls, the voice buttons, the on-screen keyboard with its
// ribbon and the hit zone that opens the about window.
#pragma once

#include "AButton.h"
#include "AHitZone.h"
#include "APanel.h"
#include "QuorGuiInterface.h"

#include <atomic>
#include <vector>

class AQRKeyboard;
class ARuban;
class QuorInterface;

class QuorKeyboardPanel : public APanel, public AButtonListener, public QuorLineChangeListener, public AHitZoneListener
{
  public:
    static constexpr int kWidth = 1008;
    static constexpr int kHeight = 275;
    static constexpr int kVoiceButtons = 24;
    static constexpr int kPanelColumn = 11;

    QuorKeyboardPanel(QuorInterface* instrument, QuorGuiInterface* gui);
    ~QuorKeyboardPanel() override;

    // The set of edited voices changed: the per-voice controls read the first edited voice again.
    void voiceChanged(bool multiple);
    // The keyboard display; the root panel calls these on the GUI thread.
    void sendNoteOn(int note);
    void sendNoteOff(int note);
    // Kept for the root panel; nothing here reads it.
    void setBackOffset(int offset) { backOffset = offset; }
    int getBackOffset() const { return backOffset; }

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    // Any thread: only marks the line; the next idle lights its "Panel" button.
    void lineChanged(int line) override;
    void ClicInZone(int zone) override;
    void idle() override;

    AButton* getVoiceButton(int index) const { return voiceButtons[index]; }
    AQRKeyboard* getKeyboard() const { return keyboard; }
    ARuban* getRibbon() const { return ribbon; }
    AHitZone* getHitZone() const { return hitZone; }
    // Every control of the layout table, in its order.
    const std::vector<AComponent*>& getControls() const { return controls; }

  protected:
    void createComponents();
    void deleteComponents();
    void showPanelButton(int line);

    QuorInterface* quorInstrument;
    QuorGuiInterface* quorGui;
    int backOffset = 0;
    std::vector<AComponent*> controls; // owned
    std::vector<AComponent*> perVoice; // the four per-voice controls, among controls
    AButton* voiceButtons[kVoiceButtons] = {};
    AQRKeyboard* keyboard = nullptr;
    ARuban* ribbon = nullptr;
    AHitZone* hitZone = nullptr;
    std::atomic<int> changedLines{0}; // bit 0 line 0, bit 1 line 1
};
