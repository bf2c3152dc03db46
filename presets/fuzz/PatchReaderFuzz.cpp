// Fuzz target: the patch-file reader over arbitrary bytes; the first byte picks the voice block
// (any byte: blocks outside 0..7 must store nothing).
#include "PresetReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int block = size > 0 ? int(data[0] % 10) - 1 : 0; // -1..8
    CJuceFileIO io(nullptr);
    if (io.OpenMemory(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0) != 0)
        presetfuzz::fail("memory file refused", -1);
    presetfuzz::Target target(nullptr, 0);
    const ParamProgramme before = target.program;
    PresetFiles::ReadPatch(io, block, target);
    if ((block < 0 || block > 7) && std::memcmp(&before, &target.program, sizeof before) != 0)
        presetfuzz::fail("a block outside 0..7 changed the program", block);
    return 0;
}
