// The instrument object built into a test: per-process objects, start-up state, the piece loop
// and its event hand-over, the note ring, the process lock, MIDI input and engine access.
#include "TestQuorx.h"

#include "ControlMapRepository.h"
#include "ParamIds.h"
#include "PluginSpecific.h"
#include "PresetTree.h"
#include "QuorxEdit.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
constexpr float kTolerance = 1e-6f;
// Without a note the engine only settles: nothing above -40 dBFS.
constexpr float kSilence = 0.01f;

// Each test starts with a fresh fake host. Instances are locals of the test body and gone by
// TearDown, so a count other than 0 there means that one leaked and would keep the shared objects
// alive for the next test.
class QuorxTest : public ::testing::Test
{
  protected:
    void SetUp() override { FakeHost::get().reset(); }
    void TearDown() override { EXPECT_EQ(Quorx::GetInstanceCount(), 0) << "an instance was left alive"; }
};

// --- Per-process objects --------------------------------------------------------------------------

TEST_F(QuorxTest, TwoInstancesShareThePerProcessObjectsAndTheLastDeletesThem)
{
    // The shared pointers have to be null at the start, or the first instance of this test
    // wouldn't be the one that creates the objects.
    ASSERT_EQ(Quorx::ptree, nullptr);
    for (int cycle = 0; cycle < 2; ++cycle) // a later instance starts the cycle again
    {
        auto first = std::make_unique<TestQuorx>();
        // Kept for comparison: the second instance must find these same objects and not replace
        // them.
        PresetTree* tree = Quorx::ptree;
        PluginSpecific* specific = Quorx::mPluginSpecific;
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(specific, nullptr);
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "toolkit started";
        EXPECT_TRUE(RefCountedSingleton<ControlMapRepository>::exists());

        auto second = std::make_unique<TestQuorx>();
        EXPECT_EQ(Quorx::ptree, tree);
        EXPECT_EQ(Quorx::mPluginSpecific, specific);
        EXPECT_EQ(Quorx::GetInstanceCount(), 2);
        // Each instance adds itself to the tree as a listener, so the count follows the instances
        // up and down. One that stayed behind would be called after its death.
        EXPECT_EQ(tree->GetNbListeners(), 2);

        first.reset();
        EXPECT_EQ(Quorx::ptree, tree) << "the first of two leaves the tree alive";
        EXPECT_EQ(Quorx::GetInstanceCount(), 1);
        EXPECT_EQ(tree->GetNbListeners(), 1);

        // The last one takes everything with it and leaves null pointers, and that is what lets
        // the second turn of the loop start from nothing.
        second.reset();
        EXPECT_EQ(Quorx::ptree, nullptr);
        EXPECT_EQ(Quorx::mPluginSpecific, nullptr);
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "toolkit shut down";
        EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    }
}

// These strings decide where user files are found and which files are accepted, so changing one
// would cut users off from their existing data.
TEST_F(QuorxTest, ProductConstantsAndDataFolder)
{
    TestQuorx q;
    const PluginSpecific* s = Quorx::mPluginSpecific;
    EXPECT_EQ(s->productFolder, "Quorx2");
    EXPECT_EQ(s->chunkStem, "QUOR");
    EXPECT_EQ(s->registryKey, "Software\\Velorin\\Quorx2");
    EXPECT_EQ(s->bankFileExtension, ".qvz2");
    EXPECT_EQ(s->bankFileFilter, "Quorx2 Preset File (*.qvz2)|*.qvz2||");
    EXPECT_EQ(s->prefsTypeCode, makeFourCC('p', 'r', 'e', 'f'));
    EXPECT_EQ(s->controlMapFolder, "control");
    EXPECT_EQ(s->treeCacheFile, "pqtz.dat");

    // Making an instance is enough for the folder and the preference file to be there; nothing
    // here asks for them.
    const std::filesystem::path product = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2";
    EXPECT_TRUE(std::filesystem::is_directory(product));
    EXPECT_TRUE(std::filesystem::is_regular_file(product / "QUORX2.prefs"));
    EXPECT_EQ(q.getFichierPreference().getFullPathName().toStdString(), (product / "QUORX2.prefs").string());
}

// --- Start-up -------------------------------------------------------------------------------------

