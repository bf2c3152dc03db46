// PluginDataDirectory: the product data folder <data root>/Preferences/<name>.
#pragma once

#include <juce_core/juce_core.h>

class PluginDataDirectory
{
  public:
    // The common application-data folder: $QUORX_DATA_ROOT, else $XDG_DATA_HOME, else ~/.local/share.
    static juce::File getDataRoot();
    // <data root>/Preferences/<name>, created when missing (a failure is not reported).
    // The two further texts are not used on this platform.
    static juce::File getPath(const char* name, const char* unused1 = nullptr, const char* unused2 = nullptr);
};
