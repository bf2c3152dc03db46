// The preset selection used from several threads at once on a real library in a temporary data
// folder: the audio thread's MIDI bank select and program change against editor saves, another
// instance's edits and host automation of the selection. Built with -DQUORX_TSAN=ON this proves
// that the selection's indices and counts are only written under its hold.
#include "SelectionLibrary.h"
#include "InstrumentLibraryTest.h"

#include "ParamIds.h"
#include "PresetTree.h"
#include "PresetTreeListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

using quorxtest::Item;
using quorxtest::kLibrary;
using quorxtest::kVolume;

// A host any thread may call: fixed answers, nothing recorded.
VstIntPtr VSTCALLBACK QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "QuietHost");
        return 1;
    default:
        return 0;
    }
}

// The instrument as the audio thread drives it: MIDI {status, d1, d2} handed over as a host
// does, then one buffer rendered.
class AudioQuorx : public quorxtest::SelectionReadout<Quorx>
{
  public:
    AudioQuorx() : SelectionReadout(&QuietHost)
    {
        setSampleRate(44100.0f);
        setBlockSize(kFrames);
        resume();
        for (auto& channel : mOutputs)
            channel.assign(kFrames, 0.0f);
    }
    ~AudioQuorx() override { suspend(); }

    void send(const std::vector<std::vector<uint8_t>>& messages)
    {
        std::vector<VstMidiEvent> events(messages.size());
        std::vector<unsigned char> block(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        list->numEvents = static_cast<VstInt32>(messages.size());
        VstEvent** slots = list->events; // the protocol's list runs past its declared length
        for (size_t i = 0; i < messages.size(); ++i)
        {
            events[i] = VstMidiEvent{};
            events[i].type = kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            for (size_t b = 0; b < messages[i].size() && b < 3; ++b)
                events[i].midiData[b] = static_cast<char>(messages[i][b]);
            slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        processEvents(list);
    }
    // One buffer; false when a sample was not finite.
    bool render()
    {
        float* outs[10] = {};
        for (int c = 0; c < kNbOutputs; ++c)
            outs[c] = mOutputs[static_cast<size_t>(c)].data();
        processReplacing(nullptr, outs, kFrames);
        for (const auto& channel : mOutputs)
            for (float sample : channel)
                if (!std::isfinite(sample))
                    return false;
        return true;
    }

  private:
    static constexpr int kFrames = 128;
    std::vector<float> mOutputs[kNbOutputs];
};

// A tree listener that, while armed, keeps the thread that notifies it until released: that
// thread is inside an edit of an instance that holds its selection meanwhile.
class HoldingListener final : public PresetTreeListener
{
  public:
    void BankListChanged() override { Hold(); }
    void SubBankListChanged() override { Hold(); }
    void PresetListChanged() override { Hold(); }

    std::atomic<bool> armed{false}, entered{false}, release{false}, gaveUp{false};

  private:
    void Hold()
    {
        if (!armed.exchange(false))
            return;
        entered = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                gaveUp = true;
                return;
            }
            std::this_thread::yield();
        }
    }
};

class PresetSelectionThreads : public quorxtest::InstrumentLibraryTest
{
  protected:
    PresetSelectionThreads() : InstrumentLibraryTest("preset-selection-threads") {}

    void library() const
    {
        for (const Item& item : kLibrary)
            preset(item.bank, item.bankName, item.subBank, item.subBankName, item.preset, item.presetName,
                   "VOLUME " + std::to_string(item.volume) + "\n");
    }
    // A name file's name (up to a space or a zero byte).
    std::string name(const std::string& relative) const
    {
        const std::string text = get(relative);
        return text.substr(0, text.find_first_of(std::string(" \0", 2)));
    }
};

