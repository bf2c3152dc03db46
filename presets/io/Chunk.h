// CChunk: one chunk record (4-byte id, big-endian 16-bit length, at most 512 payload bytes) over a file.
#pragma once

#include <memory>

class CCPFileIO;

// Failures of the chunk records, beside the file layer's codes.
enum ChunkError
{
    kChunkOk = 0,
    kChunkMissing = -1,     // missing argument, no file set
    kChunkReadFailed = -2,  // the file ended or failed during a read
    kChunkWriteFailed = -3, // the file refused a write
    kChunkTooLong = -6,     // payload longer than 512 bytes (set or read)
    kChunkFileNotOpen = -8, // SetFile was given a file that is not open
};

class CChunk
{
  public:
    static constexpr int kIdSize = 4;
    static constexpr int kHeaderSize = 6;
    static constexpr int kMaxPayload = 512;

    CChunk();
    ~CChunk();
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    // Stores the file (not owned); -8 when it is not open (the file stays set).
    int SetFile(CCPFileIO* file);
    // The first four bytes of id; a shorter text is padded with zero bytes.
    int SetID(const char* id);
    // Writes the four id bytes and a terminator (out holds 5 bytes).
    int GetID(char* out);
    // -6 for more than 512 bytes, the payload unchanged.
    int SetDatas(const char* data, unsigned short length);
    int GetSize() const { return mSize; }
    // Writes id, length and payload; -3 when the file refuses any of them.
    int Write();
    // Reads one record; a different id still reads (see IsIdCorrect). Never reads more than the
    // record's header and its at most 512 payload bytes. On failure the payload is left empty.
    int Read(const char* expectedId);
    bool IsIdCorrect() const { return mIdCorrect; }
    // The payload and a terminator (out holds GetSize() + 1 bytes, 513 at most).
    int GetStringValue(char* out);
    // The payload cut to capacity - 1 bytes, and a terminator.
    int GetStringValue(char* out, int capacity);
    // The first two payload bytes, most significant first (missing bytes count as 0).
    int GetShortValue(unsigned short* out);
    // The payload as decimal text: leading blanks and a sign accepted, saturating at the type's
    // bounds, out untouched when no digit comes first. "." is the decimal point under every locale.
    int GetIntValue(int* out);
    int GetLongValue(long* out);
    int GetFloatValue(float* out);
    int ToString(char*) { return 0; }
    void Flush();
    // Makes the bytes of text (up to its terminator, at most 512) that lie in 32..122 the payload.
    int CleanDatas(const char* text);

  private:
    char mId[kIdSize];
    unsigned short mSize;
    std::unique_ptr<unsigned char[]>
        mHeader; // 512 bytes: id and length bytes on their way to and from the file
    CCPFileIO* mFile;
    bool mIdCorrect;
    std::unique_ptr<char[]> mDatas; // 512 payload bytes and a terminator
};
