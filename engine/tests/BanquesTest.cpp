// The module protocol of the banks: block geometry, guards, cords, life cycle.
#include "Adsr.h"
#include "Chorus.h"
#include "Delai.h"
#include "Filtrage.h"
#include "Lfo.h"
#include "LfoPoly.h"
#include "Matrice.h"
#include "Oscillateur.h"
#include "RingMod.h"
#include "SuperMixe.h"
#include "Vca.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Both lengths are signed because the guard checks index backwards from the start of a block, as
// in d[k - kG]. Together they make the 53 elements that one slot takes.
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
constexpr long kFs = 44100;

// A record as the engine fills it: 32 slots, B 44, G 9.
template <class P> P Record(int64_t slots = 32, int64_t bloc = kB, int64_t garde = kG)
{
    // Fields not set here keep what default initialisation gives them, so a case adds only the
    // slot and state it needs.
    P p;
    p.slotCount = slots;
    p.blockLength = bloc;
    p.guardLength = garde;
    return p;
}

// What one Init left behind, reduced to values that compare alike for each bank type. The two
// descriptors are borrowed, so the owner handed out beside this struct has to stay alive while
// they are read.
struct Geometrie
{
    long rc;
    int64_t slots;
    const BufferAudio* d0;
    const BufferAudio* d1;
};

// The banks differ in record type and in the arguments of their output call. A row hides that
// behind one function, so a single test body serves them all.
struct CaseGeometrie
{
    const char* what;
    // With propre set the bank gets its own id, otherwise 0. The bank is handed to garde, because
    // the returned descriptors would outlive a bank that was local to the function.
    std::function<Geometrie(bool propre, std::shared_ptr<void>& garde)> init;
    int64_t slotsEtranger; // slot count with a foreign bank id
};

// Puts the bank on the heap and gives its ownership to garde. A shared_ptr<void> made from a
// shared_ptr<T> keeps the deleter for T, so the right destructor runs although the holder has lost
// the type. The raw pointer returned is valid only while garde, or a copy of it, holds the bank;
// storing another bank in garde releases the first.
template <class T> T* Nouveau(std::shared_ptr<void>& garde)
{
    auto p = std::make_shared<T>();
    garde = p;
    return p.get();
}

// Each row asks for 20 slots, which differs from the 1 or 32 expected under a foreign id. A bank
// that took the record without looking at the id would therefore show up in the slot count.
const CaseGeometrie kCasGeometrie[] = {
    {"envelopes",
     [](bool propre, std::shared_ptr<void>& g)
     {
         auto* b = Nouveau<CAdsr>(g);
         auto p = Record<ParamAdsr>(20, 32, 4);
         const long rc = b->Init(&p, propre ? CAdsr::kIdBanque : 0, kFs);
         // Slots 0 and 1 are both fetched so that the distance between their data pointers gives
         // the stride of the bank.
         return Geometrie{rc, b->GetNbrVoies(), b->GetAdrOutput(0), b->GetAdrOutput(1)};
     },
     1},
    {"amplifiers",
     [](bool propre, std::shared_ptr<void>& g)
     {
         auto* b = Nouveau<CVca>(g);
         auto p = Record<ParamVca>(20, 32, 4);
         const long rc = b->Init(&p, propre ? CVca::kIdBanque : 0, kFs);
         // The first argument picks the output and stays fixed; only the slot changes, otherwise
         // the pointer difference would not be the stride of one slot.
         return Geometrie{rc, b->GetNbrVoies(), b->GetAdrOutput(2, 0), b->GetAdrOutput(2, 1)};
     },
     1},
    {"mixer",
     [](bool propre, std::shared_ptr<void>& g)
     {
         auto* b = Nouveau<CSuperMixe>(g);
         auto p = Record<ParamSuperMixe>(20, 32, 4);
         const long rc = b->Init(&p, propre ? CSuperMixe::kIdBanque : 0, kFs);
         return Geometrie{rc, b->GetNbrVoies(), b->GetAdrOutput(3, 0), b->GetAdrOutput(3, 1)};
     },
     1},
    {"voice LFOs",
     [](bool propre, std::shared_ptr<void>& g)
     {
         auto* b = Nouveau<CLfoPoly>(g);
         auto p = Record<ParamLfoPoly>(20, 32, 4);
         const long rc = b->Init(&p, propre ? CLfoPoly::kIdBanque : 0, kFs);
         return Geometrie{rc, b->GetNbrVoies(), b->GetAdrOutput(73, 0), b->GetAdrOutput(73, 1)};
     },
     32},
    {"matrix",
     [](bool propre, std::shared_ptr<void>& g)
     {
         auto* b = Nouveau<CMatrice>(g);
         ParamMatrice p;
         p.slotCount = 20;
         p.blockLength = 32;
         p.guardLength = 4;
         const long rc = b->Init(&p, propre ? CMatrice::kIdBanque : 0, kFs);
         return Geometrie{rc, b->GetNbrVoies(), b->GetAdrOutput(4, 0), b->GetAdrOutput(4, 1)};
     },
     32},
};

