// FactoryLibrary: installing the bundle's factory banks into an empty data folder.
#include "FactoryLibrary.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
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

// Creates the folder and its parents; another process making them at the same moment is no failure.
bool MakeFolder(const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder.getFullPathName().toStdString(), ignored);
    return folder.isDirectory();
}

// The installation's lock between processes: flock on a file of the data folder, released when the
// file is closed (also when the process dies). A holder copies for a moment; one that hangs there
// is waited for a bounded time only, and then the installation goes on without the lock, as one
// whose lock file cannot be made does (its renames still never replace anything).
class InstallLock
{
  public:
    explicit InstallLock(const juce::File& dataFolder)
    {
        const juce::File file = dataFolder.getChildFile(".factory-install.lock");
        mFile = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                       0644);
        if (mFile < 0)
            return;
        constexpr auto kPoll = std::chrono::milliseconds(5);
        constexpr auto kLongest = std::chrono::seconds(30);
        const auto start = std::chrono::steady_clock::now();
        while (::flock(mFile, LOCK_EX | LOCK_NB) != 0)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() - start > kLongest)
                return;
            std::this_thread::sleep_for(kPoll);
        }
    }
    ~InstallLock()
    {
        if (mFile >= 0)
            ::close(mFile);
    }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

  private:
    int mFile = -1;
};

// A staging folder of this process: ".install-<pid>-<tag>".
juce::File StagingIn(const juce::File& folder)
{
    return folder.getChildFile(".install-" + juce::String(::getpid()) + "-" +
                               juce::String::toHexString(juce::Random().nextInt64()));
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
    if (dataFolder == juce::File())
        return Result::LibraryPresent;
    const juce::File root = dataFolder.getChildFile(kPresetRoot);
    // An installation puts the first bank in place last, so a library with one is complete.
    if (root.getChildFile("P0").exists())
        return Result::LibraryPresent;

    // One installation at a time across processes; one that finds the library missing waits for
    // the lock and looks again, so it never goes on with the part of a library another is placing.
    if (!MakeFolder(dataFolder))
        return Result::Failed;
    const InstallLock lock(dataFolder);
    if (HoldsLibrary(dataFolder))
        return Result::LibraryPresent;
    if (root.exists() && !root.isDirectory())
        return Result::Failed;
    RemoveDeadStagingFolders(dataFolder);
    if (root.isDirectory())
        RemoveDeadStagingFolders(root);

    // The whole library is copied into a staging folder of this process first, so an interrupted
    // copy never leaves part of a library under bank names. Only renames follow.
    const bool newRoot = !root.exists();
    const juce::File staging = StagingIn(newRoot ? dataFolder : root);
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

    // A fresh data folder: the staging folder becomes the preset root, the library in one rename.
    if (newRoot)
    {
        if (MoveIntoPlace(staging, root))
            return Result::Installed;
        return HoldsLibrary(dataFolder) ? Result::LibraryPresent : Result::Failed;
    }
    // A preset root with other entries: bank by bank, the first one last, for the tree counts banks
    // from P0 on and sees none of them until then. Something already under a bank's name wins, and
    // the banks placed so far go back.
    for (size_t i = banks.size(); i-- > 0;)
    {
        const juce::File target = root.getChildFile(banks[i].getFileName());
        if (MoveIntoPlace(staging.getChildFile(banks[i].getFileName()), target))
            continue;
        for (size_t j = i + 1; j < banks.size(); ++j)
            MoveIntoPlace(root.getChildFile(banks[j].getFileName()), staging.getChildFile(banks[j].getFileName()));
        return target.exists() ? Result::LibraryPresent : Result::Failed;
    }
    return Result::Installed;
}
} // namespace FactoryLibrary
