// Tests of the chunk records, written to and read from real files.
#include "Chunk.h"
#include "JuceFileIO.h"
#include "NumberText.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Checks the byte layout, limits and result codes of CChunk, mostly through one file, records.dat,
// in the fixture's data folder. write produces that file through CChunk and answers its bytes,
// while reading plants raw bytes there, including broken records, and opens them. A record is four
// id bytes, a two-byte length with the high byte first, and a payload of at most 512 bytes.
// GoogleTest builds a new fixture for each test, but calls within one test share the file, and a
// later write replaces the earlier contents.
class ChunkRecord : public ::testing::Test
{
  protected:
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    std::unique_ptr<CCPFileIO> open(const char* mode)
    {
        auto io = std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(&specific));
        EXPECT_EQ(io->Open("records.dat", mode), 0);
        return io;
    }

    // Writes one record per (id, payload) pair and answers the file's bytes.
    std::string write(std::initializer_list<std::pair<const char*, std::string>> records)
    {
        auto io = open("wb");
        CChunk chunk;
        EXPECT_EQ(chunk.SetFile(io.get()), 0);
        for (const auto& record : records)
        {
            EXPECT_EQ(chunk.SetID(record.first), 0);
            EXPECT_EQ(chunk.SetDatas(record.second.data(), static_cast<unsigned short>(record.second.size())),
                      0);
            EXPECT_EQ(chunk.Write(), 0);
        }
        // The file is closed before its bytes are fetched, so that no written data is still
        // waiting in a buffer.
        EXPECT_EQ(io->Close(), 0);
        return data.get("records.dat");
    }

    std::unique_ptr<CCPFileIO> reading(const std::string& bytes)
    {
        data.put("records.dat", bytes);
        return open("rb");
    }

    TestDataRoot data;
    PluginSpecific specific = MakeProductConstants();
};

// Builds the six header bytes by hand, independently of CChunk. A length of 600 is 0x0258 and
// gives the bytes 0x02 and 0x58. The id must have at least four characters.
std::string header(const char* id, unsigned length)
{
    return std::string(id, 4) + char(length >> 8) + char(length & 0xFF);
}
} // namespace

TEST_F(ChunkRecord, TreeCacheFirstRecordIsTenBytes)
{
    char version[8];
    ASSERT_EQ(NumberText::FormatCount(0, version, sizeof version), 2);
    const std::string bytes = write({{"QUOR", "0000"}});
    // The explicit length 10 is needed because the text contains a zero byte. The literal is split
    // after \x04 because a hex escape would otherwise swallow the zeros that follow.
    EXPECT_EQ(bytes, std::string("QUOR\x00\x04"
                                 "0000",
                                 10));
}

