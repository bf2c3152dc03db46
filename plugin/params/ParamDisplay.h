// Display texts of parameter values (units, decimals, switch labels) for the editor's value pop-ups.
#pragma once

#include "ProgramValues.h"

#include <cstddef>

namespace quorx::params
{

// Text of the stored value of id, read through `program` together with the values it depends on
// (a line's LFO sync, the chorus type, the delay and arpeggiator syncs). The empty text for ids
// without a display. Writes at most `capacity` bytes, always terminated (capacity > 0), returns
// `text`; locale-independent. A NaN stored value is shown as 0.
char* ParamToValue(int id, const ProgramValues& program, char* text, std::size_t capacity);

// Host display text: the empty text for every index (the host gets names only).
char* GetParameterDisplay(int index, char* text, std::size_t capacity);

} // namespace quorx::params
