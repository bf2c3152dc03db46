// The editor's instrument bridge on a real instrument: the voice-edit writes and reads as the host
// sees them, the learn range, the knob mode and pop-up settings, and the preset commands with their
// refusals checked on disk.
#include "InstrumentLibraryTest.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"

#include "ControlMapClient.h"
#include "aeffguieditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quorxtest::FakeHost;

namespace
{
// Eight voice blocks of 62 ids fill 0 to 495, so 515 is a global parameter: writing it has the
// same effect whichever voices are edited. The save tests use it as the value to look for on disk.
constexpr int kVolume = 515; // VOLUME

// What the host heard: opcode and index of every call, and the host strings it answers.
struct HostRecord
{
    // The value is kept beside opcode and index, though the tests compare only indices or whether
    // there was a call at all.
    struct Call
    {
        VstInt32 opcode;
        VstInt32 index;
        float value;
    };
    std::vector<Call> calls;
    std::string vendor = "QuorxFakeHost";
    std::string product = "QuorxFakeHost";

    // One record shared by every instrument in the process, because the host callback is a plain
    // function with no object of its own. SetUp resets it, so calls and host names don't leak from
    // one test into the next.
    static HostRecord& get()
    {
        static HostRecord record;
        return record;
    }
    // Records the call first, then answers the two name queries from the record and hands every
    // other opcode to FakeHost. The names used here are short, so strncpy pads the rest with zeros
    // and the copy ends in a terminator.
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt)
    {
        HostRecord& record = get();
        record.calls.push_back({opcode, index, opt});
        if (opcode == audioMasterGetVendorString)
        {
            std::strncpy(static_cast<char*>(ptr), record.vendor.c_str(), kVstMaxVendorStrLen - 1);
            return 1;
        }
        if (opcode == audioMasterGetProductString)
        {
            std::strncpy(static_cast<char*>(ptr), record.product.c_str(), kVstMaxProductStrLen - 1);
            return 1;
        }
        return FakeHost::callback(effect, opcode, index, value, ptr, opt);
    }
    // Filters by opcode and keeps call order, so a test can compare the exact sequence of
    // parameters reported and ignore unrelated host traffic.
    std::vector<VstInt32> indices(VstInt32 opcode) const
    {
        std::vector<VstInt32> out;
        for (const Call& c : calls)
            if (c.opcode == opcode)
                out.push_back(c.index);
        return out;
    }
};

// Records the ids of every plain store (the automated setter goes through it too).
class BridgeQuorx : public Quorx
{
  public:
    // While the Quorx constructor runs, virtual calls still resolve to Quorx, so stores made there
    // do not reach the override and do not touch the vector before it exists.
    BridgeQuorx() : Quorx(&HostRecord::callback) {}
    void setParameter(VstInt32 id, float value) override
    {
        // Recorded before forwarding, so an id shows up even when the instrument keeps no value
        // for it, as with 549.
        stored.push_back(id);
        Quorx::setParameter(id, value);
    }
    std::vector<int> stored;
};

// Stands in for the display of the modified mark. The counter tells a clean notice that came while
// the mark was already clean from no notice at all, which the flag alone cannot show.
class PresetMark : public QuorPresetModifListener
{
  public:
    void presetModified() override { modified = true; }
    void presetClean() override
    {
        modified = false;
        ++cleans;
    }
    bool modified = false;
    int cleans = 0;
};

class QuorInterfaceTest : public quorxtest::InstrumentLibraryTest
{
  protected:
    QuorInterfaceTest() : InstrumentLibraryTest("quor-interface") {}

    void SetUp() override
    {
        InstrumentLibraryTest::SetUp();
        // Must run before a test builds its instrument, since the constructor may already talk to
        // the host. It also puts back the default vendor and product names that the knob mode test
        // changes.
        HostRecord::get() = HostRecord();
    }

    // A bridge over q whose GUI bridge edits exactly `voices`.
    struct Bridge
    {
        // All eight voices are set explicitly, on or off, so the result does not depend on what
        // the GUI bridge edits by default. The instrument is held by pointer and must outlive this
        // object, hence q is declared first in each test.
        Bridge(BridgeQuorx& q, std::set<int> voices) : bridge(&q)
        {
            bridge.setGuiInterface(&gui);
            gui.setPresetModifListener(&mark);
            for (int v = 0; v < 8; ++v)
                gui.setVoiceEdit(v, voices.count(v) != 0);
        }
        // The mark is declared last and so destroyed first; detaching it here keeps the GUI bridge
        // from holding a pointer to a dead listener while the other members are torn down.
        ~Bridge() { gui.setPresetModifListener(nullptr); }
        QuorGuiInterface gui;
        QuorInterface bridge;
        PresetMark mark;
    };

