// PluginDataDirectory: where the product's files live on Linux.
#include "PluginDataDirectory.h"

#include <cstdlib>

namespace
{
juce::File fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return {};
    const juce::String path = juce::String::fromUTF8(value);
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}
} // namespace

juce::File PluginDataDirectory::getDataRoot()
{
    if (auto root = fromEnvironment("QUORX_DATA_ROOT"); root != juce::File())
        return root;
    if (auto root = fromEnvironment("XDG_DATA_HOME"); root != juce::File())
        return root;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
}

juce::File PluginDataDirectory::getPath(const char* name, const char*, const char*)
{
    const juce::File folder =
        getDataRoot().getChildFile("Preferences").getChildFile(juce::String::fromUTF8(name));
    folder.createDirectory();
    return folder;
}
