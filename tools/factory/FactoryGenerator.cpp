// quorx-factory-gen: writes the factory banks described by a sound definitions file as ordinary
// preset folders (P0, P1, ...) into an output folder.
//   quorx-factory-gen <definitions> <output folder>
#include "FactorySounds.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <definitions> <output folder>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<FactorySounds::Bank> banks;
    std::string error;
    if (!FactorySounds::Parse(text.str(), banks, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!FactorySounds::Write(banks, argv[2], error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    size_t presets = 0;
    for (const auto& bank : banks)
        for (const auto& subBank : bank.subBanks)
            presets += subBank.presets.size();
    std::printf("factory library: %zu bank(s), %zu presets written to %s\n", banks.size(), presets, argv[2]);
    return 0;
}
