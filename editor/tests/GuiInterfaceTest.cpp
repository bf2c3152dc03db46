// GuiInterface: the receptor registry and its fan-outs, and the style lists' lazy making.
#include "AParameterReceptor.h"
#include "GuiInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Every call of every receptor, in order: "<name>:p<id>=<value>", ":i<id>=<value>", ":h<level>".
std::vector<std::string> gCalls;

// All recorders append to the one shared gCalls, so a case checks the order of calls across
// receptors as well as within one. The name given at construction tells them apart.
class Recorder : public AParameterReceptor
{
  public:
    explicit Recorder(std::string name) : mName(std::move(name)) {}
    virtual ~Recorder() = default;

    void setParameter(int id, float value) override
    {
        // The value is logged as whole hundredths, cut towards zero. The pushed 0.5 and 0.25 are
        // exact in binary, so they give 50 and 25 without a rounding error.
        gCalls.push_back(mName + ":p" + std::to_string(id) + "=" +
                         std::to_string(static_cast<int>(value * 100)));
    }
    void setIntParameter(int id, int value) override
    {
        gCalls.push_back(mName + ":i" + std::to_string(id) + "=" + std::to_string(value));
    }
    void setHighlight(float level) override
    {
        gCalls.push_back(mName + ":h" + std::to_string(static_cast<int>(level * 100)));
    }

  private:
    std::string mName;
};

// The base's empty setIntParameter.
class ValueOnly : public AParameterReceptor
{
  public:
    virtual ~ValueOnly() = default;
    // Logs only the id. With the empty setHighlight below, this receptor leaves a trace for float
    // values alone.
    void setParameter(int id, float) override { gCalls.push_back("v:p" + std::to_string(id)); }
    void setHighlight(float) override {}
};

enum Op
{
    kAdd,
    kRemove,
    kPush,
    kPushInt,
    kHighlight
};

// One operation of a script. The pushes take only the id from here and use fixed values; their
// receptor field is 0 and is not read.
struct Step
{
    Op op;
    int id;
    char receptor; // 'a', 'b', 'c' or 'v' for add/remove
};

struct Case
{
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> calls;
};

class RegistryCase : public ::testing::TestWithParam<Case>
{
};

// Runs one script against a fresh registry and compares the whole log, so an extra, missing or
// reordered call fails.
TEST_P(RegistryCase, FanOutReachesExactlyTheRegisteredReceptors)
{
    const Case& c = GetParam();
    Recorder a("a"), b("b"), cc("c");
    ValueOnly v;
    // Turns a script letter into the address of a local receptor. Any letter other than a, b or c
    // gives the value-only one.
    auto pick = [&](char r) -> AParameterReceptor*
    {
        switch (r)
        {
        case 'a':
            return &a;
        case 'b':
            return &b;
        case 'c':
            return &cc;
        default:
            return &v;
        }
    };
    // Declared after the receptors, so it is destroyed before the objects it was given pointers
    // to.
    GuiInterface gui;
    // The log is global and outlives a case; without this the calls of the previous case would be
    // compared too.
    gCalls.clear();
    for (const Step& s : c.steps)
    {
        switch (s.op)
        {
        case kAdd:
            gui.addParameterListener(s.id, pick(s.receptor));
            break;
        case kRemove:
            gui.removeParameterListener(s.id, pick(s.receptor));
            break;
        case kPush:
            gui.setParameter(s.id, 0.5f);
            break;
        case kPushInt:
            gui.setIntParameter(s.id, 7);
            break;
        case kHighlight:
            gui.setHighlight(s.id, 0.25f);
            break;
        }
    }
    EXPECT_EQ(gCalls, c.calls) << c.what;
}

