// Parameter names: the host's short names and label, and the long names of every parameter id.
#pragma once

#include "ProgramValues.h"

#include <cstddef>

namespace quorx::params
{

inline constexpr int kNumHostParams = 549;             // ids 0..548 are the VST parameters
inline constexpr std::size_t kHostStringCapacity = 8;  // kVstMaxParamStrLen: 7 characters + terminator
inline constexpr std::size_t kVendorNameCapacity = 32; // the long-name vendor call's buffer
inline constexpr std::size_t kTextCapacity = 1024;     // ample for any name or display text

// Every writer below writes into the caller's buffer of `capacity` bytes, never past it, terminated
// whenever capacity > 0 (a longer text is cut), and returns `text`. Nothing is shared between calls,
// so any number of threads may call at once, each with its own buffer.

// Host short name (at most 7 characters): "s<voice><code>" for 0..495, the global names for
// 496..548, "def" for every other index.
char* GetParameterName(int index, char* text, std::size_t capacity);

// Host label: one space for every index.
char* GetParameterLabel(int index, char* text, std::size_t capacity);

// Long name of any id, the empty text for ids without one. Ids 517 and 518 read the chorus type
// (id 2042) from `program`: at 0.5 or above they are the tremolo names.
char* ParamName(int id, const ProgramValues& program, char* text, std::size_t capacity);

// The same with the chorus type given directly.
char* ParamName(int id, float chorusType, char* text, std::size_t capacity);

} // namespace quorx::params
