// Fuzz target: the tree cache reader over arbitrary bytes, then the All bank gathered from what it
// read and every lookup over the result.
#include "JuceFileIO.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void fail(int line)
{
    std::fprintf(stderr, "tree cache fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

PresetTree& tree()
{
    // One tree for the run: its creation scans the (empty) library of the fuzz data root.
    static PluginSpecific specific("Quorx2", "QUOR");
    static PresetTree instance(&specific);
    return instance;
}

void checkTree(PresetTree& t)
{
    const int banks = t.GetNbBank();
    check(t.GetNbrFichiers() == banks + 1);
    int listed = 0;
    for (int b = 0; b < banks; ++b)
    {
        check(std::strlen(t.lectureNomFichier(b)) <= size_t(PresetTree::kTextSize));
        char small[8];
        check(t.CopyBankName(b, small, int(sizeof small)) == 0);
        check(std::strlen(small) < sizeof small);
        for (int s = 0; s < t.GetNbrBanque(b); ++s)
        {
            check(std::strlen(t.lectureNomBanque(b, s)) <= size_t(PresetTree::kTextSize));
            for (int p = 0; p < t.GetNbrInstrument(b, s); ++p)
            {
                check(std::strlen(t.lectureNomInstrument(b, s, p)) <= size_t(PresetTree::kTextSize));
                ++listed;
            }
        }
    }
    check(t.RefreshBankAll() == 0);
    int gathered = 0;
    for (int s = 0; s < t.GetNbrBanque(banks); ++s)
        for (int p = 0; p < t.GetNbrInstrument(banks, s); ++p)
        {
            int ob = -1, os = -1, op = -1;
            check(t.GetPresetOrigin(banks, s, p, ob, os, op) == 0);
            // A gathered preset is the very object of its own sub-bank.
            check(t.GetBankAll()->GetSubBankAt(s)->GetPresetAt(p) ==
                  t.GetBankAt(ob)->GetSubBankAt(os)->GetPresetAt(op));
            ++gathered;
        }
    check(gathered == listed);
    check(strnlen(t.GetVersion(), 8) <= 4); // four raw characters, terminated
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PresetTree& t = tree();
    t.CleanBanks();
    CJuceFileIO io(nullptr);
    if (io.OpenMemory(data, size) != 0)
        return 0;
    const int result = t.BuildTreeCache(&io);
    io.Close();
    check(result == 0 || result == -2 || result == -5 || result == -6);
    if (result == 0)
        check(t.GetNbBank() >= 1);
    checkTree(t);
    t.CleanBanks();
    return 0;
}
