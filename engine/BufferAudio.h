// BufferAudio: the descriptor through which a bank hands one output of one slot to its consumers.
#pragma once

#include <cstdint>

// Element kinds of a signal.
enum : int64_t
{
    kElementFloat = 0,   // float samples behind `data`
    kElementSynchro = 1, // oscillator sync stream of 64-bit counters behind `gate`
    kElementGate = 2,    // gate record of 64-bit words behind `gate`
};

// Words of a gate record (element kind 2).
enum : int64_t
{
    kGateOn = 0,
    kGateRetrigger = 1,
    kGateLegato = 2,
    kGateReleased = 4,
};

// Owned by the producing bank and handed out by pointer; consumers never copy or free it.
// `data` / `gate` point at the first element of the current block; `guard` elements of the
// previous block lie just before it.
struct BufferAudio
{
    uint64_t kind = 0;    // 1 for control signals, 0 for audio outputs (not read by consumers)
    uint64_t variant = 0; // 1 for the engine's controller signals (not read by consumers)
    float* data = nullptr;
    int64_t guard = 0;
    int64_t length = 0;
    int64_t* gate = nullptr;
    int64_t elementKind = kElementFloat;
    float frequency = 0.0f; // sync streams only: the producing slot's frequency, Hz
    float inverse = 0.0f;   // and its reciprocal
};
