// QuorKeyboardPanel: the panel's widgets from the layout table, the voice buttons' radio groups
// with their preselections, and the note display.
#include "QuorKeyboardPanel.h"

#include "AKnob.h"
#include "AQRKeyboard.h"
#include "ARuban.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "PanelLayout.h"
#include "QuorInterface.h"

// This class tests the gui for null before each call it makes on it, but buttonPressed uses the
// instrument untested, so the instrument must outlive the panel.
QuorKeyboardPanel::QuorKeyboardPanel(QuorInterface* instrument, QuorGuiInterface* gui)
    : APanel(instrument, gui), quorInstrument(instrument), quorGui(gui)
{
    setBounds(0, 0, kWidth, kHeight);
    createComponents();
}

QuorKeyboardPanel::~QuorKeyboardPanel()
{
    deleteComponents();
}

void QuorKeyboardPanel::createComponents()
{
    using namespace PanelLayout;
    // Table order is kept in controls, which getControls exposes.
    for (const Widget& w : kKeyboardControls)
    {
        AComponent* c = nullptr;
        switch (w.kind)
        {
        case Kind::knob:
            c = new AKnob(QuorGuiInterface::getKnobStyle(w.style), quorInstrument, w.id, -1, w.assignable);
            break;
        case Kind::slider:
            c = new ASlider(QuorGuiInterface::getSliderStyle(w.style), quorInstrument, w.id, w.assignable);
            break;
        case Kind::switcher:
            c = new ASwitch(QuorGuiInterface::getSwitchStyle(w.style), quorInstrument, w.id, w.assignable);
            break;
        // The continue belongs to the for loop, so a kind with no component here never reaches the
        // placing code with a null pointer.
        default:
            continue;
        }
        // An entry with a zero width or height gives only a position; setBounds would force that
        // empty size on the component.
        if (w.w > 0 && w.h > 0)
            c->setBounds(w.x, w.y, w.w, w.h);
        else
            c->setLocation(w.x, w.y);
        controls.push_back(c);
        // perVoice holds second pointers to components that controls owns, so they must not be
        // deleted through it.
        if (w.id == 48 || w.id == 49 || w.id == 1020 || w.id == 1021)
            perVoice.push_back(c);
    }

    for (int i = 0; i < kVoiceButtons; ++i)
    {
        const int line = i / 12;
        const int column = i % 12;
        auto* button = new AButton(QuorGuiInterface::getButtonStyle(voiceButtonStyle(i)), quorInstrument);
        button->setUserId(i);
        button->setListener(this);
        button->setLocation(voiceButtonX(column), voiceButtonY(line));
        button->setStatus(column == kPanelColumn ? 1 : 0);
        button->setName(kVoiceButtonNames[line][column]);
        voiceButtons[i] = button;
    }
    if (quorGui != nullptr)
        quorGui->setLineListener(this);

    keyboard = new AQRKeyboard(quorInstrument);
    keyboard->setBounds(kPictureKeyboard.x, kPictureKeyboard.y, kPictureKeyboard.w, kPictureKeyboard.h);
    ribbon = new ARuban(quorInstrument, quorGui, kRibbon.id);
    ribbon->setBounds(kRibbon.x, kRibbon.y, kRibbon.w, kRibbon.h);
    hitZone = new AHitZone(kAboutZone.id, this);
    hitZone->setBounds(kAboutZone.x, kAboutZone.y, kAboutZone.w, kAboutZone.h);

    for (AComponent* c : controls)
        addComponent(c);
    for (AButton* b : voiceButtons)
        addComponent(b);
    addComponent(keyboard);
    addComponent(ribbon);
    addComponent(hitZone);
}