    // The VOLUME a "Parametres" file stores; -1 without one.
    float volumeIn(const std::string& file) const
    {
        const std::string text = get(file);
        const std::string keyword = "VOLUME ";
        // A hit counts only at the start of a line, so a longer keyword that merely ends in
        // "VOLUME " is passed over and the search resumes behind it. strtof then stops at the
        // first character that is not part of the number.
        for (size_t at = 0; (at = text.find(keyword, at)) != std::string::npos; at += keyword.size())
            if (at == 0 || text[at - 1] == '\n')
                return std::strtof(text.c_str() + at + keyword.size(), nullptr);
        return -1.0f;
    }

    // Every file under the data folder's "save" with its bytes.
    std::map<std::string, std::string> tree() const
    {
        // Keys are paths relative to the data folder, the form get and volumeIn take. Folders are
        // entered as "<dir>", so comparing two trees also catches an empty folder that appeared or
        // vanished. With no "save" folder the map is empty.
        std::map<std::string, std::string> files;
        if (!fs::exists(product / "save"))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(product / "save"))
            files[fs::relative(entry.path(), product).string()] =
                entry.is_regular_file() ? get(fs::relative(entry.path(), product)) : std::string("<dir>");
        return files;
    }
};

// ---------------------------------------------------------------------------------------------------

struct WriteCase
{
    const char* name;
    int id;
    std::vector<VstInt32> automated; // audioMasterAutomate indices, in order
    std::vector<int> stored;         // instrument ids stored, in order
    // False demands that the host heard nothing whatever, not just no automation. True adds no
    // check of its own.
    bool anyHostCall;
};

// Drives one write per id range through a bridge that edits voices 1 and 4, then compares what the
// host heard with what the instrument stored, both in order.
TEST_F(QuorInterfaceTest, WritesGoToEveryEditedVoiceAndOnlyTheFirstBlockIsReportedToTheHost)
{
    // Voice ids are 62 apart in the first block and 44 apart in the further one. Id 5 thus becomes
    // 5 + 62 * 1 = 67 and 5 + 62 * 4 = 253, while 1005 becomes 1005 + 44 = 1049 and 1005 + 176 =
    // 1181. From 549 on a write is stored without being reported, and the two learn ids are not
    // stored as parameters at all.
    const WriteCase cases[] = {
        {"voice block", 5, {67, 253}, {67, 253}, true},
        {"further block", 1005, {}, {1049, 1181}, false},
        {"last automatable", 548, {548}, {548}, true},
        {"first plain", 549, {}, {549}, false},
        {"performance", 2108, {}, {2108}, false},
        {"learn minimum", 2145, {}, {}, false},
        {"learn maximum", 2146, {}, {}, false},
    };
    BridgeQuorx q;
    Bridge b(q, {1, 4});
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both logs are cleared per case, because one instrument serves the whole table and
        // building it may already have caused host calls.
        HostRecord::get().calls.clear();
        q.stored.clear();
        b.bridge.setParameter(c.id, 0.3f);
        EXPECT_EQ(HostRecord::get().indices(audioMasterAutomate), c.automated);
        EXPECT_EQ(q.stored, c.stored);
        if (!c.anyHostCall)
        {
            EXPECT_TRUE(HostRecord::get().calls.empty());
        }
        for (int id : c.stored)
        {
            if (id != 549) // 549..999 are not stored
            {
                EXPECT_FLOAT_EQ(q.getParameter(id), 0.3f) << id;
            }
        }
    }
    // The untranslated ids belong to voice 0. A bridge that wrote the incoming id as well as the
    // translated ones would leave 0.3 here.
    EXPECT_NE(q.getParameter(5), 0.3f) << "voice 0 is not edited";
    EXPECT_NE(q.getParameter(1005), 0.3f);

    // With no voice edited the voice blocks change nothing.
    Bridge none(q, {});
    // Cleared again because the second bridge shares the instrument with the first, whose writes
    // are still in the log.
    q.stored.clear();
    HostRecord::get().calls.clear();
    none.bridge.setParameter(6, 0.4f);
    none.bridge.setParameter(1006, 0.4f);
    EXPECT_TRUE(q.stored.empty());
    EXPECT_TRUE(HostRecord::get().calls.empty());
}

