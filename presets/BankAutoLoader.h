// BankAutoLoader: the autoloader of bank exchange files: imports each file of the autoload folder
// whose bank the library does not hold yet, through the instrument's IAutoloaderSupport.
#pragma once

#include <juce_core/juce_core.h>

class IAutoloaderSupport;
class PluginSpecific;

class BankAutoLoader : public juce::Thread
{
  public:
    // files: the candidates in import order; newCount: how many of them named no bank when listed.
    BankAutoLoader(IAutoloaderSupport& support, juce::Array<juce::File> files, int newCount);
    ~BankAutoLoader() override;
    BankAutoLoader(const BankAutoLoader&) = delete;
    BankAutoLoader& operator=(const BankAutoLoader&) = delete;

    void run() override { importNewBanks(); }

    // Imports, on the calling thread, each file whose base name still names no bank (asked again
    // before each file, since earlier imports add banks). The number of files handed to the import.
    int importNewBanks();

    const juce::Array<juce::File>& getFiles() const { return mFiles; }
    int getNewCount() const { return mNewCount; }

    // "*" and the bank file extension, with the "." put in front when it lacks one ("*.qvz2").
    static juce::String filePattern(const PluginSpecific* specific);
    // The files (not folders, not recursive) of folder that match pattern, in name order.
    static juce::Array<juce::File> listFiles(const juce::File& folder, const juce::String& pattern);

  private:
    IAutoloaderSupport& mSupport;
    juce::Array<juce::File> mFiles;
    int mNewCount;
};
