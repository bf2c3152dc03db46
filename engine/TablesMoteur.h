// Lookup tables of the engine: those CQuor::Init builds and lends to the banks, and the constants.
#pragma once

#include "TablesMoteurData.h"

#include <cstdint>

inline constexpr int64_t kTailleTableRatio = 241; // pitch ratios r^(j - 120), r = 2^(1/12)
inline constexpr int64_t kCentreTableRatio = 120;
inline constexpr int64_t kTailleSinus = 8192;     // points; sine tables hold one more (wrap point)
inline constexpr int64_t kTailleTangente = 8192;  // tan over [0, pi/2)
inline constexpr int64_t kTaillePuissance = 8192; // 256^x over [-3, 3)
inline constexpr float kTangenteDebut = 0.0f;
inline constexpr float kTangenteFin = 1.5707964f;
inline constexpr float kPuissanceDebut = -3.0f;
inline constexpr float kPuissanceFin = 3.0f;
inline constexpr int64_t kDemiTonMin = -36; // semitone ratio table: offsets -36..+71
inline constexpr int64_t kDemiTonMax = 71;
inline constexpr int64_t kTailleTableDemiTons = kDemiTonMax - kDemiTonMin + 1;
inline constexpr float kFrequenceFixe = 261.62f; // pitch of a line set to fixed pitch, Hz
inline constexpr float k2PiF = 6.2831855f;       // 2 pi as a single-precision constant

// Each writes a table of the size named above (sine tables: size + 1 entries).
void RemplitTableRatio(float* table);
void RemplitSinusColore(float* table);
void RemplitTangente(float* table);
void RemplitPuissance(float* table);
void RemplitDemiTons(float* table);
// Pure sine of `points` points plus the wrap point, computed in double precision.
void RemplitSinusPur(float* table, int64_t points);
