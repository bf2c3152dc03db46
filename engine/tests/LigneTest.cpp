// The delay line read-outs and the table sine LFO used by the chorus and the delay.
#include "GestionFifo.h"
#include "LfoSin.h"

#include <gtest/gtest.h>

namespace
{
// At 1000 Hz a delay of k samples is k ms exactly.
constexpr float kFs = 1000.0f;
// The cast changes the type and nothing else: a sample count can stand for milliseconds because
// the test that uses it runs its line at kFs.
float Ms(int64_t echantillons)
{
    return static_cast<float>(echantillons);
}
} // namespace

TEST(GestionFifo, ReadOutsAtAWholeNumberOfSamples)
{
    CGestionFifo l;
    ASSERT_EQ(l.Init(kFs, 100.0f), 0);
    EXPECT_EQ(l.GetCapacite(), 9600);
    EXPECT_EQ(l.GetMode(), CGestionFifo::kLectureSpline);
    // Each sample holds its own rank, so the value read tells how far back the read went: 0 back
    // gives 100 and 10 back gives 90.
    for (int k = 1; k <= 100; ++k)
        l.EntreeFifo(static_cast<float>(k)); // newest is 100
    const struct
    {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"truncate, 0 back", l.SortieFifoTronc(0.0f), 100.0f},
        {"truncate, 10 back", l.SortieFifoTronc(Ms(10)), 90.0f},
        {"linear, 10 back", l.SortieFifoLineaire(Ms(10)), 90.0f},
        {"spline is minus the mean of two samples", l.SortieFifoSpline(Ms(10)), -(90.0f + 89.0f) / 2.0f},
    };
    // Exact comparison works because whole numbers and halves of this size have exact float forms;
    // the spline case is -(90 + 89) / 2 = -89.5.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(GestionFifo, ReadsStayInsideTheLineAndModeFollowsCode2)
{
    CGestionFifo l;
    ASSERT_EQ(l.Init(kFs, 10.0f), 0);
    for (int k = 0; k < 5000; ++k) // wraps the line several times
        l.EntreeFifo(1.0f);
    // The line holds 1 throughout, so a read that stays inside gives -(1 + 1) / 2 = -1.
    EXPECT_EQ(l.SortieFifoSpline(1e9f), -1.0f) << "a delay beyond the line is held at its end";
    EXPECT_EQ(l.SortieFifoLineaire(-5.0f), 1.0f);
    ParamGestionFifo p;
    p.mode = CGestionFifo::kLectureTronc;
    l.Parametrage(&p, CGestionFifo::kCodeMode);
    EXPECT_EQ(l.SortieFifo(1.0f), 1.0f);
    l.ReInitFifo();
    EXPECT_EQ(l.SortieFifo(1.0f), 0.0f);
}

TEST(LfoSin, PowerTableAndMinimumFrequency)
{
    CLfoSin lfo;
    ParamLfoSin p;
    p.sampleRate = 44100.0f;
    p.interval = 1;
    ASSERT_EQ(lfo.Init(&p, 0), 0);
    // The three points follow 4 to the power x: 0.25 at -1, 1 at 0 and 4 at 1.
    EXPECT_NEAR(lfo.SortiePuissance(-1.0f), 0.25f, 1e-6f);
    EXPECT_NEAR(lfo.SortiePuissance(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(lfo.SortiePuissance(1.0f), 4.0f, 1e-5f);
    EXPECT_NEAR(lfo.SortiePuissance(-3.0f), 0.25f, 1e-6f) << "held at the table start";
    p.frequency = 0.0f;
    lfo.Parametrage(&p, CLfoSin::kCodeFrequence);
    EXPECT_EQ(lfo.GetFrequence(), 1e-6f);
}

TEST(LfoSin, OneCyclePerSecondAtOneHertz)
{
    CLfoSin lfo;
    ParamLfoSin p;
    p.sampleRate = 1000.0f;
    p.interval = 1;
    ASSERT_EQ(lfo.Init(&p, 0), 0);
    p.frequency = 1.0f;
    lfo.Parametrage(&p, CLfoSin::kCodeFrequence);
    float v = 0.0f;
    // At 1000 samples per second and 1 Hz a cycle takes 1000 calls, so call 250 ends on the crest.
    for (int i = 0; i < 250; ++i)
        v = lfo.GestionLfo();
    EXPECT_NEAR(v, 1.0f, 1e-3f) << "a quarter period";
    // The phase carries on from the first loop, so these calls end at 750.
    for (int i = 0; i < 500; ++i)
        v = lfo.GestionLfo();
    EXPECT_NEAR(v, -1.0f, 1e-3f) << "three quarters";
}
