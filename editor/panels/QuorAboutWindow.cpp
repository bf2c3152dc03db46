// QuorAboutWindow: the background, the texts and the settings widgets.
#include "QuorAboutWindow.h"

#include "AKnob.h"
#include "ALamp.h"
#include "ASwitch.h"
#include "BitmapManager.h"
#include "InstrumentInterface.h"
#include "PanelLayout.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{
// Set by every new instance of the plug-in, on any host thread, while an editor may read it: a
// pointer to text that lives as long as the module.
std::atomic<const char*> gSuffix{""};

// Plain literals, joined into the first two text lines by the constructor; with an empty suffix
// the first line reads "2.5.4 4".
constexpr const char* kVersion = "2.5.4";
constexpr const char* kRelease = "4";
constexpr const char* kBuildName = "v38326P";
} // namespace

void QuorAboutWindow::setBuildSuffix(const char* suffix)
{
    // Stores the pointer itself, not a copy of the text. Null becomes an empty string, so the
    // constructor can hand the result straight to a %s.
    gSuffix.store(suffix != nullptr ? suffix : "");
}

const char* QuorAboutWindow::getBuildSuffix()
{
    return gSuffix.load();
}

QuorAboutWindow::QuorAboutWindow(InstrumentInterface* instrument, QuorGuiInterface* gui)
    : AWindow(instrument, gui), quorGui(gui), textStyle(nullptr, 300, 15, 10, kWhiteCColor, 0, 0)
{
    using namespace PanelLayout;
    // Without the picture the window gets a size of 0 by 0, and paintBack draws nothing.
    background = BitmapManager::getTransparentBitmap(kBackgroundId);
    const int w = background != nullptr ? static_cast<int>(background->getWidth()) : 0;
    const int h = background != nullptr ? static_cast<int>(background->getHeight()) : 0;
    setBounds(0, 0, w, h);

    char text[ADisplay::kMaxText + 1];
    // The suffix is read once per window, so a later setBuildSuffix does not change one that is
    // already built. With " 10 Voices" the line reads "2.5.4 4 10 Voices". snprintf cuts anything
    // beyond kMaxText characters.
    std::snprintf(text, sizeof text, "%s %s%s%s%s", kVersion, kRelease, getBuildSuffix(), "", "");
    lines[0] = new ADisplay(&textStyle, text, false);
    std::snprintf(text, sizeof text, "%s (%s / %s)", kBuildName, __DATE__, __TIME__);
    lines[1] = new ADisplay(&textStyle, text, false);
    lines[2] = new ADisplay(&textStyle, "64-bit", false);
    for (int i = 0; i < 3; ++i)
    {
        lines[i]->setLocation(kAboutTextX, kAboutTextY[i]);
        addComponent(lines[i]);
    }

    popupSwitch = new ASwitch(QuorGuiInterface::getSwitchStyle(kAboutPopupSwitch.style), instrument,
                              kAboutPopupSwitch.id, true);
    popupSwitch->setLocation(kAboutPopupSwitch.x, kAboutPopupSwitch.y);
    addComponent(popupSwitch);
    hoverSwitch = new ASwitch(QuorGuiInterface::getSwitchStyle(kAboutHoverSwitch.style), instrument,
                              kAboutHoverSwitch.id, true);
    hoverSwitch->setLocation(kAboutHoverSwitch.x, kAboutHoverSwitch.y);
    addComponent(hoverSwitch);
    for (int v = 0; v < kVoices; ++v)
    {
        // Knob v gets parameter 2097 + v, so the eight of them cover 2097 to 2104, the same range
        // the reset button writes.
        knobs[v] = new AKnob(QuorGuiInterface::getKnobStyle(10 + v), instrument, kFirstTuneId + v, -1, true);
        knobs[v]->setLocation(kAboutKnobX[v], kAboutKnobY);
        addComponent(knobs[v]);
    }
    knobs[kVoices] = new AKnob(QuorGuiInterface::getKnobStyle(kAboutMasterKnob.style), instrument,
                               kAboutMasterKnob.id, -1, true);
    knobs[kVoices]->setLocation(kAboutMasterKnob.x, kAboutMasterKnob.y);
    addComponent(knobs[kVoices]);

    // Registered only once hoverSwitch exists, because setParameter uses that pointer without a
    // check.
    if (quorGui != nullptr)
        quorGui->addParameterListener(kPopupId, this);
    // Same threshold as setParameter: below 0.5 enables the hover switch. Without an instrument it
    // starts disabled.
    hoverSwitch->setEnabled(instrument != nullptr && instrument->getParameter(kPopupId) < 0.5f);

    for (int v = 0; v < kVoices; ++v)
    {
        lamps[v] = new ALamp(QuorGuiInterface::getSwitchStyle(kAboutLampStyle));
        lamps[v]->setLocation(kAboutLampX[v], kAboutLampY);
        addComponent(lamps[v]);
    }
    resetButton = new AButton(QuorGuiInterface::getButtonStyle(kAboutReset.style), nullptr);
    resetButton->setAuto(true);
    // The user id is what buttonPressed switches on; both buttons report to this one listener.
    resetButton->setUserId(kResetId);
    resetButton->setListener(this);
    resetButton->setLocation(kAboutReset.x, kAboutReset.y);
    addComponent(resetButton);
    closeButton = new AButton(QuorGuiInterface::getButtonStyle(kAboutClose.style), nullptr);
    closeButton->setAuto(true);
    closeButton->setUserId(kCloseId);
    closeButton->setListener(this);
    closeButton->setLocation(kAboutClose.x, kAboutClose.y);
    addComponent(closeButton);
}

QuorAboutWindow::~QuorAboutWindow()
{
    // Unregister before the components go, since a late push would reach hoverSwitch through
    // setParameter.
    if (quorGui != nullptr)
        quorGui->removeParameterListener(kPopupId, this);
    removeDeleteAllComponents();
}

void QuorAboutWindow::paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char)
{
    if (background != nullptr)
        background->drawTransparent(context, area, offset);
}

void QuorAboutWindow::paint(CDrawContext* context, int x, int y, CRect&)
{
    // The caller's clip is left unused: the panel is painted with its own full rectangle at x, y.
    CRect own = getRectAt(x, y);
    APanel::paint(context, x, y, own);
}

void QuorAboutWindow::idle()
{
    InstrumentInterface* bridge = getInstrumentInterface();
    // The voice states come from QuorInterface. With no instrument, or one of another kind, the
    // cast gives null and the lamps are set to 0.
    auto* quor = dynamic_cast<QuorInterface*>(bridge);
    for (int v = 0; v < kVoices; ++v)
        lamps[v]->setValue(quor != nullptr ? static_cast<int>(quor->getEtatNote(v)) : 0);
}

void QuorAboutWindow::setParameter(int id, float value)
{
    if (id == kPopupId)
        hoverSwitch->setEnabled(value < 0.5f);
}

void QuorAboutWindow::buttonPressed(AButton* button, int)
{
    switch (button->getUserId())
    {
    case kResetId:
        // Writes 0 to the parameters 2097 to 2104, one at a time, through the instrument and not
        // through the knobs.
        if (InstrumentInterface* bridge = getInstrumentInterface())
            for (int id = kFirstTuneId; id < kFirstTuneId + kVoices; ++id)
                bridge->setParameter(id, 0.0f);
        break;
    case kCloseId:
        if (quorGui != nullptr)
            quorGui->hideAbout();
        break;
    default:
        break;
    }
}
