// quorx_start_probe: one host process of the start-up tests. It waits until its standard input
// closes (so that several of them start at the same moment), loads the plug-in and writes what
// the first instance starts on: the program's "bank/sub-bank/preset" and the three selection values.
//   quorx_start_probe <plug-in> <result file>
#include "VstTestHost.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr size_t kPathNameOffset = 5192; // "bank/sub-bank/preset" in the chunk, zero-padded
constexpr size_t kPathNameSize = 98;
constexpr size_t kSelectionOffset = 4 * 1291; // 2093..2095: index / count
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <plug-in> <result file>\n", argv[0]);
        return 2;
    }
    char byte = 0;
    while (::read(0, &byte, 1) > 0)
    {
    }

    VstTestHost host;
    std::string error;
    if (!host.load(argv[1], &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> chunk = host.getChunk();
    if (chunk.size() < kPathNameOffset + kPathNameSize)
    {
        std::fprintf(stderr, "chunk of %zu bytes\n", chunk.size());
        return 1;
    }
    const char* text = reinterpret_cast<const char*>(chunk.data() + kPathNameOffset);
    float selection[3];
    std::memcpy(selection, chunk.data() + kSelectionOffset, sizeof selection);

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "%.*s\n%.9g %.9g %.9g\n", static_cast<int>(strnlen(text, kPathNameSize)), text,
                 selection[0], selection[1], selection[2]);
    return std::fclose(out) == 0 ? 0 : 1;
}
