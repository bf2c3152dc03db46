// The output FIFO: block rendering on demand, delivery to every output, adding, panic.
#include "Allocations.h"
#include "FifoCommun.h"
#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>


// Each case takes a new engine, so the FIFO starts empty. A request for 100 gets the 44 samples of
// one block and leaves 0. A request for 10 leaves 34 and sets the further flag to 1. Zero or
// negative requests deliver nothing and render nothing, as the fill stays 0.
TEST_F(Fifo, FirstRequestsFromAnEmptyFifo)
{
    const struct
    {
        int64_t wanted, got, fill, further;
    } cases[] = {{100, 44, 0, 0}, {10, 10, 34, 1}, {44, 44, 0, 0},
                 {1, 1, 43, 1},   {0, 0, 0, 0},    {-5, 0, 0, 0}};
    for (const auto& c : cases)
    {
        auto m = NouveauMoteur();
        Sorties s(200);
        // No case expects -1, so a flag left unwritten fails the check.
        int64_t encore = -1;
        EXPECT_EQ(Tire(*m, s, 0, c.wanted, &encore), c.got) << c.wanted;
        EXPECT_EQ(m->TestFifoSortie(), c.fill) << c.wanted;
        EXPECT_EQ(encore, c.further) << c.wanted;
    }
}

TEST_F(Fifo, HostBlockOfOneSampleRendersOneBlockEvery44Calls)
{
    Sorties s(1);
    int64_t blocs = 0;
    for (int i = 0; i < 3 * 44; ++i)
    {
        // Taking one sample lowers the fill, except when a block is rendered first: the fill then
        // rises from 0 to 43. Counting the rises therefore counts the blocks, 3 in 132 calls.
        const int64_t avant = q->TestFifoSortie();
        ASSERT_EQ(Tire(*q, s, 0, 1), 1);
        if (q->TestFifoSortie() > avant)
            ++blocs;
        ASSERT_LT(q->TestFifoSortie(), kB);
    }
    EXPECT_EQ(blocs, 3);
    EXPECT_EQ(q->TestFifoSortie(), 0);
}

TEST_F(Fifo, AnyRequestPatternDeliversTheSameSamples)
{
    SignalVoie(*q, 2, 0.25f, false); // through the ring bus, the clipper and the high-pass
    auto reference = NouveauMoteur();
    SignalVoie(*reference, 2, 0.25f, false);
    const int64_t total = 4000;
    const Sorties a = TireTout(*reference, total, {44});
    // Sizes below, at and above 44 make requests start and end inside blocks. Equality is exact
    // because a skipped or repeated sample could differ too little for a tolerance to catch.
    const Sorties b = TireTout(*q, total, {1, 7, 100, 13, 44, 90, 3, 61, 200});
    for (int64_t o = 0; o < 2; ++o)
        for (int64_t k = 0; k < total; ++k)
            ASSERT_EQ(a.buf[o][k], b.buf[o][k]) << "output " << o << " sample " << k;
    // Two silent engines would also compare equal, so the signal must be shown to be there.
    EXPECT_GT(MaxAbs(a.buf[0]), 0.01f);
}

TEST_F(Fifo, WritesStartAtTheOffset)
{
    SignalVoie(*q, 0, 0.5f, true);
    Sorties s(64, kSentinelle);
    // The 30 samples fill indices 20 to 49; both sides must keep the sentinel.
    ASSERT_EQ(Tire(*q, s, 20, 30), 30);
    for (int64_t k = 0; k < 20; ++k)
        EXPECT_EQ(s.buf[0][k], kSentinelle) << k;
    // Index 20 holds sample 0 of the block: 0.5 * 0.3536 * 0.5 is about 0.088.
    EXPECT_NEAR(s.buf[0][20], 0.5f * SignalAttendu(0.5f, 0), 5e-3f) << "pan 0.5 halves the dry signal";
    for (int64_t k = 50; k < 64; ++k)
        EXPECT_EQ(s.buf[0][k], kSentinelle) << k;
}

TEST_F(Fifo, AddVariantAddsToWhatTheOutputsHold)
{
    SignalVoie(*q, 4, 0.3f, true);
    auto reference = NouveauMoteur();
    SignalVoie(*reference, 4, 0.3f, true);
    for (int bloc = 0; bloc < 20; ++bloc)
    {
        // Both buffers are renewed on each pass, since the adding call would otherwise pile up on
        // earlier blocks.
        Sorties plein(50), ajout(50, 0.25f);
        // The counts carry the wanted size in and the delivered size out, so only the first n1
        // samples are compared.
        int64_t n1 = 50, n2 = 50, e1, e2;
        reference->SortieEchantillons(plein.ptr, 0, &n1, &e1);
        q->SortieEchantillonsAdd(ajout.ptr, 0, &n2, &e2);
        ASSERT_EQ(n1, n2);
        ASSERT_EQ(e1, e2);
        for (int64_t o = 0; o < 2 + CQuor::kNbrSortiesVoix; ++o)
            for (int64_t k = 0; k < n1; ++k)
                ASSERT_EQ(ajout.buf[o][k], 0.25f + plein.buf[o][k]) << o << " " << k;
    }
}

TEST_F(Fifo, StereoBuildWritesOnlyTheMasterPair)
{
    Sorties s(44, kSentinelle);
    ASSERT_EQ(Tire(*q, s, 0, 44), 44);
    EXPECT_NE(s.buf[0][0], kSentinelle);
    EXPECT_NE(s.buf[1][0], kSentinelle);
    for (int64_t o = 2; o < kSortiesMax; ++o)
    {
        // The voice outputs of this build are written with zeros; those beyond them must keep the
        // sentinel.
        const bool ecrite = o < 2 + CQuor::kNbrSortiesVoix;
        for (int64_t k = 0; k < 44; ++k)
            ASSERT_EQ(s.buf[o][k], ecrite ? 0.0f : kSentinelle) << "output " << o;
    }
}

