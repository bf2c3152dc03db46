// PresetFolders: numbered folder paths, counting, and the start-up recovery of bare-number folders.
#include "PresetFolders.h"

#include "PluginSpecific.h"

#include <cstring>
#include <set>

namespace
{
// Builds the paths of the numbered folders, counts them and repairs a level where folders were
// left under bare numbers. A folder counts as present only if its name file opens, and counting
// stops at the first gap, which is why recovery must close gaps as well as restore prefixes.
// RecoverLeftovers lists a level, sorts its entries into prefixed and bare numbers, renames the
// bare ones and then moves folders down. Nothing is cached: the file system is the only state.
constexpr const char* kDefaultRoot = "save";
constexpr const char* kDefaultSeparator = "/";
// Folder numbers stay well inside int: nine digits at most.
constexpr size_t kMaxDigits = 9;

// Canonical decimal (no sign, no leading zero unless the number is 0); -1 when text is not one.
long ParseNumber(const char* text)
{
    const size_t length = std::strlen(text);
    // Refusing leading zeros makes the number round-trip through Numbered: "7" is accepted, "007"
    // is not, since a later rename would look for "7". Nine digits also fit a 32-bit long.
    if (length == 0 || length > kMaxDigits || (length > 1 && text[0] == '0'))
        return -1;
    long value = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::vector<std::string> ListFolders(CCPFileIO& io, const std::string& folder)
{
    std::vector<std::string> result;
    const int count = io.GetNbDir(folder.c_str());
    if (count <= 0)
        return result;
    // One block holds all the names, and the pointers below index into it at fixed steps. It must
    // outlive the GetDirList call and the copying into strings.
    std::vector<char> storage(size_t(count) * CCPFileIO::kNameBufferSize, '\0');
    std::vector<char*> names(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
        names[size_t(i)] = storage.data() + size_t(i) * CCPFileIO::kNameBufferSize;
    const int found = io.GetDirList(folder.c_str(), count, names.data());
    // Bounded by both numbers, since the folder may change between the count and the listing. A
    // negative result gives an empty list.
    for (int i = 0; i < found && i < count; ++i)
        result.emplace_back(names[size_t(i)]);
    return result;
}
} // namespace

namespace PresetFolders
{
std::string Root(const PluginSpecific* specific)
{
    return specific != nullptr && !specific->presetRoot.empty() ? specific->presetRoot : kDefaultRoot;
}

std::string Separator(const PluginSpecific* specific)
{
    return specific != nullptr && !specific->pathSeparator.empty() ? specific->pathSeparator
                                                                   : kDefaultSeparator;
}

std::string Numbered(const char* prefix, long n)
{
    // The null test is needed because building a std::string from a null pointer is undefined.
    return (prefix != nullptr ? std::string(prefix) : std::string()) + std::to_string(n);
}

std::string Join(const PluginSpecific* specific, const std::string& folder, const std::string& name)
{
    // No separator is put before a lone name, as a leading "/" would make the path absolute.
    if (folder.empty())
        return name;
    return folder + Separator(specific) + name;
}

std::string BankFolder(const PluginSpecific* specific, long n)
{
    return Join(specific, Root(specific), Numbered(CCPFileIO::FICHIER_STRING, n));
}

std::string SubBankFolder(const PluginSpecific* specific, const std::string& bankFolder, long m)
{
    return Join(specific, bankFolder, Numbered(CCPFileIO::BANQUE_STRING, m));
}

std::string PresetFolder(const PluginSpecific* specific, const std::string& bankFolder, long m, long k)
{
    // With bank folder "save/P0", m = 2 and k = 3 this gives "save/P0/B2/I3".
    return Join(specific, SubBankFolder(specific, bankFolder, m), Numbered(CCPFileIO::INSTRUMENT_STRING, k));
}

int NameFileExists(PluginSpecific* specific, const std::string& path)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(specific));
    const int result = io->Open(path.c_str(), "rb");
    io->Close();
    return result == 0 ? 0 : -1;
}

int CountConsecutive(PluginSpecific* specific, const std::string& folder, const char* prefix,
                     const char* nameFile)
{
    int n = 0;
    // The limit keeps n within nine digits, the same range ParseNumber accepts. Folders 0, 1 and 3
    // count as 2.
    while (n < 1000000000 &&
           NameFileExists(specific, Join(specific, Join(specific, folder, Numbered(prefix, n)), nameFile)) ==
               0)
        ++n;
    return n;
}

int RecoverLeftovers(PluginSpecific* specific, const std::string& folder, const char* prefix,
                     const char* nameFile)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(specific));
    const std::vector<std::string> entries = ListFolders(*io, folder);
    const size_t prefixLength = std::strlen(prefix);
    std::set<long> occupied; // every prefixed number in use, with or without its name file
    std::vector<long> bare;  // bare numbers holding the level's name file
    for (const std::string& entry : entries)
    {
        if (entry.compare(0, prefixLength, prefix) == 0)
        {
            const long n = ParseNumber(entry.c_str() + prefixLength);
            if (n >= 0)
                occupied.insert(n);
        }
        else if (const long n = ParseNumber(entry.c_str());
                 n >= 0 &&
                 NameFileExists(specific, Join(specific, Join(specific, folder, entry), nameFile)) == 0)
        {
            bare.push_back(n);
        }
    }
    // Without leftovers the level is left as it is, gaps included.
    if (bare.empty())
        return 0;

    // Lowest first, so the result does not depend on the order in which the folders were listed.
    std::sort(bare.begin(), bare.end());
    int recovered = 0;
    for (const long n : bare)
    {
        long target = n;
        // If 1 is left bare while 0, 1 and 3 are occupied, the search starts at 0 and gives 2.
        if (occupied.count(target) != 0)
            for (target = 0; occupied.count(target) != 0;)
                ++target;
        if (io->Rename(folder.c_str(), Numbered(nullptr, n).c_str(), Numbered(prefix, target).c_str()) == 0)
        {
            // Recorded at once, so that the next bare number cannot pick the same target. A failed
            // rename leaves its folder bare and uncounted.
            occupied.insert(target);
            ++recovered;
        }
    }

    // Close the gaps, lowest number first: each folder moves down into a place already left free.
    long position = 0;
    // The set runs in ascending order, so position never exceeds n and a folder only moves down:
    // 0, 2 and 5 become 0, 1 and 2. Numbers without a name file are skipped and take no position.
    for (const long n : occupied)
    {
        if (NameFileExists(specific, Join(specific, Join(specific, folder, Numbered(prefix, n)), nameFile)) !=
            0)
            continue;
        if (n != position &&
            io->Rename(folder.c_str(), Numbered(prefix, n).c_str(), Numbered(prefix, position).c_str()) != 0)
            break;
        ++position;
    }
    return recovered;
}
// Writes a name file: the name's bytes, no terminator. The previous file stays until the new one
// is complete.
int WriteNameFile(CCPFileIO& io, const std::string& path, const char* name)
{
    const int opened = io.Open(path.c_str(), "w");
    if (opened != 0)
    {
        io.Close();
        return opened;
    }
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // An empty name skips the write, and the opened file simply stays empty.
    const int written = length > 0 ? io.Write(name, int(length), 1) : 0;
    // Closed even after a failed write, whose error then takes precedence over that of the close.
    const int closed = io.Close();
    return written != 0 ? written : closed;
}
} // namespace PresetFolders
