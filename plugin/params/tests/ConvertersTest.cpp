// Converter values at the documented points, segment joins, and NaN / infinite / out-of-range inputs.
#include "ParamConverters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quorx::params;

namespace
{

// Checks the parameter converters in two ways. Two tables pair inputs with expected results, one
// for converters that return float and one for those that return long, and the first test walks
// both. The second test sweeps float converters over special values and a fine grid, checking that
// results are finite and within a stated range. Converters are held as plain function pointers so
// that one loop can serve them all, and each entry's text labels its failures. The tables are
// constant and the tests share no changing state, so they can run in any order.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Used with both signs to show that inputs are limited before the arithmetic; otherwise an
// infinite input could give an infinite or NaN result.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Relative, so it scales with the result: 20000 may be off by 0.04, and 1 by 0.000002.
constexpr float kRel = 2e-6f; // float rounding of one interpolation step

// Rows fill this struct by position, so a change in field order means changing every row.
struct FloatCase
{
    const char* what;
    // A pointer of this type takes one argument, so a converter with more parameters needs a
    // wrapper such as GainModul.
    float (*convert)(float);
    float input;
    float expected;
};

float GainModul(float x)
{
    // Fixes the second argument at 0 so that the converter fits the tables' pointer type.
    return ParamToGainModul(x, 0);
}

const FloatCase kFloatCases[] = {
    // Breakpoint curves: ends, guards and interpolation.
    {"Freq at 1 is the last point", ParamToFreq, 1.0f, 20000.0f},
    {"Freq above 1", ParamToFreq, 7.0f, 20000.0f},
    {"Freq below 0", ParamToFreq, -1.0f, 20.0f},
    {"Freq at 0.55 between 350 and 500", ParamToFreq, 0.55f, 425.0f},
    {"Freq join at 0.1", ParamToFreq, 0.1f, 35.0f},
    {"Freq join at 0.9", ParamToFreq, 0.9f, 6200.0f},
    {"Freq NaN reads as 0", ParamToFreq, kNaN, 20.0f},
    {"Freq +inf", ParamToFreq, kInf, 20000.0f},
    {"Freq -inf", ParamToFreq, -kInf, 20.0f},
    {"Release at 1", ParamToMilliSecRelease, 1.0f, 30000.0f},
    {"Decay below 0", ParamToMilliSecDecay, -0.1f, 4.0f},
    {"Attaque join at 0.9", ParamToMilliSecAttaque, 0.9f, 5000.0f},
    {"Sustain at 1", ParamToMilliSecSustain, 1.0f, 50000.0f},
    {"Port at 0.35", ParamToMilliSecPort, 0.35f, 75.0f},
    {"VolGen join at 0.75", ParamToVolGen, 0.75f, 1.0f},
    {"VolGen at 1", ParamToVolGen, 1.0f, 3.0f},
    {"VolGen between 0.5 and 0.75", ParamToVolGen, 0.625f, 0.75f},
    {"VolNoise centre", ParamToVolNoise, 0.5f, 1.0f},
    {"VolVcf centre", ParamToVolVcf, 0.5f, 0.46f},
    {"VolVca centre", ParamToVolVca, 0.5f, 0.275f},
    {"VolSinus at 1", ParamToVolSinus, 1.0f, 2.56f},
    {"Width at 1", ParamToWidth, 1.0f, 0.1f},
    {"Width below 0", ParamToWidth, -3.0f, 0.48f},
    {"AmountPwm join at 0.6", ParamToAmountPwm, 0.6f, 0.5f},
    {"LfoSpeed centre", ParamToLfoSpeed, 0.5f, 2.5f},
    {"FreqVib at 1", ParamToFreqVib, 1.0f, 60.0f},
    {"VibAmount join at 0.8", ParamToVibAmount, 0.8f, 0.5f},
    {"AttaqueLevel at 1", ParamToAttaqueLevel, 1.0f, 1.0f},
    {"InitialLevel at 1", ParamToInitialLevel, 1.0f, 0.5f},
    {"FreqRing at 1", ParamToFreqRing, 1.0f, 6000.0f},
    {"AttRing at 0.35", ParamToMilliSecAttRing, 0.35f, 7.5f},
    {"DecRing at 1", ParamToMilliSecDecRing, 1.0f, 500.0f},
    {"Brillance at 0", ParamToBrillance, 0.0f, 1.0f},
    {"Brillance centre", ParamToBrillance, 0.5f, 0.0f},
    {"Brillance at 1", ParamToBrillance, 1.0f, -1.0f},
    {"Resonnance at 1 is 6 x 1.769", ParamToResonnance, 1.0f, 10.614f},
    {"Resonnance above 1", ParamToResonnance, 3.0f, 10.614f},
    {"Resonnance below 0", ParamToResonnance, -0.5f, 0.0f},
    {"Resonnance NaN", ParamToResonnance, kNaN, 0.0f},
    {"Resonnance centre scaled", ParamToResonnance, 0.5f, 1.769f},
    // Gain modulation, odd-symmetric over -1..1.
    {"GainModul centre", GainModul, 0.5f, 0.0f},
    {"GainModul at 0", GainModul, 0.0f, -1.0f},
    {"GainModul at 1", GainModul, 1.0f, 1.0f},
    {"GainModul at -1", GainModul, -1.0f, -1.0f},
    {"GainModul at 0.25", GainModul, 0.25f, -0.0975f},
    {"GainModul at -0.25 is minus the value at 0.25", GainModul, -0.25f, 0.0975f},
    {"GainModul above 1", GainModul, 1.5f, 1.0f},
    {"GainModul below -1", GainModul, -40.0f, -1.0f},
    {"GainModul +inf", GainModul, kInf, 1.0f},
    {"GainModul -inf", GainModul, -kInf, -1.0f},
    {"GainModul NaN is no modulation", GainModul, kNaN, 0.0f},
    // Piecewise-linear forms through their joins; inputs clamp to 0..1.
    {"Delai at 0.1", ParamToMilliSecDelai, 0.1f, 100.0f},
    {"Delai at 0.2", ParamToMilliSecDelai, 0.2f, 1000.0f},
    {"Delai at 0.7", ParamToMilliSecDelai, 0.7f, 5000.0f},
    {"Delai at 1", ParamToMilliSecDelai, 1.0f, 10000.0f},
    {"Delai below 0 is no delay, not negative", ParamToMilliSecDelai, -1.0f, 0.0f},
    {"DelaiSte at 0", ParamToMilliSecDelaiSte, 0.0f, 0.2f},
    {"DelaiSte at 0.1", ParamToMilliSecDelaiSte, 0.1f, 100.0f},
    {"DelaiSte at 0.5", ParamToMilliSecDelaiSte, 0.5f, 500.0f},
    {"DelaiSte at 0.8", ParamToMilliSecDelaiSte, 0.8f, 2000.0f},
    {"DelaiSte at 1", ParamToMilliSecDelaiSte, 1.0f, 5000.0f},
    {"DelaiSte far above 1", ParamToMilliSecDelaiSte, 1e30f, 5000.0f},
    {"DelaiSte NaN", ParamToMilliSecDelaiSte, kNaN, 0.2f},
    {"DelaiChor at 0.3", ParamToMilliSecDelaiChor, 0.3f, 1.0f},
    {"DelaiChor at 0.5", ParamToMilliSecDelaiChor, 0.5f, 5.0f},
    {"DelaiChor at 0.8", ParamToMilliSecDelaiChor, 0.8f, 20.0f},
    {"DelaiChor at 1", ParamToMilliSecDelaiChor, 1.0f, 30.0f},
    {"LowFreq at 0", ParamToLowFreq, 0.0f, 0.00625f},
    {"LowFreq at 0.1", ParamToLowFreq, 0.1f, 0.025f},
    {"LowFreq at 0.2", ParamToLowFreq, 0.2f, 0.1f},
    {"LowFreq at 0.3", ParamToLowFreq, 0.3f, 1.0f},
    {"LowFreq centre", ParamToLowFreq, 0.5f, 6.4285717f},
    {"LowFreq at 1", ParamToLowFreq, 1.0f, 20.0f},
    {"LowFreqChor at 0", ParamToLowFreqChor, 0.0f, 0.0000001f},
    {"LowFreqChor at 0.01", ParamToLowFreqChor, 0.01f, 0.1f},
    {"LowFreqChor at 0.1", ParamToLowFreqChor, 0.1f, 0.2f},
    {"LowFreqChor at 0.3", ParamToLowFreqChor, 0.3f, 1.0f},
    {"LowFreqChor at 1", ParamToLowFreqChor, 1.0f, 5.0f},
    {"dB60_24 at 0", ParamTodB60_24, 0.0f, -60.0f},
    {"dB60_24 at 0.2", ParamTodB60_24, 0.2f, -20.0f},
    {"dB60_24 at 0.5", ParamTodB60_24, 0.5f, 0.0f},
    {"dB60_24 at 0.8", ParamTodB60_24, 0.8f, 6.0f},
    {"dB60_24 at 1", ParamTodB60_24, 1.0f, 24.0f},
    {"dB150_0 at 0", ParamTodB150_0, 0.0f, -150.0f},
    {"dB150_0 at 0.05", ParamTodB150_0, 0.05f, -80.0f},
    {"dB150_0 at 0.2", ParamTodB150_0, 0.2f, -30.0f},
    {"dB150_0 at 0.75", ParamTodB150_0, 0.75f, -10.0f},
    {"dB150_0 at 1", ParamTodB150_0, 1.0f, 0.0f},
    {"FineTune centre", ParamToFineTune, 0.5f, 0.99931771f},
    {"FineTune at 1", ParamToFineTune, 1.0f, 1.032354f},
    {"FineTune at 0", ParamToFineTune, 0.0f, 0.97f},
    {"FineTune third segment end, no join", ParamToFineTune, 41.9999f / 63.0f, 1.0024239f},
    {"FineTune fourth segment start", ParamToFineTune, 42.0f / 63.0f, 1.002636f},
    {"FineTune above 1 stays a pitch factor", ParamToFineTune, 50.0f, 1.032354f},
    {"FineTune below 0 stays a pitch factor", ParamToFineTune, -50.0f, 0.97f},
    {"FineTune NaN", ParamToFineTune, kNaN, 0.97f},
    {"FineTuneLfo at 0", ParamToFineTuneLfo, 0.0f, 1.0f / 32.0f},
    {"FineTuneLfo centre", ParamToFineTuneLfo, 0.5f, 1.0f},
    {"FineTuneLfo at 0.6", ParamToFineTuneLfo, 0.6f, 1.5f},
    {"FineTuneLfo at 0.7", ParamToFineTuneLfo, 0.7f, 4.0f},
    {"FineTuneLfo at 0.8", ParamToFineTuneLfo, 0.8f, 16.0f},
    {"FineTuneLfo at 1", ParamToFineTuneLfo, 1.0f, 32.0f},
    {"FineTuneLfo at 0.3", ParamToFineTuneLfo, 0.3f, 0.25f},
    {"PenteFreq inside the window at 0.5", ParamToPenteFreq, 0.52f, 2.0f},
    {"PenteFreq outside every window", ParamToPenteFreq, 0.1f, 0.4f},
    {"PenteFreq at 0.25", ParamToPenteFreq, 0.25f, 1.0f},
    {"PenteFreq at 0.9", ParamToPenteFreq, 0.9f, 3.6f},
    {"PenteFreq above 1", ParamToPenteFreq, 9.0f, 4.0f},
    // Power forms.
    {"dBVolMulti at 1", ParamTodBVolMulti, 1.0f, 0.997241f},
    {"dBVolMulti at 0", ParamTodBVolMulti, 0.0f, 0.0f},
    {"dBVolMulti linear side at c = 45", ParamTodBVolMulti, 45.0f / 63.0f, 0.1455882f},
    {"dBVolMulti power side just above c = 45", ParamTodBVolMulti, 45.0001f / 63.0f, 0.1731028f},
    {"dBVolMulti +inf", ParamTodBVolMulti, kInf, 0.997241f},
    {"MilliSec at 0", ParamToMilliSec, 0.0f, 0.0f},
    {"MilliSec at 0.5", ParamToMilliSec, 0.5f, 195.0f},
    {"MilliSec at 1", ParamToMilliSec, 1.0f, 38415.0f},
    {"MilliSec +inf stays finite", ParamToMilliSec, kInf, 38415.0f},
};

// Separate from FloatCase because the converters return long and their results are compared
// exactly, without a tolerance.
struct IntCase
{
    const char* what;
    long (*convert)(float);
    float input;
    long expected;
};

// The rows pin where steps fall and how fractions are dropped. TransposeMulti spans -36..36, so
// 0.51 gives 72 * 0.51 - 36 = 0.72 and must become 0, where rounding would give 1. Accord spans
// -12..12, so 0.49 gives -0.24 and must also become 0, where rounding down would give -1. SyncLfo
// moves from 1 to 2 exactly at 1/2, and SyncArp runs the other way, from 8 down to -9. Huge,
// infinite and NaN inputs matter more here than for floats, because converting an unrepresentable
// float to an integer is undefined in C++.
const IntCase kIntCases[] = {
    {"SyncLfo at 0.45", ParamToSyncLfo, 0.45f, 1},
    {"SyncArp at 0.45", ParamToSyncArp, 0.45f, 1},
    {"SyncLfo at 0", ParamToSyncLfo, 0.0f, -8},
    {"SyncLfo step join at 1/16", ParamToSyncLfo, 0.0625f, -7},
    {"SyncLfo just below 1/2", ParamToSyncLfo, 0.4999f, 1},
    {"SyncLfo at 1/2", ParamToSyncLfo, 0.5f, 2},
    {"SyncLfo at 1", ParamToSyncLfo, 1.0f, 9},
    {"SyncLfo above 1", ParamToSyncLfo, 100.0f, 9},
    {"SyncLfo below 0", ParamToSyncLfo, -1.0f, -8},
    {"SyncLfo NaN", ParamToSyncLfo, kNaN, -8},
    {"SyncArp at 0", ParamToSyncArp, 0.0f, 8},
    {"SyncArp at 1", ParamToSyncArp, 1.0f, -9},
    {"SyncArp at 1/2", ParamToSyncArp, 0.5f, -2},
    {"SyncArp NaN", ParamToSyncArp, kNaN, 8},
    {"TransposeMulti centre", ParamToTransposeMulti, 0.5f, 0},
    {"TransposeMulti at 0", ParamToTransposeMulti, 0.0f, -36},
    {"TransposeMulti at 1", ParamToTransposeMulti, 1.0f, 36},
    {"TransposeMulti truncates toward zero", ParamToTransposeMulti, 0.51f, 0},
    {"TransposeMulti far above 1", ParamToTransposeMulti, 1e30f, 36},
    {"TransposeMulti -inf", ParamToTransposeMulti, -kInf, -36},
    {"TransposeMulti NaN", ParamToTransposeMulti, kNaN, -36},
    {"Note at 0", ParamToNote, 0.0f, 0},
    {"Note centre", ParamToNote, 0.5f, 64},
    {"Note at 1", ParamToNote, 1.0f, 128},
    {"Note far above 1", ParamToNote, 1e30f, 128},
    {"Note NaN", ParamToNote, kNaN, 0},
    {"Accord at 0", ParamToAccord, 0.0f, -12},
    {"Accord centre", ParamToAccord, 0.5f, 0},
    {"Accord just below centre truncates to 0", ParamToAccord, 0.49f, 0},
    {"Accord at 1", ParamToAccord, 1.0f, 12},
    {"Accord +inf", ParamToAccord, kInf, 12},
};

} // namespace