TEST_F(QuorxTest, EmptyLibraryStartsOnTheAllBankWithTheDefaults)
{
    // No bank folder exists, but the All bank is listed even so, and the three selections stay at
    // 0.
    TestQuorx q;
    // Counts: the All bank alone, without sub-banks or presets.
    EXPECT_EQ(q.GetNbrFichierCourant(), 1);
    EXPECT_EQ(q.GetNbrBanqueCourante(), 0);
    EXPECT_EQ(q.GetNbrInstrumentCourant(), 0);
    EXPECT_EQ(q.GetIndiceFichier(), 0);
    EXPECT_EQ(q.GetIndiceBanque(), 0);
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    // A selection is stored as index divided by count. Without sub-banks and presets that would be
    // 0 / 0, so an empty list has to give 0 and not a NaN.
    for (int id : {ParamIds::kBankSelection, ParamIds::kSubBankSelection, ParamIds::kPresetSelection})
        EXPECT_EQ(q.getParameter(id), 0.0f) << id << " is index / count, 0 for an empty list";

    const struct
    {
        int id;
        float value;
    } defaults[] = {{ParamIds::kPitchBend, 0.5f},
                    {ParamIds::kModWheel, 0.0f},
                    {ParamIds::kExpression, 0.0f},
                    {ParamIds::kBendRange, 1.0f},
                    {ParamIds::kBendRangeSwitch, 1.0f},
                    {2003, 3.0f},
                    {1020, 0.8f},
                    {62 + 50, 0.5f},
                    {52, 0.5f},
                    {1024, 38.0f},
                    {1025, 12.0f},
                    {2060, 0.0f}};
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ(q.getParameter(d.id), d.value) << d.id;
    EXPECT_STREQ(q.getProgramRecord()->programName, "default");
    EXPECT_EQ(q.getProgramRecord()->controlMapId, 0);
}

TEST_F(QuorxTest, TuningPreferencesAreReadIntoTheProgram)
{
    const std::filesystem::path product = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2";
    std::filesystem::create_directories(product);
    // Written before the instance exists, because the preferences are read while it is being
    // constructed. Each line is a name, a colon and the value.
    juce::File(juce::String((product / "QUORX2.prefs").string()))
        .replaceWithText("mastertune:0.25\nDETUNE1:0.75\n");
    TestQuorx q;
    EXPECT_FLOAT_EQ(q.getParameter(2105), 0.25f);
    EXPECT_FLOAT_EQ(q.getParameter(2097), 0.75f);
    // The file doesn't name this one or the next, so both keep their defaults.
    EXPECT_FLOAT_EQ(q.getParameter(2098), 0.5f);
    EXPECT_FLOAT_EQ(q.getParameter(2107), 0.0f);
}

// --- Edit gestures and host flags -----------------------------------------------------------------

TEST_F(QuorxTest, EditGesturesReachTheHostOnlyForAutomatableIds)
{
    TestQuorx q;
    FakeHost& host = FakeHost::get();
    host.beginEditAnswer = 0; // so that a passed-on call shows in the result
    // Drops the calls made during construction, so that the counts below belong to the gestures
    // alone.
    host.calls.clear();
    EXPECT_TRUE(q.beginEdit(1000));
    EXPECT_TRUE(q.endEdit(2093));
    EXPECT_EQ(host.count(audioMasterBeginEdit) + host.count(audioMasterEndEdit), 0u);
    EXPECT_FALSE(q.beginEdit(100));
    EXPECT_FALSE(q.endEdit(548));
    EXPECT_EQ(host.count(audioMasterBeginEdit), 1u);
    EXPECT_EQ(host.count(audioMasterEndEdit), 1u);
}

// Notes which of the two mouse entry points was called, with its arguments, and then passes the
// call on so that the editor answers as usual.
class MouseRecorder : public QuorxEdit
{
  public:
    using QuorxEdit::QuorxEdit;
    VstInt32 mouse(VstInt32 x, VstInt32 y) override
    {
        last = "mouse " + std::to_string(x) + "," + std::to_string(y);
        return QuorxEdit::mouse(x, y);
    }
    VstInt32 mouseEx(VstInt32 x, VstInt32 y, VstInt32 button) override
    {
        last = "mouseEx " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(button);
        return QuorxEdit::mouseEx(x, y, button);
    }
    std::string last;
};