class GeometrieBanque : public ::testing::TestWithParam<CaseGeometrie>
{
};
} // namespace

// Runs Init twice from the same record, on two separate banks. Under its own id the bank must show
// 20 slots, block 32 and guard 4; under id 0 the record's geometry must be ignored in favour of
// the default block, the default guard and the row's own slot count.
TEST_P(GeometrieBanque, OwnIdTakesTheRecordForeignIdTakesTheDefaults)
{
    const CaseGeometrie& c = GetParam();
    {
        // Declared ahead of the geometry and kept to the end of the scope, since g.d0 and g.d1 are
        // read through the bank it owns.
        std::shared_ptr<void> garde;
        const Geometrie g = c.init(true, garde);
        // A fatal check, because the lines below dereference descriptors that mean nothing after a
        // failed Init.
        ASSERT_EQ(g.rc, 0);
        EXPECT_EQ(g.slots, 20);
        EXPECT_EQ(g.d0->length, 32);
        EXPECT_EQ(g.d0->guard, 4);
        // The difference counts elements, not bytes: 4 of guard and 32 of block make 36, so
        // consecutive slots lie back to back with each guard in front of its block.
        EXPECT_EQ(g.d1->data - g.d0->data, 36) << "G + B elements per slot";
    }
    {
        std::shared_ptr<void> garde;
        const Geometrie g = c.init(false, garde);
        ASSERT_EQ(g.rc, 0);
        // Envelopes, amplifiers and mixer fall back to a single slot, voice LFOs and matrix to 32.
        EXPECT_EQ(g.slots, c.slotsEtranger);
        EXPECT_EQ(g.d0->length, kBlocDefaut);
        EXPECT_EQ(g.d0->guard, kGardeDefaut);
        EXPECT_EQ(g.d1->data - g.d0->data, kBlocDefaut + kGardeDefaut);
    }
}