// Begin and end of a gesture must name the same parameters as the writes between them, otherwise
// the host would see an edit opened on one id and closed on another.
TEST_F(QuorInterfaceTest, GesturesAreReportedForTheFirstBlockOfEveryEditedVoice)
{
    struct GestureCase
    {
        int id;
        std::vector<VstInt32> reported;
    };
    // Id 500 lies past the voice blocks and is reported unchanged. Ids 1005 and 2093 are not
    // automatable, so no gesture is announced for them.
    const GestureCase cases[] = {{5, {67, 253}}, {1005, {}}, {500, {500}}, {2093, {}}};
    BridgeQuorx q;
    Bridge b(q, {1, 4});
    for (const GestureCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        // One clear covers both halves of the case, since each check filters by its own opcode.
        HostRecord::get().calls.clear();
        b.bridge.beginParameterAutomated(c.id);
        EXPECT_EQ(HostRecord::get().indices(audioMasterBeginEdit), c.reported);
        b.bridge.endParameterAutomated(c.id);
        EXPECT_EQ(HostRecord::get().indices(audioMasterEndEdit), c.reported);
    }
}

TEST_F(QuorInterfaceTest, ReadsComeFromTheFirstEditedVoiceAndTheMultiReadTellsDisagreement)
{
    BridgeQuorx q;
    // Ids 67 and 253 are parameter 5 of voices 1 and 4 and differ on purpose; 1049 and 1181 are
    // parameter 1005 of the same voices and agree. Id 5 belongs to the unedited voice 0, and its
    // 0.9 would give away a read that skipped the translation.
    q.setParameter(67, 0.2f);
    q.setParameter(253, 0.7f);
    q.setParameter(5, 0.9f);
    q.setParameter(1049, 0.25f);
    q.setParameter(1181, 0.25f);
    const float stored67 = q.getParameter(67);
    // Confirms that the instrument returns a stored value unchanged, without which the literals
    // expected below would mean nothing.
    ASSERT_FLOAT_EQ(stored67, 0.2f);
    {
        Bridge b(q, {1, 4});
        EXPECT_FLOAT_EQ(b.bridge.getParameter(5), 0.2f);
        EXPECT_FLOAT_EQ(b.bridge.getParameter(1005), 0.25f);
        EXPECT_FLOAT_EQ(b.bridge.getParameter(2108), q.getParameter(2108));

        struct MultiCase
        {
            int id;
            float value;
            bool multiple;
        };
        const MultiCase cases[] = {{5, 0.2f, true}, {1005, 0.25f, false}, {500, q.getParameter(500), false}};
        for (const MultiCase& c : cases)
        {
            SCOPED_TRACE(c.id);
            float value = 0.0f;
            // Starts as the opposite of the expected answer, so the check fails if
            // getMultiParameter leaves the flag unwritten.
            bool multiple = !c.multiple;
            b.bridge.getMultiParameter(c.id, value, multiple);
            EXPECT_FLOAT_EQ(value, c.value);
            EXPECT_EQ(multiple, c.multiple);
        }
        EXPECT_STREQ(b.bridge.ParamName(5), q.ParamName(67));
        EXPECT_EQ(b.bridge.isMidiControlable(5), q.TestParametreMidi(67));
    }
    Bridge none(q, {});
    // With no edited voice there is no voice to read from, so voice-block reads fall back to zero,
    // a null name and false. Callers have to be ready for the null name.
    EXPECT_EQ(none.bridge.getParameter(5), 0.0f);
    EXPECT_EQ(none.bridge.getParameter(1005), 0.0f);
    EXPECT_EQ(none.bridge.ParamName(5), nullptr);
    EXPECT_FALSE(none.bridge.isMidiControlable(5));
    EXPECT_FLOAT_EQ(none.bridge.getParameter(500), q.getParameter(500)) << "global ids whatever is edited";
}