TEST_F(QuorxTest, HostVendorStringSetsTheFlagsAndTheMouseRoute)
{
    // A missing vendor string and an unknown one lead to the same result. Just the two known names
    // set a flag, and either flag sends mouse events by the route that includes the button.
    const struct
    {
        const char* what;
        std::optional<std::string> vendor;
        bool standalone, audioUnit;
        const char* route;
    } cases[] = {
        {"no vendor string", std::nullopt, false, false, "mouse 3,4"},
        {"another host", std::string("Ardour"), false, false, "mouse 3,4"},
        {"the standalone", std::string("VelorinStandalone"), true, false, "mouseEx 3,4,2"},
        {"the bridge", std::string("VelorinAudioUnit"), false, true, "mouseEx 3,4,2"},
    };
    for (const auto& c : cases)
    {
        FakeHost::get().reset();
        FakeHost::get().vendor = c.vendor;
        TestQuorx q;
        EXPECT_EQ(q.standaloneHost, c.standalone) << c.what;
        EXPECT_EQ(q.audioUnitHost, c.audioUnit) << c.what;
        ASSERT_NE(q.getInstrumentEditor(), nullptr);
        // The instance already has an editor and holds one at a time, so the first is deleted
        // before the recorder takes its place.
        delete q.getEditor();
        auto* recorder = new MouseRecorder(&q); // installs itself as the editor
        // The position travels in the two integer arguments and the button in the float. The plain
        // route has no place for the button, so 2 shows up on the other route only.
        EXPECT_EQ(q.dispatcher(effEditMouse, 3, 4, nullptr, 2.0f), 0) << c.what;
        EXPECT_EQ(recorder->last, c.route) << c.what;
    }
}

// --- Rendering and the event hand-over ------------------------------------------------------------

TEST_F(QuorxTest, EventTakesEffectAtTheFirstPieceStartingAtOrAfterItsOffset)
{
    // The sizes lie around 44, the length of an engine block, where a piece and a block can end
    // together or just miss each other.
    for (int frames : {1, 7, 43, 44, 45, 64, 100, 512})
    {
        TestQuorx q;
        q.resume();
        for (int buffer = 0; buffer < 3; ++buffer) // the FIFO's fill differs from buffer to buffer
        {
            // One event at every offset up to 60 within the buffer: every piece start gets one, so the
            // recorded pieces are the buffer's piece starts.
            std::vector<TestQuorx::Midi> midi;
            const int events = std::min(frames, 60);
            for (int k = 0; k < events; ++k)
                midi.push_back({k, 0x90, static_cast<uint8_t>(k), 100});
            q.arrivals.clear();
            q.sendMidi(midi);
            q.render(frames);
            ASSERT_EQ(q.arrivals.size(), static_cast<size_t>(events)) << frames;
            // Collected from the arrivals themselves. The note number of each event is its offset,
            // so one arrival tells both when it was due and when it came.
            std::set<int64_t> starts;
            for (const auto& a : q.arrivals)
                starts.insert(a.piece);
            for (const auto& a : q.arrivals)
            {
                const int64_t k = a.note;
                EXPECT_GE(a.piece, k) << "frames " << frames << ": an event never plays early";
                // With pieces starting at 0, 12 and 40, an event due at 5 would belong to the
                // piece at 12 and one due at 12 to that same piece.
                const auto first = starts.lower_bound(k);
                ASSERT_NE(first, starts.end());
                EXPECT_EQ(a.piece, *first) << "frames " << frames << " event at " << k;
            }
            EXPECT_EQ(q.PendingEventCount(), 0);
        }
    }
}

// Both events may fall close together, and a note off that overtook its note on would leave the
// note sounding.
TEST_F(QuorxTest, NoteOnAndOffInOneBufferKeepTheirOrderAndOffsets)
{
    TestQuorx q;
    q.resume();
    q.sendMidi({{10, 0x90, 60, 100}, {20, 0x80, 60, 0}});
    q.render(64);
    ASSERT_EQ(q.arrivals.size(), 2u);
    EXPECT_EQ(q.arrivals[0].velocity, 100);
    EXPECT_EQ(q.arrivals[1].velocity, 0);
    // A note keeps its own offset as the lower limit, even when another event waits in front of
    // it.
    EXPECT_GE(q.arrivals[0].piece, 10);
    EXPECT_GE(q.arrivals[1].piece, 20);
}

// The engine's ring has 63 free places when empty, so 127 notes need three fillings. The excess
// has to wait in the queue until the engine has emptied the ring, and neither order nor count may
// suffer.
TEST_F(QuorxTest, HundredTwentySevenNotesAtOffsetZeroAllReachTheEngineWithoutOverflowingItsRing)
{
    for (int frames : {1, 44, 64, 512})
    {
        TestQuorx q;
        q.resume();
        std::vector<TestQuorx::Midi> midi;
        // Even turns are note ons and odd ones note offs with the same key, so i / 2 is the key
        // and the order can be checked from the number alone.
        for (int i = 0; i < 127; ++i)
            midi.push_back({0, static_cast<uint8_t>(i % 2 ? 0x80 : 0x90), static_cast<uint8_t>(i / 2), 90});
        q.sendMidi(midi);
        // Notes held back wait for the engine's next block, at most 44 samples away.
        int rendered = 0;
        // The limit allows for four engine blocks and two buffers, so lost notes end the loop and
        // fail the next check instead of hanging the test.
        while (q.arrivals.size() < 127 && rendered < 4 * 44 + 2 * frames)
        {
            q.render(frames);
            rendered += frames;
        }
        ASSERT_EQ(q.arrivals.size(), 127u) << frames;
        for (size_t i = 0; i < q.arrivals.size(); ++i)
        {
            EXPECT_TRUE(q.arrivals[i].ringHadRoom) << frames << " note " << i;
            EXPECT_EQ(q.arrivals[i].note, static_cast<int>(i / 2)) << "queue order kept";
        }
        EXPECT_EQ(q.Engine().NoteRingDropped(), 0) << frames;
        EXPECT_EQ(q.PendingEventCount(), 0);
    }
}

