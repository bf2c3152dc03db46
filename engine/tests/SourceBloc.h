// Small pieces several bank tests share: a one-block input at the engine's geometry and test
// names made of a case's description.
#pragma once

#include "BufferAudio.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace enginetest
{
inline constexpr int64_t kBlocSource = 44; // block length
inline constexpr int64_t kGardeSource = 9; // guard samples before the block

// An input holding one block the test sets, constant unless the test writes its samples.
struct SourceBloc
{
    std::vector<float> mem = std::vector<float>(kGardeSource + kBlocSource, 0.0f);
    BufferAudio desc;

    explicit SourceBloc(float v = 0.0f)
    {
        desc.data = mem.data() + kGardeSource;
        desc.guard = kGardeSource;
        desc.length = kBlocSource;
        Pose(v);
    }
    void Pose(float v)
    {
        for (int64_t k = 0; k < kBlocSource; ++k)
            desc.data[k] = v;
    }
};

// A description as a test name: every character that is not a letter or digit becomes '_'.
inline std::string Nom(const char* what)
{
    std::string n;
    for (const char* c = what; *c != 0; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}
} // namespace enginetest
