// InstrumentInterface: the base operations forwarded to the instrument, and the host codes.
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "VstInstInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The instrument side: records every call as text and answers fixed values.
class FakeInstrument : public VstInstInterface
{
  public:
    // Holds the calls in order, so comparing the whole list also catches calls that should not
    // have been made.
    std::vector<std::string> calls;
    std::string hostVendor;

    void setParameter(int id, float v) override { log("setParameter", id, v); }
    // Logged under its own name, so a bridge that used the plain setter instead would be noticed.
    void setParameterAutomated(int id, float v) override { log("setParameterAutomated", id, v); }
    float getParameter(int id) override
    {
        log("getParameter", id);
        // A quarter is exact in binary, so the bridge's answer can be compared as text with
        // std::to_string(0.25f).
        return 0.25f;
    }
    void setIntParameter(int id, int v) override
    {
        // Built by hand because the logging helper with a second value takes a float and scales it
        // by 100; here 4 must stay 4.
        calls.push_back("setIntParameter " + std::to_string(id) + " " + std::to_string(v));
    }
    int getIntParameter(int id) override
    {
        log("getIntParameter", id);
        return 9;
    }
    void TraitEvenement(int note, int velocity, int channel) override
    {
        calls.push_back("TraitEvenement " + std::to_string(note) + " " + std::to_string(velocity) + " " +
                        std::to_string(channel));
    }
    // Returns a string literal, which stays valid after the call, so the bridge can hand the
    // pointer on.
    const char* ParamToValue(int id) override
    {
        log("ParamToValue", id);
        return "value";
    }
    const char* ParamName(int id) override
    {
        log("ParamName", id);
        return "name";
    }
    void startMidiLearn(int id) override { log("startMidiLearn", id); }
    void stopMidiLearn(int id) override { log("stopMidiLearn", id); }
    bool TestParametreMidi(int id) override
    {
        log("TestParametreMidi", id);
        // True for id 1 alone, so the table can check that both answers come through the bridge.
        return id == 1;
    }
    int getEtatLed(int led) override
    {
        log("getEtatLed", led);
        return 3;
    }
    bool beginEdit(int id) override
    {
        log("beginEdit", id);
        return true;
    }
    bool endEdit(int id) override
    {
        log("endEdit", id);
        return true;
    }
    bool sizeWindow(int w, int h) override
    {
        // The height goes through the float form of log and is scaled by 100: a height of 608
        // appears as 60800, while the width 1008 stays as it is.
        log("sizeWindow", w, static_cast<float>(h));
        return true;
    }
    // Leaves no entry in calls, unlike the host vendor query below.
    bool getVendorString(char* text) override
    {
        std::strcpy(text, "us");
        return true;
    }
    bool getHostVendorString(char* text) override
    {
        log("getHostVendorString", 0);
        // Copies the text and its closing zero into the caller's buffer, which must have room for
        // both. The longest name used here, "Velorin Tone Gallery", needs 21 characters.
        std::strcpy(text, hostVendor.c_str());
        return true;
    }
    PluginSpecific* getPluginSpecific() override { return nullptr; }

  private:
    // The form for calls with one argument. The host vendor query has none and passes 0, which is
    // why its entry reads "getHostVendorString 0".
    void log(const char* what, int a) { calls.push_back(std::string(what) + " " + std::to_string(a)); }
    // Scales by 100 and cuts to an integer, so 0.5 is logged as 50.
    void log(const char* what, int a, float b)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " +
                        std::to_string(static_cast<int>(b * 100)));
    }
};

// The learn operations are the derived bridge's; here they do nothing.
using BaseBridge = NoLearnInstrumentInterface;

// One row of the forwarding table. Turning every answer into text lets operations that return
// nothing, a number, a flag or a string share one loop; those that return nothing answer with an
// empty string.
struct Forward
{
    const char* what;
    std::function<std::string(InstrumentInterface&)> call; // the answer, as text
    std::string answer;
    // The exact calls the instrument must see. An empty list means the bridge has to answer by
    // itself, without asking the instrument.
    std::vector<std::string> reaches;
};