// The expected calls cover the whole script, not just its last push. In the second case the first
// push gives two "a:p5=50" and the push after the removal one more, hence three equal entries.
const Case kCases[] = {
    {"two receptors of one id both receive, in registration order; a neighbour receives nothing",
     {{kAdd, 10, 'b'}, {kAdd, 10, 'a'}, {kAdd, 11, 'c'}, {kAdd, 9, 'c'}, {kPush, 10, 0}},
     {"b:p10=50", "a:p10=50"}},
    {"a receptor registered twice under one id is called twice; removing it once leaves one call",
     {{kAdd, 5, 'a'}, {kAdd, 5, 'a'}, {kPush, 5, 0}, {kRemove, 5, 'a'}, {kPush, 5, 0}},
     {"a:p5=50", "a:p5=50", "a:p5=50"}},
    {"removing a pair never registered changes nothing",
     {{kAdd, 5, 'a'}, {kRemove, 5, 'b'}, {kRemove, 6, 'a'}, {kPush, 5, 0}},
     {"a:p5=50"}},
    {"removal erases the first match only and keeps the order of the others",
     {{kAdd, 3, 'a'}, {kAdd, 3, 'b'}, {kAdd, 3, 'a'}, {kRemove, 3, 'a'}, {kPush, 3, 0}},
     {"b:p3=50", "a:p3=50"}},
    {"one receptor under several ids hears each of them",
     {{kAdd, 1, 'a'}, {kAdd, 2, 'a'}, {kPush, 2, 0}, {kPush, 1, 0}},
     {"a:p2=50", "a:p1=50"}},
    {"an id without receptors does nothing",
     {{kAdd, 1, 'a'}, {kPush, 100, 0}, {kHighlight, 100, 0}, {kPushInt, 100, 0}},
     {}},
    {"integer values and highlights fan out the same way; the base integer entry does nothing",
     {{kAdd, 4, 'a'}, {kAdd, 4, 'v'}, {kAdd, 4, 'b'}, {kPushInt, 4, 0}, {kHighlight, 4, 0}},
     {"a:i4=7", "b:i4=7", "a:h25", "b:h25"}},
    {"after every receptor of an id is removed, nothing is called",
     {{kAdd, 8, 'a'}, {kAdd, 8, 'b'}, {kRemove, 8, 'b'}, {kRemove, 8, 'a'}, {kPush, 8, 0}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(GuiInterface, RegistryCase, ::testing::ValuesIn(kCases));

// The count is of registrations, not of distinct receptors: the same pointer added twice under id
// 1 counts as 2, and one removal leaves 1. An id never used counts as 0.
TEST(GuiInterface, CountsEntriesPerId)
{
    Recorder a("a");
    GuiInterface gui;
    gui.addParameterListener(1, &a);
    gui.addParameterListener(1, &a);
    gui.addParameterListener(2, &a);
    EXPECT_EQ(gui.getListenerCount(1), 2u);
    gui.removeParameterListener(1, &a);
    EXPECT_EQ(gui.getListenerCount(1), 1u);
    EXPECT_EQ(gui.getListenerCount(3), 0u);
}

} // namespace

// Stand-ins for two style records, complete only in this test.
class ASliderStyle
{
  public:
    // The tag has no other role than to let a test see which record it got.
    explicit ASliderStyle(int t) : tag(t) {}
    int tag;
};
class AChoiceStyle
{
  public:
    explicit AChoiceStyle(int t) : tag(t) {}
    int tag;
};

namespace
{
// Overrides only the slider maker, so the same object also shows what a list does when the base
// maker is left in place.
class StyledGui : public GuiInterface
{
  public:
    int sliderMakes = 0;
    // Fills the inherited list. The position in the list is the style index, so index 0 has tag 11
    // and index 1 has tag 22.
    void makeSliderStyles() override
    {
        ++sliderMakes;
        mSliderStyles.push_back(std::make_shared<ASliderStyle>(11));
        mSliderStyles.push_back(std::make_shared<ASliderStyle>(22));
    }
};

TEST(GuiInterface, StyleListsAreMadeOnFirstRequest)
{
    StyledGui gui;
    EXPECT_EQ(gui.sliderMakes, 0);
    ASliderStyle* second = gui.GetSliderStyle(1);
    // Stops the test here on null, since the next line reads through the pointer.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->tag, 22);
    EXPECT_EQ(gui.GetSliderStyle(0)->tag, 11);
    // Two requests have been answered by now, yet the maker ran once; a second run would have
    // appended two more records.
    EXPECT_EQ(gui.sliderMakes, 1);
    EXPECT_EQ(gui.GetSliderStyle(1), second); // the same record, not a copy
    // The base makes nothing: its lists stay empty.
    EXPECT_EQ(gui.GetChoiceStyle(0), nullptr);
}
} // namespace
