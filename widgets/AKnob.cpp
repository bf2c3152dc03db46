// AKnob: mode choice, linear and circular drags, the gap rule, the second parameter and painting.
#include "AKnob.h"

#include "AControlPopup.h"
#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace
{
// Drags, clicks and the wheel are turned into a parameter value, which setValue() sends to the
// instrument and follow() turns into a frame of the picture strip. parameterId is the parameter
// the knob stands for, while currentId is the one being edited, which a press can switch to the
// second parameter until the release. The press also fixes the drag mode and the starting value,
// and opens the automation gesture that the release closes. Changes from outside arrive through
// setParameter(), and idle() runs the glide back and the delayed pop-up.
constexpr CColor kMagenta{255, 0, 255, 0};
constexpr float kTwoPi = 6.2831855f;
char kUnnamedKnob[] = "Unnamed knob";
} // namespace

AKnobStyle::AKnobStyle(CBitmap* strip, int width, int height, int frames, bool transparent, CBitmap* highlight)
    : strip(strip), highlight(highlight), width(width), height(height), frames(frames), transparent(transparent),
      centreX(width / 2), centreY(height / 2)
{
    if (transparent && strip != nullptr)
        strip->setTransparentColor(kMagenta);
    if (highlight != nullptr)
        highlight->setTransparentColor(kMagenta);
}

AKnob::AKnob(AKnobStyle* style, InstrumentInterface* instrument, int id, int secondId, bool assignable)
    : AAssignableComponent(assignable), springBack(style->springBack), name(kUnnamedKnob), style(style),
      instrument(instrument), currentId(id), parameterId(id), secondId(secondId), startAngle(style->startAngle),
      endAngle(style->endAngle), centreX(style->centreX), centreY(style->centreY),
      circularAllowed(style->circularAllowed)
{
    setBounds(0, 0, style->width, style->height);
    if (instrument != nullptr)
    {
        // The first frame is stored directly, since nothing has been painted that would need a
        // repaint.
        frame.store(computeFrame(instrument->getParameter(id), style->frames), std::memory_order_relaxed);
        if (GuiInterface* gui = instrument->getGuiInterface())
        {
            gui->addParameterListener(id, this);
            if (secondId >= 0)
                gui->addParameterListener(secondId, this);
        }
        midiControllable = instrument->isMidiControlable(id);
    }
    popup = new AControlPopup(instrument, id, secondId, nullptr, nullptr);
}

AKnob::~AKnob()
{
    // The pop-up must leave the screen before it is deleted. The listeners are then removed under
    // parameterId, which changeParameterId() may have changed since construction.
    controls::hidePopupOf(this, popup);
    delete popup;
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
        {
            gui->removeParameterListener(parameterId, this);
            if (secondId >= 0)
                gui->removeParameterListener(secondId, this);
        }
}

int AKnob::computeFrame(float v, int frames)
{
    // With 64 frames, 0.5 gives frame 32; 1.0 gives 64, which is held at 63, and a negative value
    // ends at 0.
    const int k = static_cast<int>(static_cast<float>(frames) * v);
    return std::max(std::min(k, frames - 1), 0);
}

int AKnob::getShownFrame() const
{
    const int k = getFrame();
    return style->reversed ? style->frames - 1 - k : k;
}

void AKnob::setStyle(AKnobStyle* newStyle)
{
    style = newStyle;
    setBounds(x, y, style->width, style->height);
    // The new strip may have another number of frames, so the frame is worked out again: 0.5 is
    // frame 32 of 64 but 50 of 100.
    setParameter(currentId, getValue());
}

float AKnob::getValue()
{
    return instrument != nullptr ? instrument->getParameter(currentId) : 0.0f;
}

void AKnob::follow(float v)
{
    const int k = computeFrame(v, style->frames);
    // A repaint is asked for only when the frame changes: with 64 frames, 0.50 and 0.51 both show
    // frame 32.
    if (frame.exchange(k, std::memory_order_relaxed) != k)
        repaint();
}

void AKnob::setValue(float v)
{
    if (instrument != nullptr)
        instrument->setParameter(currentId, v);
    follow(v);
}

void AKnob::setParameter(int id, float value)
{
    // The pop-up hears of both parameters, but only the main one turns the knob.
    popup->valueChanged();
    if (id == parameterId)
        follow(value);
}

void AKnob::setHighlight(float level)
{
    highlight.set(this, level);
}

void AKnob::changeParameterId(int newId)
{
    GuiInterface* gui = instrument != nullptr ? instrument->getGuiInterface() : nullptr;
    // The listener has to be removed while parameterId still holds the old id. The second
    // parameter stays registered.
    if (gui != nullptr)
        gui->removeParameterListener(parameterId, this);
    parameterId = newId;
    currentId = newId;
    if (gui != nullptr)
        gui->addParameterListener(newId, this);
}

