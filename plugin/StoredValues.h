// Readings of stored program values shared by the parameter setters: switches, plain levels and
// the LFO waveform selector. Every reading is defined for NaN and out-of-range values.
#pragma once

#include <cstdint>

namespace quorx::stored
{
// Switches are on from 0.5; a NaN is off.
inline bool On(float x)
{
    return x >= 0.5f;
}

// Values the engine takes unconverted, as 0..1: a NaN or an out-of-range value from a foreign
// chunk reaches it as a defined level, never as a NaN.
inline float Unit(float x)
{
    if (!(x >= 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// LFO waveform numbers by sixths of the stored value.
inline int64_t LfoWaveform(float x)
{
    if (x < 1.0f / 6.0f)
        return 70;
    if (x < 1.0f / 3.0f)
        return 69;
    if (x < 0.5f)
        return 65;
    if (x < 2.0f / 3.0f)
        return 66;
    if (x < 5.0f / 6.0f)
        return 67;
    return 64; // from 5/6, and a NaN
}
} // namespace quorx::stored
