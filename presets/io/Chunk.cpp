// CChunk: one chunk record (4-byte id, big-endian 16-bit length, at most 512 payload bytes) over a file.
#include "Chunk.h"

#include "CPFileIO.h"
#include "NumberText.h"

#include <climits>
#include <cstring>

namespace
{
// An id is its first four bytes; a shorter text ends early and is padded with zero bytes.
void copyId(const char* id, char* out)
{
    // The result is exactly four bytes without a terminator: "AB" gives 'A', 'B', 0, 0. Reading
    // stops at the terminator, so a short id is never read past its end.
    int i = 0;
    for (; i < CChunk::kIdSize && id[i] != '\0'; ++i)
        out[i] = id[i];
    for (; i < CChunk::kIdSize; ++i)
        out[i] = '\0';
}
} // namespace

CChunk::CChunk()
    : mId{}, mSize(0), mHeader(new unsigned char[kMaxPayload]()), mFile(nullptr), mIdCorrect(false),
      mDatas(new char[kMaxPayload + 1]())
{
}

CChunk::~CChunk() = default;

int CChunk::SetFile(CCPFileIO* file)
{
    if (file == nullptr)
        return kChunkMissing;
    // The file is stored before its status is tested, so a caller may set a closed file and open
    // it later.
    mFile = file;
    return file->GetStatus() != 0 ? kChunkFileNotOpen : kChunkOk;
}

int CChunk::SetID(const char* id)
{
    if (id == nullptr)
        return kChunkMissing;
    copyId(id, mId);
    return kChunkOk;
}

int CChunk::GetID(char* out)
{
    if (out == nullptr)
        return kChunkMissing;
    std::memcpy(out, mId, kIdSize);
    out[kIdSize] = '\0';
    return kChunkOk;
}

int CChunk::SetDatas(const char* data, unsigned short length)
{
    if (data == nullptr)
        return kChunkMissing;
    if (length > kMaxPayload)
        return kChunkTooLong;
    // memmove allows data to point into this chunk's own payload.
    std::memmove(mDatas.get(), data, length);
    mSize = length;
    mDatas[mSize] = '\0';
    return kChunkOk;
}

// The record goes out in three pieces. A refusal part way leaves the earlier pieces in the stream,
// so the caller has to treat the whole file as failed.
int CChunk::Write()
{
    if (mFile == nullptr)
        return kChunkMissing;
    std::memcpy(mHeader.get(), mId, kIdSize);
    // A size of 300 is 0x012C, stored as the bytes 1 and 44.
    mHeader[4] = static_cast<unsigned char>(mSize >> 8);
    mHeader[5] = static_cast<unsigned char>(mSize & 0xFF);
    if (mFile->Write(mHeader.get(), kIdSize, 1) != 0)
        return kChunkWriteFailed;
    if (mFile->Write(mHeader.get() + kIdSize, 2, 1) != 0)
        return kChunkWriteFailed;
    if (mFile->Write(mDatas.get(), mSize, 1) != 0)
        return kChunkWriteFailed;
    return kChunkOk;
}

