// ASlider: position mapping, drag gesture, click steps, hover pop-up and painting.
#include "ASlider.h"

#include "AControlPopup.h"
#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr CColor kMagenta{255, 0, 255, 0};
char kUnnamedSlider[] = "Unnamed slider";
} // namespace

ASliderStyle::ASliderStyle(CBitmap* background, CBitmap* handle, int width, int height, int a, int b, int c,
                           int d, int travel, int steps, CBitmap* highlight)
    : background(background), handle(handle), highlight(highlight), steps(steps), width(width),
      height(height), handleA(a), handleB(b), handleC(c), handleD(d), travel(travel)
{
    if (handle != nullptr)
        handle->setTransparentColor(kMagenta);
    if (highlight != nullptr)
        highlight->setTransparentColor(kMagenta);
}

ASlider::ASlider(ASliderStyle* style, InstrumentInterface* instrument, int id, bool assignable)
    : AAssignableComponent(assignable), style(style), instrument(instrument), id(id), name(kUnnamedSlider)
{
    setBounds(0, 0, style->width, style->height);
    // A stepped slider moves one step for each step's share of its own height.
    normalSpan = style->steps > 0 ? static_cast<float>(style->height) : kNormalSpan;
    // Both spans are equal on a stepped slider, so the fine buttons make no difference there.
    fineSpan = style->steps > 0 ? static_cast<float>(style->height) : kFineSpan;
    currentSpan = normalSpan;
    if (instrument != nullptr)
    {
        position.store(value2CursorPos(instrument->getParameter(id)), std::memory_order_relaxed);
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->addParameterListener(id, this);
        midiControllable = instrument->isMidiControlable(id);
    }
    // Owned by the slider and made even without an instrument, because setValue calls it with no
    // null test.
    popup = new AControlPopup(instrument, id, -1, nullptr, nullptr);
}

ASlider::~ASlider()
{
    // Taken off the panel before it is deleted, so that the panel does not keep a dead window.
    controls::hidePopupOf(this, popup);
    delete popup;
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->removeParameterListener(id, this);
}

// Positions run against values: 1 is position 0 and 0 is the full travel.
int ASlider::value2CursorPos(float v) const
{
    const int travel = style->travel;
    const int n = style->steps;
    if (n <= 0)
    {
        const int p = static_cast<int>((1.0f - v) * static_cast<float>(travel));
        return std::clamp(p, 0, travel);
    }
    // A single step has one place only, and the division below would be by zero.
    if (n == 1)
        return travel;
    // The clamp puts value 1 in the last step. With 3 steps and a travel of 36, 0.5 gives k = 1
    // and position 1 * 36 / 2 = 18; 1.0 gives k = 3, clamped to 2, and position 0.
    const int k = std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
    // In integers, so that every step lands on its own pixel (a float third of 36 falls short of 24).
    return (n - 1 - k) * travel / (n - 1);
}

float ASlider::getValue()
{
    return instrument != nullptr ? instrument->getParameter(id) : 0.0f;
}

// Moves the handle without touching the parameter. Repaints only when the pixel position changes,
// however often values arrive.
void ASlider::follow(float v)
{
    const int p = value2CursorPos(v);
    if (position.exchange(p, std::memory_order_relaxed) != p)
        repaint();
}

// Used by the drag, the click and the wheel. The instrument is written only if the value differs,
// but the pop-up and the handle are brought up to date in any case.
void ASlider::setValue(float v)
{
    if (instrument != nullptr && instrument->getParameter(id) != v)
        instrument->setParameter(id, v);
    popup->valueChanged();
    follow(v);
}

void ASlider::setParameter(int, float value)
{
    follow(value);
}

void ASlider::setHighlight(float level)
{
    highlight.set(this, level);
}

// Reads the value together with the flag saying that several values differ.
void ASlider::refresh()
{
    if (instrument == nullptr)
        return;
    float value = 0.0f;
    bool differs = false;
    instrument->getMultiParameter(id, value, differs);
    const bool was = multi.exchange(differs, std::memory_order_relaxed);
    setParameter(id, value);
    // follow repaints only for a moved handle, but the flag also changes how paint draws it, so a
    // change of flag needs its own repaint.
    if (was != differs)
        repaint();
}

// Shows nothing for a parameter without a name, or while the slider is in no panel.
void ASlider::showControlPopup()
{
    if (getContainerPanel() == nullptr || instrument == nullptr)
        return;
    const char* text = instrument->ParamName(id);
    if (text == nullptr || text[0] == '\0')
        return;
    controls::showPopupBeside(this, popup);
}

void ASlider::hideControlPopup()
{
    // Also cancels a hover still being timed, so the pop-up cannot appear after the pointer has
    // left.
    hoverStart = 0;
    if (APanel* panel = getContainerPanel())
        panel->hideWindow(popup);
}

void ASlider::idle()
{
    if (hoverStart > 0 && controls::now() - hoverStart > 1000)
    {
        showControlPopup();
        hoverStart = 0;
    }
}

bool ASlider::mouseMoved(int, int)
{
    // 0 means that no hover is being timed, so a clock reading of 0 is raised to 1. Later moves do
    // not restart the wait that idle measures.
    if (enabled && hoverStart == 0 && instrument != nullptr && instrument->controlPopupOnMouseOver())
        hoverStart = std::max<int64_t>(controls::now(), 1);
    return true;
}

bool ASlider::mouseExited()
{
    hideControlPopup();
    return true;
}