TEST_F(QuorInterfaceTest, LearnIdsReadAndWriteTheLearntParametersRange)
{
    BridgeQuorx q;
    Bridge b(q, {0});
    ControlMapClient* client = b.bridge.getControlMapClient();
    ASSERT_EQ(client, &q.getControlManager().getClient());
    // The new map becomes the current one, which is checked before any control is assigned through
    // the bridge.
    client->create("Bridge");
    ASSERT_NE(client->getCurrent(), nullptr);

    b.bridge.startLearningControl(67);
    EXPECT_TRUE(b.bridge.isLearningControl());
    EXPECT_EQ(client->getLearntParameter(), 67);
    // 130 is above 127, so the id must not be cut to the seven bits of an ordinary MIDI controller
    // number.
    b.bridge.assignControl(ControlMap::kTypeNRPN, 130, 67);
    EXPECT_EQ(b.bridge.getControlType(67), ControlMap::kTypeNRPN);
    EXPECT_EQ(b.bridge.getControlId(67), 130);

    q.stored.clear();
    // The two learn ids address the range of whichever parameter is being learnt, here 67 with its
    // NRPN 130. That is why learning is started and the control assigned before these writes.
    b.bridge.setParameter(QuorInterface::kLearnMinId, 0.25f);
    b.bridge.setParameter(QuorInterface::kLearnMaxId, 0.75f);
    EXPECT_TRUE(q.stored.empty()) << "no parameter changes";
    EXPECT_FLOAT_EQ(b.bridge.getParameter(QuorInterface::kLearnMinId), 0.25f);
    EXPECT_FLOAT_EQ(b.bridge.getParameter(QuorInterface::kLearnMaxId), 0.75f);
    EXPECT_FLOAT_EQ(client->getMin(ControlMap::kTypeNRPN, 130, 67), 0.25f);
    EXPECT_FLOAT_EQ(client->getMax(ControlMap::kTypeNRPN, 130, 67), 0.75f);

    // The argument differs from the learnt 67, yet learning is expected to end.
    b.bridge.stopLearningControl(0);
    EXPECT_FALSE(b.bridge.isLearningControl());
    b.bridge.clearControl(67);
    EXPECT_EQ(b.bridge.getControlType(67), ControlMap::kTypeNone);

    // Learning a voice-block id marks it for every edited voice: the last one stays learnt.
    Bridge two(q, {2, 5});
    // The client holds one learnt parameter, and the voices are visited in ascending order: 3 + 62
    // * 2 = 127 is marked first, then 3 + 62 * 5 = 313 replaces it. The further block does the
    // same with steps of 44 and ends at 1223, while 2093 is passed on as it is.
    two.bridge.startMidiLearn(3);
    EXPECT_EQ(client->getLearntParameter(), 3 + 62 * 5);
    two.bridge.startMidiLearn(1003);
    EXPECT_EQ(client->getLearntParameter(), 1003 + 44 * 5);
    two.bridge.startMidiLearn(2093);
    EXPECT_EQ(client->getLearntParameter(), 2093);
}

TEST_F(QuorInterfaceTest, KnobModeIsLinearUnderTheHostsThatNeedItElseTheHostsChoice)
{
    struct KnobCase
    {
        const char* vendor;
        const char* product;
        int set;
        int expected;
    };
    // With an ordinary host the mode that was set, 0, 1 or 2, comes back unchanged. A listed
    // vendor or product turns a set 0 into 2, and either name alone is enough.
    const KnobCase cases[] = {
        {"QuorxFakeHost", "QuorxFakeHost", 0, 0},   {"QuorxFakeHost", "QuorxFakeHost", 1, 1},
        {"QuorxFakeHost", "QuorxFakeHost", 2, 2},   {"FXpansion Audio", "QuorxFakeHost", 0, 2},
        {"ProTools", "QuorxFakeHost", 0, 2},        {"DigitalPerformer", "QuorxFakeHost", 0, 2},
        {"QuorxFakeHost", "Logic Pro", 0, 2},       {"VelorinAudioUnit", "QuorxFakeHost", 0, 2},
    };
    for (const KnobCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.vendor) + " / " + c.product + " set " + std::to_string(c.set));
        BridgeQuorx q;
        // The names change after the instrument is built, so the expected modes hold only if the
        // host is asked later than that construction.
        HostRecord::get().vendor = c.vendor;
        HostRecord::get().product = c.product;
        ASSERT_NE(q.getAudioGuiEditor(), nullptr);
        q.getAudioGuiEditor()->setKnobMode(c.set);
        Bridge b(q, {0});
        EXPECT_EQ(b.bridge.getKnobMode(), c.expected);
    }
    BridgeQuorx q;
    // VSTGUI keeps the knob mode in a static of the editor class, so it outlives the instrument it
    // was set through. It is put back to 0 for the tests that follow.
    q.getAudioGuiEditor()->setKnobMode(0);
}