// The id found in the file goes to mHeader only; mId, which Write uses, is unchanged.
int CChunk::Read(const char* expectedId)
{
    if (mFile == nullptr)
        return kChunkMissing;
    // Whatever happens below, the payload never holds a partial or oversized record.
    mSize = 0;
    mDatas[0] = '\0';

    // The file's Read answers its count, here 1, on success and a negative code otherwise, unlike
    // its Write, which answers 0 on success.
    if (mFile->Read(mHeader.get(), kIdSize, 1) <= 0)
        return kChunkReadFailed;
    if (expectedId != nullptr)
    {
        char expected[kIdSize];
        // The expected id is padded the same way as in SetID, so "AB" matches a record written
        // under "AB".
        copyId(expectedId, expected);
        mIdCorrect = std::memcmp(mHeader.get(), expected, kIdSize) == 0;
    }
    else
    {
        mIdCorrect = false;
    }

    if (mFile->Read(mHeader.get() + kIdSize, 2, 1) <= 0)
        return kChunkReadFailed;
    const unsigned size = (unsigned(mHeader[4]) << 8) | unsigned(mHeader[5]);
    // Two length bytes can announce up to 65535, so the check must come before the payload read
    // into a 512-byte buffer. The refused payload stays unread, and the file stands just after the
    // header.
    if (size > unsigned(kMaxPayload))
        return kChunkTooLong;
    if (mFile->Read(mDatas.get(), int(size), 1) <= 0)
    {
        // A short read may have left bytes in the buffer. mSize is still 0 here, so clearing the
        // first byte is enough to make the payload empty.
        mDatas[0] = '\0';
        return kChunkReadFailed;
    }
    mSize = static_cast<unsigned short>(size);
    mDatas[mSize] = '\0';
    return kChunkOk;
}

int CChunk::GetStringValue(char* out)
{
    if (out == nullptr)
        return kChunkMissing;
    // The copy goes by mSize and not by a terminator, so zero bytes inside the payload are kept.
    std::memcpy(out, mDatas.get(), mSize);
    out[mSize] = '\0';
    return kChunkOk;
}

int CChunk::GetStringValue(char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return kChunkMissing;
    // A 512-byte payload with capacity 5 gives four bytes and the terminator.
    const int kept = mSize < capacity - 1 ? mSize : capacity - 1;
    std::memcpy(out, mDatas.get(), size_t(kept));
    out[kept] = '\0';
    return kChunkOk;
}

int CChunk::GetShortValue(unsigned short* out)
{
    if (out == nullptr)
        return kChunkMissing;
    // The unsigned cast stops bytes from 0x80 up from being sign-extended. A single payload byte
    // 0x12 gives 0x1200.
    const unsigned high = mSize > 0 ? static_cast<unsigned char>(mDatas[0]) : 0u;
    const unsigned low = mSize > 1 ? static_cast<unsigned char>(mDatas[1]) : 0u;
    *out = static_cast<unsigned short>((high << 8) | low);
    return kChunkOk;
}

int CChunk::GetIntValue(int* out)
{
    if (out == nullptr)
        return kChunkMissing;
    int64_t value = 0;
    // A payload without a number still answers kChunkOk, so the caller must give out its default
    // beforehand. The same holds for GetLongValue and GetFloatValue.
    if (NumberText::ParseLeadingInteger(mDatas.get(), mSize, INT_MIN, INT_MAX, &value))
        *out = int(value);
    return kChunkOk;
}

int CChunk::GetLongValue(long* out)
{
    if (out == nullptr)
        return kChunkMissing;
    int64_t value = 0;
    if (NumberText::ParseLeadingInteger(mDatas.get(), mSize, LONG_MIN, LONG_MAX, &value))
        *out = long(value);
    return kChunkOk;
}

int CChunk::GetFloatValue(float* out)
{
    if (out == nullptr)
        return kChunkMissing;
    float value = 0.0f;
    if (NumberText::ParseLeadingFloat(mDatas.get(), mSize, &value))
        *out = value;
    return kChunkOk;
}

void CChunk::Flush()
{
    if (mFile != nullptr)
        mFile->Flush();
}

int CChunk::CleanDatas(const char* text)
{
    if (text == nullptr)
        return kChunkMissing;
    // The scan stops at 512 bytes even when no terminator comes, so kept can reach 512 at most and
    // the terminator still fits.
    const size_t length = strnlen(text, kMaxPayload);
    unsigned short kept = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes outside the range are dropped, not replaced: "A{b" becomes "Ab". The space, 32, is
        // kept.
        if (c >= 32 && c <= 122)
            mDatas[kept++] = char(c);
    }
    mSize = kept;
    mDatas[mSize] = '\0';
    return kChunkOk;
}
