// PluginDataDirectory: where the product's files live on Linux.
#include "PluginDataDirectory.h"

#include "JuceFileIO.h"

juce::File PluginDataDirectory::getDataRoot()
{
    // One rule for the whole product: the file access layer's.
    return CJuceFileIO::GetDataRoot();
}

juce::File PluginDataDirectory::getPath(const char* name, const char*, const char*)
{
    const juce::File folder = getDataRoot()
                                  .getChildFile("Preferences")
                                  .getChildFile(juce::String::fromUTF8(name != nullptr ? name : ""));
    folder.createDirectory();
    return folder;
}