TEST_F(PresetSelectionThreads, AMidiSelectionMadeWhileAnotherThreadHoldsTheSelectionComesWithALaterCallback)
{
    library();
    AudioQuorx q;
    HoldingListener listener;
    Quorx::ptree->AddPresetTreeListener(&listener);
    const struct
    {
        const char* what;
        std::vector<std::vector<uint8_t>> midi;  // while the selection is held
        std::vector<std::vector<uint8_t>> after; // once it is free, before the next callback
        std::vector<long> selected;
        float volume; // of the preset loaded; no load keeps Deep's
    } cases[] = {
        {"program 2", {{0xC0, 2}}, {}, {0, 0, 2}, 0.13f},
        {"sub-bank 1, program 1", {{0xB0, 32, 1}, {0xC0, 1}}, {}, {0, 1, 1}, 0.22f},
        {"bank select alone moves without loading", {{0xB0, 0, 2}}, {}, {1, 0, 0}, 0.11f},
        {"a later program change wins over the one kept", {{0xC0, 2}}, {{0xC0, 1}}, {0, 0, 1}, 0.12f},
    };
    int renames = 0;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(q.render()); // this thread is the audio thread
        ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0) << c.what;
        ASSERT_FLOAT_EQ(q.getParameter(kVolume), 0.11f) << c.what;

        // Another preset renamed through this instance: it holds its selection while the tree
        // tells its listeners, and stores its own selection again before letting go.
        listener.entered = false;
        listener.release = false;
        listener.armed = true;
        std::thread editor(
            [&q, &renames]
            {
                char name[PresetTree::kUniqueNameSize] = {};
                std::snprintf(name, sizeof name, "Warm%d", ++renames);
                q.EcritureNomInstrument(name, 0, 2, 0); // Alpha / Pad: not the selected preset
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!listener.entered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(listener.entered) << c.what;

        q.send(c.midi);
        const bool finite = q.render() && q.render();
        const std::vector<long> during = q.selection();
        const float volumeDuring = q.getParameter(kVolume);
        listener.release = true;
        editor.join();
        EXPECT_FALSE(listener.gaveUp) << c.what;
        EXPECT_TRUE(finite) << c.what;
        EXPECT_EQ(during, (std::vector<long>{0, 0, 0})) << c.what << ": the selection waits for its hold";
        EXPECT_FLOAT_EQ(volumeDuring, 0.11f) << c.what << ": the sound stays meanwhile";

        if (!c.after.empty())
            q.send(c.after);
        ASSERT_TRUE(q.render());
        EXPECT_EQ(q.selection(), c.selected) << c.what << ": nothing the MIDI input chose is lost";
        EXPECT_FLOAT_EQ(q.getParameter(kVolume), c.volume) << c.what;
        EXPECT_EQ(q.fractions(), q.expectedFractions()) << c.what;
    }
    Quorx::ptree->RemovePresetTreeListener(&listener);
}

TEST_F(PresetSelectionThreads, SavesEditsAndProgramChangesOnSeveralThreadsKeepTheLibraryWhole)
{
    library();
    auto q = std::make_unique<AudioQuorx>();
    auto other = std::make_unique<Quorx>(&QuietHost); // another instance sharing the tree
    ASSERT_EQ(q->SetIndicePreset(0, 0, 0), 0);
    ASSERT_EQ(other->SetIndicePreset(0, 1, 0), 0);

    std::atomic<int> finished{0};
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 24; ++i)
            {
                q->setParameter(kVolume, 0.01f * float(i));
                if (i % 3 == 0)
                    q->SetIndiceInstrument(i % 4);
                q->WriteModularParameter();
                if (i % 8 == 5)
                    q->NewInstrument();
            }
            finished.fetch_add(1);
        });
    std::thread otherEditor(
        [&]
        {
            for (int i = 0; i < 12; ++i)
            {
                other->NewInstrument();
                other->SupprimeRepertoireInstrument(other->GetIndiceFichier(), other->GetIndiceBanque(),
                                                    other->GetIndiceInstrument());
            }
            finished.fetch_add(1);
        });
    // The host automates the selection: sub-bank and preset of bank 0.
    std::thread host(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                q->setParameter(ParamIds::kSubBankSelection, 0.0f);
                q->setParameter(ParamIds::kPresetSelection, 0.25f * float(i % 4));
                std::this_thread::yield();
            }
            finished.fetch_add(1);
        });

    bool finite = true;
    for (int buffers = 0; finished.load() < 3 || buffers < 100; ++buffers)
    {
        if (buffers % 5 == 0)
            q->send({{0xB0, 32, 0}, {0xC0, static_cast<uint8_t>(buffers % 4)}, {0x90, 60, 100}});
        finite = q->render() && finite;
    }
    editor.join();
    otherEditor.join();
    host.join();
    EXPECT_TRUE(finite);
    for (int i = 0; i < 4; ++i) // what the MIDI input left for later callbacks
        q->render();

    // The tree and the folders agree, every preset has its parameter file, and the selection is
    // one of the tree's entries.
    {
        PresetTree::ReadLock tree(*Quorx::ptree);
        ASSERT_EQ(Quorx::ptree->GetNbBank(), 2);
        for (int b = 0; b < 2; ++b)
            for (int sb = 0; sb < Quorx::ptree->GetNbrBanque(b); ++sb)
            {
                const int presets = Quorx::ptree->GetNbrInstrument(b, sb);
                EXPECT_FALSE(fs::exists(product / folder(b, sb, presets))) << b << "/" << sb;
                for (int p = 0; p < presets; ++p)
                {
                    EXPECT_EQ(name(folder(b, sb, p) + "/NomInstrument"),
                              Quorx::ptree->lectureNomInstrument(b, sb, p));
                    EXPECT_TRUE(fs::exists(product / folder(b, sb, p) / "Parametres"));
                }
            }
    }
    EXPECT_EQ(q->selection()[0], 0);
    EXPECT_EQ(q->selection()[1], 0);
    EXPECT_LT(q->GetIndiceInstrument(), q->GetNbrInstrumentCourant());
    EXPECT_EQ(q->GetNbrInstrumentCourant(), Quorx::ptree->GetNbrInstrument(0, 0));
    other.reset();
    q.reset();
}
} // namespace
