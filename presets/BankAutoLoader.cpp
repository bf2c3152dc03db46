// BankAutoLoader and IAutoloaderSupport::loadNewBanksIfNeeded: the import of new bank exchange
// files from the autoload folder.
#include "BankAutoLoader.h"

#include "CPFileIO.h"
#include "IAutoloaderSupport.h"
#include "PluginSpecific.h"

#include <memory>

namespace
{
constexpr const char* kDefaultExtension = ".qvz2";
}

BankAutoLoader::BankAutoLoader(IAutoloaderSupport& support, juce::Array<juce::File> files, int newCount)
    : juce::Thread("autoload"), mSupport(support), mFiles(std::move(files)), mNewCount(newCount)
{
}

BankAutoLoader::~BankAutoLoader()
{
    // Asks the thread to stop and waits up to ten seconds. importNewBanks looks for that request
    // before each file, so an import already under way is completed first.
    stopThread(10000);
}

juce::String BankAutoLoader::filePattern(const PluginSpecific* specific)
{
    // A missing description and an empty extension both fall back to the default.
    juce::String extension = juce::String::fromUTF8(
        specific != nullptr && !specific->bankFileExtension.empty() ? specific->bankFileExtension.c_str()
                                                                    : kDefaultExtension);
    // The dot is optional in the setting: "abc" and ".abc" both give the pattern "*.abc".
    if (!extension.startsWithChar('.'))
        extension = "." + extension;
    return "*" + extension;
}

juce::Array<juce::File> BankAutoLoader::listFiles(const juce::File& folder, const juce::String& pattern)
{
    // Looks at the folder itself, not its subfolders.
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, pattern);
    // Sorted so that the import order does not depend on how the file system lists the folder.
    files.sort();
    return files;
}

int BankAutoLoader::importNewBanks()
{
    int imported = 0;
    for (const juce::File& file : mFiles)
    {
        if (threadShouldExit())
            break;
        // The file name without extension identifies the bank. It is checked again at this point
        // because an earlier import may have added a bank of that name.
        if (mSupport.bankExists(file.getFileNameWithoutExtension().toRawUTF8()))
            continue;
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(mSupport.getPluginSpecific()));
        // Zero means the file was opened. One that cannot be opened is passed over and not
        // counted.
        if (io->OpenAbsolute(file.getFullPathName().toRawUTF8(), "rb") == 0)
        {
            mSupport.importBankFile(io.get());
            io->Close();
            ++imported;
        }
    }
    return imported;
}

void IAutoloaderSupport::loadNewBanksIfNeeded()
{
    const juce::String path = getAutoLoadPath();
    // An unset or relative path turns the import off, as juce::File expects an absolute path.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return;
    const juce::File folder(path);
    if (!folder.isDirectory())
        return;
    const juce::Array<juce::File> files =
        BankAutoLoader::listFiles(folder, BankAutoLoader::filePattern(getPluginSpecific()));
    int newCount = 0;
    for (const juce::File& file : files)
        if (!bankExists(file.getFileNameWithoutExtension().toRawUTF8()))
            ++newCount;
    if (newCount == 0)
        return;
    // Built around the list and never started: the imports run on this thread.
    BankAutoLoader loader(*this, files, newCount);
    loader.importNewBanks();
}
