// FactoryLibrary: installing the bundle's factory banks into an empty data folder.
#include "FactoryLibrary.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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
// Removes staging folders (".install-<pid>-<tag>") left by installations that died: those of a
// process that no longer runs, and those without a process number.
void RemoveDeadStagingFolders(const juce::File& root)
{
    for (const auto& entry : juce::RangedDirectoryIterator(root, false, ".install-*", juce::File::findDirectories))
    {
        const juce::String rest = entry.getFile().getFileName().fromFirstOccurrenceOf(".install-", false, false);
        const juce::String pid = rest.upToFirstOccurrenceOf("-", false, false);
        const bool numbered = pid.isNotEmpty() && pid.containsOnly("0123456789") && rest.contains("-");
        if (numbered && (::kill(static_cast<pid_t>(pid.getLargeIntValue()), 0) == 0 || errno == EPERM))
            continue; // a live installation, possibly ours on another thread
        entry.getFile().deleteRecursively(false);
    }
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
    RemoveDeadStagingFolders(root);
    // The whole library is copied into a staging folder of this process first, so two hosts
    // starting at once never share or delete each other's copy, and an interrupted copy never
    // leaves part of a library under bank names. Only renames follow.
    const juce::File staging = root.getChildFile(".install-" + juce::String(::getpid()) + "-" +
                                                 juce::String::toHexString(juce::Random().nextInt64()));
    struct Cleanup
    {
        const juce::File& folder;
        ~Cleanup() { folder.deleteRecursively(false); }
    } cleanup{staging};
    if (!staging.createDirectory().wasOk())
        return Result::Failed;
    for (const juce::File& bank : banks)
        if (!CopyTree(bank, staging.getChildFile(bank.getFileName())))
            return Result::Failed;
    for (const juce::File& bank : banks)
    {
        // Another process may have put the library in place meanwhile: its files win.
        const juce::File target = root.getChildFile(bank.getFileName());
        if (!MoveIntoPlace(staging.getChildFile(bank.getFileName()), target))
            return target.exists() ? Result::LibraryPresent : Result::Failed;
    }
    return Result::Installed;
}
} // namespace FactoryLibrary
