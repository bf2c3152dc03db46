// PluginSpecific: the product constants' fixed texts.
#include "PluginSpecific.h"

// Sets each text once, when the object is built: the folder and chunk stem come from the caller,
// the rest are fixed literals.
PluginSpecific::PluginSpecific(const char* folder, const char* stem)
    : productFolder(folder), presetRoot("save"), defaultFolder("default"),
      controlMidiFolder("save/controlMidi"), controlMapFolder("control"), pathSeparator("/"),
      treeCacheFile("pqtz.dat"), sessionFile("session.dat"), runningMarker("running"),
      modifiedMarker("modified"), chunkStem(stem)
{
}