TEST(FifoCanaux, ChannelCountOneWritesNoRightChannel)
{
    auto q = NouveauMoteur(44100.0f, 1);
    ASSERT_NE(q, nullptr);
    Sorties s(100, kSentinelle);
    // Five requests of 20 run past the end of a 44-sample block, so the right channel is checked
    // on leftovers as well as on a fresh render.
    for (int i = 0; i < 5; ++i)
        Tire(*q, s, 0, 20);
    EXPECT_NE(s.buf[0][0], kSentinelle);
    for (float v : s.buf[1])
        ASSERT_EQ(v, kSentinelle);
}

TEST_F(Fifo, AfterPanicOwedSamplesAreZerosAndTheNextBlockIsSilent)
{
    Sorties rodage(44);
    for (int i = 0; i < 1500; ++i) // let the effects-bus high-pass settle
        Tire(*q, rodage, 0, 44);
    SignalVoie(*q, 1, 0.5f, true);
    Sorties s(100);
    ASSERT_EQ(Tire(*q, s, 0, 10), 10);
    EXPECT_GT(std::fabs(s.buf[0][5]), 0.05f) << "the slot sounds before the panic";
    ASSERT_EQ(q->TestFifoSortie(), 34);

    q->PanicReStart();
    EXPECT_EQ(q->TestFifoSortie(), 34) << "the fill does not change";
    // The sentinel shows that the zeros were really written by the call.
    Sorties du(34, kSentinelle);
    ASSERT_EQ(Tire(*q, du, 0, 34), 34);
    for (int64_t o = 0; o < 2 + CQuor::kNbrSortiesVoix; ++o)
        for (int64_t k = 0; k < 34; ++k)
            ASSERT_EQ(du.buf[o][k], 0.0f) << "owed sample " << k << " of output " << o;

    Sorties suivant(44);
    ASSERT_EQ(Tire(*q, suivant, 0, 44), 44);
    EXPECT_EQ(CQuorTestAccess::EtatVoie(*q, 1), kEtatMuet);
    // The master pair may keep a tiny residue from the high-pass, while the voice outputs must be
    // exactly 0.
    for (int64_t o = 0; o < 2; ++o)
        EXPECT_LT(MaxAbs(suivant.buf[o]), 1e-6f) << "output " << o;
    for (int64_t o = 2; o < 2 + CQuor::kNbrSortiesVoix; ++o)
        EXPECT_EQ(MaxAbs(suivant.buf[o]), 0.0f);
}

TEST_F(Fifo, DeliveryAllocatesNothing)
{
    SignalVoie(*q, 6, 0.3f, false);
    Sorties s(256);
    const std::vector<int64_t> morceaux = {1, 44, 100, 7, 256, 30};
    // Everything the test itself allocates must exist before this count is taken.
    const int64_t avant = allocations::Total();
    for (int i = 0; i < 2000; ++i)
    {
        int64_t n = morceaux[static_cast<size_t>(i) % morceaux.size()], e;
        q->SortieEchantillons(s.ptr, 0, &n, &e);
        // The call before has overwritten n with its delivered count.
        n = 20;
        q->SortieEchantillonsAdd(s.ptr, 0, &n, &e);
    }
    EXPECT_EQ(allocations::Total(), avant);
}

// A stopped engine delivers silence for the whole request, whatever made it stop.
TEST(FifoArret, StoppedEngineDeliversSilenceForTheWholeRequest)
{
    struct Cas
    {
        const char* what;
        std::function<std::unique_ptr<CQuor>()> fabrique;
    };
    const Cas cas[] = {
        {"never initialised", [] { return std::make_unique<CQuor>(); }},
        {"after Fin",
         []
         {
             auto q = NouveauMoteur();
             q->Fin();
             return q;
         }},
        {"failed Init",
         []
         {
             auto q = std::make_unique<CQuor>();
             ParamQuor p;
             p.sampleRate = 44100.0f;
             p.count = 2;
             // The failure is armed once the engine exists and disarmed right after Init, so that
             // later allocations in the test succeed.
             allocations::EchecApres(40);
             EXPECT_EQ(q->Init(&p), 1);
             allocations::EchecApres(-1);
             return q;
         }},
    };
    for (const Cas& c : cas)
    {
        auto q = c.fabrique();
        EXPECT_FALSE(q->IsRunning()) << c.what;
        Sorties s(300, kSentinelle);
        // The flag starts at 5, a value neither outcome gives, so it must be written. Unlike a
        // running engine with an empty FIFO, a stopped one delivers all 300 samples in one call.
        int64_t n = 300, encore = 5;
        EXPECT_EQ(q->SortieEchantillons(s.ptr, 0, &n, &encore), 0);
        EXPECT_EQ(n, 300) << c.what;
        EXPECT_EQ(encore, 0) << c.what;
        for (int64_t o = 0; o < 2 + CQuor::kNbrSortiesVoix; ++o)
            for (float v : s.buf[o])
                ASSERT_EQ(v, 0.0f) << c.what << ", output " << o;

        // Starting from 0.5 tells adding silence apart from overwriting with zeros.
        Sorties a(50, 0.5f);
        n = 50;
        q->SortieEchantillonsAdd(a.ptr, 0, &n, &encore);
        EXPECT_EQ(n, 50);
        for (float v : a.buf[0])
            ASSERT_EQ(v, 0.5f) << c.what << ": adding silence leaves the output as it was";
    }
}
