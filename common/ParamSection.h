// ParamSection: one range of parameter ids with its kind; bit 0 of kind marks host-automatable ids.
#pragma once

#include <cstdint>

struct ParamSection
{
    int16_t first;
    int16_t last;
    int32_t kind;

    static constexpr int32_t kAutomated = 1;

    bool contains(int id) const { return first <= id && id <= last; }
    bool isAutomated() const { return (kind & kAutomated) != 0; }
};

static_assert(sizeof(ParamSection) == 8, "int16 first, int16 last, int32 kind");
