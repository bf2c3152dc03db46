// The modulation matrix: input x amount per channel and slot, control and audio inputs, amounts
// at the next block, silent slots, clamping, and the matrix inside the engine's routing.
#include "Allocations.h"
#include "Matrice.h"
#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Source and Banc both take their block and guard sizes from these two constants, so a source's
// buffer has the layout the matrix was initialised with.
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;

// A source of G + B floats: a control signal (kind 1) or an audio signal (kind 0).
struct Source
{
    // The guard comes first in memory and data points just after it, so data[-9] to data[43] are
    // valid and all start at 0.
    float mem[kG + kB] = {};
    BufferAudio desc;
    // desc points into mem of the same object, so a Source must outlive its use by a matrix, and a
    // copy would still point at the memory of the first one.
    explicit Source(uint64_t kind)
    {
        desc.kind = kind;
        desc.data = mem + kG;
        desc.guard = kG;
        desc.length = kB;
    }
    // Block number n of a ramp that never repeats: sample i holds n + i / 100.
    void Bloc(int64_t n)
    {
        // Only the block is written. The guard of the source stays at 0, so the past samples a
        // test finds in an output guard can't have been copied from here.
        for (int64_t i = 0; i < kB; ++i)
            desc.data[i] = static_cast<float>(n) + static_cast<float>(i) / 100.0f;
    }
};

// A matrix with the one record used for all its messages. Fields set by one helper stay in p for
// the next, so each helper writes the fields its code needs before sending.
struct Banc
{
    std::unique_ptr<CMatrice> m = std::make_unique<CMatrice>();
    ParamMatrice p;
    Banc()
    {
        p.blockLength = kB;
        p.guardLength = kG;
        p.slotCount = 32;
        EXPECT_EQ(m->Init(&p, CMatrice::kIdBanque, 44100), 0);
    }
    // Channel and slot go through as given, with no clamping here, which lets the clamping test
    // send values outside the range.
    void Quantite(int64_t canal, int64_t slot, float q)
    {
        p.channel = canal;
        p.slot = slot;
        p.amount = q;
        m->Parametrage(&p, CMatrice::kCodeQuantite);
    }
    // p.channel is left as the last amount message set it, since the state is sent for a slot
    // alone.
    void Etat(int64_t slot, int64_t etat)
    {
        p.slot = slot;
        p.slotState = etat;
        m->Parametrage(&p, CMatrice::kCodeEtat);
    }
};
} // namespace

TEST(Matrice, WithoutAnInputTheOutputIsZeroWhateverTheAmount)
{
    for (float q : {0.0f, 1.0f, -2.5f, 7.0f})
    {
        // A new bench for each amount, so that a zero can't be left over from the case before.
        Banc b;
        const BufferAudio* out = b.m->GetAdrOutput(3, 0);
        b.Quantite(3, 0, q);
        b.m->Gestion();
        EXPECT_EQ(out->data[0], 0.0f) << q;
        EXPECT_EQ(out->data[-1], 0.0f) << q;
    }
}

TEST(Matrice, ControlInputGivesAOneValueOutput)
{
    Banc b;
    Source s(1);
    s.Bloc(0);
    // The rest of the ramp holds 0.01, 0.02 and so on, so a product of 0.2 can only come from
    // element 0.
    s.desc.data[0] = 0.8f;
    const BufferAudio* out = b.m->GetAdrOutput(2, 0);
    b.m->SetAdrBufferInput(2, &s.desc, 0);
    b.Quantite(2, 0, 0.25f);
    b.m->Gestion();
    EXPECT_EQ(out->data[0], 0.8f * 0.25f);
    EXPECT_EQ(out->data[-1], out->data[0]) << "first sample and the one before are equal";
    EXPECT_EQ(out->kind, 1u) << "the output takes the input's kind";
}

TEST(Matrice, AudioInputGivesAnAudioOutputWithAContinuousGuard)
{
    Banc b;
    Source s(0);
    const BufferAudio* out = b.m->GetAdrOutput(7, 0);
    b.m->SetAdrBufferInput(7, &s.desc, 0);
    b.Quantite(7, 0, 0.5f);
    // Four blocks in a row are needed because the guard of one block is checked against the end of
    // the one before.
    for (int64_t n = 0; n < 4; ++n)
    {
        s.Bloc(n);
        b.m->Gestion();
        for (int64_t i = 0; i < kB; ++i)
            ASSERT_EQ(out->data[i], s.desc.data[i] * 0.5f) << n << " " << i;
        // Block 0 has no predecessor and is left out. In block 1, element k = 0 is data[-9] and
        // must hold sample 35 of block 0: 0.5 * (0 + 0.35) = 0.175.
        for (int64_t k = 0; k < kG && n > 0; ++k)
            ASSERT_EQ(out->data[k - kG],
                      0.5f * (static_cast<float>(n - 1) + static_cast<float>(kB - kG + k) / 100.0f))
                << "guard element " << k << " holds the end of the previous block";
    }
    EXPECT_EQ(out->kind, 0u);
}