TEST_F(QuorInterfaceTest, PopupSettingsFollowTheTwoSwitches)
{
    struct PopupCase
    {
        float over, click; // parameters 2107, 2108
        bool onMouseOver, onClick;
    };
    // Both switches disable, and a value counts as on from 0.5 upward. The first one stops just
    // the mouse-over pop-up; the second stops both, whatever the first says. So 0 and 0.5 give no
    // pop-up at all, while 0.49 and 0.49 still give both.
    const PopupCase cases[] = {
        {0.0f, 0.0f, true, true},  {1.0f, 0.0f, false, true}, {0.0f, 1.0f, false, false},
        {1.0f, 1.0f, false, false}, {0.0f, 0.5f, false, false}, {0.49f, 0.49f, true, true},
    };
    BridgeQuorx q;
    Bridge b(q, {0});
    for (const PopupCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.over) + " " + std::to_string(c.click));
        q.setParameter(2107, c.over);
        q.setParameter(2108, c.click);
        EXPECT_EQ(b.bridge.controlPopupOnMouseOver(), c.onMouseOver);
        EXPECT_EQ(b.bridge.controlPopupOnMouseClic(), c.onClick);
    }
    EXPECT_TRUE(b.bridge.isParameterAutomatable(548));
    EXPECT_FALSE(b.bridge.isParameterAutomatable(549));
}

TEST_F(QuorInterfaceTest, PassThroughsAnswerAsTheInstrument)
{
    preset(0, "Alpha", 0, "Bass", 0, "Deep");
    preset(0, "Alpha", 0, "Bass", 1, "Round");
    BridgeQuorx q;
    Bridge b(q, {0});
    EXPECT_EQ(b.bridge.GetNbrFichier(), q.GetNbrFichiers());
    EXPECT_EQ(b.bridge.GetNbrBanque(0), q.GetNbrBanque(0));
    EXPECT_EQ(b.bridge.GetNbrInstrument(0, 0), 2);
    EXPECT_TRUE(b.bridge.IsBankWritable(0));
    char name[24] = {};
    // The arguments after the buffer are preset, bank and sub-bank, in that order, unlike the
    // bank, sub-bank, preset order of the delete and save commands.
    b.bridge.GetNomInstrument(name, 1, 0, 0);
    EXPECT_STREQ(name, "Round");
    EXPECT_TRUE(b.bridge.presetNameExists("Deep", 0, 0));
    EXPECT_FALSE(b.bridge.isRunningDXI());
    EXPECT_FALSE(b.bridge.isRunningFL4());
    long local = 0, voice = 0, kind = 0, base = 0;
    // Splits a voice-block id back into its parts: 191 = 3 * 62 + 5, hence local id 5 of voice 3.
    b.bridge.TransformIndexMultiToIndexVoix(191, &local, &voice, &kind, &base);
    EXPECT_EQ(local, 5);
    EXPECT_EQ(voice, 3);
    EXPECT_TRUE(b.bridge.isVoiceEditing(0));
    b.bridge.setVoiceEdit(3, true);
    EXPECT_TRUE(b.gui.isVoiceEditing(3));
    EXPECT_EQ(b.bridge.PatchPresent(0), q.PatchPresent(0));
    EXPECT_EQ(b.bridge.getMidiControl(5), -1);
    Bridge none(q, {});
    // With no edited voice the answer is 0, not the -1 given for an id that has no control. Id
    // 2093 lies outside the voice blocks and keeps its -1.
    EXPECT_EQ(none.bridge.getMidiControl(5), 0);
    EXPECT_EQ(none.bridge.getMidiControl(2093), -1);
}

// --- Preset commands --------------------------------------------------------------------------------

