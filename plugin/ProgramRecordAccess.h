// Whole-word access to the program record, which the audio, host and editor threads share.
#pragma once

#include "ParamProgramme.h"

#include <cstddef>
#include <cstdint>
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

// The two names (path name and program name, bytes 5192..5339) as one block of whole words.
constexpr size_t kTextsOffset = offsetof(ParamProgrammeV1, pathName);
constexpr size_t kTextsSize = sizeof(ParamProgrammeV1::pathName) + sizeof(ParamProgrammeV1::programName);
static_assert(kTextsOffset % 4 == 0 && kTextsSize % 4 == 0, "the names are whole words");
static_assert(offsetof(ParamProgrammeV1, programName) == kTextsOffset + sizeof(ParamProgrammeV1::pathName),
              "the program name follows the path name");
struct Texts
{
    char bytes[kTextsSize];
    char* pathName() { return bytes; }
    char* programName() { return bytes + sizeof(ParamProgrammeV1::pathName); }
};
inline Texts LoadTexts(const ParamProgramme& record)
{
    Texts texts;
    const auto* source = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(&record) + kTextsOffset);
    for (size_t i = 0; i < kTextsSize / 4; ++i)
    {
        const int32_t word = __atomic_load_n(&source[i], __ATOMIC_RELAXED);
        std::memcpy(texts.bytes + 4 * i, &word, 4);
    }
    return texts;
}
inline void StoreTexts(ParamProgramme& record, const Texts& texts)
{
    auto* target = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&record) + kTextsOffset);
    for (size_t i = 0; i < kTextsSize / 4; ++i)
    {
        int32_t word;
        std::memcpy(&word, texts.bytes + 4 * i, 4);
        __atomic_store_n(&target[i], word, __ATOMIC_RELAXED);
    }
}
inline void StoreControlMapId(ParamProgramme& record, int32_t id)
{
    __atomic_store_n(&record.controlMapId, id, __ATOMIC_RELAXED);
}
inline int32_t LoadControlMapId(const ParamProgramme& record)
{
    return __atomic_load_n(&record.controlMapId, __ATOMIC_RELAXED);
}

// A whole record, every field read and written whole (floats, the names word by word, the
// control-map id): a copy races with no access of another thread that goes through these helpers.
inline void CopyRecord(ParamProgramme& to, const ParamProgramme& from)
{
    const auto* source = reinterpret_cast<const float*>(&from);
    auto* target = reinterpret_cast<float*>(&to);
    for (int i = 0; i < ParamProgrammeV1::kFirstGlobalFloat + ParamProgrammeV1::kNbGlobalFloats; ++i)
        StoreFloat(target[i], LoadFloat(source[i]));
    for (int i = 0; i < ParamProgrammeV1::kNbPerformanceFloats; ++i)
        StoreFloat(to.performance[i], LoadFloat(from.performance[i]));
    StoreTexts(to, LoadTexts(from));
    StoreControlMapId(to, LoadControlMapId(from));
}
} // namespace quorx::record
