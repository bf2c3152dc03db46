// CCPFileIO: path constants, the factory and the byte-order helpers shared by every implementation.
#include "CPFileIO.h"

#include "JuceFileIO.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

const char* const CCPFileIO::FICHIER_STRING = "P";
const char* const CCPFileIO::BANQUE_STRING = "B";
const char* const CCPFileIO::INSTRUMENT_STRING = "I";
const char* const CCPFileIO::PRESET_NAME = "NomPreset";
const char* const CCPFileIO::BANQUE_NAME = "NomBanque";
const char* const CCPFileIO::INSTRUMENT_NAME = "NomInstrument";
const char* const CCPFileIO::PARAMETERS_NAME = "Parametres";
const char* const CCPFileIO::SINGLE_NAME = "Patch";
const char* const CCPFileIO::DEFAULT_NAME = "Default";
const char* const CCPFileIO::MIDICONTROL = "controlMidi";
const char* const CCPFileIO::PRESETMAPCACHE = "presetCache.dat";
const char* const CCPFileIO::PRESETMAPIMAGE = "mapBackground.png";

// The interface names its own implementation in this one place, so callers depend on CCPFileIO
// alone. FolderExists and FileExists hold the result in a unique_ptr to release it.
CCPFileIO* CCPFileIO::GetFileIO(PluginSpecific* specific)
{
    return new CJuceFileIO(specific);
}

int CCPFileIO::WriteShort(short value)
{
    // Shifting the unsigned bits fixes the byte order whatever the host's: -2 becomes 0xFFFE and
    // is written as FF FE.
    const auto bits = uint16_t(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    return Write(bytes, 2, 1);
}

int CCPFileIO::WriteInt(int value)
{
    const auto bits = uint32_t(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24),
                                    static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    return Write(bytes, 4, 1);
}

// The caller's value is assigned only after both bytes came, so a failed read leaves it as it was.
int CCPFileIO::ReadShort(short& value)
{
    unsigned char bytes[2];
    const int result = Read(bytes, 2, 1);
    if (result < 0)
        return result;
    value = static_cast<short>(uint16_t((unsigned(bytes[0]) << 8) | bytes[1]));
    return 0;
}

int CCPFileIO::ReadInt(int& value)
{
    unsigned char bytes[4];
    const int result = Read(bytes, 4, 1);
    if (result < 0)
        return result;
    // Each byte is widened to uint32_t before its shift, because a first byte of 0x80 or more
    // would overflow a signed int. FF FF FF FE gives -2.
    value = static_cast<int>((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                             (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
    return 0;
}

int CCPFileIO::WriteString(const char* text)
{
    // A null text is stored like an empty one: four zero length bytes and nothing after them.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > size_t(INT32_MAX))
        return kFileIOWriteRefused;
    const int first = WriteInt(int(length));
    if (first != 0)
        return first;
    return Write(text != nullptr ? text : "", int(length), 1);
}

int CCPFileIO::ReadString(char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return kFileIONotReading;
    int length = 0;
    const int lengthResult = ReadInt(length);
    if (lengthResult < 0)
        return lengthResult;
    // The length comes from the file and must be checked before the read below, since bytes has
    // room for 255 characters and a terminator only.
    if (length < 0 || length > kMaxStringLength)
        return kFileIOTextTooLong;
    char bytes[kMaxStringLength + 1] = {};
    const int result = Read(bytes, length, 1);
    if (result < 0)
        return result;
    // The text ends at its first zero byte, and at the caller's capacity.
    const size_t text = strnlen(bytes, size_t(length));
    // With capacity 4 and a stored "Piano", kept is 3 and out receives "Pia". The file position is
    // already past all five bytes, so the next field reads correctly.
    const size_t kept = text < size_t(capacity - 1) ? text : size_t(capacity - 1);
    std::memcpy(out, bytes, kept);
    out[kept] = '\0';
    return 0;
}

bool CCPFileIO::FolderExists(const char* relativeFolder, const char* name)
{
    if (name == nullptr || std::strlen(name) >= size_t(kNameBufferSize))
        return false;
    // A second access object does the listing, so a file open in this one keeps its position.
    // Sharing mPluginSpecific makes both look in the same product folder.
    std::unique_ptr<CCPFileIO> io(GetFileIO(mPluginSpecific));
    const int count = io->GetNbDir(relativeFolder);
    if (count <= 0)
        return false;
    // One block holds all the names, 256 bytes apiece: for three folders it is 768 bytes and the
    // third name starts at 512.
    std::vector<char> storage(size_t(count) * kNameBufferSize, '\0');
    std::vector<char*> names(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        names[size_t(i)] = storage.data() + size_t(i) * kNameBufferSize;
    const int found = io->GetDirList(relativeFolder, count, names.data());
    // The folder can change between the count and the listing, so found may exceed count; only the
    // first count buffers exist. A negative found skips the loop.
    for (int i = 0; i < found && i < count; ++i)
        if (std::strcmp(names[size_t(i)], name) == 0)
            return true;
    return false;
}

bool CCPFileIO::FileExists(const char* relativePath)
{
    // The trial open uses a separate object, because opening on this one would close the file it
    // holds.
    std::unique_ptr<CCPFileIO> io(GetFileIO(mPluginSpecific));
    if (io->Open(relativePath, "r") != 0)
        return false;
    io->Close();
    return true;
}