TEST_F(QuorInterfaceTest, RefusedDeletionsLeaveTheFolderTreeAsItWas)
{
    // One writable bank holding one sub-bank with one preset, and a read-only bank beside it.
    preset(0, "Gamma FACTORY", 0, "Pad", 0, "Glass");
    // The read-only bank gets two presets in its first sub-bank and a second sub-bank, so refusals
    // there come from its being read-only and not from the rule about the last item.
    preset(0, "Gamma FACTORY", 0, "Pad", 1, "Choir");
    preset(0, "Gamma FACTORY", 1, "Lead", 0, "Saw");
    preset(1, "Alpha", 0, "Bass", 0, "Deep");
    BridgeQuorx q;
    Bridge b(q, {0});
    ASSERT_FALSE(q.IsBankWritable(0));
    ASSERT_TRUE(q.IsBankWritable(1));
    // Taken after the instrument exists, so files written while it starts up are not mistaken for
    // the effect of a command. The check for a non-empty map rules out comparing nothing with
    // nothing.
    const auto before = tree();
    ASSERT_FALSE(before.empty());

    struct Refusal
    {
        const char* name;
        std::function<void(QuorInterface&)> command;
    };
    const Refusal refusals[] = {
        {"last preset of a sub-bank", [](QuorInterface& i) { i.deletePreset(1, 0, 0); }},
        {"last sub-bank of a bank", [](QuorInterface& i) { i.deleteSubbank(1, 0); }},
        {"bank when only one writable bank exists", [](QuorInterface& i) { i.deleteBank(1); }},
        {"preset of a read-only bank", [](QuorInterface& i) { i.deletePreset(0, 0, 1); }},
        {"sub-bank of a read-only bank", [](QuorInterface& i) { i.deleteSubbank(0, 1); }},
        {"read-only bank", [](QuorInterface& i) { i.deleteBank(0); }},
    };
    // The cases can share one snapshot because a refused command leaves the tree untouched. A
    // refusal must not report the preset as clean either, as unsaved edits would then lose their
    // mark.
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.name);
        r.command(b.bridge);
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(b.mark.cleans, 0);
    }

    // With a second writable bank the same commands go through.
    b.bridge.createBank();
    ASSERT_EQ(b.mark.cleans, 1);
    const long banks = q.GetNbrFichiers();
    EXPECT_EQ(banks, 4) << "two writable, the read-only one and the All bank";
    // The same call was refused above; it passes now because createBank supplied a second writable
    // bank. The count falls from 4 to 3.
    b.bridge.deleteBank(1);
    EXPECT_EQ(q.GetNbrFichiers(), banks - 1);
    // Fails only if the old folder still holds a preset name and the bank name is still known;
    // either one gone is enough.
    EXPECT_FALSE(fs::exists(product / folder(1, 0, 0) / "NomInstrument") &&
                 q.bankNameExists("Alpha"));
}

TEST_F(QuorInterfaceTest, DeletionsOfOneOfSeveralItemsGoThrough)
{
    preset(0, "Alpha", 0, "Bass", 0, "Deep");
    preset(0, "Alpha", 0, "Bass", 1, "Round");
    preset(0, "Alpha", 1, "Lead", 0, "Saw");
    BridgeQuorx q;
    Bridge b(q, {0});
    // Each deletion leaves one item at its level, the smallest number allowed, and each success
    // gives exactly one clean notice.
    b.bridge.deletePreset(0, 0, 1);
    EXPECT_EQ(q.GetNbrInstrument(0, 0), 1);
    EXPECT_FALSE(q.presetNameExists("Round", 0, 0));
    EXPECT_EQ(b.mark.cleans, 1);
    b.bridge.deleteSubbank(0, 1);
    EXPECT_EQ(q.GetNbrBanque(0), 1);
    EXPECT_FALSE(q.subbankNameExists("Lead", 0));
    EXPECT_EQ(b.mark.cleans, 2);
}

TEST_F(QuorInterfaceTest, SteppingPastEitherEndDoesNothing)
{
    preset(0, "Alpha", 0, "Bass", 0, "Deep");
    preset(0, "Alpha", 0, "Bass", 1, "Round");
    BridgeQuorx q;
    Bridge b(q, {0});
    // Set on the instrument directly and not through the bridge, so the count of clean notices
    // still starts at zero.
    q.SetIndicePreset(0, 0, 0);
    b.bridge.decrementPreset();
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    // A step that cannot move must stay silent: a clean notice here would drop the modified mark
    // although the edited preset is still current.
    EXPECT_EQ(b.mark.cleans, 0);
    b.bridge.incrementPreset();
    EXPECT_EQ(q.GetIndiceInstrument(), 1);
    EXPECT_EQ(b.mark.cleans, 1);
    b.bridge.incrementPreset();
    EXPECT_EQ(q.GetIndiceInstrument(), 1) << "no wrap to the first";
    EXPECT_EQ(b.mark.cleans, 1);
    b.bridge.decrementPreset();
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    EXPECT_EQ(b.mark.cleans, 2);
}