bool ASlider::mousePressed(int px, int py, int buttons)
{
    if (!enabled)
        return false;
    moved = false;
    hoverStart = 0;
    // A press used up by learnClick returns before pressed is set, so the drag and the release
    // that follow neither change the value nor close an automation gesture that was never begun.
    if (controls::learnClick(this, instrument, id))
        return true;
    if (instrument == nullptr)
        return true;
    // Opens the automation gesture that mouseReleased closes; pressed records that it is open.
    instrument->beginParameterAutomated(id);
    currentSpan = (buttons & (8 | 16)) != 0 ? fineSpan : normalSpan;
    pressed = true;
    pressCoordinate = style->horizontal ? px : py;
    valueAtPress = instrument->getParameter(id);
    if (instrument->controlPopupOnMouseClic())
        showControlPopup();
    return true;
}

bool ASlider::mouseDragged(int px, int py)
{
    if (!enabled)
        return false;
    if (!pressed)
        return true;
    // A drag gives the parameter one value, so the mark for differing values goes at once.
    multi.store(false, std::memory_order_relaxed);
    // The signs make a drag to the right or upwards negative, and the subtraction below turns that
    // into a higher value.
    const float travelled =
        style->horizontal ? static_cast<float>(pressCoordinate - px) : static_cast<float>(py - pressCoordinate);
    // Measured from the value at the press, so returning to the start restores it. On a stepped
    // slider 36 pixels high, 18 pixels up adds 0.5.
    float v = valueAtPress - travelled / currentSpan;
    v = std::max(std::min(v, 1.0f), 0.0f);
    setValue(v);
    moved = true;
    return true;
}

// Does not test enabled, so a slider disabled during a drag still closes its gesture.
bool ASlider::mouseReleased(int px, int py)
{
    if (pressed)
    {
        const int n = style->steps;
        // A press without any drag event counts as a click and moves one step.
        if (style->clickSteps && n > 0 && !moved)
        {
            // With one or two steps a click always goes forward and wraps, so it works as a
            // switch: two steps go 0, 0.5, then 1.0 becomes 0.
            int step = 1;
            if (n >= 3)
            {
                const int pos = getPosition();
                if (style->horizontal)
                    step = px <= pos ? 1 : -1;
                else
                    step = py <= pos ? 1 : -1;
            }
            float v = instrument->getParameter(id) + static_cast<float>(step) / static_cast<float>(n);
            // Wraps at both ends. With 4 steps, 0.75 + 0.25 reaches 1 and goes to 0; a step down
            // from 0 gives -0.25 and goes to 1, which value2CursorPos places on the last step.
            if (v >= 1.0f)
                v = 0.0f;
            else if (v < 0.0f)
                v = 1.0f;
            setValue(v);
        }
        // Comes after the click step, so that change still falls within the gesture.
        instrument->endParameterAutomated(id);
    }
    hideControlPopup();
    pressed = false;
    return true;
}

bool ASlider::onWheel(int, int, float distance)
{
    if (instrument == nullptr)
        return false;
    // Each wheel event is a complete gesture of its own, since no release follows to end it.
    instrument->beginParameterAutomated(id);
    // One unit of distance is one step, or a sixteenth of the range on a smooth slider. Unlike a
    // click, the wheel stops at the ends.
    const float change = style->steps > 0 ? distance / static_cast<float>(style->steps) : distance * 0.0625f;
    setValue(std::clamp(getValue() + change, 0.0f, 1.0f));
    instrument->endParameterAutomated(id);
    return true;
}

void ASlider::paint(CDrawContext* context, int atX, int atY)
{
    if (!visible)
        return;
    APanel* panel = getContainerPanel();
    CRect r(atX, atY, atX + width, atY + height);
    if (style->background != nullptr)
        style->background->draw(context, r, CPoint(style->backgroundOffset, 0));
    else if (panel != nullptr)
        panel->paintBack(context, r, CPoint(x, y), 255);

    const int pos = getPosition();
    CRect h;
    CPoint backOffset;
    if (style->horizontal)
    {
        // Position 0, the highest value, puts the handle at the right end.
        const int hx = atX + style->travel - pos;
        h = CRect(hx, atY, hx + style->handleA, atY + style->handleB);
        backOffset = CPoint(x + style->travel - pos, y);
    }
    else
    {
        // On a vertical slider the four handle numbers are left, top, right and bottom offsets; on
        // a horizontal one the first two are a width and a height.
        h = CRect(atX + style->handleA, atY + pos + style->handleB, atX + style->handleC, atY + pos + style->handleD);
        h.normalize();
        backOffset = CPoint(x, y + pos);
    }
    const bool isMultiNow = isMulti();
    // The order builds a faded look: clean back, highlight, the handle if values differ, then the
    // back again at 128 over them. A handle with a single value is drawn after this, at full
    // strength.
    if (style->highlight != nullptr && panel != nullptr)
    {
        panel->paintBack(context, h, backOffset, 255);
        style->highlight->drawTransparent(context, h, CPoint(0, 0));
        if (isMultiNow && style->handle != nullptr)
            style->handle->drawTransparent(context, h, CPoint(0, 0));
        panel->paintBack(context, h, backOffset, 128);
    }
    if (!isMultiNow && style->handle != nullptr)
        style->handle->drawTransparent(context, h, CPoint(0, 0));
    // Last, so that it lies over the handle as well.
    highlight.paint(context, atX, atY, width, height);
}

// Returns null without a GUI or for a style it does not know, so callers must check the result.
ASlider* APanel::CreateSlider(int style, int id, int px, int py)
{
    ASliderStyle* s = gui != nullptr ? gui->GetSliderStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* slider = new ASlider(s, instrument, id, true);
    // The constructor places the slider at 0, 0, so it is moved before it joins the panel.
    slider->setLocation(px, py);
    addComponent(slider);
    return slider;
}
