// The NRPN/RPN parser: controller sequences and what they report.
#include "MidiNRPNHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Feeds controller/value pairs to a MidiNRPNHandler and checks two results: the return value, true
// when the parser uses the controller up, and the reports its listener gets. Reports become
// strings in call order, so one vector comparison catches a wrong, missing, extra or reordered
// report. Each table row has its own listener and handler, so no selection carries over between
// rows.
class RecordingListener : public MidiNRPNListener
{
  public:
    void receivedNRPN(int number, int value) override
    {
        calls.push_back("nrpn " + std::to_string(number) + "=" + std::to_string(value));
    }
    void receivedPitchBendRange(int semitones) override
    {
        calls.push_back("bend " + std::to_string(semitones));
    }
    std::vector<std::string> calls;
};

struct Case
{
    const char* what;
    std::vector<std::pair<int, int>> controllers; // (controller, value) in order
    std::vector<std::string> expected;
};

// Numbers are MSB * 128 + LSB: 1/2 gives 130, 127/126 gives 16382. An MSB alone gives 1 * 128 +
// 127 = 255, so an unset LSB counts as 127. 127/127 means no selection, which leaves 16382 as the
// highest reportable number.
const Case kCases[] = {
    {"NRPN 1/2 then data", {{99, 1}, {98, 2}, {6, 64}}, {"nrpn 130=64"}},
    {"RPN 0/0 bend range", {{101, 0}, {100, 0}, {6, 2}}, {"bend 2"}},
    {"RPN 0/0 range clamped to 96", {{101, 0}, {100, 0}, {6, 120}}, {"bend 96"}},
    {"RPN 0/0 range 0", {{101, 0}, {100, 0}, {6, 0}}, {"bend 0"}},
    {"other RPN used up silently", {{101, 0}, {100, 1}, {6, 10}}, {}},
    {"NRPN MSB alone keeps LSB 127", {{99, 1}, {6, 5}}, {"nrpn 255=5"}},
    {"data entry with nothing selected", {{6, 5}}, {}},
    {"data entry LSB ignored", {{99, 0}, {98, 3}, {38, 9}}, {}},
    {"selection persists", {{99, 0}, {98, 7}, {6, 1}, {6, 2}}, {"nrpn 7=1", "nrpn 7=2"}},
    {"RPN deselects NRPN", {{99, 0}, {98, 7}, {101, 0}, {100, 0}, {6, 3}}, {"bend 3"}},
    {"NRPN deselects RPN", {{101, 0}, {100, 0}, {99, 0}, {98, 4}, {6, 3}}, {"nrpn 4=3"}},
    {"127/127 deselects", {{99, 1}, {98, 1}, {99, 127}, {98, 127}, {6, 3}}, {}},
    {"14-bit number", {{99, 127}, {98, 126}, {6, 1}}, {"nrpn 16382=1"}},
};

TEST(MidiNRPNHandler, ControllerSequences)
{
    for (const Case& c : kCases)
    {
        RecordingListener listener;
        MidiNRPNHandler handler(&listener);
        for (const auto& [controller, value] : c.controllers)
            EXPECT_TRUE(handler.handleNRPNCtrlMessage(controller, value)) << c.what << " cc " << controller;
        EXPECT_EQ(listener.calls, c.expected) << c.what;
    }
}

TEST(MidiNRPNHandler, OnlyTheSixControllersAreUsedUp)
{
    RecordingListener listener;
    MidiNRPNHandler handler(&listener);
    for (int controller = 0; controller < 128; ++controller)
    {
        // Controllers 6 and 38 arrive here before anything is selected, so true depends on the
        // controller number alone, not on a report having followed.
        const bool parser = controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
        EXPECT_EQ(handler.handleNRPNCtrlMessage(controller, 0), parser) << "cc " << controller;
    }
}

// The same sequence with a listener would report a bend range of 12; without one the controllers
// must still be used up.
TEST(MidiNRPNHandler, NullListenerReportsNothing)
{
    MidiNRPNHandler handler(nullptr);
    EXPECT_TRUE(handler.handleNRPNCtrlMessage(101, 0));
    EXPECT_TRUE(handler.handleNRPNCtrlMessage(100, 0));
    EXPECT_TRUE(handler.handleNRPNCtrlMessage(6, 12));
}
} // namespace