void AKnob::refresh()
{
    if (instrument == nullptr)
        return;
    float value = 0.0f;
    bool differs = false;
    instrument->getMultiParameter(currentId, value, differs);
    const bool was = multi.exchange(differs, std::memory_order_relaxed);
    setParameter(currentId, value);
    // setParameter() repaints only for a new frame, so a change of the multi state alone needs its
    // own repaint.
    if (was != differs)
        repaint();
}

void AKnob::setRelativeChoices(AChoice* first, AChoice* second)
{
    firstChoice = first;
    secondChoice = second;
    // The pop-up reads the choices it was made with: a new one, unless it is on screen.
    APanel* panel = getContainerPanel();
    if (panel != nullptr && panel->getWindow() == popup)
        return;
    delete popup;
    popup = new AControlPopup(instrument, parameterId, secondId, first, second);
}

void AKnob::showControlPopup()
{
    if (getContainerPanel() == nullptr)
        return;
    if (popup == nullptr)
        popup = new AControlPopup(instrument, parameterId, secondId, firstChoice, secondChoice);
    controls::showPopupBeside(this, popup);
}

void AKnob::hideControlPopup()
{
    // This also cancels a hover wait that has not yet opened the pop-up.
    hoverStart = 0;
    if (APanel* panel = getContainerPanel())
        panel->hideWindow(popup);
}

float AKnob::getValueFromPosition(int px, int py, float current)
{
    const float dx = static_cast<float>(px - centreX);
    const float dy = static_cast<float>(py - centreY);
    // The exact centre has no angle and would divide by zero below, so the value stays as it is.
    if (dx == 0.0f && dy == 0.0f)
        return getValue();
    const float r = std::sqrt(dx * dx + dy * dy);
    // acos gives the angle from straight down without telling left from right, which the sign of
    // dx settles. After the turn below, straight left is a quarter turn, straight up a half and
    // straight right three quarters.
    float a = std::acos(dy / r);
    if (dx / r <= 0.0f)
        a = kTwoPi - a;
    while (a < 0.0f)
        a += kTwoPi;
    // Clockwise from straight down.
    float t = kTwoPi - a;
    t = std::max(t, startAngle);
    t = std::min(t, endAngle);
    // With a travel from 0.5 to 5.5 radians, a pointer straight left at 1.57 gives 1.07 / 5, about
    // 0.21.
    const float v = (t - startAngle) / (endAngle - startAngle);
    // Without wrap, a pointer crossing the gap between the two ends must not throw the value
    // across: at 0.95, a position worth 0.1 is ignored, while one worth 0.5 is taken.
    if (!style->wrap && ((current > 0.9f && v < 0.3f) || (current < 0.1f && v > 0.7f)))
        return current;
    return v;
}

void AKnob::idle()
{
    // The glide is a straight line in time: from 0.8 to 0.5, half the duration gives 0.65. Once
    // the time is over the target is set exactly, and each step reaches the instrument too.
    if (springBack && gliding)
    {
        const int64_t e = controls::now() - glideStart;
        if (e > glideDuration)
        {
            gliding = false;
            setValue(glideTarget);
        }
        else
            setValue(glideStartValue + (glideTarget - glideStartValue) * static_cast<float>(e) /
                                           static_cast<float>(glideDuration));
    }
    if (hoverStart > 0 && controls::now() - hoverStart > 1000)
    {
        showControlPopup();
        hoverStart = 0;
    }
}

bool AKnob::mouseMoved(int, int)
{
    if (!enabled)
        return false;
    // Only the first move starts the wait; later ones do not prolong it. Zero means no wait is
    // running, so the start time is kept at 1 or more.
    if (hoverStart == 0 && instrument != nullptr && instrument->controlPopupOnMouseOver())
        hoverStart = std::max<int64_t>(controls::now(), 1);
    return true;
}

bool AKnob::mouseExited()
{
    hideControlPopup();
    return true;
}

