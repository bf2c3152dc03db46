// The instrument behind the parameter controls' tests: a recording instrument (the calls its host
// would hear, with the plug-in's rule that only ids up to 548 reach the host) and a bridge that
// answers learn, knob-mode and pop-up questions as a test sets them; a frame with one panel whose
// background blends by alpha like the editor's pictures.
#pragma once

#include "AFrame.h"
#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "VstInstInterface.h"
#include "cdrawcontext.h"
#include "cframe.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace controltest
{
constexpr int kLastHostId = 548;

class RecordingInstrument : public VstInstInterface
{
  public:
    void setParameter(int id, float v) override { values[id] = v; }
    void setParameterAutomated(int id, float v) override
    {
        values[id] = v;
        if (id <= kLastHostId)
            host.push_back("Automate " + std::to_string(id));
    }
    float getParameter(int id) override { return values.count(id) != 0 ? values[id] : 0.0f; }
    void setIntParameter(int id, int v) override { values[id] = static_cast<float>(v); }
    int getIntParameter(int id) override { return static_cast<int>(getParameter(id)); }
    void TraitEvenement(int, int, int) override {}
    const char* ParamToValue(int id) override { return answer(texts, id, "0.50"); }
    const char* ParamName(int id) override { return answer(names, id, "Cutoff"); }
    void startMidiLearn(int) override {}
    void stopMidiLearn(int) override {}
    bool TestParametreMidi(int id) override { return midi.count(id) != 0; }
    int getEtatLed(int) override { return 0; }
    bool beginEdit(int id) override
    {
        if (id <= kLastHostId)
            host.push_back("BeginEdit " + std::to_string(id));
        return true;
    }
    bool endEdit(int id) override
    {
        if (id <= kLastHostId)
            host.push_back("EndEdit " + std::to_string(id));
        return true;
    }
    bool sizeWindow(int, int) override { return true; }
    bool getVendorString(char* text) override
    {
        std::strcpy(text, "us");
        return true;
    }
    bool getHostVendorString(char* text) override
    {
        text[0] = '\0';
        return true;
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

    std::map<int, float> values;
    std::map<int, std::string> names;
    std::map<int, std::string> texts;
    std::map<int, bool> midi;
    std::vector<std::string> host;

  private:
    // One shared buffer, as the instrument has.
    const char* answer(const std::map<int, std::string>& from, int id, const char* otherwise)
    {
        auto it = from.find(id);
        shared = it != from.end() ? it->second : otherwise;
        return shared.c_str();
    }
    std::string shared;
};

class Bridge : public NoLearnInstrumentInterface
{
  public:
    explicit Bridge(VstInstInterface* instrument) : NoLearnInstrumentInterface(instrument) {}

    void getMultiParameter(int id, float& value, bool& multiple) override
    {
        value = getParameter(id);
        multiple = multiIds.count(id) != 0;
    }
    bool isLearningControl() override { return learning; }
    void startLearningControl(int id) override { learn.push_back("learn " + std::to_string(id)); }
    void openLearnWindow(AAssignableComponent*, int id) override { learn.push_back("open " + std::to_string(id)); }
    int getKnobMode() override { return knobMode; }
    bool controlPopupOnMouseOver() override { return popupOnOver; }
    bool controlPopupOnMouseClic() override { return popupOnClick; }

    bool learning = false;
    int knobMode = 2;
    bool popupOnOver = true;
    bool popupOnClick = false;
    std::map<int, bool> multiIds;
    std::vector<std::string> learn;
};

// A background of one colour, blended by alpha as the panels' pictures are.
class BackPanel : public APanel
{
  public:
    BackPanel(CColor colour, InstrumentInterface* instrument, GuiInterface* gui)
        : APanel(instrument, gui), colour(colour)
    {
    }
    ~BackPanel() override { removeDeleteAllComponents(); }
    void paintBack(CDrawContext* context, CRect& area, const CPoint&, unsigned char alpha) override
    {
        CColor c = colour;
        c.alpha = alpha;
        context->setFillColor(c);
        context->fillRect(area);
    }
    CColor colour;
};

constexpr int kBand = 21; // the toolbar band above the frame control

// A host frame with the frame control below the band and one content panel 1008 x 587.
struct Editor
{
    explicit Editor(CColor back = CColor{40, 40, 44, 255}) : instrument(), bridge(&instrument)
    {
        bridge.setGuiInterface(&gui);
        gui.setInstrumentInterface(&bridge);
        CRect controlRect(0, kBand, 1008, kBand + 587);
        CPoint offset(0, 0);
        frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, &bridge, nullptr);
        frame->setFrame(&host);
        panel = new BackPanel(back, &bridge, &gui);
        panel->setBounds(0, 0, 1008, 587);
        frame->setContentPanel(panel);
        host.addView(frame);
    }
    template <class W> W* add(W* widget, int x, int y)
    {
        widget->setLocation(x, y);
        panel->addComponent(widget);
        return widget;
    }
    // Points in the content panel's coordinates, delivered as the host view kit does.
    void down(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y + kBand);
        frame->onMouseDown(p, buttons);
    }
    void drag(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y + kBand);
        frame->onMouseMoved(p, buttons);
    }
    void up(int x, int y)
    {
        CPoint p(x, y + kBand);
        long none = 0;
        frame->onMouseUp(p, none);
    }
    void idle(int x, int y) { frame->idle(x, y + kBand); }
    void draw() { frame->draw(&screen); }
    void settle()
    {
        for (int i = 0; i < 10 && !panel->isUpToDate(); ++i)
            draw();
    }

    RecordingInstrument instrument;
    Bridge bridge;
    GuiInterface gui;
    CFrame host{CRect(0, 0, 1008, 608), nullptr, nullptr};
    COffscreenContext screen{nullptr, 1008, 608, kBlackCColor};
    AFrame* frame = nullptr;
    BackPanel* panel = nullptr;
};
} // namespace controltest
