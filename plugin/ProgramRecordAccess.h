// Whole-float access to the program record, which the audio, host and editor threads share.
#pragma once

#include "ParamProgramme.h"

#include <cstring>

namespace quorx::record
{
// Each float is read and written whole (relaxed atomics on its bits: a plain move on x86).
inline void StoreFloat(float& slot, float value)
{
    __atomic_store(&slot, &value, __ATOMIC_RELAXED);
}
inline float LoadFloat(const float& slot)
{
    float value;
    __atomic_load(&slot, &value, __ATOMIC_RELAXED);
    return value;
}

// A whole record, float by float (the names and the control-map id plainly: only host and editor
// threads write them).
inline void CopyRecord(ParamProgramme& to, const ParamProgramme& from)
{
    const auto* source = reinterpret_cast<const float*>(&from);
    auto* target = reinterpret_cast<float*>(&to);
    for (int i = 0; i < ParamProgrammeV1::kFirstGlobalFloat + ParamProgrammeV1::kNbGlobalFloats; ++i)
        StoreFloat(target[i], LoadFloat(source[i]));
    for (int i = 0; i < ParamProgrammeV1::kNbPerformanceFloats; ++i)
        StoreFloat(to.performance[i], LoadFloat(from.performance[i]));
    std::memcpy(to.pathName, from.pathName, sizeof to.pathName);
    std::memcpy(to.programName, from.programName, sizeof to.programName);
    to.controlMapId = from.controlMapId;
}
} // namespace quorx::record
