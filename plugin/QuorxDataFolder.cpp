// Quorx: the control-map file of the data folder, opened through the file access layer.
#include "Quorx.h"

#include "CPFileIO.h"
#include "PluginSpecific.h"

#include <memory>

namespace
{
// mode: "w" or "r". The object is released when the file does not open.
CCPFileIO* OpenControlMidi(PluginSpecific* specific, const char* mode)
{
    const char* path = specific != nullptr ? specific->controlMidiFolder.c_str() : "save/controlMidi";
    std::unique_ptr<CCPFileIO> file(CCPFileIO::GetFileIO(specific));
    if (file->Open(path, mode) != 0)
    {
        file->Close();
        return nullptr;
    }
    return file.release();
}
} // namespace

CCPFileIO* Quorx::OuvrirFichierControlMidiEcriture()
{
    return OpenControlMidi(mPluginSpecific, "w");
}

CCPFileIO* Quorx::OuvrirFichierControlMidiLecture()
{
    return OpenControlMidi(mPluginSpecific, "r");
}