TEST(Matrice, NewAmountTakesFullEffectAtTheNextBlock)
{
    Banc b;
    Source s(1);
    s.desc.data[0] = 0.6f;
    const BufferAudio* out = b.m->GetAdrOutput(0, 0);
    b.m->SetAdrBufferInput(0, &s.desc, 0);
    b.m->Gestion();
    EXPECT_EQ(out->data[0], 0.6f) << "amounts start at 1";
    b.Quantite(0, 0, 0.5f);
    EXPECT_EQ(out->data[0], 0.6f) << "nothing moves before the block";
    b.m->Gestion();
    EXPECT_EQ(out->data[0], 0.3f);
    // The amount in use is read here, after Gestion. A test that looks before the block has run
    // reads GetQuantiteCible instead.
    EXPECT_EQ(b.m->GetQuantite(0, 0), 0.5f);
}

TEST(Matrice, SilentSlotsKeepTheirLastOutputButSlotZeroAlwaysRuns)
{
    Banc b;
    Source s(1);
    s.desc.data[0] = 1.0f;
    const BufferAudio* o0 = b.m->GetAdrOutput(4, 0);
    const BufferAudio* o5 = b.m->GetAdrOutput(4, 5);
    // Both slots get the same source and keep the starting amount of 1, so the difference in their
    // outputs comes from the slot alone.
    b.m->SetAdrBufferInput(4, &s.desc, 0);
    b.m->SetAdrBufferInput(4, &s.desc, 5);
    b.m->Gestion();
    EXPECT_EQ(o0->data[0], 1.0f) << "slot 0 runs while silent";
    EXPECT_EQ(o5->data[0], 0.0f) << "a silent slot is left alone";
    b.Etat(5, kEtatSonne);
    b.m->Gestion();
    EXPECT_EQ(o5->data[0], 1.0f);
    b.Etat(5, kEtatMuet);
    // The input changes while slot 5 is silent, so a kept output (1.0) can be told from a fresh
    // one (0.4).
    s.desc.data[0] = 0.4f;
    b.m->Gestion();
    EXPECT_EQ(o0->data[0], 0.4f);
    EXPECT_EQ(o5->data[0], 1.0f) << "the last output stays";
}

TEST(Matrice, ChannelsAndSlotsAreClamped)
{
    Banc b;
    const struct
    {
        // The pair sent, then the pair it must land on: channels are held to 0..19 and slots to
        // 0..31, each independently of the other. Channel 25 becomes 19 while its slot 3 stays 3.
        int64_t canal, slot, canalReel, slotReel;
    } cases[] = {{25, 3, 19, 3}, {-4, 3, 0, 3}, {6, 40, 6, 31}, {6, -1, 6, 0}, {100, 100, 19, 31}};
    Source s(1);
    for (const auto& c : cases)
    {
        b.Quantite(c.canal, c.slot, 0.125f);
        EXPECT_EQ(b.m->GetQuantiteCible(c.canalReel, c.slotReel), 0.125f) << c.canal << " " << c.slot;
        b.Quantite(c.canalReel, c.slotReel, 1.0f);
        // Equal addresses show that both pairs name one output, not two outputs with equal
        // contents.
        EXPECT_EQ(b.m->GetAdrOutput(c.canal, c.slot), b.m->GetAdrOutput(c.canalReel, c.slotReel));
        b.m->SetAdrBufferInput(c.canal, &s.desc, c.slot);
        EXPECT_EQ(b.m->GetInput(c.canalReel, c.slotReel), &s.desc);
        b.m->LibereAdrInput(c.canal, c.slot);
        EXPECT_EQ(b.m->GetInput(c.canalReel, c.slotReel), nullptr);
    }
}

TEST(Matrice, ChannelWithoutReadersClearsItsOutputsOnce)
{
    Banc b;
    Source s(1);
    s.desc.data[0] = 0.9f;
    const BufferAudio* out = b.m->GetAdrOutput(1, 0);
    // This reader sits on another slot of the same channel. Readers are counted per channel, so
    // slot 0 keeps being computed until this one is released too.
    b.m->GetAdrOutput(1, 8);
    b.m->SetAdrBufferInput(1, &s.desc, 0);
    b.Quantite(1, 0, 0.5f);
    b.m->Gestion();
    ASSERT_EQ(out->data[0], 0.45f);
    b.m->LibereAdrOutput(1, 0);
    b.m->Gestion();
    EXPECT_EQ(out->data[0], 0.45f) << "one reader is left";
    b.m->LibereAdrOutput(1, 8);
    b.m->LibereAdrOutput(1, 8); // a surplus release stays at 0
    EXPECT_EQ(b.m->GetNbrUsers(1), 0);
    b.m->Gestion();
    // Starting at -kG takes in the guard, so no past sample of the old signal is left for a later
    // reader.
    for (int64_t i = -kG; i < kB; ++i)
        ASSERT_EQ(out->data[i], 0.0f) << i;
    // Amount and input persist: a new reader gets the same product.
    b.m->GetAdrOutput(1, 0);
    b.m->Gestion();
    EXPECT_EQ(out->data[0], 0.45f);
}