TEST_F(QuorInterfaceTest, SaveAsInItsFourCases)
{
    struct SaveAsCase
    {
        const char* name;
        int bank, subBank, preset; // -1: the level's count (one past its end)
        long banks, subBanks, presets; // counts after, of bank 0 (banks: all)
        const char* written;           // the preset that receives the sound
    };
    // The total of banks includes the All bank, so one bank on disk counts as 2 and a new one
    // makes 3. The sub-bank and preset counts are those of bank 0, which is why they stay at 1 and
    // 2 when the sound goes into a new bank.
    const SaveAsCase cases[] = {
        {"existing preset", 0, 0, 1, 2, 1, 2, "Round"},
        {"new preset", 0, 0, -1, 2, 1, 3, "Default0"},
        {"new sub-bank", 0, -1, 0, 2, 2, 2, "Default0"},
        {"new bank", -1, 0, 0, 3, 1, 2, "Default0"},
    };
    for (const SaveAsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // Each case starts from the same two presets; files saved by the case before would shift
        // the counts and the indices one past the end.
        fs::remove_all(product / "save", ignored);
        preset(0, "Alpha", 0, "Bass", 0, "Deep", "VOLUME 0.1\n");
        preset(0, "Alpha", 0, "Bass", 1, "Round", "VOLUME 0.2\n");
        BridgeQuorx q;
        Bridge b(q, {0});
        ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
        // Set after the preset is selected, since loading would overwrite it. 0.875 is 7/8 and
        // exact in binary, so it can be compared for equality after the trip through text, and it
        // differs from the 0.1 and 0.2 already on disk.
        q.setParameter(kVolume, 0.875f);
        // Raised by hand, because the parameter write goes straight to the instrument; without it
        // the later check for a cleared mark would pass on its own.
        b.mark.presetModified();
        const int bank = c.bank < 0 ? int(q.GetNbrFichiers()) : c.bank;
        const int subBank = c.subBank < 0 ? int(q.GetNbrBanque(0)) : c.subBank;
        const int presetIndex = c.preset < 0 ? int(q.GetNbrInstrument(0, 0)) : c.preset;
        EXPECT_TRUE(b.bridge.saveAs(bank, subBank, presetIndex));
        EXPECT_FALSE(b.mark.modified);
        EXPECT_EQ(q.GetNbrFichiers(), c.banks);
        EXPECT_EQ(q.GetNbrBanque(0), c.subBanks);
        EXPECT_EQ(q.GetNbrInstrument(0, 0), c.presets);
        // The target became current; its files, and only they, hold the sound.
        char name[24] = {};
        q.GetNomInstrument(name, q.GetIndiceInstrument(), q.GetIndiceFichier(), q.GetIndiceBanque());
        EXPECT_STREQ(name, c.written);
        EXPECT_EQ(volumeIn(folder(int(q.GetIndiceFichier()), int(q.GetIndiceBanque()), int(q.GetIndiceInstrument())) +
                           "/Parametres"),
                  0.875f);
        // Counting over the whole tree proves that the sound went to one preset and did not also
        // overwrite the source preset or a neighbour.
        int holding = 0;
        for (const auto& [file, bytes] : tree())
            holding += fs::path(file).filename() == "Parametres" && volumeIn(file) == 0.875f ? 1 : 0;
        EXPECT_EQ(holding, 1);
    }
}

TEST_F(QuorInterfaceTest, AFailedSaveKeepsTheModifiedMark)
{
    preset(0, "Gamma FACTORY", 0, "Pad", 0, "Glass", "VOLUME 0.5\n");
    preset(1, "Alpha", 0, "Bass", 0, "Deep", "VOLUME 0.1\n");
    BridgeQuorx q;
    Bridge b(q, {0});
    // The current preset sits in the read-only bank, so a plain save has nowhere to write and must
    // fail.
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    const auto before = tree();
    q.setParameter(kVolume, 0.875f);
    b.mark.presetModified();

    EXPECT_FALSE(b.bridge.save());
    EXPECT_TRUE(b.mark.modified);
    EXPECT_EQ(b.mark.cleans, 0);
    EXPECT_FALSE(b.bridge.saveAs(0, 0, 0)) << "over a read-only preset";
    EXPECT_TRUE(b.mark.modified);
    // This call reports failure by a non-zero result, whereas save and saveAs return false.
    EXPECT_NE(b.bridge.WriteModularParameter(), 0);
    EXPECT_TRUE(b.mark.modified);
    EXPECT_EQ(tree(), before);

    // A save that writes clears it.
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    b.mark.presetModified();
    // A baseline is taken so that the check below demands exactly one notice from the save itself.
    const int cleans = b.mark.cleans;
    EXPECT_TRUE(b.bridge.save());
    EXPECT_FALSE(b.mark.modified);
    EXPECT_EQ(b.mark.cleans, cleans + 1);
}
} // namespace