TEST_F(ChunkRecord, CountsAreTwoDigitsAtLeast)
{
    // The minus sign does not count as a digit, so -3 is padded to "-03".
    struct Case
    {
        int count;
        const char* payload;
    } cases[] = {{0, "00"}, {5, "05"}, {7, "07"}, {12, "12"}, {123, "123"}, {-3, "-03"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        char text[16];
        const int length = NumberText::FormatCount(c.count, text, sizeof text);
        EXPECT_STREQ(text, c.payload);
        const std::string bytes = write({{"NBBK", std::string(text, size_t(length))}});
        EXPECT_EQ(bytes, header("NBBK", unsigned(std::strlen(c.payload))) + c.payload);

        auto io = open("rb");
        CChunk chunk;
        ASSERT_EQ(chunk.SetFile(io.get()), 0);
        ASSERT_EQ(chunk.Read("NBBK"), 0);
        // 99 is none of the expected counts, so a getter that wrote nothing would be noticed.
        int value = 99;
        EXPECT_EQ(chunk.GetIntValue(&value), 0);
        EXPECT_EQ(value, c.count);
    }
}

TEST_F(ChunkRecord, RecordsReadBackInOrder)
{
    // 512 bytes is the largest payload a record accepts.
    const std::string name512(512, 'n');
    write({{"BANK ", "Factory"}, {"NAME", ""}, {"PRST", name512}, {"NBPR", "03"}});
    EXPECT_EQ(data.get("records.dat").substr(0, 4), "BANK"); // a longer id text gives its first four bytes

    auto io = open("rb");
    CChunk chunk;
    ASSERT_EQ(chunk.SetFile(io.get()), 0);
    char text[CChunk::kMaxPayload + 1];

    ASSERT_EQ(chunk.Read("BANK"), 0);
    EXPECT_TRUE(chunk.IsIdCorrect());
    EXPECT_EQ(chunk.GetStringValue(text), 0);
    EXPECT_STREQ(text, "Factory");

    ASSERT_EQ(chunk.Read("NAME"), 0);
    EXPECT_EQ(chunk.GetSize(), 0);
    // The old text shows that an empty payload still writes a terminator.
    std::strcpy(text, "stale");
    EXPECT_EQ(chunk.GetStringValue(text), 0);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(chunk.Read("PRST"), 0);
    EXPECT_EQ(chunk.GetSize(), 512);
    // The filler makes each written byte visible: the terminator belongs at index 512, and index
    // 513 must keep its '#'.
    char big[600];
    std::memset(big, '#', sizeof big);
    EXPECT_EQ(chunk.GetStringValue(big), 0);
    EXPECT_EQ(std::string(big, 512), name512);
    EXPECT_EQ(big[512], '\0');
    EXPECT_EQ(big[513], '#'); // 513 bytes written, no more

    // This consumes the NBPR record, hence the count of 3 below. A foreign id is not a read
    // failure, so callers have to ask IsIdCorrect.
    ASSERT_EQ(chunk.Read("XXXX"), 0); // another id still reads
    EXPECT_FALSE(chunk.IsIdCorrect());
    int count = 0;
    EXPECT_EQ(chunk.GetIntValue(&count), 0);
    EXPECT_EQ(count, 3);

    EXPECT_EQ(chunk.Read("BANK"), kChunkReadFailed); // the end of the file
}

TEST_F(ChunkRecord, OversizedPayloadIsRefusedAndThePreviousStays)
{
    CChunk chunk;
    const std::string fits(512, 'a'), tooLong(513, 'b');
    EXPECT_EQ(chunk.SetDatas(fits.data(), 512), 0);
    // A refused SetDatas keeps the earlier payload, unlike a failed Read, which leaves the record
    // empty.
    EXPECT_EQ(chunk.SetDatas(tooLong.data(), 513), kChunkTooLong);
    EXPECT_EQ(chunk.GetSize(), 512);
    char text[CChunk::kMaxPayload + 1];
    chunk.GetStringValue(text);
    EXPECT_EQ(std::string(text), fits);
    // tooLong holds only 513 bytes, so the length has to be refused before anything is copied.
    EXPECT_EQ(chunk.SetDatas(tooLong.data(), 65535), kChunkTooLong);
}

TEST_F(ChunkRecord, BrokenRecordsFailWithoutReadingPastThem)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        int result;
        // 6 means that the header was consumed and the payload left unread; -1 means that the
        // position is not checked.
        long positionAfter; // where the file stands after the failed read
    } cases[] = {
        {"stored length 600", header("QUOR", 600) + std::string(700, 'p'), kChunkTooLong, 6},
        {"stored length 65535", header("QUOR", 65535) + std::string(10, 'p'), kChunkTooLong, 6},
        {"stored length 513", header("QUOR", 513) + std::string(513, 'p'), kChunkTooLong, 6},
        {"payload cut short", header("QUOR", 10) + "12345", kChunkReadFailed, -1},
        {"length cut short", std::string("QUOR\x00", 5), kChunkReadFailed, -1},
        {"id cut short", "QU", kChunkReadFailed, -1},
        {"empty file", "", kChunkReadFailed, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto io = reading(c.bytes);
        CChunk chunk;
        ASSERT_EQ(chunk.SetFile(io.get()), 0);
        EXPECT_EQ(chunk.Read("QUOR"), c.result);
        EXPECT_EQ(chunk.GetSize(), 0); // nothing partial or oversized is kept
        // After a failed read the text must come out empty, not keep what the buffer held.
        char text[CChunk::kMaxPayload + 1] = "stale";
        chunk.GetStringValue(text);
        EXPECT_STREQ(text, "");
        if (c.positionAfter >= 0)
        {
            long position = -1;
            EXPECT_EQ(io->GetPos(&position), 0);
            EXPECT_EQ(position, c.positionAfter);
        }
    }
}

