// Widgets for the tests and benchmarks of the widget core: a filled box that counts its paints
// and records what the panel sent it, and panels with a plain background colour.
#pragma once

#include "APanel.h"
#include "AWindow.h"
#include "cdrawcontext.h"

#include <functional>
#include <string>
#include <vector>

namespace widgettest
{
// Paints its rectangle in one colour; with overdraw it also fills 10 px around it, which the
// panel's clip must cut away.
class Box : public AComponent
{
  public:
    explicit Box(CColor colour, int overdraw = 0) : colour(colour), overdraw(overdraw) {}

    using AComponent::paint;
    void paint(CDrawContext* context, int atX, int atY) override
    {
        ++paints;
        context->setFillColor(colour);
        context->fillRect(
            CRect(atX - overdraw, atY - overdraw, atX + width + overdraw, atY + height + overdraw));
    }

    bool mouseMoved(int px, int py) override { return note("moved", px, py, takesMoves); }
    bool mouseDragged(int px, int py) override { return note("dragged", px, py, takesDrags); }
    bool mousePressed(int px, int py, int buttons) override { return note("pressed", px, py, takesPresses); }
    bool mouseReleased(int px, int py) override { return note("released", px, py, true); }
    bool mouseExited() override
    {
        events.push_back("exited");
        return true;
    }
    bool onWheel(int px, int py, float) override { return note("wheel", px, py, true); }
    bool onKeyDown(VstKeyCode&) override
    {
        events.push_back("key");
        return takesKeys;
    }
    void focusGained() override
    {
        AComponent::focusGained();
        events.push_back("gained");
    }
    void focusLost() override
    {
        AComponent::focusLost();
        events.push_back("lost");
    }
    void idle() override
    {
        ++idles;
        if (onIdle)
            onIdle();
    }

    CColor colour;
    int overdraw;
    int paints = 0;
    int idles = 0;
    bool takesMoves = true;
    bool takesDrags = true;
    bool takesPresses = true;
    bool takesKeys = false;
    std::vector<std::string> events;
    std::function<void()> onIdle;

  private:
    bool note(const char* what, int px, int py, bool answer)
    {
        events.push_back(std::string(what) + " " + std::to_string(px) + "," + std::to_string(py));
        return answer;
    }
};

// A root panel with a background colour, counting its background paints and their areas.
class ColourPanel : public APanel
{
  public:
    explicit ColourPanel(CColor background, InstrumentInterface* instrument = nullptr,
                         GuiInterface* gui = nullptr)
        : APanel(instrument, gui), background(background)
    {
    }
    ~ColourPanel() override { removeDeleteAllComponents(); }

    void paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha) override
    {
        if (getContainerPanel() != nullptr)
        {
            APanel::paintBack(context, area, offset, alpha);
            return;
        }
        ++backPaints;
        lastBackArea = area;
        lastBackOffset = offset;
        context->setFillColor(background);
        context->fillRect(area);
    }

    CColor background;
    int backPaints = 0;
    CRect lastBackArea;
    CPoint lastBackOffset;
};

// A nested panel: no background of its own.
class InnerPanel : public APanel
{
  public:
    InnerPanel() : APanel(nullptr, nullptr) {}
    ~InnerPanel() override { removeDeleteAllComponents(); }
};

// A pop-up that paints a solid colour and says whether it may be displaced.
class Popup : public AWindow
{
  public:
    Popup(CColor colour, bool autoHide) : colour(colour), autoHide(autoHide) {}
    ~Popup() override { removeDeleteAllComponents(); }

    using APanel::paint;
    void paint(CDrawContext* context, int atX, int atY) override
    {
        ++paints;
        context->setFillColor(colour);
        context->fillRect(CRect(atX, atY, atX + width, atY + height));
        APanel::paint(context, atX, atY);
    }
    bool canAutoHide() override { return autoHide; }
    void aboutToShow() override { ++shows; }

    CColor colour;
    bool autoHide;
    int paints = 0;
    int shows = 0;
};

// Updates until the tree is up to date (a fresh tree takes one pass per level); the passes made.
inline int settle(APanel& panel, CDrawContext& context)
{
    int passes = 0;
    while (!panel.isUpToDate() && passes < 10)
    {
        CRect painted(-1, -1, -1, -1);
        panel.update(&context, 0, 0, painted);
        ++passes;
    }
    return passes;
}

// Pixel of an offscreen picture as a view-kit colour.
inline CColor pixelAt(COffscreenContext& offscreen, int px, int py)
{
    const juce::Colour c = offscreen.getImage().getPixelAt(px, py);
    return CColor{c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
}
} // namespace widgettest
