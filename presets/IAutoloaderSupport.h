// IAutoloaderSupport: what the autoloader of bank exchange files asks of the instrument.
#pragma once

#include <juce_core/juce_core.h>

class CCPFileIO;
class PluginSpecific;

class IAutoloaderSupport
{
  public:
    virtual bool bankExists(const char* bankName) = 0;
    // file: an open exchange file; true when the import succeeded.
    virtual bool importBankFile(CCPFileIO* file) = 0;
    virtual juce::String getAutoLoadPath() = 0;
    virtual PluginSpecific* getPluginSpecific() = 0;
    // Imports the exchange files of the autoload folder whose banks are not in the library yet, on
    // the calling thread (BankAutoLoader.cpp).
    virtual void loadNewBanksIfNeeded();

  protected:
    ~IAutoloaderSupport() = default;
};