// Checks both directions for each operation: what the bridge passes down, with its arguments, and
// what it hands back.
TEST(InstrumentInterface, BaseOperationsForwardToTheInstrument)
{
    const Forward cases[] = {
        {"setParameter is the automated setter",
         [](InstrumentInterface& i)
         {
             i.setParameter(12, 0.5f);
             return std::string();
         },
         "",
         {"setParameterAutomated 12 50"}},
        {"setIntParameter",
         [](InstrumentInterface& i)
         {
             i.setIntParameter(3, 4);
             return std::string();
         },
         "",
         {"setIntParameter 3 4"}},
        {"getParameter",
         [](InstrumentInterface& i) { return std::to_string(i.getParameter(7)); },
         std::to_string(0.25f),
         {"getParameter 7"}},
        {"getIntParameter",
         [](InstrumentInterface& i) { return std::to_string(i.getIntParameter(7)); },
         "9",
         {"getIntParameter 7"}},
        {"getMultiParameter: the voices always agree",
         [](InstrumentInterface& i)
         {
             // Both outputs start with values the call has to replace. Ending with 0.25 and
             // "single" proves that it wrote the value and also cleared the flag.
             float v = -1.0f;
             bool multiple = true;
             i.getMultiParameter(40, v, multiple);
             return std::to_string(v) + (multiple ? " multiple" : " single");
         },
         std::to_string(0.25f) + " single",
         {"getParameter 40"}},
        {"getEtatLed",
         [](InstrumentInterface& i) { return std::to_string(i.getEtatLed(2)); },
         "3",
         {"getEtatLed 2"}},
        {"sendNoteOn",
         [](InstrumentInterface& i)
         {
             // The channel -1 must arrive unchanged; the bridge does not replace it with a real
             // channel.
             i.sendNoteOn(60, 100, -1);
             return std::string();
         },
         "",
         {"TraitEvenement 60 100 -1"}},
        {"sendNoteOff is a note with velocity 0",
         [](InstrumentInterface& i)
         {
             // The two arguments are note and channel. The bridge puts the velocity 0 between
             // them, so (61, 2) arrives as 61, 0, 2.
             i.sendNoteOff(61, 2);
             return std::string();
         },
         "",
         {"TraitEvenement 61 0 2"}},
        {"ParamName",
         [](InstrumentInterface& i) { return std::string(i.ParamName(5)); },
         "name",
         {"ParamName 5"}},
        {"ParamToValue",
         [](InstrumentInterface& i) { return std::string(i.ParamToValue(6)); },
         "value",
         {"ParamToValue 6"}},
        {"setFrameSize asks the host to size the window",
         [](InstrumentInterface& i) { return std::to_string(i.setFrameSize(1008, 608)); },
         "1",
         {"sizeWindow 1008 60800"}},
        {"isMidiControlable true",
         [](InstrumentInterface& i) { return std::to_string(i.isMidiControlable(1)); },
         "1",
         {"TestParametreMidi 1"}},
        {"isMidiControlable false",
         [](InstrumentInterface& i) { return std::to_string(i.isMidiControlable(2)); },
         "0",
         {"TestParametreMidi 2"}},
        {"startMidiLearn",
         [](InstrumentInterface& i)
         {
             i.startMidiLearn(8);
             return std::string();
         },
         "",
         {"startMidiLearn 8"}},
        {"stopMidiLearn",
         [](InstrumentInterface& i)
         {
             i.stopMidiLearn(8);
             return std::string();
         },
         "",
         {"stopMidiLearn 8"}},
        {"beginParameterAutomated",
         [](InstrumentInterface& i)
         {
             i.beginParameterAutomated(9);
             return std::string();
         },
         "",
         {"beginEdit 9"}},
        {"endParameterAutomated",
         [](InstrumentInterface& i)
         {
             i.endParameterAutomated(9);
             return std::string();
         },
         "",
         {"endEdit 9"}},
        {"getKnobMode is linear whatever the host",
         [](InstrumentInterface& i) { return std::to_string(i.getKnobMode()); },
         "2",
         {}},
        {"isParameterAutomatable",
         [](InstrumentInterface& i) { return std::to_string(i.isParameterAutomatable(1)); },
         "0",
         {}},
        {"pop-ups on hover",
         [](InstrumentInterface& i) { return std::to_string(i.controlPopupOnMouseOver()); },
         "1",
         {}},
        {"pop-ups on click",
         [](InstrumentInterface& i) { return std::to_string(i.controlPopupOnMouseClic()); },
         "1",
         {}},
    };
    for (const Forward& c : cases)
    {
        // A new instrument and bridge for each row keep the calls of one row out of the next. As
        // the rows with an empty list compare everything since construction, building the bridge
        // must not call the instrument either.
        FakeInstrument instrument;
        BaseBridge bridge(&instrument);
        // This line has to come before the check of the calls, because it is the one that runs the
        // operation.
        EXPECT_EQ(c.call(bridge), c.answer) << c.what;
        EXPECT_EQ(instrument.calls, c.reaches) << c.what;
    }
}

