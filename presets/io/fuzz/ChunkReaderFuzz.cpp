// Fuzz target: chunk records and the token readers over arbitrary bytes, as the tree cache and
// exchange-file loaders read them.
#include "Chunk.h"
#include "JuceFileIO.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Runs one block of arbitrary bytes through three passes over the same in-memory file: chunk
// records, token scanners, then strings and binary numbers. Failed reads are expected; what must
// hold are the result codes, size limits, terminated text and finite floats. A broken rule aborts
// the process, which also works in builds where assert is disabled.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void readRecords(CJuceFileIO& io)
{
    CChunk chunk;
    check(chunk.SetFile(&io) == 0);
    char text[CChunk::kMaxPayload + 1];
    char small[8];
    // Every successful record consumes at least its 6 header bytes, so this ends with the data.
    for (int record = 0; record < 100000; ++record)
    {
        // The two ids alternate whatever the data holds, so records with matching and with foreign
        // ids both go through the code below.
        const int result = chunk.Read(record % 2 == 0 ? "QUOR" : "BANK ");
        check(chunk.GetSize() >= 0 && chunk.GetSize() <= CChunk::kMaxPayload);
        if (result != 0)
        {
            check(result == kChunkReadFailed || result == kChunkTooLong);
            check(chunk.GetSize() == 0);
            break;
        }
        check(chunk.GetStringValue(text) == 0);
        // The 8-byte buffer is often shorter than the payload, so this exercises the bounded form,
        // which must still terminate its text.
        check(chunk.GetStringValue(small, sizeof small) == 0);
        check(std::strlen(small) < sizeof small);
        int i = 0;
        long l = 0;
        float f = 0.0f;
        unsigned short s = 0;
        // These results are ignored because a payload need not contain a number; f then keeps its
        // finite starting value.
        chunk.GetIntValue(&i);
        chunk.GetLongValue(&l);
        chunk.GetFloatValue(&f);
        chunk.GetShortValue(&s);
        check(std::isfinite(f));
        chunk.IsIdCorrect();
        chunk.CleanDatas(text);
        check(chunk.GetSize() <= CChunk::kMaxPayload);
    }
}

void readTokens(CJuceFileIO& io)
{
    char token[40];
    char tiny[2];
    float value = 0.0f;
    int integer = 0;
    long position = 0;
    // Each call consumes at least one byte or reports the end, so the loop is bounded by the data.
    for (int step = 0; step < 1000000; ++step)
    {
        int result = 0;
        // Taking turns makes each scanner start wherever the previous one stopped, often in the
        // middle of a token.
        switch (step % 5)
        {
        case 0:
            result = io.ScanString(token, sizeof token);
            check(std::strlen(token) < sizeof token);
            break;
        case 1:
            result = io.ScanFloat(&value);
            check(std::isfinite(value));
            break;
        case 2:
            result = io.ScanInt(&integer);
            break;
        case 3:
            // Two bytes leave room for a single character and the terminator.
            result = io.parseForString(tiny, sizeof tiny);
            check(std::strlen(tiny) < sizeof tiny);
            break;
        default:
            result = io.Gets(sizeof token, token);
            break;
        }
        check(io.GetPos(&position) == 0);
        if (result == kFileIOEndOfData || io.IsEof())
            break;
    }
}

void readStrings(CJuceFileIO& io)
{
    char text[CCPFileIO::kNameBufferSize];
    for (int step = 0; step < 100000; ++step)
    {
        int value = 0;
        short half = 0;
        const int result =
            step % 3 == 0 ? io.ReadString(text) : (step % 3 == 1 ? io.ReadInt(value) : io.ReadShort(half));
        if (result == kFileIOEndOfData)
            break;
        // An overlong string is a legitimate refusal, so the pass goes on from the position it
        // left.
        if (result == kFileIOTextTooLong)
            continue;
        check(result == 0);
        if (step % 3 == 0)
            check(std::strlen(text) <= size_t(CCPFileIO::kMaxStringLength));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CJuceFileIO io(nullptr);
    if (io.OpenMemory(data, size) != 0)
        return 0;
    readRecords(io);
    // Each pass leaves the position wherever it stopped, so the next one must rewind to see all
    // the data.
    io.SetPos(0);
    readTokens(io);
    io.SetPos(0);
    readStrings(io);
    io.Close();
    return 0;
}
