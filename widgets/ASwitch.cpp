// ASwitch and AKickButton: click modes, strip frames and the disabled look.
#include "ASwitch.h"

#include "APanel.h"
#include "ControlHelpers.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <algorithm>

namespace
{
constexpr CColor kMagenta{255, 0, 255, 0};
}

// Both bitmaps get magenta as their colour key here, even when transparent is false; that flag
// only selects which draw call paintFrame uses for the strip.
ASwitchStyle::ASwitchStyle(CBitmap* strip, int width, int height, int positions, bool transparent,
                           CBitmap* highlight)
    : strip(strip), highlight(highlight), width(width), height(height), positions(positions),
      transparent(transparent)
{
    if (strip != nullptr)
        strip->setTransparentColor(kMagenta);
    if (highlight != nullptr)
        highlight->setTransparentColor(kMagenta);
    // With 3 positions of height 20, a strip 80 high has the extra frame, while one exactly 60
    // high does not.
    disabledFrame = strip != nullptr && strip->getHeight() > positions * height;
}

// The style is dereferenced at once, so it must not be null. An instrument without a GUI interface
// still supplies the MIDI flag, but no listener is registered.
ASwitch::ASwitch(ASwitchStyle* style, InstrumentInterface* instrument, int id, bool assignable)
    : AAssignableComponent(assignable), style(style), instrument(instrument), id(id)
{
    setBounds(0, 0, style->width, style->height);
    if (instrument != nullptr)
    {
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->addParameterListener(id, this);
        midiControllable = instrument->isMidiControlable(id);
    }
}

ASwitch::~ASwitch()
{
    // The removal uses the current id, so the id may change only together with its registration,
    // as setParameterIndex does.
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->removeParameterListener(id, this);
}

int ASwitch::positionOf(float v) const
{
    // At least one position keeps the clamp's bounds in order.
    const int n = std::max(style->positions, 1);
    // With 4 positions, 0.5 gives 2, and 1.0 gives 4, which the clamp brings back to 3; reversed,
    // those become 1 and 0.
    const int i = std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
    return style->reversed ? n - 1 - i : i;
}

float ASwitch::getValue()
{
    return instrument != nullptr ? instrument->getParameter(id) : 0.0f;
}

void ASwitch::setValue(float v)
{
    if (instrument != nullptr)
        instrument->setParameter(id, v);
    repaint();
}

void ASwitch::setParameter(int, float)
{
    // Both arguments are ignored because paint fetches the value again through getValue.
    repaint();
}

void ASwitch::refresh()
{
    setParameter(id, getValue());
}

void ASwitch::setStyle(ASwitchStyle* newStyle)
{
    style = newStyle;
    repaint();
}

// Adds a registration for the current id without removing an earlier one, so a caller that changes
// the id must remove the old one first.
void ASwitch::changeParameterIndex()
{
    if (instrument == nullptr)
        return;
    if (GuiInterface* gui = instrument->getGuiInterface())
        gui->addParameterListener(id, this);
    midiControllable = instrument->isMidiControlable(id);
}

void ASwitch::setParameterIndex(int newId)
{
    // This has to come before id is overwritten, since the listener is registered under the old
    // number.
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->removeParameterListener(id, this);
    id = newId;
    changeParameterIndex();
    refresh();
}

void ASwitch::paintFrame(CDrawContext* context, int atX, int atY, int frame, int highlightFrame)
{
    APanel* panel = getContainerPanel();
    CRect r(atX, atY, atX + width, atY + height);
    // The target uses atX and atY, but the background offset uses the control's own x and y, so
    // the right piece of background is fetched wherever the control is painted.
    if (panel != nullptr)
        panel->paintBack(context, r, CPoint(x, y), 255);
    // Without a panel the highlight is skipped, as there is no background to fade it with.
    if (style->highlight != nullptr && panel != nullptr)
    {
        style->highlight->drawTransparent(context, r, CPoint(0, highlightFrame * style->height));
        // A second pass of the background at alpha 128 of 255 covers the highlight by about half;
        // the strip goes on top afterwards at full strength.
        panel->paintBack(context, r, CPoint(x, y), 128);
    }
    if (style->strip == nullptr)
        return;
    const CPoint source(0, frame * style->height);
    if (style->transparent)
        style->strip->drawTransparent(context, r, source);
    else
        style->strip->draw(context, r, source);
}

void ASwitch::paint(CDrawContext* context, int atX, int atY)
{
    if (!visible)
        return;
    const int i = positionOf(getValue());
    // With 3 positions the frames are 0 to 2 and the disabled one is 3; the highlight still
    // follows the real position.
    const int frame = !enabled && style->disabledFrame ? style->positions : i;
    paintFrame(context, atX, atY, frame, i);
}

bool ASwitch::mousePressed(int, int py, int)
{
    // Tested before the learn click, so a disabled switch cannot be learned.
    if (!enabled)
        return false;
    if (controls::learnClick(this, instrument, id))
        return true;
    const int n = std::max(style->positions, 1);
    if (style->clickMode == 0)
    {
        // The index is taken from the value without the style's reversal, so clicks step upwards
        // in value even when the frames run backwards.
        const int i = std::clamp(static_cast<int>(getValue() * static_cast<float>(n)), 0, n - 1);
        // Aims at the middle of the next position's range, away from rounding at its edges: with 4
        // positions, 0.3 is index 1 and becomes 0.625, and the last index wraps to 0.125.
        const float next = static_cast<float>((i + 1) % n) / static_cast<float>(n) + 0.5f / static_cast<float>(n);
        setValue(next);
    }
    else if (style->clickMode == 1 && height > 0)
        setValue(static_cast<float>(py) / static_cast<float>(height));
    return true;
}

AKickButton::AKickButton(ASwitchStyle* style, InstrumentInterface* instrument, int id)
    : ASwitch(style, instrument, id, true)
{
}

void AKickButton::paint(CDrawContext* context, int atX, int atY)
{
    // The picture follows the mouse state, not the parameter, so a value set from elsewhere does
    // not change the frame.
    int frame = pressed ? 0 : 1;
    if (style->reversed)
        frame = 1 - frame;
    paintFrame(context, atX, atY, frame, frame);
}

bool AKickButton::mousePressed(int, int, int)
{
    // Returning before pressed is set is what makes the following release leave the parameter
    // alone.
    if (controls::learnClick(this, instrument, id))
        return true;
    pressed = true;
    setValue(1.0f);
    return true;
}

bool AKickButton::mouseReleased(int, int)
{
    // The release of a learn click changes nothing either.
    if (!pressed)
        return true;
    pressed = false;
    setValue(0.0f);
    return true;
}

ASwitch* APanel::CreateSwitch(int style, int id, int px, int py)
{
    // Without a GUI interface or a style for this number the result is null and nothing is added
    // to the panel.
    ASwitchStyle* s = gui != nullptr ? gui->GetSwitchStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* control = new ASwitch(s, instrument, id, true);
    control->setLocation(px, py);
    addComponent(control);
    return control;
}

AKickButton* APanel::CreateKickButton(int style, int id, int px, int py)
{
    ASwitchStyle* s = gui != nullptr ? gui->GetSwitchStyle(style) : nullptr;
    if (s == nullptr)
        return nullptr;
    auto* control = new AKickButton(s, instrument, id);
    control->setLocation(px, py);
    addComponent(control);
    return control;
}
