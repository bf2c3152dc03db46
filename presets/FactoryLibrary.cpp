// FactoryLibrary: installing the bundle's factory banks into an empty data folder.
#include "FactoryLibrary.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>

#include <vector>

namespace FactoryLibrary
{
namespace
{
// "P" and one or more digits, nothing else.
bool IsBankName(const juce::String& name)
{
    if (name.length() < 2 || name[0] != 'P')
        return false;
    for (int i = 1; i < name.length(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// The factory bank folders in number order (P0, P1, ... without gaps, as the tree counts them).
std::vector<juce::File> FactoryBanks(const juce::File& factory)
{
    std::vector<juce::File> banks;
    for (int n = 0;; ++n)
    {
        const juce::File bank = factory.getChildFile("P" + juce::String(n));
        if (!bank.isDirectory())
            break;
        banks.push_back(bank);
    }
    return banks;
}

// Renames a folder into place unless something already has that name (then false: its files win).
bool MoveIntoPlace(const juce::File& from, const juce::File& to)
{
    const char* source = from.getFullPathName().toRawUTF8();
    const char* target = to.getFullPathName().toRawUTF8();
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: test, then rename.
    return !to.exists() && std::rename(source, target) == 0;
}

// A copy that refuses links, so nothing outside the bundle's own files is followed.
bool CopyTree(const juce::File& from, const juce::File& to)
{
    if (!to.createDirectory().wasOk())
        return false;
    for (const auto& entry : juce::RangedDirectoryIterator(
             from, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        const juce::File& source = entry.getFile();
        if (source.isSymbolicLink())
            continue;
        const juce::File target = to.getChildFile(source.getFileName());
        if (entry.isDirectory() ? !CopyTree(source, target) : !source.copyFileTo(target))
            return false;
    }
    return true;
}
} // namespace

juce::File BundleResourcesFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&BundleResourcesFolder), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    const juce::File object(
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(info.dli_fname)));
    return object.getParentDirectory().getChildFile("Resources");
}

bool HoldsLibrary(const juce::File& dataFolder)
{
    const juce::File root = dataFolder.getChildFile(kPresetRoot);
    if (!root.isDirectory())
        return false;
    for (const auto& entry :
         juce::RangedDirectoryIterator(root, false, "*", juce::File::findFilesAndDirectories))
        if (IsBankName(entry.getFile().getFileName()))
            return true;
    return false;
}

Result InstallFactoryLibraryIfEmpty(const juce::File& resourcesFolder, const juce::File& dataFolder)
{
    const std::vector<juce::File> banks = FactoryBanks(resourcesFolder.getChildFile(kFactoryFolder));
    if (banks.empty())
        return Result::NoFactoryBanks;
    if (dataFolder == juce::File() || HoldsLibrary(dataFolder))
        return Result::LibraryPresent;

    const juce::File root = dataFolder.getChildFile(kPresetRoot);
    if (!root.createDirectory().wasOk())
        return Result::Failed;
    for (const juce::File& bank : banks)
    {
        const juce::File target = root.getChildFile(bank.getFileName());
        const juce::File staging = root.getChildFile(".install-" + bank.getFileName());
        staging.deleteRecursively(false); // the remains of an interrupted installation
        // Another process may have made the bank meanwhile: its files win.
        if (target.exists())
            return Result::LibraryPresent;
        if (!CopyTree(bank, staging) || !MoveIntoPlace(staging, target))
        {
            staging.deleteRecursively(false);
            return Result::Failed;
        }
    }
    return Result::Installed;
}
} // namespace FactoryLibrary