TEST_F(ChunkRecord, FileAndArgumentChecks)
{
    CChunk chunk;
    char id[5];
    // Without a file both directions answer kChunkMissing, which sets this case apart from a file
    // that is present but refuses the operation.
    EXPECT_EQ(chunk.Write(), kChunkMissing);
    EXPECT_EQ(chunk.Read("QUOR"), kChunkMissing);
    EXPECT_EQ(chunk.SetFile(nullptr), kChunkMissing);
    EXPECT_EQ(chunk.SetID(nullptr), kChunkMissing);
    EXPECT_EQ(chunk.GetID(nullptr), kChunkMissing);
    // The null pointer is refused even though the length of 0 would copy nothing.
    EXPECT_EQ(chunk.SetDatas(nullptr, 0), kChunkMissing);
    EXPECT_EQ(chunk.GetStringValue(nullptr), kChunkMissing);
    EXPECT_EQ(chunk.CleanDatas(nullptr), kChunkMissing);
    EXPECT_EQ(chunk.GetID(id), 0);
    EXPECT_EQ(std::string(id, 5), std::string(5, '\0')); // a new record has a zero id

    std::unique_ptr<CCPFileIO> closed(CCPFileIO::GetFileIO(&specific));
    EXPECT_EQ(chunk.SetFile(closed.get()), kChunkFileNotOpen);
    EXPECT_EQ(chunk.Write(), kChunkWriteFailed); // the file stays set and refuses the write

    data.put("records.dat", "QUOR");
    auto readOnly = open("rb");
    ASSERT_EQ(chunk.SetFile(readOnly.get()), 0);
    EXPECT_EQ(chunk.Write(), kChunkWriteFailed);
}

TEST_F(ChunkRecord, ShortIdsArePaddedNotOverRead)
{
    CChunk chunk;
    // The literal has just three bytes with its terminator, so copying four without looking would
    // read past it.
    EXPECT_EQ(chunk.SetID("AB"), 0);
    char id[5];
    chunk.GetID(id);
    // The comparison gives the length explicitly, since a C string comparison would stop after
    // "AB" and miss the padding.
    EXPECT_EQ(std::string(id, 4), std::string("AB\0\0", 4));
    EXPECT_EQ(chunk.SetID("BANK "), 0);
    chunk.GetID(id);
    EXPECT_STREQ(id, "BANK");
}

TEST_F(ChunkRecord, TypedGettersReadDecimalText)
{
    // Integers stop at the first character that is not a digit, so "0.25" gives 0, while the float
    // getter reads the fraction. Values out of range saturate per type: 99999999999 becomes
    // INT_MAX as an int but is kept as a long, which takes a 64-bit long.
    struct Case
    {
        const char* payload;
        int intValue;
        long longValue;
        float floatValue;
    } cases[] = {
        {"42", 42, 42, 42.0f},
        {" -7", -7, -7, -7.0f},
        {"+12x", 12, 12, 12.0f},
        {"0.25", 0, 0, 0.25f},
        {"99999999999", INT_MAX, 99999999999L, 99999999999.0f},
        {"-99999999999999999999999", INT_MIN, LONG_MIN, -99999999999999999999999.0f},
        {"abc", 555, 555, 555.0f}, // no digit first: untouched
        {"", 555, 555, 555.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.payload);
        CChunk chunk;
        ASSERT_EQ(chunk.SetDatas(c.payload, static_cast<unsigned short>(std::strlen(c.payload))), 0);
        // The getters answer 0 even without a number, so only the untouched 555 shows that nothing
        // was parsed.
        int i = 555;
        long l = 555;
        float f = 555.0f;
        EXPECT_EQ(chunk.GetIntValue(&i), 0);
        EXPECT_EQ(chunk.GetLongValue(&l), 0);
        EXPECT_EQ(chunk.GetFloatValue(&f), 0);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(l, c.longValue);
        EXPECT_FLOAT_EQ(f, c.floatValue);
    }
    // The payload's own length bounds the text: a longer earlier payload does not leak into it.
    CChunk chunk;
    chunk.SetDatas("123456", 6);
    chunk.SetDatas("78", 2);
    int value = 0;
    chunk.GetIntValue(&value);
    EXPECT_EQ(value, 78);
    // GetShortValue takes the raw bytes, high byte first, instead of decimal text: "78" gives
    // 0x3738.
    unsigned short s = 0;
    EXPECT_EQ(chunk.GetShortValue(&s), 0);
    EXPECT_EQ(s, ('7' << 8) | '8');
    // A single byte becomes the high half and the low half is zero; the '8' of the previous
    // payload must not show through.
    chunk.SetDatas("\x12", 1);
    chunk.GetShortValue(&s);
    EXPECT_EQ(s, 0x1200);
}

TEST_F(ChunkRecord, CleanDatasKeepsPrintableBytes)
{
    CChunk chunk;
    // Besides the control bytes and 0x7F, the braces are dropped too, although they are printable
    // ASCII.
    EXPECT_EQ(chunk.CleanDatas("Ba\x01ss\x7F{}\n"), 0);
    char text[CChunk::kMaxPayload + 1];
    chunk.GetStringValue(text);
    EXPECT_STREQ(text, "Bass");
    // Overlong text is cut to kMaxPayload here, where SetDatas would refuse it.
    const std::string huge(2000, 'x');
    EXPECT_EQ(chunk.CleanDatas(huge.c_str()), 0);
    EXPECT_EQ(chunk.GetSize(), CChunk::kMaxPayload);
}
