// The ribbon strip: the value follows the mouse from the press and springs back to the middle.
#pragma once

#include "AComponent.h"
#include "AParameterReceptor.h"

#include <atomic>

class CBitmap;
class GuiInterface;
class InstrumentInterface;

// The ribbon: the value follows the mouse relative to where it was pressed (the whole width is
// half the range) and springs back to 0.5 at the first idle after the release. The pointer is
// hidden while the strip is held, and shown again however the hold ends.
class ARuban : public AComponent, public AParameterReceptor
{
  public:
    static constexpr int kHandleWidth = 13;
    static constexpr int kHandleHeight = 14;
    static constexpr int kMargin = 26;
    static constexpr double kShowFor = 750.0;

    enum State
    {
        kIdle = 0,
        kDragging = 1,
        kReleased = 2
    };

    ARuban(InstrumentInterface* instrument, GuiInterface* gui, int id);
    ~ARuban() override;

    void setParameter(int id, float value) override;
    void setHighlight(float) override {}

    void setBounds(int x, int y, int w, int h) override;
    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseMoved(int, int) override { return false; }
    bool mouseExited() override { return false; }
    void focusLost() override;
    void setVisible(bool state) override;

    float pos2value(int p) const;
    int value2pos(float v) const;
    void setValue(int p);

    int getPosition() const { return position.load(std::memory_order_relaxed); }
    int getState() const { return state; }
    bool isShown() const { return shown.load(std::memory_order_relaxed) != 0; }
    bool isHandleVisible() const { return state != kIdle || isShown(); }

  private:
    void move(int p);
    void releasePointer();

    CBitmap* handle;
    std::atomic<int> position{0};
    int range = 1;
    int state = kIdle;
    std::atomic<int> shown{0};
    int centre = 1;
    std::atomic<int> reference{1};
    float scale = 0.5f;
    InstrumentInterface* instrument;
    GuiInterface* gui;
    int parameterId;
    std::atomic<double> lastUpdate{0.0};
    bool pointerHidden = false;
};