// The queue takes 127 events. The three after that are note ons and are dropped, so the last to
// arrive is key 126.
TEST_F(QuorxTest, AtMostHundredTwentySevenEventsPerBuffer)
{
    TestQuorx q;
    q.resume();
    std::vector<TestQuorx::Midi> midi;
    for (int i = 0; i < 130; ++i)
        midi.push_back({0, 0x90, static_cast<uint8_t>(i % 128), 1});
    q.sendMidi(midi);
    for (int buffer = 0; buffer < 4; ++buffer)
        q.render(512);
    ASSERT_EQ(q.arrivals.size(), 127u);
    EXPECT_EQ(q.arrivals.back().note, 126);
    EXPECT_EQ(q.Engine().NoteRingDropped(), 0);
}

// A full queue drops note ons, but its note offs and all-notes-offs arrive a buffer later, after
// what the queue held: a lost one would leave its note sounding.
TEST_F(QuorxTest, ReleasesBeyondAFullQueueStillReachTheEngine)
{
    TestQuorx q;
    q.resume();
    // One note on and 126 note offs fill the queue exactly.
    std::vector<TestQuorx::Midi> midi{{0, 0x90, 60, 100}};
    for (int i = 0; i < 126; ++i)
        midi.push_back({0, 0x80, 30, 0});
    midi.push_back({0, 0x80, 60, 0}); // the 128th event of the buffer
    midi.push_back({0, 0x90, 61, 100}); // dropped
    midi.push_back({0, 0x90, 62, 0});   // a note off too
    q.sendMidi(midi);
    // Arrives while the queue is still full, so it has to join the releases already owed and not
    // displace them.
    q.sendMidi({{0, 0xB3, 123, 0}}); // a second list before any render
    for (int buffer = 0; buffer < 3; ++buffer)
        q.render(512);
    // 127 from the queue and three owed; key 61 is missing because a note on beyond the queue is
    // given up.
    ASSERT_EQ(q.arrivals.size(), 130u);
    EXPECT_EQ(q.arrivals[126].note, 30);
    const struct
    {
        // In the order they were sent. A note of -1 stands for all notes off, and its channel is
        // that of the controller message.
        int note, velocity, channel;
    } owed[] = {{60, 0, 0}, {62, 0, 0}, {-1, 0, 3}};
    for (int i = 0; i < 3; ++i)
    {
        const auto& a = q.arrivals[127 + i];
        EXPECT_EQ(a.note, owed[i].note) << i;
        EXPECT_EQ(a.velocity, owed[i].velocity) << i;
        EXPECT_EQ(a.channel, owed[i].channel) << i;
    }
    EXPECT_EQ(q.PendingEventCount(), 0);
}