INSTANTIATE_TEST_SUITE_P(Banques, GeometrieBanque, ::testing::ValuesIn(kCasGeometrie),
                         [](const auto& info)
                         {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "voice LFOs" has to become "voice_LFOs". Two
                             // rows that ended up with the same name would be rejected as well.
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// Here the id is 0 and the record still counts, unlike in the parameterised cases. A plain TEST
// can share the suite name because those cases run under the prefix Banques/ and so form a suite
// of their own.
TEST(GeometrieBanque, FilterAlwaysReadsTheRecordAndRefusesABadOne)
{
    CFiltrage f;
    auto p = Record<ParamFiltrage>(20, 32, 4);
    ASSERT_EQ(f.Init(&p, 0, kFs), 0);
    EXPECT_EQ(f.GetNbrVoies(), 20);
    EXPECT_EQ(f.GetAdrOutput(0)->length, 32);
    EXPECT_EQ(f.GetAdrOutput(0)->guard, 4);
    // Only the block length is bad: 32 slots and guard 9 are the values of the default record. The
    // refusal, a return of 1, therefore comes from the block of 0. This Init also runs on a bank
    // that is already initialised.
    auto mauvais = Record<ParamFiltrage>(32, 0, 9);
    EXPECT_EQ(f.Init(&mauvais, 2, kFs), 1);
}

// The record carries only a slot count, so block and guard come from the bank. The block is 44 at
// each of the five rates, while the guard drops from 9 to 5 somewhere above 48000 and at or below
// 96000.
TEST(GeometrieBanque, OscillatorSetsBlockAndGuardFromItsRate)
{
    const struct
    {
        long fs;
        int64_t garde;
    } cases[] = {{22050, 9}, {44100, 9}, {48000, 9}, {96000, 5}, {192000, 5}};
    for (const auto& c : cases)
    {
        auto o = std::make_unique<COscillateur>();
        ParamOscillateur p;
        p.slotCount = 32;
        ASSERT_EQ(o->Init(&p, c.fs, 1), 0);
        EXPECT_EQ(o->GetNbrEchSynthese(), 44) << c.fs;
        EXPECT_EQ(o->GetNbrEchGarde(), c.garde) << c.fs;
        // This matters for the first three rows. An Init at 96000 gives a guard of 5, yet a bank
        // initialised at 44100 must keep 9 after this call: the guard is settled by Init, not by
        // the current rate.
        o->ChgtFreq(96000.0f);
        EXPECT_EQ(o->GetNbrEchGarde(), c.garde) << "a rate change keeps the guard";
        // Without a table in the record the bank builds a pure sine of its own.
        ASSERT_NE(o->GetAdrSinus(), nullptr);
        EXPECT_EQ(o->GetTailleSinus(), 8192);
        // Index 2048 is a quarter of the 8192 steps, where a sine reaches its peak of 1.
        EXPECT_NEAR(o->GetAdrSinus()[2048], 1.0f, 1e-7f);
        // The table holds 8193 values. The last repeats the first, which lets a reader interpolate
        // between 8191 and 8192 without wrapping the index.
        EXPECT_EQ(o->GetAdrSinus()[8192], o->GetAdrSinus()[0]);
    }
}

// --- Guards: every producer moves the last G elements of a block in front of the next one.

namespace
{
// The returned pointer is the start of the block, so the guard lies at indices -9 to -1. The
// renderer captures a raw bank pointer and may only be called while the shared_ptr filled by
// prepare is alive.
struct CaseGarde
{
    const char* what;
    // Builds the bank (B 44, G 9), makes slot 5 sound, returns slot 5's block and its renderer.
    std::function<float*(std::shared_ptr<void>&, std::function<void()>&)> prepare;
};

// Not slot 0, so a bank that served only its first slot would fail.
constexpr int64_t kSlot = 5;
// Silent input for the filter and amplifier rows. The data pointer starts 9 elements into the
// array, so indices -9 to 43 fall on elements 0 to 52 of the 64 and a reader may look back over a
// full guard.
const BufferAudio kSource = []
{
    // Static, because the descriptor keeps a pointer into it after the lambda has returned.
    static float donnees[64] = {};
    BufferAudio b;
    b.data = donnees + 9;
    b.guard = 9;
    b.length = 44;
    return b;
}();

// The rows share one order: Init, then the output and any input, then the slot is made to sound,
// and last the render call is handed back without being run. The test needs that gap to write its
// own pattern into the block first.
const CaseGarde kCasGarde[] = {
    {"oscillator main output",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* o = Nouveau<COscillateur>(g);
         ParamOscillateur p;
         p.slotCount = 32;
         o->Init(&p, kFs, 1);
         float* d = o->GetAdrOutput(COscillateur::kSortiePrincipale, kSlot)->data;
         // The record used for Init is reused as a message: it names slot and state, and the code
         // given to Parametrage says what the message is about.
         p.slot = kSlot;
         p.slotState = kEtatSonne;
         o->Parametrage(&p, COscillateur::kCodeEtat);
         rendu = [o] { o->Synthese(); };
         return d;
     }},
    {"oscillator sine output",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* o = Nouveau<COscillateur>(g);
         ParamOscillateur p;
         p.slotCount = 32;
         o->Init(&p, kFs, 2);
         float* d = o->GetAdrOutput(COscillateur::kSortieSinus, kSlot)->data;
         p.slot = kSlot;
         p.slotState = kEtatSonne;
         o->Parametrage(&p, COscillateur::kCodeEtat);
         rendu = [o] { o->Synthese(); };
         return d;
     }},
    {"filter",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* f = Nouveau<CFiltrage>(g);
         auto p = Record<ParamFiltrage>();
         f->Init(&p, 2, kFs);
         float* d = f->GetAdrOutput(kSlot)->data;
         f->SetAdrBufferInput(&kSource, kSlot);
         p.slot = kSlot;
         p.slotState = kEtatSonne;
         f->Parametrage(&p, CFiltrage::kCodeEtat);
         rendu = [f] { f->Filtrage(); };
         return d;
     }},
    {"envelope",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* e = Nouveau<CAdsr>(g);
         auto p = Record<ParamAdsr>();
         e->Init(&p, CAdsr::kIdBanque, kFs);
         // For the envelopes, fetching an output is more than a lookup: it makes the bank active.
         // IdleBankReportsFinishedStateForEverySlot below relies on the same effect.
         float* d = e->GetAdrOutput(kSlot)->data;
         e->NoteOn(kSlot);
         rendu = [e] { e->GestionAdsr(); };
         return d;
     }},
    {"mixer",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* m = Nouveau<CSuperMixe>(g);
         auto p = Record<ParamSuperMixe>();
         m->Init(&p, CSuperMixe::kIdBanque, kFs);
         float* d = m->GetAdrOutput(0, kSlot)->data;
         p.slot = kSlot;
         p.slotState = kEtatSonne;
         m->Parametrage(&p, CSuperMixe::kCodeEtat);
         rendu = [m] { m->GestionSuperMixe(); };
         return d;
     }},
    {"amplifier",
     [](std::shared_ptr<void>& g, std::function<void()>& rendu)
     {
         auto* v = Nouveau<CVca>(g);
         auto p = Record<ParamVca>();
         v->Init(&p, CVca::kIdBanque, kFs);
         v->SetAdrBufferInput(CVca::kEntreeAudio, &kSource, kSlot);
         float* d = v->GetAdrOutput(2, kSlot)->data;
         p.slot = kSlot;
         p.slotState = kEtatSonne;
         v->Parametrage(&p, CVca::kCodeEtat);
         // Static, because the renderer reads it after prepare has returned; that is also why the
         // lambda needs no capture for it. It has as many entries as the record has slots.
         static const uint8_t departs[32] = {};
         rendu = [v] { v->GestionVca(departs); };
         return d;
     }},
};

