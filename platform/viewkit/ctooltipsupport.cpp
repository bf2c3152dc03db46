// Host view kit tooltips: timing the pointer's rest on a view and showing its tooltip text.
#include "ctooltipsupport.h"

#include "cframe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int kBoxPadding = 4;
constexpr int kBoxBelowPointer = 20;
constexpr float kFontSize = 11.0f;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The view under the pointer or its nearest parent that has a tooltip text.
CView* withTooltip(CView* view)
{
    // Gives null when nothing up the chain has a text. Children without a text share their
    // parent's tooltip, so moving between them does not restart the timing.
    while (view != nullptr && view->getTooltipText().empty())
        view = view->getParentView();
    return view;
}
} // namespace

// A small box inside the frame's window; it never takes the mouse.
class CTooltipSupport::Box : public juce::Component
{
  public:
    explicit Box(const std::string& text) : text(juce::String::fromUTF8(text.c_str()))
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(true);
        font = kNormalFontSmall->getJuceFont(static_cast<CCoord>(kFontSize));
    }

    // The padding counts on both sides: a text 50.4 wide gives 50 + 8 = 58.
    int preferredWidth() const { return juce::roundToInt(font.getStringWidthFloat(text)) + 2 * kBoxPadding; }
    int preferredHeight() const { return juce::roundToInt(font.getHeight()) + 2 * kBoxPadding; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(255, 255, 225));
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds());
        g.setFont(font);
        g.drawText(text, getLocalBounds().reduced(kBoxPadding, 0), juce::Justification::centredLeft, false);
    }

  private:
    juce::String text;
    juce::Font font;
};

CTooltipSupport::CTooltipSupport(CFrame* frame, CBitmap* background, long delay) : frame(frame), delay(delay)
{
    if (frame != nullptr)
        frame->setTooltipSupport(this);
}

CTooltipSupport::~CTooltipSupport()
{
    hide();
    if (frame != nullptr && frame->getTooltipSupport() == this)
        frame->setTooltipSupport(nullptr);
}

void CTooltipSupport::onMouseMoved(CView* viewUnderPointer, const CPoint& where)
{
    CView* view = withTooltip(viewUnderPointer);
    // Stored before the early return, so the box opens at the latest position. Moving within one
    // view does not restart the delay.
    pointer = where;
    if (view == currentView)
        return;
    hide();
    currentView = view;
    suppressed = false;
    restStart = nowMs();
}

void CTooltipSupport::onMouseDown()
{
    hide();
    // Not again until the pointer reaches another view.
    suppressed = true;
}

void CTooltipSupport::onIdle()
{
    if (currentView == nullptr || suppressed || isShowing())
        return;
    // Checked on idle passes only: with a delay of 1000 and restStart at 5000, the box opens at
    // the first pass at or after 6000.
    if (nowMs() - restStart >= static_cast<double>(delay))
        show();
}

void CTooltipSupport::viewRemoved(CView* view)
{
    if (currentView == nullptr || view == nullptr)
        return;
    // currentView holds no reference, so it must be dropped when it or a container around it goes.
    // The child lists must still be intact here, as isChildDeep walks them.
    bool inside = view == currentView;
    if (!inside && view->isContainer())
        inside = static_cast<CViewContainer*>(view)->isChildDeep(currentView);
    if (inside)
    {
        hide();
        currentView = nullptr;
    }
}

void CTooltipSupport::frameGoing()
{
    hide();
    currentView = nullptr;
    // Keeps the destructor from calling into a deleted frame.
    frame = nullptr;
}

void CTooltipSupport::show()
{
    // isShowing goes by this text, so on a frame without a component the tooltip counts as shown
    // although no box exists.
    shownText = currentView->getTooltipText();
    if (shownText.empty() || frame == nullptr)
        return;
    juce::Component* parent = frame->getComponent();
    if (parent == nullptr)
        return;
    box = std::make_unique<Box>(shownText);
    const int w = box->preferredWidth();
    const int h = box->preferredHeight();
    // Keeps the box inside the window. In a 300 x 200 window with the pointer at (250, 190), an 80
    // x 20 box would end at 330 and 230, so x becomes 220 and the box flips above the pointer to y
    // = 168.
    int x = pointer.x;
    int y = pointer.y + kBoxBelowPointer;
    if (x + w > parent->getWidth())
        x = parent->getWidth() - w;
    if (y + h > parent->getHeight())
        y = pointer.y - h - 2;
    // A box larger than the room left starts at the window's edge, so the beginning of the text
    // stays visible.
    box->setBounds(std::max(0, x), std::max(0, y), w, h);
    parent->addAndMakeVisible(box.get());
}

void CTooltipSupport::hide()
{
    shownText.clear();
    if (box != nullptr)
    {
        if (auto* parent = box->getParentComponent())
            parent->removeChildComponent(box.get());
        box.reset();
    }
}