// Releases owed beyond a full queue take no room from the events of later buffers: the note on of
// the next buffer reaches the engine, after the owed releases that concern it (its key's, and any
// all notes off, which ends the notes of every channel) and never before them.
TEST_F(QuorxTest, OwedReleasesNeverCostTheNextNoteOnItsPlaceNorOvertakeIt)
{
    using Midi = std::vector<TestQuorx::Midi>;
    // Appends note offs for keys 0 up to the given count. The list comes in and goes out by value,
    // so the calls in the table can be nested.
    auto offs = [](Midi midi, int channel, int keys)
    {
        for (int key = 0; key < keys; ++key)
            midi.push_back({0, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0});
        return midi;
    };
    auto then = [](Midi midi, const TestQuorx::Midi& last)
    {
        midi.push_back(last);
        return midi;
    };
    const TestQuorx::Midi allOff3{0, 0xB3, 123, 0};
    // In the first case 127 offs on channel 1 fill the queue and 128 on channel 0 are owed, 255
    // releases together. The second note on is on channel 7 and the owed message on channel 3,
    // which shows that an all notes off counts for every channel.
    const struct
    {
        const char* what;
        Midi full; // one buffer: 127 events fill the queue, the rest is owed
        TestQuorx::Midi next;
        int settledChannel, settledNote; // the owed release that must come just before it (-1: all notes off)
        size_t releases, allOffs;        // every one of them reaches the engine
    } cases[] = {
        {"its key's release owed", offs(offs({}, 1, 127), 0, 128), {0, 0x90, 69, 100}, 0, 69, 255, 0},
        {"an all notes off owed", then(offs({}, 1, 127), allOff3), {0, 0x97, 69, 100}, 3, -1, 127, 1},
        {"its key's release and an all notes off owed", then(offs(offs({}, 1, 127), 0, 128), allOff3),
         {0, 0x90, 69, 100}, 0, 69, 255, 1},
    };
    for (const auto& c : cases)
    {
        TestQuorx q;
        q.resume();
        // One buffer is rendered before the note on is sent, so the owed releases and the new
        // event meet in the next one.
        q.sendMidi(c.full);
        q.render(512);
        q.sendMidi({c.next});
        for (int buffer = 0; buffer < 4; ++buffer)
            q.render(512);
        const auto& a = q.arrivals;
        // Every other event in these lists is a release, so the first velocity other than 0 is the
        // note on.
        const auto on = std::find_if(a.begin(), a.end(), [](const auto& e) { return e.velocity != 0; });
        ASSERT_NE(on, a.end()) << c.what << ": the note on is not dropped";
        EXPECT_EQ(on->note, 69) << c.what;
        EXPECT_EQ(on->channel, c.next.status & 15) << c.what;
        // The search ends at the note on and gives back that position when nothing was found. Key
        // 69 is also released on channel 1, so the channel has to match as well.
        const auto settled = std::find_if(a.begin(), on, [&](const auto& e)
                                          { return e.note == c.settledNote && e.channel == c.settledChannel; });
        EXPECT_NE(settled, on) << c.what << ": the owed release came first";
        // After the note on, neither a release of the same key and channel nor an all notes off
        // may follow, since it would cut off the new note.
        for (auto later = on + 1; later != a.end(); ++later)
            EXPECT_FALSE(later->note < 0 || (later->note == on->note && later->channel == on->channel))
                << c.what << ": an owed release ends the note at " << (later - a.begin());
        // Coming first isn't enough: the counts show that the other owed releases still arrive and
        // that none comes twice.
        EXPECT_EQ(std::count_if(a.begin(), a.end(), [](const auto& e) { return e.note >= 0 && e.velocity == 0; }),
                  static_cast<long>(c.releases))
            << c.what;
        EXPECT_EQ(std::count_if(a.begin(), a.end(), [](const auto& e) { return e.note < 0; }),
                  static_cast<long>(c.allOffs))
            << c.what;
        EXPECT_EQ(q.PendingEventCount(), 0) << c.what;
        EXPECT_EQ(q.Engine().NoteRingDropped(), 0) << c.what;
    }
}

// An offset past the end of the buffer keeps the event in the queue. It then plays at the very
// start of the next buffer, at 0 and not at 600 - 512 = 88.
TEST_F(QuorxTest, EventsDueBeyondTheBufferPlayAtTheStartOfTheNext)
{
    TestQuorx q;
    q.resume();
    q.sendMidi({{5, 0x90, 60, 100}, {600, 0x80, 60, 0}});
    q.render(512);
    ASSERT_EQ(q.arrivals.size(), 1u);
    EXPECT_EQ(q.PendingEventCount(), 1);
    q.render(512);
    ASSERT_EQ(q.arrivals.size(), 2u) << "the note off is not lost";
    EXPECT_EQ(q.arrivals[1].piece, 0);
    EXPECT_EQ(q.arrivals[1].velocity, 0);
}

// While the lock is held the callback must leave the engine and the queue alone, as someone else
// may be changing them. The note sent before stays waiting and plays after the restart.
TEST_F(QuorxTest, ProcessLockSilencesAndTheNextBufferRestartsTheEngine)
{
    for (bool accumulate : {false, true})
    {
        TestQuorx q;
        q.resume();
        q.render(64);
        q.sendMidi({{0, 0x90, 60, 100}});
        // The lock is a counter, so several holders can overlap; each adds one and takes one away
        // again.
        q.getProcessLock()->fetch_add(1);
        q.render(64, 0.25f, accumulate);
        // The buffers start at 0.25. Silence means leaving that untouched when the callback adds
        // to its output, and writing zeros when it replaces it.
        EXPECT_TRUE(q.outputEquals(accumulate ? 0.25f : 0.0f)) << "silence while locked";
        EXPECT_TRUE(q.arrivals.empty());
        EXPECT_EQ(q.PanicCount(), 0);
        q.getProcessLock()->fetch_sub(1);
        q.render(64, 0.0f, accumulate);
        // The restart comes before the waiting note is handed over, or it would end that note at
        // once.
        EXPECT_EQ(q.PanicCount(), 1) << "the engine restarts after the interrupted callback";
        ASSERT_EQ(q.arrivals.size(), 1u) << "and then plays";
        EXPECT_EQ(q.arrivals[0].note, 60);
        q.render(64);
        // One interruption gives one restart; ordinary buffers after it add none.
        EXPECT_EQ(q.PanicCount(), 1);
    }
}