TEST(Converters, DocumentedValuesJoinsAndBadInputs)
{
    // EXPECT macros let the loop go on after a failure, so one run reports every wrong row by its
    // text.
    for (const auto& c : kFloatCases)
    {
        const float got = c.convert(c.input);
        // The fixed floor takes over for expected values below 0.5 in size. Without it, rows that
        // expect 0 would have a tolerance of 0 and fail on the slightest rounding.
        const float tolerance = std::max(kRel * std::fabs(c.expected), 1e-6f);
        EXPECT_NEAR(got, c.expected, tolerance) << c.what;
    }
    // Results are whole numbers, so a neighbouring step is an error, not rounding.
    for (const auto& c : kIntCases)
        EXPECT_EQ(c.convert(c.input), c.expected) << c.what;
}

TEST(Converters, EveryConverterIsFiniteAndInRangeForAnyFloat)
{
    // Bounds the output of one converter over all inputs. It checks limits only; whether the ends
    // are reached is left to the tables above.
    struct Range
    {
        const char* what;
        float (*convert)(float);
        // The checks below sort these two, so a falling curve may list its ends in either order.
        float lo, hi;
    };
    // Bounds are output limits, not values at input 0 and 1: Width falls from 0.48 to 0.1 as its
    // input rises, yet is listed as 0.1 to 0.48. When a curve's end point changes, change its row
    // here and the matching row in kFloatCases together.
    const Range ranges[] = {
        {"VolGen", ParamToVolGen, 0, 3},
        {"AmountPwm", ParamToAmountPwm, 0, 1},
        {"LfoSpeed", ParamToLfoSpeed, 0.0125f, 50},
        {"Width", ParamToWidth, 0.1f, 0.48f},
        {"VibAmount", ParamToVibAmount, 0, 1},
        {"FreqVib", ParamToFreqVib, 0.0125f, 60},
        {"VolVcf", ParamToVolVcf, 0, 1},
        {"VolVca", ParamToVolVca, 0, 1},
        {"VolSinus", ParamToVolSinus, 0, 2.56f},
        {"VolNoise", ParamToVolNoise, 0, 2.24f},
        {"AttaqueLevel", ParamToAttaqueLevel, 0, 1},
        {"InitialLevel", ParamToInitialLevel, 0, 0.5f},
        {"Resonnance", ParamToResonnance, 0, 10.614f},
        {"FreqRing", ParamToFreqRing, 0.05f, 6000},
        {"Freq", ParamToFreq, 20, 20000},
        {"MilliSecPort", ParamToMilliSecPort, 0, 10000},
        {"MilliSecDecay", ParamToMilliSecDecay, 4, 20000},
        {"MilliSecSustain", ParamToMilliSecSustain, 0, 50000},
        {"MilliSecAttaque", ParamToMilliSecAttaque, 0, 20000},
        {"MilliSecAttRing", ParamToMilliSecAttRing, 0, 500},
        {"MilliSecDecRing", ParamToMilliSecDecRing, 0, 500},
        {"MilliSecRelease", ParamToMilliSecRelease, 10, 30000},
        {"Brillance", ParamToBrillance, -1, 1},
        {"GainModul", GainModul, -1, 1},
        {"MilliSecDelai", ParamToMilliSecDelai, 0, 10000},
        {"MilliSecDelaiSte", ParamToMilliSecDelaiSte, 0.2f, 5000},
        {"MilliSecDelaiChor", ParamToMilliSecDelaiChor, 0, 30},
        {"LowFreq", ParamToLowFreq, 0.00625f, 20},
        {"LowFreqChor", ParamToLowFreqChor, 0.0000001f, 5},
        {"FineTune", ParamToFineTune, 0.97f, 1.032354f},
        {"FineTuneLfo", ParamToFineTuneLfo, 1.0f / 32.0f, 32},
        {"dB60_24", ParamTodB60_24, -60, 24},
        {"dB150_0", ParamTodB150_0, -150, 0},
        {"PenteFreq", ParamToPenteFreq, 0, 4},
        {"dBVolMulti", ParamTodBVolMulti, 0, 0.997241f},
        {"MilliSec", ParamToMilliSec, 0, 38415},
    };
    // Each value aims at a different slip. The largest floats overflow if scaled before they are
    // limited, the neighbours of 1 probe the last segment's edge, where an index could run past
    // the final point, and the denormals and -0.0 sit right at the lower limit. The negated NaN
    // differs only in its sign bit.
    std::vector<float> inputs = {kNaN,
                                 -kNaN,
                                 kInf,
                                 -kInf,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 -0.0f,
                                 std::nextafter(1.0f, 0.0f),
                                 std::nextafter(1.0f, 2.0f),
                                 std::nextafter(-1.0f, 0.0f),
                                 -2.0f,
                                 2.0f};
    // Both ends are included, which gives 4097 points. The step is a power of two, so each point
    // is an exact float and joins at 0.25, 0.5 and 0.75 are hit exactly, while those at 0.1 or 0.7
    // are only approached from both sides.
    for (int i = 0; i <= 4096; ++i)
        inputs.push_back(static_cast<float>(i) / 4096.0f);
    // Every range meets every input, the special values first, so a converter that mishandles NaN
    // is reported before its grid points run.
    for (const auto& r : ranges)
        for (float x : inputs)
        {
            const float y = r.convert(x);
            // Asserts, unlike the range checks, so the first NaN or infinity ends this test and
            // later ranges are not tried. Range comparisons on such a value would say nothing
            // useful.
            ASSERT_TRUE(std::isfinite(y)) << r.what << " at " << x;
            // Small slack for float rounding at the ends of the closed forms.
            const float slack = 1e-5f * std::max(std::fabs(r.lo), std::fabs(r.hi));
            // Slack follows the larger end in size. Freq, 20 to 20000, gets 0.2, so anything from
            // 19.8 to 20000.2 passes.
            EXPECT_GE(y, std::min(r.lo, r.hi) - slack) << r.what << " at " << x;
            // An end at 0 gets slack from the other end: dB150_0 may reach 0.0015, that is 1e-5 *
            // 150, above its upper limit of 0.
            EXPECT_LE(y, std::max(r.lo, r.hi) + slack) << r.what << " at " << x;
        }
}
