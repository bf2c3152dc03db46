// Parameter value converters: stored 0..1 program values to the physical units the engine takes.
#pragma once

namespace quorx::params
{

// Every converter is a pure function, safe on the audio thread, and defined for every float:
// NaN reads as 0 (ParamToGainModul: as the neutral 0 amount), infinities and values outside the
// documented input range clamp to its ends, and no table is read outside its row.

// Breakpoint curves.
float ParamToVolGen(float x);          // linear gain 0..3
float ParamToAmountPwm(float x);       // amount 0..1
float ParamToLfoSpeed(float x);        // Hz 0.0125..50
float ParamToWidth(float x);           // pulse-width fraction 0.48..0.1
float ParamToVibAmount(float x);       // amount 0..1
float ParamToFreqVib(float x);         // Hz 0.0125..60
float ParamToVolVcf(float x);          // linear gain 0..1
float ParamToVolVca(float x);          // linear gain 0..1
float ParamToVolSinus(float x);        // linear gain 0..2.56
float ParamToVolNoise(float x);        // linear gain 0..2.24
float ParamToAttaqueLevel(float x);    // level 0..1
float ParamToInitialLevel(float x);    // level 0..0.5
float ParamToResonnance(float x);      // resonance 0..10.614
float ParamToFreqRing(float x);        // Hz 0.05..6000
float ParamToFreq(float x);            // Hz 20..20000
float ParamToMilliSecPort(float x);    // ms 0..10000
float ParamToMilliSecDecay(float x);   // ms 4..20000
float ParamToMilliSecSustain(float x); // ms 0..50000
float ParamToMilliSecAttaque(float x); // ms 0..20000
float ParamToMilliSecAttRing(float x); // ms 0..500
float ParamToMilliSecDecRing(float x); // ms 0..500
float ParamToMilliSecRelease(float x); // ms 10..30000
float ParamToBrillance(float x);       // signed slope 1..-1

// Odd-symmetric gain-modulation table, input -1..1, result -1..1; the second argument is unused.
float ParamToGainModul(float x, long unused = 0);

// Piecewise-linear forms (input clamped to 0..1).
float ParamToMilliSecDelai(float x);     // ms 0..10000
float ParamToMilliSecDelaiSte(float x);  // ms 0.2..5000
float ParamToMilliSecDelaiChor(float x); // ms 0..30
float ParamToLowFreq(float x);           // Hz 0.00625..20
float ParamToLowFreqChor(float x);       // Hz 0.0000001..5
float ParamToFineTune(float x);          // pitch factor 0.97..1.032354
float ParamToFineTuneLfo(float x);       // frequency factor 1/32..32
float ParamTodB60_24(float x);           // dB -60..24
float ParamTodB150_0(float x);           // dB -150..0
float ParamToPenteFreq(float x);         // slope 0..4

// Step maps and integer results.
long ParamToTransposeMulti(float x); // semitones -36..36
long ParamToNote(float x);           // key 0..128
long ParamToSyncLfo(float x);        // tempo division -8..-2, 1..9
long ParamToSyncArp(float x);        // tempo division 8..1, -2..-9
// Oscillator chord offset of voice locals 50 and 51: trunc(24 x - 12) in double, semitones -12..12.
long ParamToAccord(float x);

// Power forms.
float ParamTodBVolMulti(float x); // linear gain 0..0.997241
float ParamToMilliSec(float x);   // ms 0..38415

} // namespace quorx::params