TEST_F(QuorxTest, RenderIsFiniteAndSilentWithoutSoundForAnyBlockSizeAndRate)
{
    TestQuorx q;
    // The same instance goes through all rates and sizes, so what one setting leaves behind would
    // show in the next.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        q.setSampleRate(rate);
        q.resume();
        for (int frames : {1, 7, 43, 44, 45, 64, 512, 1000, 4096, 8192})
        {
            q.setBlockSize(frames);
            // The buffers are filled with 0.5 beforehand. A peak below the silence limit therefore
            // shows that every sample was written, and a NaN fails the comparison too.
            q.render(frames, 0.5f);
            EXPECT_LT(q.peak(), kSilence) << rate << " Hz, " << frames << " frames";
        }
    }
    // A host may ask for nothing. These two calls have to return without touching the output.
    q.render(0);
    q.render(-5);
}

// A tempo change alters what a synchronised setting means, so its parameter is set again with its
// present value. Only the settings that are in use here are resent: id 1097 for the voice and id
// 2044.
TEST_F(QuorxTest, HostTempoChangeResendsTheTempoSynchronisedSettings)
{
    TestQuorx q;
    q.resume();
    q.setParameter(1009 + 44 * 2, 0.5f); // voice 2's first synchronised setting
    q.setParameter(2044, 0.25f);
    // Switched on after the two calls above, so that they don't appear in the list.
    q.recordSets = true;
    FakeHost& host = FakeHost::get();
    // The cases build on each other: each compares with the tempo left by the one before. A tempo
    // of 0 counts as 120, which is a change after 140, but a second 0 is none.
    const struct
    {
        const char* what;
        bool hasTime;
        double tempo;
        std::vector<int> resent;
    } cases[] = {
        {"tempo unchanged", true, 120.0, {}},
        {"tempo changed", true, 140.0, {1009 + 44 * 2, 2044}},
        {"same again", true, 140.0, {}},
        {"no time info keeps the tempo", false, 90.0, {}},
        {"tempo 0 plays at 120", true, 0.0, {1009 + 44 * 2, 2044}},
        {"and stays there while the host reports 0", true, 0.0, {}},
        {"a tempo again", true, 100.0, {1009 + 44 * 2, 2044}},
    };
    for (const auto& c : cases)
    {
        host.hasTime = c.hasTime;
        host.tempo = c.tempo;
        // Emptied for every case, so the list shows what this one buffer has resent.
        q.sets.clear();
        q.render(64);
        EXPECT_EQ(q.sets, c.resent) << c.what;
    }
}

// --- MIDI input -----------------------------------------------------------------------------------

TEST_F(QuorxTest, MidiMessagesAndTheParametersTheySet)
{
    // Pitch bend joins two seven-bit halves, the low one first: 0x40 * 128 = 8192, and 8192 /
    // 16384 = 0.5. The range is stored as semitones / 24, so 2 gives 2 / 24, and 30 is held at 24,
    // which gives 1. Its switch follows whether the range is 0.
    const struct
    {
        const char* what;
        std::vector<TestQuorx::Midi> midi;
        int id;
        float expected;
    } cases[] = {
        {"pitch bend centre", {{0, 0xE0, 0x00, 0x40}}, ParamIds::kPitchBend, 0.5f},
        {"pitch bend top", {{0, 0xE5, 0x7F, 0x7F}}, ParamIds::kPitchBend, 16383.0f / 16384.0f},
        {"pitch bend bottom", {{0, 0xE0, 0x00, 0x00}}, ParamIds::kPitchBend, 0.0f},
        {"modulation wheel", {{0, 0xB0, 1, 64}}, ParamIds::kModWheel, 64.0f / 127.0f},
        {"expression 11", {{0, 0xB3, 11, 127}}, ParamIds::kExpression, 1.0f},
        {"expression 4", {{0, 0xB0, 4, 0}}, ParamIds::kExpression, 0.0f},
        {"RPN 0/0 range 2",
         {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 2}},
         ParamIds::kBendRange,
         2.0f / 24.0f},
        {"its switch on",
         {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 2}},
         ParamIds::kBendRangeSwitch,
         1.0f},
        {"range above 24",
         {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 30}},
         ParamIds::kBendRange,
         1.0f},
        {"range 0", {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 0}}, ParamIds::kBendRange, 0.0f},
        {"range 0 switch off",
         {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 6, 0}},
         ParamIds::kBendRangeSwitch,
         0.0f},
        {"data entry LSB with RPN 0/0 changes nothing",
         {{0, 0xB0, 101, 0}, {0, 0xB0, 100, 0}, {0, 0xB0, 38, 100}},
         ParamIds::kBendRange,
         1.0f},
    };
    for (const auto& c : cases)
    {
        // A new instance for each case, because the chosen RPN number is remembered between
        // messages.
        TestQuorx q;
        q.sendMidi(c.midi);
        EXPECT_NEAR(q.getParameter(c.id), c.expected, kTolerance) << c.what;
        EXPECT_TRUE(q.arrivals.empty()) << c.what;
        EXPECT_EQ(q.GetEtatMidi(), 1) << c.what;
        // The first reading takes the mark away, so the editor sees each burst of MIDI once.
        EXPECT_EQ(q.GetEtatMidi(), 0) << c.what << ": reading clears the MIDI lamp";
    }
}