// A gate record modulates by its gate word; a sync stream has no level and reads as 0. Neither
// has float data, which the matrix must not read.
TEST(Matrice, GateAndSyncInputsAreReadSafely)
{
    Banc b;
    // The gate arrays have the same guard-first layout as Source, and the data pointers are not
    // set.
    int64_t gate[kG + kB] = {};
    BufferAudio g;
    g.kind = 1;
    g.gate = gate + kG;
    g.elementKind = kElementGate;
    int64_t synchro[kG + kB] = {};
    BufferAudio y;
    y.gate = synchro + kG;
    y.elementKind = kElementSynchro;
    const BufferAudio* og = b.m->GetAdrOutput(0, 0);
    const BufferAudio* oy = b.m->GetAdrOutput(1, 0);
    b.m->SetAdrBufferInput(0, &g, 0);
    b.m->SetAdrBufferInput(1, &y, 0);
    b.Quantite(0, 0, 0.5f);
    g.gate[kGateOn] = 1;
    // Channel 1 keeps its starting amount of 1, so a sync word taken for a level would come out as
    // 12345 instead of 0.
    y.gate[0] = 12345;
    b.m->Gestion();
    EXPECT_EQ(og->data[0], 0.5f);
    EXPECT_EQ(oy->data[0], 0.0f);
    g.gate[kGateOn] = 0;
    b.m->Gestion();
    EXPECT_EQ(og->data[0], 0.0f);
}

TEST(Matrice, BlocksAllocateNothing)
{
    Banc b;
    Source s(0);
    s.Bloc(1);
    // Each channel is wired on each slot and all slots sound, so every block below computes the
    // full set of audio products.
    for (int64_t c = 0; c < CMatrice::kNbrCanaux; ++c)
        for (int64_t slot = 0; slot < kNbrVoies; ++slot)
        {
            b.m->GetAdrOutput(c, slot);
            b.m->SetAdrBufferInput(c, &s.desc, slot);
            b.Etat(slot, kEtatSonne);
        }
    // The count is taken after the wiring, so that anything allocated while connecting is left out
    // of the comparison.
    const int64_t avant = allocations::Total();
    for (int i = 0; i < 500; ++i)
        b.m->Gestion();
    EXPECT_EQ(allocations::Total(), avant);
}

// Inside the engine: velocity into matrix input 0 of position 2, matrix output 0 read by a voice
// LFO's amount cord; message 51 sets the amount of the position's four slots.
TEST(MatriceMoteur, RoutedThroughTheEngineWithItsAmountMessage)
{
    auto q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    const int64_t p = 2;
    ASSERT_EQ(q->ValideConnection(24, 102, p), 0);
    ASSERT_EQ(q->ValideConnection(32, 74, p), 0);
    CMatrice& m = CQuorTestAccess::Matrice(*q);
    EXPECT_EQ(m.GetNbrUsers(0), 4) << "the four slots of the position read channel 0";
    // Position 2 stands for slots 2, 10, 18 and 26; each must take the velocity of its own slot,
    // not that of the first card.
    for (int64_t c = 0; c < 4; ++c)
        EXPECT_EQ(m.GetInput(0, p + 8 * c), q->GetAdrOutput(CQuor::kSignalVelocite, p + 8 * c));

    // The record starts from its defaults and only the three fields this message needs are filled
    // in.
    ParamQuor msg;
    msg.position = p;
    msg.which = 0;
    msg.amount = 0.5f;
    q->Parametrage(&msg, kMsgMatrixAmount);
    // The targets are read because no block has run since the message.
    for (int64_t c = 0; c < 4; ++c)
        EXPECT_EQ(m.GetQuantiteCible(0, p + 8 * c), 0.5f) << c;
    EXPECT_EQ(m.GetQuantiteCible(0, p + 1), 1.0f) << "other positions keep theirs";

    // Slot 0 runs even when silent; write a velocity there and route position 0 as well.
    ASSERT_EQ(q->ValideConnection(24, 102, 0), 0);
    // No note has been played, so the velocity is written straight into the engine's own buffer.
    BufferAudio* vel = q->GetAdrOutput(CQuor::kSignalVelocite, 0);
    vel->data[0] = 0.7f;
    msg.position = 0;
    msg.amount = 0.25f;
    q->Parametrage(&msg, kMsgMatrixAmount);
    q->Synthese();
    EXPECT_EQ(m.GetAdrOutput(0, 0)->data[0], 0.7f * 0.25f);
    // The GetAdrOutput call in the check above counted as a reader; this release takes it back.
    m.LibereAdrOutput(0, 0);

    q->LibereConnectionEntree(102, -1, p);
    for (int64_t c = 0; c < 4; ++c)
        EXPECT_EQ(m.GetInput(0, p + 8 * c), nullptr);
}
