// PresetFolders: paths of the numbered bank, sub-bank and preset folders, the two-pass renumbering
// through bare temporary numbers, and the start-up recovery of an interrupted renumbering.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CPFileIO.h"

class PluginSpecific;

namespace PresetFolders
{
// A file access of the product, released with its owner.
inline std::unique_ptr<CCPFileIO> MakeIO(PluginSpecific* specific)
{
    return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(specific));
}

// "save" and "/" of the product constants (the same texts without them).
std::string Root(const PluginSpecific* specific);
std::string Separator(const PluginSpecific* specific);
// prefix + decimal n, no leading zeros ("B12"); a null prefix gives the bare number.
std::string Numbered(const char* prefix, long n);
std::string Join(const PluginSpecific* specific, const std::string& folder, const std::string& name);
// save/P<n>
std::string BankFolder(const PluginSpecific* specific, long n);
// <bank folder>/B<m>, <bank folder>/B<m>/I<k>
std::string SubBankFolder(const PluginSpecific* specific, const std::string& bankFolder, long m);
std::string PresetFolder(const PluginSpecific* specific, const std::string& bankFolder, long m, long k);

// Writes a name file: the name's bytes, no terminator (a null name gives an empty file). The open,
// write or close failure, or 0.
int WriteNameFile(CCPFileIO& io, const std::string& path, const char* name);
// 0 when the file opens for reading, else -1.
int NameFileExists(PluginSpecific* specific, const std::string& path);
// Counts n = 0, 1, ... while <folder>/<prefix><n>/<nameFile> opens.
int CountConsecutive(PluginSpecific* specific, const std::string& folder, const char* prefix,
                     const char* nameFile);

// Moves numbered folders that an interrupted renumbering left under bare numbers back under the
// prefix (their own number when free, else the lowest free one), then closes the gaps of that level
// so that no folder stays hidden behind one. Without such leftovers nothing changes. Answers the
// number of folders recovered.
int RecoverLeftovers(PluginSpecific* specific, const std::string& folder, const char* prefix,
                     const char* nameFile);

// Renumbers the folders <folder>/<prefix><own index> of items (already in their new order) so that
// each item's folder number equals its position. Pass one moves every misplaced folder to the bare
// number of its new position, pass two puts the prefix back. A bare number never equals a prefixed
// name, so no rename lands on a folder that has not moved yet. When a rename of pass one fails,
// the folders moved so far go back and the list is put back in folder order, so that positions and
// folder numbers still agree; a failure in pass two is left to the start-up recovery.
template <class Item>
void Renumber(PluginSpecific* specific, std::vector<Item*>& items, const std::string& folder,
              const char* prefix)
{
    auto io = MakeIO(specific);
    std::vector<int> moved(items.size(), -1); // the folder number each moved item came from
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int from = items[i]->GetIndex();
        if (from == int(i))
            continue;
        if (io->Rename(folder.c_str(), Numbered(prefix, from).c_str(), Numbered(nullptr, long(i)).c_str()) !=
            0)
        {
            for (size_t j = i; j-- > 0;)
                if (moved[j] >= 0)
                {
                    io->Rename(folder.c_str(), Numbered(nullptr, long(j)).c_str(),
                               Numbered(prefix, moved[j]).c_str());
                    items[j]->SetIndex(moved[j]);
                }
            std::stable_sort(items.begin(), items.end(),
                             [](const Item* a, const Item* b) { return a->GetIndex() < b->GetIndex(); });
            return;
        }
        moved[i] = from;
        items[i]->SetIndex(int(i));
    }
    for (size_t j = 0; j < items.size(); ++j)
        if (moved[j] >= 0)
            io->Rename(folder.c_str(), Numbered(nullptr, long(j)).c_str(), Numbered(prefix, long(j)).c_str());
}
} // namespace PresetFolders