void QuorKeyboardPanel::deleteComponents()
{
    // No line notice may reach the buttons once they start going.
    if (quorGui != nullptr)
        quorGui->setLineListener(nullptr);
    // Takes the pointer by reference so the member itself ends up null, which is what sendNoteOn
    // and sendNoteOff test on the keyboard.
    auto drop = [this](auto*& c)
    {
        removeComponent(c);
        delete c;
        c = nullptr;
    };
    for (AComponent*& c : controls)
        drop(c);
    controls.clear();
    // These pointers dangle once controls has been dropped.
    perVoice.clear();
    for (AButton*& b : voiceButtons)
        drop(b);
    drop(keyboard);
    drop(ribbon);
    drop(hitZone);
}

void QuorKeyboardPanel::voiceChanged(bool)
{
    for (AComponent* c : perVoice)
    {
        // The refresh is reached through the concrete type, so a per-voice control that is neither
        // slider nor knob would be skipped silently.
        if (auto* slider = dynamic_cast<ASlider*>(c))
            slider->refresh();
        else if (auto* knob = dynamic_cast<AKnob*>(c))
            knob->refresh();
    }
}

void QuorKeyboardPanel::sendNoteOn(int note)
{
    if (keyboard != nullptr)
        keyboard->setNote(note, true);
}

void QuorKeyboardPanel::sendNoteOff(int note)
{
    if (keyboard != nullptr)
        keyboard->setNote(note, false);
}

void QuorKeyboardPanel::buttonPressed(AButton* button, int)
{
    const int index = button->getUserId();
    if (index < 0 || index >= kVoiceButtons)
        return;
    const int line = index / 12;
    const int column = index % 12;
    // Must be read before the loop below clears the line's buttons.
    const bool panelShown = voiceButtons[12 * line + kPanelColumn]->getStatus() != 0;
    // With no gui or no edited voice nothing is sent, yet the buttons still change.
    auto eachEdited = [this](auto&& send)
    {
        for (int v = 0; v < QuorGuiInterface::kNbVoices; ++v)
            if (quorGui != nullptr && quorGui->isVoiceEditing(v))
                send(v);
    };
    if (column == kPanelColumn)
    {
        // Pressing "Panel" while it is already lit sends nothing.
        if (!panelShown)
            eachEdited([&](int v) { quorInstrument->SetPreselection(line, kPanelColumn, v); });
    }
    else
    {
        // Leaving the panel settings keeps them first, so "Panel" can bring them back.
        if (panelShown)
            eachEdited([&](int v) { quorInstrument->SetPreselection(line, -1, v); });
        // With button 23 lit, pressing 17 sends (1, -1, v) and then (1, 5, v) to each edited voice
        // v.
        eachEdited([&](int v) { quorInstrument->SetPreselection(line, column, v); });
    }
    for (int c = 0; c < 12; ++c)
        voiceButtons[12 * line + c]->setStatus(0);
    button->setStatus(1);
    // The preselection's own pushes marked the line; what was pressed is what shows.
    changedLines.fetch_and(~(1 << line), std::memory_order_acq_rel);
}

// Changes the lit button only and sends no preselection. The line is not checked here; idle passes
// 0 or 1.
void QuorKeyboardPanel::showPanelButton(int line)
{
    for (int c = 0; c < 12; ++c)
        voiceButtons[12 * line + c]->setStatus(c == kPanelColumn ? 1 : 0);
}

void QuorKeyboardPanel::lineChanged(int line)
{
    if (line != 0 && line != 1)
        return;
    changedLines.fetch_or(1 << line, std::memory_order_acq_rel);
    repaint();
}

void QuorKeyboardPanel::idle()
{
    // Reading and clearing in one atomic step keeps a mark that arrives during the loop for the
    // next idle.
    const int lines = changedLines.exchange(0, std::memory_order_acq_rel);
    for (int line = 0; line < 2; ++line)
        if (lines & (1 << line))
            showPanelButton(line);
    APanel::idle();
}

// The zone number is ignored because the panel creates a single hit zone.
void QuorKeyboardPanel::ClicInZone(int)
{
    if (quorGui != nullptr)
        quorGui->showAbout();
}
