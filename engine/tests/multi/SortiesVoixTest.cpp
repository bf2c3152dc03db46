// The ten-output build's voice outputs: output 2 + p carries position p's slots (all four cards),
// dry, and an output the host leaves out still moves on with the others.
#include "FifoCommun.h"
#include "MoteurComplet.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

static_assert(kMultiSortie, "built into the ten-output engine's tests only");

TEST_F(Fifo, VoiceOutputCarriesItsSlotsAndTheFourCardsShareIt)
{
    SignalVoie(*q, 3, 0.2f, true);
    SignalVoie(*q, 3 + 8, 0.1f, true); // card 1 of position 3
    Sorties s(44);
    ASSERT_EQ(Tire(*q, s, 0, 44), 44);
    for (int64_t k = 0; k < 44; ++k)
    {
        ASSERT_NEAR(s.buf[2 + 3][k], SignalAttendu(0.2f, k) + SignalAttendu(0.1f, k), 1e-6f) << k;
        ASSERT_EQ(s.buf[2 + 2][k], 0.0f);
    }
}

TEST_F(Fifo, AbsentVoiceOutputStillAdvancesItsFifo)
{
    SignalVoie(*q, 3, 0.2f, true);
    SignalVoie(*q, 5, 0.4f, true);
    Sorties s(10);
    ASSERT_EQ(Tire(*q, s, 0, 10), 10);
    EXPECT_NEAR(s.buf[2 + 3][0], SignalAttendu(0.2f, 0), 1e-6f);

    Sorties trou(10, kSentinelle);
    trou.ptr[2 + 3] = nullptr;
    ASSERT_EQ(Tire(*q, trou, 0, 10), 10);
    for (int64_t k = 0; k < 10; ++k)
    {
        EXPECT_NEAR(trou.buf[2 + 5][k], SignalAttendu(0.4f, 10 + k), 1e-6f) << "other voices are delivered";
        EXPECT_NE(trou.buf[0][k], kSentinelle) << "the master is delivered";
        EXPECT_EQ(trou.buf[2 + 3][k], kSentinelle);
    }

    Sorties apres(10);
    ASSERT_EQ(Tire(*q, apres, 0, 10), 10);
    for (int64_t k = 0; k < 10; ++k)
        EXPECT_NEAR(apres.buf[2 + 3][k], SignalAttendu(0.2f, 20 + k), 1e-6f) << "no stale samples, " << k;
}

// Voice outputs are dry: with every slot sent through the ring bus, chorus and delay, the voice
// output of a position ends with its note while the master still carries the echoes.
TEST(MoteurComplet, VoiceOutputsCarryOnlyTheirPositionDry)
{
    auto q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    ReglageMoteur r(*q);
    r.Complet(1);
    const size_t fs = 44100;
    r.On(64, 110);
    const auto tenue = Rend(*q, static_cast<int64_t>(fs / 2));
    int64_t position = -1;
    for (int64_t p = 0; p < kNbrPositions; ++p)
        if (q->GetCarteActive(p) > 0)
            position = p;
    ASSERT_GE(position, 0);
    r.Off(64);
    const auto relache = Rend(*q, static_cast<int64_t>(fs));

    for (int64_t p = 0; p < kNbrPositions; ++p)
    {
        const float crete = MaxAbs(tenue[2 + p]);
        if (p == position)
            EXPECT_GT(crete, 1e-2f) << p;
        else
            EXPECT_EQ(crete, 0.0f) << p;
    }
    const size_t fin = relache[0].size() - fs / 10; // the last 100 ms
    EXPECT_EQ(MaxAbs(relache[2 + position], fin), 0.0f) << "the voice output ends with its note";
    EXPECT_GT(MaxAbs(relache[0], fin), 1e-3f) << "the master keeps the delay's echoes";
}