TEST_F(QuorxTest, NotesAndAllNotesOffGoThroughTheQueue)
{
    // The low four bits of the status byte are the channel, so 0x92 is a note on for channel 2.
    // Rows that aren't queued end before the last three columns are read.
    const struct
    {
        const char* what;
        TestQuorx::Midi midi;
        bool queued;
        int note, velocity, channel;
    } cases[] = {
        {"note on", {0, 0x92, 64, 100}, true, 64, 100, 2},
        {"note on velocity 0 is a note off", {0, 0x90, 60, 0}, true, 60, 0, 0},
        {"note off ignores its velocity", {0, 0x83, 61, 99}, true, 61, 0, 3},
        {"controller 123 is all notes off", {0, 0xB0, 123, 0}, true, -1, 0, 0},
        {"controller 127 too", {0, 0xBF, 127, 0}, true, -1, 0, 15},
        {"controller 120 is not", {0, 0xB0, 120, 0}, false, 0, 0, 0},
        {"data entry alone is used up", {0, 0xB0, 6, 5}, false, 0, 0, 0},
        {"sustain pedal", {0, 0xB0, 64, 127}, false, 0, 0, 0},
        {"channel aftertouch", {0, 0xD0, 64, 0}, false, 0, 0, 0},
        {"poly aftertouch", {0, 0xA0, 60, 64}, false, 0, 0, 0},
        {"system message ignored", {0, 0xF8, 0, 0}, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        TestQuorx q;
        q.resume();
        q.sendMidi({c.midi});
        q.render(64);
        // A message that isn't a note must leave the queue empty, or it would take a place from
        // the notes.
        ASSERT_EQ(q.arrivals.size(), c.queued ? 1u : 0u) << c.what;
        if (!c.queued)
            continue;
        EXPECT_EQ(q.arrivals[0].note, c.note) << c.what;
        EXPECT_EQ(q.arrivals[0].velocity, c.velocity) << c.what;
        EXPECT_EQ(q.arrivals[0].channel, c.channel) << c.what;
    }
}

TEST_F(QuorxTest, EditorKeyboardFollowsTheNotes)
{
    TestQuorx q;
    q.resume();
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_NE(edit, nullptr);
    // The pair for key 62 lies within one buffer, so the keyboard must end up with the last state
    // and not with the key held down.
    q.sendMidi({{0, 0x90, 60, 100}, {0, 0x90, 62, 100}, {1, 0x80, 62, 0}});
    q.render(64);
    EXPECT_TRUE(edit->isKeyDown(60));
    EXPECT_FALSE(edit->isKeyDown(62));
    q.sendMidi({{0, 0xB0, 123, 0}});
    q.render(64);
    EXPECT_FALSE(edit->isKeyDown(60)) << "all notes off releases every key";
}

// Covers program change, bank select on controller 0 and sub-bank select on controller 32. The
// parameters hold index / count, which is why the expected values depend on the number of banks.
TEST_F(QuorxTest, BankAndProgramSelection)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    // A program change equal to the current selection changes nothing.
    q.sendMidi({{0, 0xC0, 0, 0}});
    EXPECT_FALSE(edit->isProgramChangePending());
    EXPECT_EQ(q.getParameter(ParamIds::kPresetSelection), 0.0f);

    // Two banks and the All bank.
    auto* bank = new CBank("Arp", true);
    for (const char* name : {"Bass", "Lead"})
        bank->AddSubBank(new CSubBank(name, true));
    Quorx::ptree->AddBank(bank);
    Quorx::ptree->AddBank(new CBank("User", true));
    // Adding to the tree doesn't reach the instance by itself here; the notice makes it take over
    // the new lists, and only then is the count 3.
    Quorx::ptree->NotifyBankList();
    ASSERT_EQ(q.GetNbrFichierCourant(), 3);
    // Starts on the last of three, the All bank, so that the first case is a real change.
    q.setParameter(ParamIds::kBankSelection, 2.0f / 3.0f);

    // Bank select counts from 1, so 1 becomes index 0, and 0 goes there as well; 100 ends at index
    // 2, which is 2 / 3. Sub-bank select counts from 0: 1 is the second of two, 1 / 2. The cases
    // run in order on one instance, so the sub-banks are those of the first bank.
    const struct
    {
        const char* what;
        TestQuorx::Midi midi;
        int id;
        float expected;
        bool notified;
    } cases[] = {
        {"bank select 1 is bank 0", {0, 0xB0, 0, 1}, ParamIds::kBankSelection, 0.0f, true},
        {"the same again changes nothing", {0, 0xB0, 0, 1}, ParamIds::kBankSelection, 0.0f, false},
        {"beyond the banks: the last", {0, 0xB0, 0, 100}, ParamIds::kBankSelection, 2.0f / 3.0f, true},
        {"bank select 0 maps to the first", {0, 0xB0, 0, 0}, ParamIds::kBankSelection, 0.0f, true},
        {"sub-bank select", {0, 0xB0, 32, 1}, ParamIds::kSubBankSelection, 0.5f, true},
        {"sub-bank beyond: the last", {0, 0xB0, 32, 9}, ParamIds::kSubBankSelection, 0.5f, true},
    };
    for (const auto& c : cases)
    {
        // Run before the message, so that a notice found afterwards comes from this case.
        edit->idle(); // clears the notice
        q.sendMidi({c.midi});
        EXPECT_NEAR(q.getParameter(c.id), c.expected, kTolerance) << c.what;
        EXPECT_EQ(edit->isProgramChangePending(), c.notified) << c.what;
    }
}