class GardeBanque : public ::testing::TestWithParam<CaseGarde>
{
};
} // namespace

// Writes 1 to 44 into the block as if an earlier render had left them, then renders once. Guard
// element k must hold 44 - 9 + k + 1, so 36 for k = 0 and 44 for k = 8. The move has to come
// before the new samples are written: done afterwards, the guard would receive near-silence
// instead of 36 to 44.
TEST_P(GardeBanque, BufferHolds53ElementsAndTheGuardTheEndOfThePreviousBlock)
{
    std::shared_ptr<void> garde;
    std::function<void()> rendu;
    float* d = GetParam().prepare(garde, rendu);
    ASSERT_NE(d, nullptr);
    for (int64_t k = 0; k < kB; ++k)
        d[k] = static_cast<float>(k + 1);
    rendu();
    for (int64_t k = 0; k < kG; ++k)
        EXPECT_EQ(d[k - kG], static_cast<float>(kB - kG + k + 1)) << "guard element " << k;
    for (int64_t k = 0; k < kB; ++k)
        EXPECT_NEAR(d[k], 0.0f, 1e-4f) << "no synthesis in this block: silence (or the first steps of the "
                                          "sine of a slot left at 0 Hz), sample " << k;
}

INSTANTIATE_TEST_SUITE_P(Banques, GardeBanque, ::testing::ValuesIn(kCasGarde),
                         [](const auto& info)
                         {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// Sync values are whole numbers in gate, with data left null, so the float rows above cannot cover
// this output. The same 1 to 44 pattern is used, and the rendered block must start with the mute
// value rather than a sync position.
TEST(GardeBanque, SyncStreamKeepsItsGuardAndReportsNoOscillation)
{
    auto o = std::make_unique<COscillateur>();
    ParamOscillateur p;
    p.slotCount = 32;
    ASSERT_EQ(o->Init(&p, kFs, 1), 0);
    // This is the only request for the output in the test, so the single LibereAdrOutput below
    // releases its last user.
    BufferAudio* s = o->GetAdrOutput(COscillateur::kSortieSynchro, kSlot);
    EXPECT_EQ(s->elementKind, kElementSynchro);
    EXPECT_EQ(s->data, nullptr);
    ASSERT_NE(s->gate, nullptr);
    EXPECT_EQ(s->gate[-kG], kSynchroMuette) << "a fresh sync buffer is filled with -300000";
    p.slot = kSlot;
    p.slotState = kEtatSonne;
    o->Parametrage(&p, COscillateur::kCodeEtat);
    for (int64_t k = 0; k < kB; ++k)
        s->gate[k] = k + 1;
    o->Synthese();
    for (int64_t k = 0; k < kG; ++k)
        EXPECT_EQ(s->gate[k - kG], kB - kG + k + 1);
    EXPECT_EQ(s->gate[0], kSynchroMuette);
    // Releasing the last user refills the whole buffer with -300000.
    s->gate[3] = 77;
    o->LibereAdrOutput(COscillateur::kSortieSynchro, kSlot);
    // Starts at -9 so that the guard is checked along with the block, 53 elements in all. The
    // descriptor is still read after its release.
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(s->gate[k], kSynchroMuette) << k;
}

// --- Cords: six per input, a seventh is refused, freeing an id frees all its cords.

namespace
{
// Binding returns 0 when the cord is taken and 1 when it is refused. Method names and argument
// lists vary between banks, so a row reduces them to bind by id and free by id, with slot and
// input kind fixed inside.
struct CaseCordons
{
    const char* what;
    std::function<void(std::shared_ptr<void>&, std::function<long(const BufferAudio*, int64_t)>&,
                       std::function<void(int64_t)>&)>
        prepare;
};

// The arguments init, lier and liberer are pasted in as code, so they can use b, and the last two
// also id. The preprocessor splits arguments at commas outside parentheses, which is why a row
// joins its declaration and its Init call with a semicolon. The record declared by init is gone
// once prepare returns; the two stored lambdas capture only b.
#define CAS_CORDONS(nom, Classe, init, lier, liberer)                                                        \
    {                                                                                                        \
        nom, [](std::shared_ptr<void>& g, std::function<long(const BufferAudio*, int64_t)>& lie,             \
                std::function<void(int64_t)>& libere)                                                        \
        {                                                                                                    \
            auto* b = Nouveau<Classe>(g);                                                                    \
            init;                                                                                            \
            lie = [b](const BufferAudio* src, int64_t id) { return lier; };                                  \
            libere = [b](int64_t id) { liberer; };                                                           \
        }                                                                                                    \
    }

// Within a row the number of the input kind must be the same for binding and freeing. If they
// differed, freeing would make no room on the input under test and the later binds would be
// refused.
const CaseCordons kCasCordons[] = {
    CAS_CORDONS("oscillator pitch cords", COscillateur, ParamOscillateur p;
                b->Init(&p, kFs, 1), b->SetAdrBufferModulation(11, src, kSlot, id),
                b->LibereAdrInput(11, kSlot, id)),
    CAS_CORDONS("oscillator width cords", COscillateur, ParamOscillateur p;
                b->Init(&p, kFs, 1), b->SetAdrBufferModulation(14, src, kSlot, id),
                b->LibereAdrInput(14, kSlot, id)),
    CAS_CORDONS("oscillator noise cords", COscillateur, ParamOscillateur p;
                b->Init(&p, kFs, 1), b->SetAdrBufferModulation(15, src, kSlot, id),
                b->LibereAdrInput(15, kSlot, id)),
    CAS_CORDONS("filter cutoff cords", CFiltrage, auto p = Record<ParamFiltrage>();
                b->Init(&p, 2, kFs), b->SetAdrBufferModulation(20, src, kSlot, id),
                b->LibereAdrInput(20, kSlot, id)),
    CAS_CORDONS("filter resonance cords", CFiltrage, auto p = Record<ParamFiltrage>();
                b->Init(&p, 2, kFs), b->SetAdrBufferModulation(21, src, kSlot, id),
                b->LibereAdrInput(21, kSlot, id)),
    CAS_CORDONS("envelope initial level", CAdsr, auto p = Record<ParamAdsr>();
                b->Init(&p, 52, kFs), b->SetAdrModulation(2, src, kSlot, id),
                b->LibereAdrModulation(2, kSlot, id)),
    CAS_CORDONS("envelope attack time", CAdsr, auto p = Record<ParamAdsr>();
                b->Init(&p, 52, kFs), b->SetAdrModulation(4, src, kSlot, id),
                b->LibereAdrModulation(4, kSlot, id)),
    CAS_CORDONS("envelope release time", CAdsr, auto p = Record<ParamAdsr>();
                b->Init(&p, 52, kFs), b->SetAdrModulation(6, src, kSlot, id),
                b->LibereAdrModulation(6, kSlot, id)),
    CAS_CORDONS("mixer channel cords", CSuperMixe, auto p = Record<ParamSuperMixe>();
                b->Init(&p, 116, kFs), b->SetAdrBufferModulation(2, src, kSlot, id),
                b->LibereAdrMod(2, kSlot, id)),
    CAS_CORDONS("amplifier gain cords", CVca, auto p = Record<ParamVca>();
                b->Init(&p, 100, kFs), b->SetAdrModulation(3, src, kSlot, id),
                b->LibereAdrModulation(3, kSlot, id)),
    CAS_CORDONS("voice LFO rate cords", CLfoPoly, auto p = Record<ParamLfoPoly>();
                b->Init(&p, 5, kFs), b->SetAdrBufferModulation(80, src, kSlot, id),
                b->LibereAdrInputMod(80, kSlot, id)),
    CAS_CORDONS("voice LFO amount cords", CLfoPoly, auto p = Record<ParamLfoPoly>();
                b->Init(&p, 5, kFs), b->SetAdrBufferModulation(81, src, kSlot, id),
                b->LibereAdrInputMod(81, kSlot, id)),
};
#undef CAS_CORDONS

class CordonsBanque : public ::testing::TestWithParam<CaseCordons>
{
};
} // namespace

// Ids 7, 7, 1, 2, 3 and 4 fill the six places, so id 9 is refused. Freeing 7 must open exactly two
// places, taken by 10 and 11; the refusal of 12 then proves that ids 1 to 4 kept theirs.
TEST_P(CordonsBanque, SeventhCordFailsAndFreeingAnIdFreesEveryCordWithIt)
{
    std::shared_ptr<void> garde;
    std::function<long(const BufferAudio*, int64_t)> lie;
    std::function<void(int64_t)> libere;
    GetParam().prepare(garde, lie, libere);
    // The buffers stay empty: nothing is rendered here, they only serve as distinct sources.
    BufferAudio sources[8];

    EXPECT_EQ(lie(&sources[0], 7), 0);
    EXPECT_EQ(lie(&sources[1], 7), 0) << "the same id may be bound twice";
    for (int64_t id = 1; id <= 4; ++id)
        EXPECT_EQ(lie(&sources[1 + id], id), 0);
    EXPECT_EQ(lie(&sources[6], 9), 1) << "a seventh cord is refused";

    libere(7); // frees both cords of id 7, and only those
    EXPECT_EQ(lie(&sources[6], 10), 0);
    EXPECT_EQ(lie(&sources[7], 11), 0);
    EXPECT_EQ(lie(&sources[0], 12), 1);

    libere(3);
    // The place of id 3 has just been freed, so this refusal is due to the null source and not to
    // a full input. The next bind succeeds only if the failed one used up no place.
    EXPECT_EQ(lie(nullptr, 13), 1) << "a cord without a source binds nothing";
    EXPECT_EQ(lie(&sources[0], 13), 0);
}

INSTANTIATE_TEST_SUITE_P(Banques, CordonsBanque, ::testing::ValuesIn(kCasCordons),
                         [](const auto& info)
                         {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

// A real source is passed each time, so a return of 1 can only come from the input kind. Some
// refused numbers are valid elsewhere: the amplifier has an output 2 but takes its gain cords on
// 3.
TEST(CordonsBanque, UnknownInputKindsAreRefused)
{
    BufferAudio src;
    auto o = std::make_unique<COscillateur>();
    ParamOscillateur po;
    o->Init(&po, kFs, 1);
    EXPECT_EQ(o->SetAdrBufferModulation(8, &src, 0, 1), 1);
    auto e = std::make_unique<CAdsr>();
    auto pe = Record<ParamAdsr>();
    e->Init(&pe, 52, kFs);
    // Kinds 1 and 7 lie just outside the range from which the cord table takes 2, 4 and 6.
    EXPECT_EQ(e->SetAdrModulation(1, &src, 0, 1), 1);
    EXPECT_EQ(e->SetAdrModulation(7, &src, 0, 1), 1);
    auto v = std::make_unique<CVca>();
    auto pv = Record<ParamVca>();
    v->Init(&pv, 100, kFs);
    EXPECT_EQ(v->SetAdrModulation(2, &src, 0, 1), 1);
    auto f = std::make_unique<CFiltrage>();
    auto pf = Record<ParamFiltrage>();
    f->Init(&pf, 2, kFs);
    EXPECT_EQ(f->SetAdrBufferModulation(23, &src, 0, 1), 1)
        << "the audio input binds through SetAdrBufferInput";
    CLfo l;
    ParamLfo pl;
    l.Init(&pl, 0, kFs);
    // The voice LFO bank accepts cords on both 80 and 81; the single LFO accepts 80 and refuses
    // 81.
    EXPECT_EQ(l.SetAdrBufferModulation(81, &src, 0, 1), 1);
    EXPECT_EQ(l.SetAdrBufferModulation(80, &src, 0, 1), 0);
}

// Both binds use the same input, slot and id, and only the element kind differs. The kind matters
// because a sync stream has its values in gate: read as an audio buffer it would offer a null data
// pointer, and the reverse holds for audio.
TEST(CordonsBanque, OscillatorSyncInputTakesOnlyASyncStream)
{
    auto o = std::make_unique<COscillateur>();
    ParamOscillateur p;
    ASSERT_EQ(o->Init(&p, kFs, 1), 0);
    BufferAudio audio; // element kind 0
    EXPECT_EQ(o->SetAdrBufferModulation(COscillateur::kEntreeSynchro, &audio, 0, 5), 1);
    BufferAudio synchro;
    synchro.elementKind = kElementSynchro;
    EXPECT_EQ(o->SetAdrBufferModulation(COscillateur::kEntreeSynchro, &synchro, 0, 5), 0);
}

// --- Envelope states as the block render reads them.

TEST(EnveloppeBanque, IdleBankReportsFinishedStateForEverySlot)
{
    CAdsr e;
    auto p = Record<ParamAdsr>();
    ASSERT_EQ(e.Init(&p, CAdsr::kIdBanque, kFs), 0);
    // The note is kept although the bank is inactive: it becomes visible as a requested attack
    // once an output is taken below.
    e.NoteOn(3);
    EXPECT_EQ(e.SortieEtat(3), CAdsr::kEtatRepos)
        << "an inactive bank reads finished whatever its slots hold";
    e.GetAdrOutput(3);
    EXPECT_EQ(e.SortieEtat(3), CAdsr::kEtatAttaqueDemandee);
    // The neighbouring slot received no note, so activating the bank must not disturb it.
    EXPECT_EQ(e.SortieEtat(4), CAdsr::kEtatRepos);
    p.slot = 3;
    e.Parametrage(&p, CAdsr::kCodeRepos);
    EXPECT_EQ(e.SortieEtat(3), CAdsr::kEtatRepos);
    e.NoteOff(3);
    e.FinRelease(3);
    EXPECT_EQ(e.SortieEtat(3), CAdsr::kEtatReleaseRapide);
    e.LibereAdrOutput(3);
    e.LibereAdrOutput(3); // a surplus release leaves the bank inactive
    EXPECT_EQ(e.SortieEtat(3), CAdsr::kEtatRepos);
    // Guards the count of users. Had the surplus release taken it to -1, this request would only
    // bring it back to 0 and the bank would stay off.
    e.GetAdrOutput(3);
    EXPECT_EQ(e.OnOff(), 1);
}

// --- Life cycle: Fin twice, and no rendering from released buffers.

namespace
{
// A row carries a whole scenario with its own checks. A fatal ASSERT returns from the function it
// stands in, so run must return void, and a failure there ends only that scenario.
struct CaseFin
{
    const char* what;
    std::function<void()> run;
};

const CaseFin kCasFin[] = {
    {"oscillator",
     []
     {
         auto b = std::make_unique<COscillateur>();
         ParamOscillateur p;
         ASSERT_EQ(b->Init(&p, kFs, 1), 0);
         // Gives the bank a user before Fin, so the render below cannot be skipped merely because
         // nobody ever asked for an output.
         b->GetAdrOutput(6, 0);
         b->Fin();
         b->Fin();
         b->Synthese();
         // The descriptor is still dereferenced after Fin, so the call must return a valid one
         // whose data is null.
         EXPECT_EQ(b->GetAdrOutput(6, 0)->data, nullptr);
         ASSERT_EQ(b->Init(&p, kFs, 1), 0) << "a bank can be initialised again after Fin";
     }},
    {"filter",
     []
     {
         auto b = std::make_unique<CFiltrage>();
         auto p = Record<ParamFiltrage>();
         ASSERT_EQ(b->Init(&p, 2, kFs), 0);
         b->Fin();
         b->Fin();
         b->Filtrage();
         EXPECT_EQ(b->GetAdrOutput(0)->data, nullptr);
     }},
    {"envelopes",
     []
     {
         auto b = std::make_unique<CAdsr>();
         auto p = Record<ParamAdsr>();
         ASSERT_EQ(b->Init(&p, 52, kFs), 0);
         b->Fin();
         b->Fin();
         b->GestionAdsr();
     }},
    {"mixer",
     []
     {
         auto b = std::make_unique<CSuperMixe>();
         auto p = Record<ParamSuperMixe>();
         ASSERT_EQ(b->Init(&p, 116, kFs), 0);
         b->GetAdrOutput(0, 0);
         b->Fin();
         b->Fin();
         b->GestionSuperMixe();
     }},
    {"amplifiers",
     []
     {
         auto b = std::make_unique<CVca>();
         auto p = Record<ParamVca>();
         ASSERT_EQ(b->Init(&p, 100, kFs), 0);
         b->Fin();
         b->Fin();
         // Null can stand in for the array here because the call has to return before it reads any
         // entry.
         b->GestionVca(nullptr);
     }},
    {"LFOs",
     []
     {
         auto b = std::make_unique<CLfoPoly>();
         auto p = Record<ParamLfoPoly>();
         ASSERT_EQ(b->Init(&p, 5, kFs), 0);
         b->GetAdrOutput(73, 0);
         b->Fin();
         b->Fin();
         b->GestionLfo();
         b->ResetRetrigg();
         CLfo l;
         ParamLfo pl;
         // The refused Init is followed by a successful one on the same object, so a refusal must
         // leave the LFO fit for another attempt.
         ASSERT_EQ(l.Init(&pl, 5, kFs), 1) << "mode 5 needs a valid block in the record";
         ASSERT_EQ(l.Init(&pl, 0, kFs), 0);
         l.GetAdrOutput(73);
         l.Fin();
         l.Fin();
         l.GestionLfo();
         l.ResetRetrigg();
     }},
    {"matrix",
     []
     {
         auto b = std::make_unique<CMatrice>();
         ParamMatrice p;
         ASSERT_EQ(b->Init(&p, 0, kFs), 0);
         b->GetAdrOutput(0, 0);
         b->Fin();
         b->Fin();
         b->Gestion();
     }},
    {"effects",
     []
     {
         // One element more than the tableLength of 8192 given below, for the closing sample.
         // Zeros are enough since the chorus renders nothing here.
         static float table[8193] = {};
         CRingMod r;
         ParamRingMod pr;
         pr.sampleRate = 44100.0f;
         pr.blockLength = 44;
         ASSERT_EQ(r.Init(&pr), 0);
         r.Fin();
         r.Fin();
         auto c = std::make_unique<CChorus>();
         ParamChorus pc;
         pc.sampleRate = 44100.0f;
         pc.table = table;
         pc.tableLength = 8192;
         ASSERT_EQ(c->Init(&pc), 0);
         c->Fin();
         c->Fin();
         auto d = std::make_unique<CDelai>();
         ASSERT_EQ(d->Init(kFs), 0);
         d->Fin();
         d->Fin();
         // The delay has no block call in this row; resetting it is what must cope with lines
         // already released.
         d->ReInitDelai();
     }},
};

class FinBanque : public ::testing::TestWithParam<CaseFin>
{
};
} // namespace

// The checks sit in the rows. Where a row expects nothing after Fin, as for the envelopes and the
// mixer, coming back from the block call is itself the check.
TEST_P(FinBanque, FinTwiceIsSafeAndTheBlockCallAfterwardsDoesNothing)
{
    GetParam().run();
}

// Names are used as they stand, so a new row must have a name without spaces.
INSTANTIATE_TEST_SUITE_P(Banques, FinBanque, ::testing::ValuesIn(kCasFin),
                         [](const auto& info) { return std::string(info.param.what); });
