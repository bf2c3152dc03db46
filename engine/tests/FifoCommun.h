// What the output-FIFO tests share: a slot made to sound with a known signal, and the engine.
#pragma once

#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

inline constexpr int64_t kB = 44;
inline constexpr float kSentinelle = 7.0f;

// sqrt(balance 0.5) * level 0.5 * master 1: line I's gain of a slot at its start values.
inline const float kGainLigne = std::sqrt(0.5f) * 0.5f;

// Makes slot `slot` sound with amplifier I giving `base + k / 1000` at sample k of every block.
inline void SignalVoie(CQuor& q, int64_t slot, float base, bool sec)
{
    // The signal is written straight into amplifier I's output: the oscillators are unplugged
    // from both amplifiers, so that no amplifier runs and overwrites it.
    for (int64_t p = 0; p < kNbrPositions; ++p)
    {
        q.LibereConnectionEntree(57, -1, p);
        q.LibereConnectionEntree(64, -1, p);
    }
    for (int line = 0; line < 2; ++line) // a bank that stops clears its outputs once
        CQuorTestAccess::Vca(q, line).GestionVca(nullptr);
    CQuorTestAccess::FaisSonner(q, slot);
    float* amp = CQuorTestAccess::SortieVca(q, 0, slot);
    for (int64_t k = 0; k < kB; ++k)
        amp[k] = base + static_cast<float>(k) / 1000.0f;
    if (sec)
        CQuorTestAccess::Envois(q, slot, 0, 0);
}

inline float SignalAttendu(float base, int64_t k)
{
    return kGainLigne * (base + static_cast<float>(k % kB) / 1000.0f);
}

class Fifo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }
    std::unique_ptr<CQuor> q;
};
