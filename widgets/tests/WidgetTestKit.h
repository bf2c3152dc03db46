// For the widget tests: a recording instrument under a real InstrumentInterface and GuiInterface,
// a clock the test moves by hand, and an editor (host frame, frame control, content panel) whose
// mouse events go in as the view kit delivers them.
#pragma once

#include "AFrame.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "TestWidgets.h"
#include "VstInstInterface.h"
#include "WidgetHelpers.h"
#include "cframe.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace widgettest
{
// The instrument side: every call the widgets cause, as text; parameters kept in a map.
class RecordingInstrument : public VstInstInterface
{
  public:
    std::vector<std::string> calls;
    std::map<int, float> values;
    std::map<int, int> leds;

    static std::string number(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    void setParameter(int id, float v) override
    {
        values[id] = v;
        calls.push_back("set " + std::to_string(id) + " " + number(v));
    }
    void setParameterAutomated(int id, float v) override
    {
        values[id] = v;
        calls.push_back("automate " + std::to_string(id) + " " + number(v));
    }
    float getParameter(int id) override
    {
        auto it = values.find(id);
        return it != values.end() ? it->second : 0.0f;
    }
    void setIntParameter(int id, int v) override { values[id] = static_cast<float>(v); }
    int getIntParameter(int id) override { return static_cast<int>(getParameter(id)); }
    void TraitEvenement(int note, int velocity, int channel) override
    {
        calls.push_back("note " + std::to_string(note) + " " + std::to_string(velocity) + " " +
                        std::to_string(channel));
    }
    const char* ParamToValue(int) override { return "value"; }
    const char* ParamName(int) override { return "name"; }
    void startMidiLearn(int) override {}
    void stopMidiLearn(int) override {}
    bool TestParametreMidi(int) override { return true; }
    int getEtatLed(int led) override { return leds[led]; }
    bool beginEdit(int id) override
    {
        calls.push_back("begin " + std::to_string(id));
        return true;
    }
    bool endEdit(int id) override
    {
        calls.push_back("end " + std::to_string(id));
        return true;
    }
    bool sizeWindow(int, int) override { return true; }
    bool getVendorString(char* text) override
    {
        text[0] = '\0';
        return true;
    }
    bool getHostVendorString(char* text) override
    {
        text[0] = '\0';
        return true;
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }
};

// The base bridge with the learn operations answered as "not learning".
class TestBridge : public NoLearnInstrumentInterface
{
  public:
    explicit TestBridge(VstInstInterface* instrument) : NoLearnInstrumentInterface(instrument) {}
    bool controlPopupOnMouseOver() override { return popupOnMouseOver; }

    bool popupOnMouseOver = true;
};

// The GUI clock, moved by the test: no test waits for real time.
class TestClock
{
  public:
    TestClock()
    {
        setTimeMillisSource(&TestClock::read);
        now() = 100000;
    }
    ~TestClock() { setTimeMillisSource(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void advance(int64_t ms) { now() += ms; }
    static int64_t& now()
    {
        static int64_t value = 0;
        return value;
    }

  private:
    static int64_t read() { return now(); }
};

// A host frame with the frame control at its top-left corner, so host-frame, host-view and
// content-panel coordinates agree; one content panel of 1008 x 600 holds the widgets.
struct TestEditor
{
    // target: the instrument the bridge drives (null: the recording one).
    explicit TestEditor(VstInstInterface* target = nullptr) : bridge(target != nullptr ? target : &instrument)
    {
        instrument.values.clear();
        bridge.setGuiInterface(&gui);
        gui.setInstrumentInterface(&bridge);
        CRect controlRect(0, 0, 1008, 600);
        CPoint offset(0, 0);
        frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, &bridge, &gui);
        frame->setFrame(&host);
        panel = new ColourPanel(CColor{40, 40, 44, 255}, &bridge, &gui);
        panel->setBounds(0, 0, 1008, 600);
        frame->setContentPanel(panel);
        host.addView(frame);
    }
    ~TestEditor() { host.removeAll(); }

    template <class W> W* add(W* widget, int x, int y)
    {
        widget->setLocation(x, y);
        panel->addComponent(widget);
        return widget;
    }
    template <class W> W* add(W* widget, int x, int y, int w, int h)
    {
        widget->setBounds(x, y, w, h);
        panel->addComponent(widget);
        return widget;
    }

    void down(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y);
        frame->onMouseDown(p, buttons);
    }
    void drag(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y);
        frame->onMouseMoved(p, buttons);
    }
    void up(int x, int y)
    {
        CPoint p(x, y);
        frame->onMouseUp(p, 0);
    }
    void click(int x, int y, long buttons = kLButton)
    {
        down(x, y, buttons);
        up(x, y);
    }
    // One idle pass of the editor with the pointer at (x, y).
    void idle(int x = 1000, int y = 590) { frame->idle(x, y); }
    void draw() { frame->draw(&screen); }
    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> c;
        c.swap(instrument.calls);
        return c;
    }

    RecordingInstrument instrument;
    GuiInterface gui;
    TestBridge bridge;
    CFrame host{CRect(0, 0, 1008, 600), nullptr, nullptr};
    COffscreenContext screen{nullptr, 1008, 600, kBlackCColor};
    AFrame* frame = nullptr;
    ColourPanel* panel = nullptr;
};
} // namespace widgettest
