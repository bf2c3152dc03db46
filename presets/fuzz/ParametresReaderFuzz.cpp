// Fuzz target: the "Parametres" reader over arbitrary bytes. The same bytes serve as every patch
// file the references load, so the patch reader runs inside the load as well.
#include "PresetReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJuceFileIO io(nullptr);
    if (io.OpenMemory(data, size) != 0)
        presetfuzz::fail("memory file refused", -1);
    presetfuzz::Target target(data, size);
    PresetFiles::PatchState patches;
    PresetFiles::ReadParametres(io, target, patches);
    if (patches.count < 0 || patches.count > PresetFiles::kNbPatches)
        presetfuzz::fail("patch count outside 0..8", patches.count);
    return 0;
}
