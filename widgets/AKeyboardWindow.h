// The key-range pop-up: a small drawn keyboard of C0 to C8, on which both notes of a range are
// picked, and a close box.
#pragma once

#include "AButton.h"
#include "AWindow.h"

class AKeyboardWindowListener
{
  public:
    virtual void minRangeClicked(int octave, int step, int sharp) = 0;
    virtual void maxRangeClicked(int octave, int step, int sharp) = 0;

  protected:
    ~AKeyboardWindowListener() = default;
};

class AMiniKeyboardListener
{
  public:
    virtual void noteMinClicked(int octave, int step, int sharp) = 0;
    virtual void noteMaxClicked(int octave, int step, int sharp) = 0;

  protected:
    ~AMiniKeyboardListener() = default;
};

// 57 white keys of 9 pixels, C0 to C8, 513 x 30; the keys outside the range greyed.
class AMiniKeyboard : public AComponent
{
  public:
    static constexpr int kWhite = 9;
    static constexpr int kBlack = 6;
    static constexpr int kWidth = 513;
    static constexpr int kHeight = 30;

    explicit AMiniKeyboard(AMiniKeyboardListener* listener);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    void setMinRange(int octave, int step, int sharp);
    void setMaxRange(int octave, int step, int sharp);
    int getMinMark() const { return minMark; }
    int getMaxMark() const { return maxMark; }

  private:
    int whiteWidth = kWhite;
    int blackWidth = kBlack;
    AMiniKeyboardListener* listener;
    int minMark = -1;
    int maxMark = -1;
};

// The pop-up of the range field: the mini keyboard and a close box.
class AKeyboardWindow : public AWindow, public AButtonListener, public AMiniKeyboardListener
{
  public:
    explicit AKeyboardWindow(AKeyboardWindowListener* listener);
    ~AKeyboardWindow() override;

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    void noteMinClicked(int octave, int step, int sharp) override;
    void noteMaxClicked(int octave, int step, int sharp) override;

    using APanel::paint;
    void paint(CDrawContext* context, int x, int y) override;

    void setMinRange(int octave, int step, int sharp) { keyboard->setMinRange(octave, step, sharp); }
    void setMaxRange(int octave, int step, int sharp) { keyboard->setMaxRange(octave, step, sharp); }
    AMiniKeyboard* getKeyboard() const { return keyboard; }
    ACloseButton* getCloseBox() const { return closeBox; }

  private:
    AMiniKeyboard* keyboard;
    ACloseButton* closeBox;
    AKeyboardWindowListener* listener;
};
