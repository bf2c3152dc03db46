// Shared part of the preset-file fuzz targets: a read target that stores into a program record as
// the instrument does, and the check that every stored value lies inside its parameter's span.
#pragma once

#include "JuceFileIO.h"
#include "ParamIds.h"
#include "PresetFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace presetfuzz
{
inline void fail(const char* what, long id)
{
    std::fprintf(stderr, "preset file fuzz: %s (id %ld)\n", what, id);
    std::abort();
}

// Plays the instrument's part for the reader and aborts on the first call that breaks a rule. It
// keeps the pointer to the patch bytes without copying them, so they must outlive it.
class Target final : public PresetFiles::ReadTarget
{
  public:
    Target(const uint8_t* patchData, size_t patchSize) : mPatchData(patchData), mPatchSize(patchSize)
    {
        program.setToDefaultV1();
    }

    bool Attribute(const char* keyValue) override
    {
        // The terminator needs a byte of the buffer too, so a length equal to kTokenSize is
        // already too long.
        if (std::strlen(keyValue) >= size_t(PresetFiles::kTokenSize))
            fail("attribute token longer than its buffer", -1);
        return std::strchr(keyValue, '=') != nullptr;
    }
    void Store(const char* keyword, float value, long voice) override
    {
        if (voice < -1 || voice > 7)
            fail("store for a voice outside the blocks", voice);
        float stored = 0.0f;
        int position = -1;
        const long id = PresetFiles::Assignment(keyword, value, voice, &stored, &position);
        // A negative id means there is nothing to assign, so the program stays as it was.
        if (id < 0)
            return;
        const int index = ParamFloatIndex(int(id));
        if (index < 0)
            fail("store into an id without a slot", id);
        float low = 0.0f, high = 0.0f;
        // Written as a negated range so that a NaN, for which both comparisons are false, fails as
        // well.
        if (!PresetFiles::ValueRange(id, low, high) || !(stored >= low && stored <= high))
            fail("stored value outside its span", id);
        // With a position of 0 or more the value also names a patch, whose number may not pass 7.
        if (position >= 0 && PresetFiles::PatchNumber(stored) > 7)
            fail("patch number beyond the blocks", id);
        program.floatAt(index) = stored;
    }
    void PatchReference(int position, int patch) override
    {
        if (position < 0 || position > 7 || patch < 0 || patch > 7)
            fail("reference outside the positions or blocks", patch);
    }
    CCPFileIO* OpenPatch(int patch) override
    {
        if (patch < 0 || patch > 7)
            fail("patch file outside the blocks", patch);
        if (mPatchData == nullptr)
            return nullptr;
        // Each call gets a new reader over the same bytes; the target keeps no pointer to it, so
        // the caller has to release it.
        auto* io = new CJuceFileIO(nullptr);
        io->OpenMemory(mPatchData, mPatchSize);
        return io;
    }

    ParamProgramme program{};

  private:
    const uint8_t* mPatchData;
    size_t mPatchSize;
};
} // namespace presetfuzz
