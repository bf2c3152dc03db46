// CCPFileIO: the preset library's file access interface (one open file, folders under the data folder).
#pragma once

#include <cstdint>

class PluginSpecific;

// Failures of the preset library's file layer. Every operation answers 0 or one of these.
enum FileIOError
{
    kFileIOOk = 0,
    kFileIOOpenFailed = -1,   // the file cannot be opened (missing, unreadable, not creatable)
    kFileIONotReading = -14,  // nothing open for reading, or no buffer given
    kFileIOTextTooLong = -16, // stored text length outside 0..255
    kFileIONothingToClose = -20,
    kFileIORefused = -21,      // not open, refused, failed or cancelled
    kFileIOEndOfData = -27,    // a read came short, or no token/line before the end
    kFileIOWriteRefused = -29, // the output stream refused a write
};

// Relative paths are children of the product data folder; "/" descends into sub-folders.
// Absolute paths and ".." components are refused: nothing outside the data folder is touched.
class CCPFileIO
{
  public:
    // Path pieces of the preset tree.
    static const char* const FICHIER_STRING;    // "P": bank folder prefix
    static const char* const BANQUE_STRING;     // "B": sub-bank folder prefix
    static const char* const INSTRUMENT_STRING; // "I": preset folder prefix
    static const char* const PRESET_NAME;       // "NomPreset": name file of a bank
    static const char* const BANQUE_NAME;       // "NomBanque": name file of a sub-bank
    static const char* const INSTRUMENT_NAME;   // "NomInstrument": name file of a preset
    static const char* const PARAMETERS_NAME;   // "Parametres"
    static const char* const SINGLE_NAME;       // "Patch": stem of the single-patch files
    static const char* const DEFAULT_NAME;      // "Default": stem of generated names
    static const char* const MIDICONTROL;       // "controlMidi"
    static const char* const PRESETMAPCACHE;    // "presetCache.dat"
    static const char* const PRESETMAPIMAGE;    // "mapBackground.png"

    // Size of every name buffer a listing writes into (255 bytes of name and a terminator).
    static constexpr int kNameBufferSize = 256;
    // Longest text ReadString accepts.
    static constexpr int kMaxStringLength = 255;

    explicit CCPFileIO(PluginSpecific* specific) : mPluginSpecific(specific) {}
    CCPFileIO(const CCPFileIO&) = delete;
    CCPFileIO& operator=(const CCPFileIO&) = delete;

    // A new closed file access object bound to specific (null: the product's defaults); the caller deletes
    // it.
    static CCPFileIO* GetFileIO(PluginSpecific* specific);

    virtual ~CCPFileIO() = default;
    // Import chooser: asks for a bank file and opens it for reading. -21 when cancelled.
    virtual int OpenWithFileDialog(void* unused, char* unused1, char* unused2, char* unused3) = 0;
    // Export chooser: asks for a target, forces extension onto it (the bank extension when null),
    // asks before replacing an existing file, opens it for writing. -21 when cancelled or declined.
    virtual int NewWithFileDialog(const char* name, const char* extension, char* spare) = 0;
    virtual int Open(const char* relativePath, const char* mode) = 0;
    // A mode holding "w" writes; any other mode reads. Writing replaces the file only on a
    // successful Close: until then (and after any failure) the previous file stays as it was.
    virtual int OpenAbsolute(const char* path, const char* mode) = 0;
    // Writing: flushes and moves the new contents into place (-29 when that fails; the old file
    // stays). Reading: releases the file. -20 when nothing is open.
    virtual int Close() = 0;
    virtual int Write(const void* data, int size, int count) = 0;
    // Reads size x count bytes: answers count when all came, -27 when fewer, -14 when not reading.
    virtual int Read(void* data, int size, int count) = 0;
    virtual bool IsEof() = 0;
    virtual int Delete(const char* relativePath) = 0;
    virtual int Mkdir(const char* relativeFolder, const char* name) = 0;
    virtual int Rmdir(const char* relativeFolder) = 0;
    virtual int Rename(const char* relativeFolder, const char* oldName, const char* newName) = 0;
    virtual int Copy(const char* from, const char* to) = 0;
    virtual int CopyDir(const char* from, const char* to) = 0;
    // Skips the rest of the current line (kept in the line holder); buffer is left unchanged.
    virtual int Gets(int size, char* buffer) = 0;
    // The leading integer of the rest of the current line (saturating); -27 for an empty line.
    virtual int ScanInt(int* out) = 0;
    // The next token as a float, "." as decimal point under every locale; tokens past 255 bytes are cut.
    virtual int ScanFloat(float* out) = 0;
    virtual int ScanLong(long* out) = 0;
    // The next token (bytes 33..122) into out, cut to capacity - 1 bytes; the rest of a longer
    // token is consumed. An empty token at the end of the data gives -27.
    virtual int ScanString(char* out, int capacity) = 0;
    // Bounds the token, line and number reads of the open file to `bytes` more bytes (negative: no
    // bound); a file access without such a bound reads on.
    virtual void SetReadBudget(int64_t bytes) { (void)bytes; }
    // Whether the bound stopped a read before the end of the data.
    virtual bool IsReadBudgetSpent() const { return false; }
    virtual int GetPos(long* out) = 0;
    virtual int SetPos(long position) = 0;
    virtual int GetStatus() = 0;
    virtual void Flush() = 0;
    virtual int GetNbFiles(const char* relativeFolder) = 0;
    virtual int GetNbDir(const char* relativeFolder) = 0;
    // Names of the entries directly in the folder (hidden ones included, unsorted) into names[0..max),
    // each buffer kNameBufferSize bytes. Answers the number found, which may exceed max.
    virtual int GetFileList(const char* relativeFolder, int max, char** names) = 0;
    virtual int GetDirList(const char* relativeFolder, int max, char** names) = 0;
    virtual int GetAllList(const char* relativeFolder, int max, char** names) = 0;
    // The full path of the product data folder (UTF-8), cut to capacity - 1 bytes.
    virtual void GetSavePath(char* out, int capacity) = 0;

    // Big-endian integers: 2 or 4 bytes, most significant first.
    int WriteShort(short value);
    int WriteInt(int value);
    int ReadShort(short& value);
    int ReadInt(int& value);
    // A 4-byte big-endian length, then the bytes without a terminator.
    int WriteString(const char* text);
    // Reads a string written by WriteString: -16 for a stored length outside 0..255. The text ends
    // at its first zero byte and is cut to capacity - 1 bytes (the stored bytes are consumed all the same).
    int ReadString(char* out, int capacity = kNameBufferSize);

    // The folder holds a sub-folder named exactly name.
    bool FolderExists(const char* relativeFolder, const char* name);
    // The path opens for reading.
    bool FileExists(const char* relativePath);

    PluginSpecific* GetPluginSpecific() const { return mPluginSpecific; }

  protected:
    PluginSpecific* mPluginSpecific; // not owned
};