namespace
{
// Answers the bridge's file choosers with a path of the test's folder (empty: cancelled).
struct ChooserAnswer : QuorInterface::FileChooserHook
{
    juce::File answer;
    std::vector<std::tuple<bool, juce::String, juce::String>> asked; // saving, proposed name, patterns
    // Logs the request before answering, so a test can check what the user would have been offered
    // even when the answer is a cancel.
    juce::File chooseFile(bool forSaving, const juce::File& proposed, const juce::String& patterns) override
    {
        asked.emplace_back(forSaving, proposed.getFileName(), patterns);
        return answer;
    }
};

// The hook is static and would outlive the test. Clearing it in a destructor also covers a test
// that leaves early through a failed ASSERT. Declare the scope after the answer object, so that
// the hook is gone before the object it points to.
struct ChooserScope
{
    explicit ChooserScope(ChooserAnswer& answer) { QuorInterface::setFileChooserHook(&answer); }
    ~ChooserScope() { QuorInterface::setFileChooserHook(nullptr); }
};

TEST_F(QuorInterfaceTest, ExportAndImportGoThroughTheChosenFileAndCancellingDoesNothing)
{
    preset(0, "Alpha", 0, "Bass", 0, "Deep", "VOLUME 0.1\n");
    BridgeQuorx q;
    Bridge b(q, {0});
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    ChooserAnswer chooser;
    ChooserScope scope(chooser);

    struct ExportCase
    {
        const char* proposed;
        std::function<void(QuorInterface&)> command;
    };
    const ExportCase exports[] = {
        {"Alpha.qvz2", [](QuorInterface& i) { i.exportBank(); }},
        {"Bass.qvz2", [](QuorInterface& i) { i.exportSubbank(); }},
        {"Deep.qvz2", [](QuorInterface& i) { i.exportPreset(); }},
    };
    for (const ExportCase& c : exports)
    {
        SCOPED_TRACE(c.proposed);
        // For the bank the target is out-Alpha.qvz2 while the chooser answers out-Alpha.txt; the
        // export has to land on the former.
        const juce::File target = juce::File(root.string()).getChildFile(juce::String("out-") + c.proposed);
        // The bank extension is forced onto the chosen name.
        chooser.answer = target.withFileExtension(".txt");
        chooser.asked.clear();
        c.command(b.bridge);
        // An ASSERT, since the lines below index the first entry and would read past the end of an
        // empty list.
        ASSERT_EQ(chooser.asked.size(), 1u);
        EXPECT_TRUE(std::get<0>(chooser.asked[0]));
        EXPECT_EQ(std::get<1>(chooser.asked[0]), juce::String(c.proposed));
        EXPECT_EQ(std::get<2>(chooser.asked[0]), juce::String("*.qvz2"));
        EXPECT_TRUE(target.existsAsFile());
        EXPECT_GT(target.getSize(), 0);
        EXPECT_EQ(b.mark.cleans, 0) << "an export does not touch the modified mark";
    }

    // Cancelled: nothing written, nothing imported.
    const auto before = tree();
    const long banks = q.GetNbrFichiers();
    // A default-constructed juce::File is the empty path, which the bridge takes as a cancel.
    chooser.answer = juce::File();
    b.bridge.exportPreset();
    b.bridge.importBank();
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(q.GetNbrFichiers(), banks);
    EXPECT_EQ(b.mark.cleans, 0);

    // Reads back the bank written by the first export case, so this part depends on the loop above
    // having succeeded.
    chooser.answer = juce::File(root.string()).getChildFile("out-Alpha.qvz2");
    chooser.asked.clear();
    b.bridge.importBank();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_FALSE(std::get<0>(chooser.asked[0]));
    EXPECT_EQ(std::get<2>(chooser.asked[0]), juce::String("*.qvz2;*.qvz"));
    EXPECT_EQ(q.GetLastImportResult(), 0);
    // The bank it was exported from is still loaded, so a rise by one shows that the import was
    // added and did not replace it.
    EXPECT_EQ(q.GetNbrFichiers(), banks + 1) << "the import is a bank of its own";
    EXPECT_EQ(b.mark.cleans, 1);
}
} // namespace

namespace
{
// The learn window belongs to one parameter, and closing it ends that parameter's learning.
// Learning started without a window must survive a stray close.
TEST_F(QuorInterfaceTest, TheLearnWindowIsClosedOnceAndEndsTheLearningOfItsParameter)
{
    BridgeQuorx q;
    Bridge b(q, {0});
    ControlMapClient* client = b.bridge.getControlMapClient();
    client->create("Window");
    b.bridge.startLearningControl(67);
    b.bridge.openLearnWindow(static_cast<APanel*>(nullptr), CPoint(600, 100), 67);
    EXPECT_EQ(client->getLearntParameter(), 67);
    b.bridge.closeLearnWindow();
    // -1 means that no parameter is being learnt.
    EXPECT_EQ(client->getLearntParameter(), -1) << "closing stops learning the window's parameter";

    // A second close has no window left to close.
    b.bridge.startLearningControl(68);
    b.bridge.closeLearnWindow();
    EXPECT_EQ(client->getLearntParameter(), 68);
}
} // namespace
