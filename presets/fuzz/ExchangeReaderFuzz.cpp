// Fuzz target: the bank exchange file reader over arbitrary bytes, importing into an empty save
// folder; then what the import left on disk: nothing after a failure, one complete bank folder of
// plain names after a success.
#include "JuceFileIO.h"
#include "PluginSpecific.h"
#include "PresetModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Aborting makes the fuzzer report the input; the line is that of the failed check, since the
// macro below expands __LINE__ where it is used.
void fail(int line)
{
    std::fprintf(stderr, "exchange reader fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

long runs = 0;
long imported = 0;

// Accepts 1 to 127 bytes, each from 33 ('!') to 122 ('z'): a space (32), a '{' (123) or a byte of
// a multi-byte UTF-8 character fails.
bool IsName(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    if (bytes.empty() || bytes.size() > 127)
        return false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 122)
            return false;
    return true;
}

// Accepts "Patch" and one to nine digits: Patch0 passes, Patch alone and Patch1234567890 (ten
// digits) do not.
bool IsPatchName(const juce::String& name)
{
    const juce::String digits = name.fromFirstOccurrenceOf("Patch", false, false);
    return name.startsWith("Patch") && digits.isNotEmpty() && digits.length() <= 9 &&
           digits.containsOnly("0123456789");
}

// A preset folder must hold its name and Parametres files; beside them only patch files may exist,
// and no folder.
void checkPreset(const juce::File& folder)
{
    check(IsName(folder.getChildFile("NomInstrument").loadFileAsString()));
    check(folder.getChildFile("Parametres").existsAsFile());
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const juce::String name = entry.getFile().getFileName();
        check(!entry.isDirectory());
        check(name == "NomInstrument" || name == "Parametres" || IsPatchName(name));
    }
}

// Compares the folders on disk with the bank in memory, so that a difference in name or counts
// between the two is caught.
void checkBank(const juce::File& bank, const CBank& imported)
{
    const juce::String name = bank.getChildFile("NomPreset").loadFileAsString();
    check(IsName(name));
    check(name.toStdString() == imported.GetName());
    check(imported.IsWritable());
    int subBanks = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator(bank, false, "*", juce::File::findFilesAndDirectories))
    {
        const juce::String entryName = entry.getFile().getFileName();
        if (entryName == "NomPreset")
            continue;
        check(entry.isDirectory() && entryName.startsWith("B"));
        ++subBanks;
    }
    check(subBanks == imported.GetNbSubBank());
    check(subBanks >= 1);
    for (int m = 0; m < subBanks; ++m)
    {
        // The count matched above and each number is looked up here, so gaps are caught: B0 and B2
        // make two entries, but B1 is then missing.
        const juce::File folder = bank.getChildFile("B" + juce::String(m));
        check(folder.isDirectory());
        check(IsName(folder.getChildFile("NomBanque").loadFileAsString()));
        const int presets = imported.GetSubBankAt(m)->GetNbPresets();
        check(presets >= 1);
        for (int k = 0; k < presets; ++k)
            checkPreset(folder.getChildFile("I" + juce::String(k)));
        // With three presets, I0 to I2 were checked, so I3 must not exist.
        check(!folder.getChildFile("I" + juce::String(presets)).exists());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, since the fuzzer calls this function once per input in one process: the setup runs
    // and the exit report is registered a single time.
    static PluginSpecific specific("Quorx2", "QUOR");
    static const bool quiet = []
    {
        CBank::SetImportMessageHook([](const char*, const char*) {});
        // How far the inputs got: a run whose inputs never import tests little of the writer.
        std::atexit(
            []
            { std::fprintf(stderr, "exchange reader fuzz: %ld of %ld inputs imported\n", imported, runs); });
        return true;
    }();
    (void)quiet;
    ++runs;
    const juce::File save = CJuceFileIO::GetDataRoot().getChildFile("Preferences/Quorx2/save");
    // The folder must be gone before each import, as the entries counted below are taken to be
    // this import's own.
    save.deleteRecursively();

    CJuceFileIO io(&specific);
    // An input refused here counts as a run but not as an import.
    if (io.OpenMemory(data, size) != 0)
        return 0;
    CBank bank(&specific);
    const int result = bank.ImportBank("save", &io);
    io.Close();
    check(result == 0 || result == -1 || result == -2 || result == -5 || result == -6);

    int entries = 0;
    if (save.isDirectory())
        for (const auto& entry :
             juce::RangedDirectoryIterator(save, false, "*", juce::File::findFilesAndDirectories))
        {
            check(entry.getFile().getFileName() == "P0"); // never a hidden folder left
            ++entries;
        }
    // With the name check above, this means exactly P0 after a success, and an empty or absent
    // folder after a failure.
    check(entries == (result == 0 ? 1 : 0));
    if (result == 0)
    {
        ++imported;
        check(bank.GetIndex() == 0);
        checkBank(save.getChildFile("P0"), bank);
    }
    save.deleteRecursively();
    return 0;
}