// --- Threads ---------------------------------------------------------------------------------------

TEST_F(QuorxTest, EngineMessagesFromOtherThreadsWaitForTheCallbackWhileProcessing)
{
    TestQuorx q;
    // The on-screen keyboard's road, without the test's recording (which reads the engine).
    auto gui = [&q](int note, int velocity) { q.Quorx::TraitEvenement(note, velocity, -1); };
    // Processing off: applied at once under the engine mutex.
    const int64_t room = q.Engine().NoteRingFree();
    // Joined at once, so the two threads don't really overlap; what is tested is which thread the
    // caller is.
    std::thread([&gui] { gui(60, 100); }).join();
    EXPECT_EQ(q.Engine().NoteRingFree(), room - 1);
    q.resume();
    q.render(64); // the engine's block empties the ring
    EXPECT_EQ(q.Engine().NoteRingFree(), 63);
    // Processing on: queued for the audio thread, which applies it before it renders.
    std::thread([&gui] { gui(60, 0); }).join();
    // Still completely free: the note off waits outside the ring until the callback takes it.
    EXPECT_EQ(q.Engine().NoteRingFree(), 63);
    q.render(1);
    EXPECT_EQ(q.Engine().NoteRingDropped(), 0);
}

// The same path with both threads running at once. No message may be dropped, and the output has
// to stay finite throughout.
TEST_F(QuorxTest, OnScreenNotesFromAnotherThreadWhileRendering)
{
    TestQuorx q;
    q.resume();
    std::atomic<bool> done{false};
    std::thread keyboard(
        [&]
        {
            for (int i = 0; i < 3000; ++i)
            {
                q.Quorx::TraitEvenement(40 + i % 40, i % 2 ? 0 : 90, -1);
                // Gives the rendering thread a chance now and then, so that the messages spread
                // over many buffers.
                if (i % 8 == 0)
                    std::this_thread::yield();
            }
            done = true;
        });
    int buffers = 0;
    // At least four buffers are rendered even if the keyboard thread has finished before the
    // first.
    while (!done || buffers < 4)
    {
        q.render(256);
        for (float sample : q.buffers[0])
            ASSERT_TRUE(std::isfinite(sample));
        ++buffers;
    }
    keyboard.join();
    // Messages sent just before the end may still be waiting. These buffers let them through, so
    // that the ring is empty when it is checked.
    for (int i = 0; i < 20; ++i)
        q.render(256);
    EXPECT_EQ(q.DroppedMessageCount(), 0);
    EXPECT_EQ(q.Engine().NoteRingFree(), 63) << "every queued note was handed over";
}
} // namespace
