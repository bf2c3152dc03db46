// PluginSpecific: the product constants shared by every instance of the process.
#pragma once

#include <cstdint>
#include <string>

class PluginSpecific
{
  public:
    // productFolder: the data folder's name ("Quorx2"); chunkStem: the chunk records' stem ("QUOR").
    // Leaves the registry key, the bank file extension and filter and the preferences type empty.
    PluginSpecific(const char* productFolder, const char* chunkStem);

    std::string registryKey;       // handed to the data-folder lookup, which ignores it
    std::string productFolder;     // "Quorx2"
    std::string bankFileExtension; // ".qvz2"
    std::string bankFileFilter;    // file dialog filter of bank files
    std::string presetRoot;        // "save"
    std::string defaultFolder;     // "default"
    std::string controlMidiFolder; // "save/controlMidi"
    std::string controlMapFolder;  // "control"
    std::string pathSeparator;     // "/"
    std::string treeCacheFile;     // "pqtz.dat"
    std::string sessionFile;       // "session.dat"
    std::string runningMarker;     // "running"
    std::string modifiedMarker;    // "modified"
    std::string chunkStem;         // "QUOR"
    uint32_t prefsTypeCode = 0;    // 'pref' once the first instance has set it
};

constexpr uint32_t makeFourCC(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}