bool AKnob::mousePressed(int px, int py, int buttons)
{
    if (!enabled)
        return false;
    moved = false;
    hoverStart = 0;
    const bool shift = (buttons & 16) != 0;
    // With shift held, a knob with a second parameter offers that one for learning. A press used
    // for learning ends here, without starting a drag.
    const int learnId = midiControllable && shift && secondId >= 0 ? secondId : parameterId;
    if (controls::learnClick(this, instrument, learnId))
        return true;
    if (instrument == nullptr)
        return true;

    if (style->secondClickInterval > 0)
    {
        const int64_t t = controls::now();
        // A second click in time sets the default inside a gesture of its own, because the one for
        // the drag opens further down. The press then carries on, so a drag starts from the
        // default.
        if (static_cast<int32_t>(t - lastClick) < style->secondClickInterval)
        {
            instrument->beginParameterAutomated(currentId);
            setValue(style->defaultValue);
            instrument->endParameterAutomated(currentId);
        }
        lastClick = t;
        // For styles with a second-click interval this keeps mouseReleased() from taking the press
        // as a click step.
        moved = true;
    }

    const bool option = (buttons & 64) != 0;
    // Option reverses the instrument's choice: mode 2 is linear and becomes circular with option,
    // other modes the other way round. A knob that does not allow circular drags stays linear.
    const bool linear = !circularAllowed || ((instrument->getKnobMode() == 2) != option);
    mode = linear ? kLinear : kCircular;
    currentSpan = normalSpan;
    const bool fine = (buttons & (8 | 16)) != 0;
    // The same modifiers slow the drag of a knob with one parameter, but select the second
    // parameter where there is one.
    if (secondId < 0)
    {
        currentId = parameterId;
        if (fine)
            currentSpan = fineSpan;
    }
    else
        currentId = fine ? secondId : parameterId;
    // This is read after currentId is chosen, so that the drag starts from the value of the
    // parameter it edits.
    valueAtPress = instrument->getParameter(currentId);

    instrument->beginParameterAutomated(currentId);
    // A running glide has to stop here, or idle() would go on pulling the value away from the
    // pointer.
    gliding = false;
    pressed = true;
    pressY = py;
    if (mode == kCircular)
        setValue(getValueFromPosition(px, py, getValue()));
    if (instrument->controlPopupOnMouseClic())
        showControlPopup();
    return true;
}

bool AKnob::mouseDragged(int px, int py)
{
    if (!enabled)
        return false;
    if (!pressed)
        return true;
    multi.store(false, std::memory_order_relaxed);
    float v;
    if (mode == kLinear)
    {
        // The value is measured from the press, so small moves add up no rounding: with a span of
        // 200, 40 pixels up from 0.5 gives 0.7.
        const double d = static_cast<double>(valueAtPress) - static_cast<double>(py - pressY) / currentSpan;
        v = static_cast<float>(d);
        v = std::max(std::min(v, 1.0f), 0.0f);
    }
    else
        v = getValueFromPosition(px, py, getValue());
    setValue(v);
    moved = true;
    return true;
}

bool AKnob::mouseReleased(int, int)
{
    if (pressed)
    {
        // A click without a drag moves one frame on and starts again at the end: with 4 frames,
        // 0.5 goes to 0.75 and 0.75 to 0.
        if (style->clickSteps && !moved && style->frames > 0)
        {
            float v = getValue() + 1.0f / static_cast<float>(style->frames);
            if (v >= 1.0f)
                v = 0.0f;
            setValue(v);
        }
    }
    hideControlPopup();
    // The gesture must be closed for the parameter it was opened for, so this comes before
    // currentId returns to the main one. A press that was not accepted opened none.
    if (pressed)
        instrument->endParameterAutomated(currentId);
    pressed = false;
    if (springBack)
    {
        gliding = true;
        glideStart = controls::now();
        glideStartValue = getValue();
    }
    currentId = parameterId;
    return true;
}

bool AKnob::onWheel(int, int, float distance)
{
    if (instrument == nullptr)
        return false;
    instrument->beginParameterAutomated(currentId);
    // A unit of distance is a sixteenth of the range, so 0.5 goes to 0.5625, as a complete gesture
    // of its own.
    setValue(std::clamp(getValue() + distance * 0.0625f, 0.0f, 1.0f));
    instrument->endParameterAutomated(currentId);
    return true;
}

void AKnob::paint(CDrawContext* context, int atX, int atY)
{
    if (!visible)
        return;
    APanel* panel = getContainerPanel();
    CRect r(atX, atY, atX + width, atY + height);
    // The frames are stacked downwards in the strip: frame 10 of a knob 40 high starts at row 400.
    const CPoint source(0, getShownFrame() * style->height);
    if (panel != nullptr)
        panel->paintBack(context, r, CPoint(x, y), 255);
    const bool isMultiNow = isMulti();
    if (style->highlight != nullptr && panel != nullptr)
    {
        style->highlight->drawTransparent(context, r, source);
        if (isMultiNow && style->strip != nullptr)
            style->strip->drawTransparent(context, r, source);
        // The background goes over the highlight again at 128, before the normal strip is drawn,
        // so the strip stays on top. In the multi state the strip lies beneath this second
        // background instead.
        panel->paintBack(context, r, CPoint(x, y), 128);
    }
    if (!isMultiNow && style->strip != nullptr)
    {
        if (style->transparent)
            style->strip->drawTransparent(context, r, source);
        else
            style->strip->draw(context, r, source);
    }
    highlight.paint(context, atX, atY, width, height);
}

AKnob* APanel::CreateKnob(int style, int id, int px, int py)
{
    AKnobStyle* s = gui != nullptr ? gui->GetKnobStyle(style) : nullptr;
    // The caller gets null when there is no interface or no such style, and must check for it.
    if (s == nullptr)
        return nullptr;
    auto* knob = new AKnob(s, instrument, id, -1, true);
    knob->setLocation(px, py);
    addComponent(knob);
    return knob;
}