// The rows fix the matching rule: case counts, text may follow "Logic", and part of a longer name
// does not match. Unknown and empty names give kHostOther.
TEST(InstrumentInterface, HostCodeFromTheVendorString)
{
    struct Case
    {
        const char* vendor;
        int code;
    };
    const Case cases[] = {
        {"VelorinAudioUnit", kHostAudioUnit},
        {"ProTools", kHostProTools},
        {"Image-Line", kHostImageLine},
        {"FXpansion Audio", kHostFXpansion},
        {"DigitalPerformer", kHostDigitalPerformer},
        {"Logic", kHostLogic},
        {"Logic Pro", kHostLogic}, // more text after the word
        {"logic", kHostOther},     // the case counts
        {"Velorin Tone Gallery", kHostToneGallery},
        {"Velorin Tone", kHostOther}, // a prefix of a literal is not enough
        {"VelorinStandalone", kHostOther},
        {"Bitwig", kHostOther},
        {"", kHostOther},
    };
    for (const Case& c : cases)
    {
        FakeInstrument instrument;
        // Set before getHost runs, since the fake copies this text when it is asked.
        instrument.hostVendor = c.vendor;
        BaseBridge bridge(&instrument);
        // The name is printed in quotes so that a failure of the empty one can still be
        // recognised.
        EXPECT_EQ(bridge.getHost(), c.code) << '"' << c.vendor << '"';
        // The list is compared whole, so one getHost call must ask the host exactly once and do
        // nothing else.
        EXPECT_EQ(instrument.calls, std::vector<std::string>{"getHostVendorString 0"});
        // The static function must agree with the bridge when given the same text directly,
        // without an instrument.
        EXPECT_EQ(InstrumentInterface::hostCodeOf(c.vendor), c.code);
    }
}

// Each side stores a plain pointer to the other through its own setter, and both start at null.
// All three objects are locals, so neither side may delete what it was given.
TEST(InstrumentInterface, LinksWithTheGuiInterfaceBothWays)
{
    FakeInstrument instrument;
    BaseBridge bridge(&instrument);
    GuiInterface gui;
    EXPECT_EQ(bridge.getGuiInterface(), nullptr);
    EXPECT_EQ(gui.getInstrumentInterface(), nullptr);
    EXPECT_EQ(bridge.getConnectionManager(), nullptr);
    // Sets one direction only; the way back needs the call on the next line.
    bridge.setGuiInterface(&gui);
    gui.setInstrumentInterface(&bridge);
    EXPECT_EQ(bridge.getGuiInterface(), &gui);
    EXPECT_EQ(gui.getInstrumentInterface(), &bridge);
    // Linking is between the two interfaces alone and must not reach the instrument.
    EXPECT_TRUE(instrument.calls.empty());
}
} // namespace
