// Tests of the file access layer on real files in a temporary data folder.
#include "HangGuard.h"
#include "JuceFileIO.h"
#include "NumberText.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// GoogleTest builds a new fixture object for each test, so tests share no members. Since data is
// declared before specific, it is constructed first and destroyed last.
class FileIO : public ::testing::Test
{
  protected:
    // The unique_ptr owns the object, so leaving a scope releases it, which for an open writer
    // also completes the save. Tests see the CCPFileIO interface and cast when they need members
    // of CJuceFileIO.
    std::unique_ptr<CCPFileIO> make() { return std::unique_ptr<CCPFileIO>(CCPFileIO::GetFileIO(&specific)); }

    // An object open for reading over the given bytes, through a real file.
    std::unique_ptr<CCPFileIO> reading(const std::string& bytes)
    {
        // The name is the same for every call, so a later call in one test puts its bytes where an
        // earlier call put its own.
        data.put("input.txt", bytes);
        auto io = make();
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(io->Open("input.txt", "r"), 0);
        return io;
    }

    // Runs the callback on an open writer, closes it and returns the bytes on disk. Close has to
    // come before data.get, because new contents appear under the file's name at Close and not
    // earlier.
    std::string writeThrough(const std::function<void(CCPFileIO&)>& write)
    {
        auto io = make();
        EXPECT_EQ(io->Open("output.bin", "wb"), 0);
        write(*io);
        EXPECT_EQ(io->Close(), 0);
        return data.get("output.bin");
    }

    // The entries of the product folder that no test put there (temporary files left behind).
    std::vector<std::string> strayEntries(const char* folder, const std::set<std::string>& expected)
    {
        // The search looks at the folder itself without descending, and takes files and folders,
        // hidden ones included, so a leftover temporary file with a leading dot is found as well.
        std::vector<std::string> stray;
        for (const auto& entry : juce::RangedDirectoryIterator(data.product.getChildFile(folder), false, "*",
                                                               juce::File::findFilesAndDirectories))
        {
            const std::string name = entry.getFile().getFileName().toStdString();
            if (expected.count(name) == 0)
                stray.push_back(name);
        }
        return stray;
    }

    TestDataRoot data;
    PluginSpecific specific = MakeProductConstants();
};

// Provides the array of char pointers that the listing calls fill. One block of storage is cut
// into count slots of kNameBufferSize bytes, and pointers[i] is the start of slot i. The pointers
// refer to this object's own storage, so a copy would still point into the original.
struct NameBuffers
{
    explicit NameBuffers(int count)
        : storage(size_t(count) * CCPFileIO::kNameBufferSize, '#'), pointers(size_t(count))
    {
        for (int i = 0; i < count; ++i)
        {
            pointers[size_t(i)] = storage.data() + size_t(i) * CCPFileIO::kNameBufferSize;
            // A slot that was never filled reads as an empty string. The '#' behind it makes a
            // name copied without its terminator run on visibly.
            pointers[size_t(i)][0] = '\0';
        }
    }
    std::vector<char> storage;
    std::vector<char*> pointers;
};
} // namespace

//==============================================================================
// Opening, modes and the error codes

TEST_F(FileIO, ModesChooseReadingOrWriting)
{
    // A "w" anywhere in the mode selects writing, as "bw" shows. The other modes here, "a" among
    // them, open for reading and leave the file unchanged.
    struct Case
    {
        const char* mode;
        bool writes;
    } cases[] = {{"r", false}, {"rb", false}, {"rt", false}, {"w", true},
                 {"wb", true}, {"bw", true},  {"a", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        data.put("mode.txt", "abc");
        auto io = make();
        ASSERT_EQ(io->Open("mode.txt", c.mode), 0);
        EXPECT_EQ(io->GetStatus(), 0);
        char byte = 0;
        // Both directions are tried in every mode, since the wrong one has a different code each
        // way: reading from a writer gives kFileIONotReading, writing to a reader gives
        // kFileIORefused.
        EXPECT_EQ(io->Read(&byte, 1, 1), c.writes ? kFileIONotReading : 1);
        EXPECT_EQ(io->Write("x", 1, 1), c.writes ? 0 : kFileIORefused);
        EXPECT_EQ(io->Close(), 0);
        // Status is 0 while a file is open and 2 when none is; other tests rely on the 2 to show
        // that an object is closed.
        EXPECT_EQ(io->GetStatus(), 2);
        // A writer replaces the whole file: writing one byte over "abc" leaves "x" and not "xbc".
        EXPECT_EQ(data.get("mode.txt"), c.writes ? "x" : "abc");
    }
}

TEST_F(FileIO, OpenFailuresLeaveTheObjectClosed)
{
    struct Case
    {
        const char* what;
        const char* path;
        const char* mode;
    } cases[] = {
        {"missing file for reading", "missing.txt", "r"},
        {"writing in a missing folder", "no/such/folder/file.txt", "w"},
        {"a folder for reading", "folder", "r"},
        {"a folder for writing", "folder", "w"},
        {"a path that climbs out", "../outside.txt", "w"},
        {"an absolute path as relative", "/etc/hostname", "r"},
        {"the data folder itself", "", "r"},
    };
    // The folder has to exist before the loop. Otherwise the case "a folder for reading" would
    // fail merely because nothing is there.
    data.product.getChildFile("folder").createDirectory();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto io = make();
        EXPECT_EQ(io->Open(c.path, c.mode), kFileIOOpenFailed);
        EXPECT_EQ(io->GetStatus(), 2);
        // A failed Open leaves nothing behind that needs closing, so Close has its own answer
        // here.
        EXPECT_EQ(io->Close(), kFileIONothingToClose);
    }
    // From the data folder, "../outside.txt" would land one level up. The code alone does not
    // prove that no file was created there, so the disk is checked too.
    EXPECT_FALSE(data.root.getChildFile("Preferences/outside.txt").exists());
    // OpenAbsolute is a member of CJuceFileIO and is called here on the concrete class. It takes
    // absolute paths and refuses a relative or null one, the reverse of Open, which refused
    // "/etc/hostname" above.
    CJuceFileIO io(&specific);
    EXPECT_EQ(io.OpenAbsolute("relative/path", "r"), kFileIOOpenFailed);
    EXPECT_EQ(io.OpenAbsolute(nullptr, "r"), kFileIOOpenFailed);
}

// A FIFO or a folder where a file should be cannot be opened, and never blocks or loops; a
// symbolic link to a regular file still opens. Writing replaces any of them in one rename.
TEST_F(FileIO, OnlyRegularFilesOpenForReadingAndNothingBlocks)
{
    namespace fs = std::filesystem;
    const fs::path dir = data.product.getFullPathName().toStdString();
    data.put("plain", "abc");
    const std::string pipe = (dir / "pipe").string();
    ASSERT_TRUE(quorxtest::makeFifo(pipe));
    fs::create_directory(dir / "folder");
    // Link targets are resolved from the folder that holds the link, so bare names are enough.
    // Creating a link does not check its target, which is how "dangling" comes about.
    fs::create_symlink("plain", dir / "link");
    fs::create_symlink("pipe", dir / "pipe-link");
    fs::create_symlink("folder", dir / "folder-link");
    fs::create_symlink("missing", dir / "dangling");
    struct Case
    {
        const char* name;
        bool opens;
    };
    const Case cases[] = {{"plain", true},   {"link", true},         {"pipe", false},    {"pipe-link", false},
                          {"folder", false}, {"folder-link", false}, {"dangling", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string absolute = (dir / c.name).string();
        // Way 0 is Open with a relative path, way 1 is OpenAbsolute and way 2 is FileExists. All
        // three must agree on what counts as a file.
        for (int way = 0; way < 3; ++way)
        {
            auto io = make();
            int opened = 1;
            bool exists = false;
            // A plain open of a FIFO for reading waits until some process opens it for writing.
            // The calls therefore run under returnsWithin, so that a blocked one fails the test
            // instead of stalling the whole run.
            ASSERT_TRUE(quorxtest::returnsWithin(
                [&]
                {
                    if (way == 0)
                        opened = io->Open(c.name, "rb");
                    else if (way == 1)
                        opened = static_cast<CJuceFileIO&>(*io).OpenAbsolute(absolute.c_str(), "r");
                    else
                        exists = io->FileExists(c.name);
                },
                {pipe}))
                << "way " << way << " blocked";
            // FileExists opens nothing on io itself, so the checks on status and contents below do
            // not apply to way 2.
            if (way == 2)
            {
                EXPECT_EQ(exists, c.opens);
                continue;
            }
            EXPECT_EQ(opened, c.opens ? 0 : kFileIOOpenFailed) << "way " << way;
            if (!c.opens)
            {
                EXPECT_EQ(io->GetStatus(), 2);
                continue;
            }
            // Zero-filled and one byte longer than the data, so the three bytes read are already
            // terminated for EXPECT_STREQ.
            char bytes[4] = {};
            EXPECT_EQ(io->Read(bytes, 3, 1), 1);
            EXPECT_STREQ(bytes, "abc");
            // The three bytes are used up; this further read is what meets the end, after which
            // IsEof answers true.
            EXPECT_EQ(io->Read(bytes, 1, 1), kFileIOEndOfData);
            EXPECT_TRUE(io->IsEof());
            EXPECT_EQ(io->Close(), 0);
        }
    }
    EXPECT_TRUE(quorxtest::isFifo(pipe)) << "reading leaves it alone";
    EXPECT_EQ(data.get("plain"), "abc");

    // A writer puts a regular file in the FIFO's place without opening it.
    auto io = make();
    // Opening a FIFO for writing can block as well, as it waits for a reader, so the save is
    // guarded in the same way.
    ASSERT_TRUE(quorxtest::returnsWithin(
        [&]
        {
            // A failing ASSERT leaves just the lambda, not the test, so the checks after the guard
            // still run.
            ASSERT_EQ(io->Open("pipe", "wb"), 0);
            ASSERT_EQ(io->Write("new", 1, 3), 0);
            ASSERT_EQ(io->Close(), 0);
        },
        {pipe}));
    EXPECT_FALSE(quorxtest::isFifo(pipe));
    EXPECT_EQ(data.get("pipe"), "new");
}

TEST_F(FileIO, EachOperationReportsItsCodeWhenNothingFits)
{
    // The explicit length of 4 is needed: a string built from the bare literal would stop at its
    // first zero byte and be empty.
    data.put("short.bin", std::string("\x00\x00\x01\x00", 4)); // a string length of 256
    struct Case
    {
        const char* what;
        // Some calls write into the locals declared below the struct, which their lambdas capture
        // by reference, so those locals have to outlive the tables.
        std::function<int(CCPFileIO&)> call;
        int expected;
    };
    char text[CCPFileIO::kNameBufferSize];
    int integer = 0;
    long longValue = 0;
    float real = 0;
    // These calls run on objects that never opened a file. Read, Gets, ReadString and the listings
    // without names answer kFileIONotReading; Write, the scans and the position calls answer
    // kFileIORefused; Close has a code of its own.
    const std::vector<Case> closed = {
        {"Close", [](CCPFileIO& io) { return io.Close(); }, kFileIONothingToClose},
        {"Read", [&](CCPFileIO& io) { return io.Read(text, 1, 1); }, kFileIONotReading},
        {"Write", [](CCPFileIO& io) { return io.Write("a", 1, 1); }, kFileIORefused},
        {"Gets", [&](CCPFileIO& io) { return io.Gets(sizeof text, text); }, kFileIONotReading},
        {"ScanString", [&](CCPFileIO& io) { return io.ScanString(text, sizeof text); }, kFileIORefused},
        {"ScanFloat", [&](CCPFileIO& io) { return io.ScanFloat(&real); }, kFileIORefused},
        {"ScanInt", [&](CCPFileIO& io) { return io.ScanInt(&integer); }, kFileIORefused},
        {"ScanLong", [&](CCPFileIO& io) { return io.ScanLong(&longValue); }, kFileIORefused},
        {"GetPos", [&](CCPFileIO& io) { return io.GetPos(&longValue); }, kFileIORefused},
        {"SetPos", [](CCPFileIO& io) { return io.SetPos(0); }, kFileIORefused},
        {"GetFileList without names", [](CCPFileIO& io) { return io.GetFileList("", 4, nullptr); },
         kFileIONotReading},
        {"GetDirList without names", [](CCPFileIO& io) { return io.GetDirList("", 4, nullptr); },
         kFileIONotReading},
        {"GetAllList without names", [](CCPFileIO& io) { return io.GetAllList("", 4, nullptr); },
         kFileIONotReading},
        {"ReadString", [&](CCPFileIO& io) { return io.ReadString(text); }, kFileIONotReading},
    };
    for (const Case& c : closed)
    {
        SCOPED_TRACE(c.what);
        // A new object per case keeps one call from influencing the next.
        auto io = make();
        EXPECT_EQ(c.call(*io), c.expected);
    }

    // Here short.bin is open for reading, so the codes come from the arguments or the data. Asking
    // for 5 bytes of a 4-byte file, for example, is the end of the data and not a refusal.
    const std::vector<Case> open = {
        {"ReadString of length 256", [&](CCPFileIO& io) { return io.ReadString(text); }, kFileIOTextTooLong},
        {"Read past the end", [&](CCPFileIO& io) { return io.Read(text, 5, 1); }, kFileIOEndOfData},
        {"Write while reading", [](CCPFileIO& io) { return io.Write("a", 1, 1); }, kFileIORefused},
        {"ScanString without a buffer", [](CCPFileIO& io) { return io.ScanString(nullptr, 10); },
         kFileIORefused},
        {"ScanFloat without a destination", [](CCPFileIO& io) { return io.ScanFloat(nullptr); },
         kFileIORefused},
        {"Gets without a buffer", [](CCPFileIO& io) { return io.Gets(10, nullptr); }, kFileIONotReading},
        {"SetPos before the start", [](CCPFileIO& io) { return io.SetPos(-1); }, kFileIORefused},
    };
    for (const Case& c : open)
    {
        SCOPED_TRACE(c.what);
        auto io = make();
        ASSERT_EQ(io->Open("short.bin", "rb"), 0);
        EXPECT_EQ(c.call(*io), c.expected);
    }
}

TEST_F(FileIO, ReadAnswersTheCountOrEndOfData)
{
    auto io = reading("abcdefgh");
    char buffer[8] = {};
    // The arguments are item size and item count, and the answer counts items: three items of 2
    // bytes take 6 of the 8 bytes and give 3.
    EXPECT_EQ(io->Read(buffer, 2, 3), 3);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_FALSE(io->IsEof());
    EXPECT_EQ(io->Read(buffer, 0, 5), 5); // nothing asked, all came
    // Two bytes are left and one item of four is asked for. An incomplete item gives the end code
    // and not a short count.
    EXPECT_EQ(io->Read(buffer, 4, 1), kFileIOEndOfData);
    EXPECT_TRUE(io->IsEof());
}

TEST_F(FileIO, PositionsMoveTheReadPoint)
{
    // Each digit equals its own offset, so the byte read after SetPos(n) tells directly where the
    // read point was.
    auto io = reading("0123456789");
    char buffer[4] = {};
    ASSERT_EQ(io->Read(buffer, 4, 1), 1);
    long position = -1;
    EXPECT_EQ(io->GetPos(&position), 0);
    EXPECT_EQ(position, 4);
    // SetPos counts from the start of the file, not from the current position: 7 moves forward
    // from 4, and the later 1 moves back.
    EXPECT_EQ(io->SetPos(7), 0);
    ASSERT_EQ(io->Read(buffer, 1, 1), 1);
    EXPECT_EQ(buffer[0], '7');
    EXPECT_EQ(io->SetPos(1), 0);
    ASSERT_EQ(io->Read(buffer, 1, 1), 1);
    EXPECT_EQ(buffer[0], '1');
}

TEST_F(FileIO, MemoryInputReadsLikeAFile)
{
    CJuceFileIO io(&specific);
    const char bytes[] = "Bass 0.5\n";
    // The minus 1 leaves out the terminating zero of the literal, so the input is the nine bytes
    // of text alone.
    ASSERT_EQ(io.OpenMemory(bytes, sizeof bytes - 1), 0);
    char token[16];
    float value = 0;
    EXPECT_EQ(io.ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "Bass");
    EXPECT_EQ(io.ScanFloat(&value), 0);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(io.Close(), 0);
}

//==============================================================================
// Big-endian integers and strings

TEST_F(FileIO, IntegersAreWrittenMostSignificantFirst)
{
    struct Case
    {
        const char* what;
        std::function<int(CCPFileIO&)> write;
        // The expected bytes are given with explicit lengths because they contain zeros. 258 is 1
        // * 256 + 2 and so ends in 01 02. A string is its length in four bytes and then its
        // characters, without a terminator. The literal is split before "Bass" because B and a are
        // hex digits and would extend the escape \x04.
        std::string bytes;
    } cases[] = {
        {"WriteInt 258", [](CCPFileIO& io) { return io.WriteInt(258); }, std::string("\x00\x00\x01\x02", 4)},
        {"WriteInt -1", [](CCPFileIO& io) { return io.WriteInt(-1); }, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"WriteInt min", [](CCPFileIO& io) { return io.WriteInt(INT_MIN); },
         std::string("\x80\x00\x00\x00", 4)},
        {"WriteShort 258", [](CCPFileIO& io) { return io.WriteShort(258); }, std::string("\x01\x02", 2)},
        {"WriteShort -2", [](CCPFileIO& io) { return io.WriteShort(-2); }, std::string("\xFF\xFE", 2)},
        {"WriteString Bass", [](CCPFileIO& io) { return io.WriteString("Bass"); },
         std::string("\x00\x00\x00\x04"
                     "Bass",
                     8)},
        {"WriteString empty", [](CCPFileIO& io) { return io.WriteString(""); },
         std::string("\x00\x00\x00\x00", 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts at a value other than 0, so a callback that never ran cannot pass for a
        // successful write.
        int result = -100;
        EXPECT_EQ(writeThrough([&](CCPFileIO& io) { result = c.write(io); }), c.bytes);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(FileIO, IntegersAndStringsReadBack)
{
    // 0x12345678 has four different bytes, so a wrong byte order shows; the extremes and -1
    // exercise the sign bit.
    const int ints[] = {0, 1, 258, -1, INT_MIN, INT_MAX, 0x12345678};
    const short shorts[] = {0, 258, -2, SHRT_MIN, SHRT_MAX};
    writeThrough(
        [&](CCPFileIO& io)
        {
            for (int v : ints)
                io.WriteInt(v);
            for (short v : shorts)
                io.WriteShort(v);
            io.WriteString("Lead");
            // 255 characters are read back in full, while ReadStringRules shows that a stored
            // length of 256 is refused.
            io.WriteString(std::string(255, 'z').c_str());
        });
    auto io = make();
    ASSERT_EQ(io->Open("output.bin", "rb"), 0);
    for (int expected : ints)
    {
        // 7 occurs in neither list, so a read that left its destination alone would be noticed.
        int value = 7;
        EXPECT_EQ(io->ReadInt(value), 0);
        EXPECT_EQ(value, expected);
    }
    for (short expected : shorts)
    {
        short value = 7;
        EXPECT_EQ(io->ReadShort(value), 0);
        EXPECT_EQ(value, expected);
    }
    char text[CCPFileIO::kNameBufferSize];
    EXPECT_EQ(io->ReadString(text), 0);
    EXPECT_STREQ(text, "Lead");
    EXPECT_EQ(io->ReadString(text), 0);
    EXPECT_EQ(std::string(text), std::string(255, 'z'));
    int untouched = 99;
    // Getting the end code here also shows that the reads so far consumed exactly what was
    // written.
    EXPECT_EQ(io->ReadInt(untouched), kFileIOEndOfData);
    // A read that fails leaves the destination as it was.
    EXPECT_EQ(untouched, 99);
}

TEST_F(FileIO, ReadStringRules)
{
    struct Case
    {
        const char* what;
        std::string stored;
        // The capacity includes the terminator: with 3, the stored "abcdef" comes back as "ab".
        int capacity;
        // Two codes separate the failures. A length of 256 or a negative one (FF FF FF FF is -1)
        // is refused as kFileIOTextTooLong, whereas data that stops inside the length or the
        // characters gives kFileIOEndOfData.
        int result;
        std::string text;
    } cases[] = {
        {"length 256 refused", std::string("\x00\x00\x01\x00", 4) + std::string(256, 'a'), 256,
         kFileIOTextTooLong, ""},
        {"negative length refused", std::string("\xFF\xFF\xFF\xFF", 4), 256, kFileIOTextTooLong, ""},
        {"ends at the first zero byte",
         std::string("\x00\x00\x00\x05"
                     "ab\0cd",
                     9),
         256, 0, "ab"},
        {"length beyond the data",
         std::string("\x00\x00\x00\x09"
                     "abc",
                     7),
         256, kFileIOEndOfData, ""},
        {"short length", std::string("\x00\x00", 2), 256, kFileIOEndOfData, ""},
        {"cut to the capacity",
         std::string("\x00\x00\x00\x06"
                     "abcdef",
                     10),
         3, 0, "ab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // TAIL follows accepted strings only. Added to the two-byte case, it would complete the
        // missing half of the length and turn it into another case.
        auto io = reading(c.result == 0 ? c.stored + "TAIL" : c.stored);
        char text[CCPFileIO::kNameBufferSize] = "unchanged";
        EXPECT_EQ(io->ReadString(text, c.capacity), c.result);
        // For a refused string the code alone is compared, not the contents of the buffer.
        if (c.result == 0)
        {
            EXPECT_EQ(std::string(text), c.text);
            // The stored bytes are consumed even when cut: what follows reads as it should.
            char tail[5] = {};
            EXPECT_EQ(io->Read(tail, 4, 1), 1);
            EXPECT_STREQ(tail, "TAIL");
        }
    }
}

//==============================================================================
// Tokens

TEST_F(FileIO, ScanStringSplitsOnEverySeparator)
{
    struct Case
    {
        const char* what;
        std::string input;
        // The cases place token bytes between '!' (0x21) and 'z' (0x7A), both included. The space
        // just below and '{' (0x7B) just above separate, as do the tested bytes from 0x7F up.
        // Separators in a row, such as "\r\n", produce no empty token.
        std::vector<std::string> tokens;
    } cases[] = {
        {"spaces, tab and line end", "  Bass\tLead\n", {"Bass", "Lead"}},
        {"a name holding a space comes back in pieces", "Warm Pad\n", {"Warm", "Pad"}},
        {"braces, bar and tilde", "a{b|c}d~e", {"a", "b", "c", "d", "e"}},
        {"byte 127 and bytes above", "x\x7Fy\x80z\xFFw", {"x", "y", "z", "w"}},
        {"edge bytes of the range", "! z", {"!", "z"}},
        {"carriage returns", "one\r\ntwo\r\n", {"one", "two"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto io = reading(c.input);
        char token[64];
        for (const auto& expected : c.tokens)
        {
            EXPECT_EQ(io->ScanString(token, sizeof token), 0);
            EXPECT_EQ(std::string(token), expected);
        }
        // The old text makes the last check meaningful: at the end of the data ScanString has to
        // empty the buffer, not just return the code.
        std::strcpy(token, "stale");
        EXPECT_EQ(io->ScanString(token, sizeof token), kFileIOEndOfData);
        EXPECT_STREQ(token, "");
    }
}

TEST_F(FileIO, OverLongTokensAreCutAndTheRestConsumed)
{
    // Far longer than the 16-byte token buffer, which can hold 15 characters and the terminator.
    const std::string longToken(300, 'A');
    auto io = reading(longToken + " next " + longToken + "\n0.25\n");
    char token[16];
    EXPECT_EQ(io->ScanString(token, sizeof token), 0);
    EXPECT_EQ(std::string(token), std::string(15, 'A'));
    // Getting "next" shows that the 285 characters that did not fit were consumed and do not come
    // back as another token.
    EXPECT_EQ(io->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "next");
    // Starts at -1 so that the 0 expected below must have been written by ScanFloat.
    float value = -1;
    EXPECT_EQ(io->ScanFloat(&value), 0); // 300 letters: not a number, reads as 0, all consumed
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(io->ScanFloat(&value), 0);
    EXPECT_FLOAT_EQ(value, 0.25f);

    // A capacity of one keeps nothing but still consumes the token.
    auto tiny = reading("abc def");
    // Starts as 'x', so finding a zero byte shows that the terminator was written even though no
    // character fits.
    char one[1] = {'x'};
    EXPECT_EQ(tiny->ScanString(one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(tiny->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "def");
}

TEST_F(FileIO, ZeroByteEndsTheData)
{
    // The length of 5 keeps the bytes behind the zero. The zero ends the token "ab", and the next
    // scan goes on to "cd", so in this input it acts as a separator.
    auto io = reading(std::string("ab\0cd", 5));
    char token[8];
    EXPECT_EQ(io->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "ab");
    EXPECT_EQ(io->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "cd");
}

TEST_F(FileIO, ParseForStringReportsTheEndInsideAToken)
{
    CJuceFileIO io(&specific);
    data.put("p.txt", "abc def");
    ASSERT_EQ(io.Open("p.txt", "r"), 0);
    char token[8];
    EXPECT_EQ(io.parseForString(token, sizeof token), 0);
    EXPECT_STREQ(token, "abc");
    // The end of the data is met while "def" is being collected, so the end code comes together
    // with a usable token. ScanString answers 0 for such a last token, so the two are not
    // interchangeable.
    EXPECT_EQ(io.parseForString(token, sizeof token), kFileIOEndOfData);
    EXPECT_STREQ(token, "def");
    // The same code now comes with an empty buffer. A caller of parseForString has to look at the
    // buffer to tell a last token from no token.
    EXPECT_EQ(io.parseForString(token, sizeof token), kFileIOEndOfData);
    EXPECT_STREQ(token, "");
    io.Close();
    EXPECT_EQ(io.parseForString(token, sizeof token), kFileIOEndOfData); // nothing open: no crash
}

TEST_F(FileIO, ScanFloatConvertsDecimalText)
{
    struct Case
    {
        const char* input;
        int result;
        // The longest numeric start of the token counts, so "0.25abc" gives 0.25, and a token
        // without one gives 0 with result 0. A caller therefore cannot tell "abc" from a stored
        // zero by the code. Values too large for a float stop at FLT_MAX with their sign.
        float value;
    } cases[] = {
        {"0.75", 0, 0.75f},
        {"1e-3", 0, 0.001f},
        {"5.000000e-01\n", 0, 0.5f},
        {"-2", 0, -2.0f},
        {"+3.5", 0, 3.5f},
        {".5", 0, 0.5f},
        {"7", 0, 7.0f},
        {"0.25abc", 0, 0.25f},
        {"abc", 0, 0.0f},
        {"0,75", 0, 0.0f}, // a comma is part of the token and not a decimal point
        {"inf", 0, 0.0f},  // not a decimal number
        {"nan", 0, 0.0f},
        {"1e999", 0, FLT_MAX}, // saturates: never infinite
        {"-1e999", 0, -FLT_MAX},
        {"1e-999", 0, 0.0f},
        {"  \n\t", kFileIOEndOfData, 42.0f},
        {"", kFileIOEndOfData, 42.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        auto io = reading(c.input);
        // Input without any token must leave this 42 in place, which is why the last two cases
        // expect it.
        float value = 42.0f;
        EXPECT_EQ(io->ScanFloat(&value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(FileIO, ScanFloatKeepsALastValueWithoutLineEnd)
{
    auto io = reading("VOLUME 0.5");
    char keyword[32];
    float value = 0;
    ASSERT_EQ(io->ScanString(keyword, sizeof keyword), 0);
    // The number ends at the end of the data and not at a separator. It still counts as read in
    // full, and the end is reported by the next call.
    EXPECT_EQ(io->ScanFloat(&value), 0);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(io->ScanFloat(&value), kFileIOEndOfData);
}

TEST_F(FileIO, LineIntegersSaturateAndConsumeTheLine)
{
    struct Case
    {
        const char* line;
        int result;
        int value;
        // Kept apart from value because the two types saturate at different points: 99999999999
        // becomes INT_MAX as an int but fits a 64-bit long. The 24 nines exceed both. In "- 3" no
        // digit follows the sign directly, so the result is 0.
        long longValue;
    } cases[] = {
        {"12abc\n", 0, 12, 12},
        {"  -7\n", 0, -7, -7},
        {"+5\n", 0, 5, 5},
        {"abc\n", 0, 0, 0},
        {"- 3\n", 0, 0, 0},
        {"99999999999\n", 0, INT_MAX, 99999999999L},
        {"-99999999999\n", 0, INT_MIN, -99999999999L},
        {"999999999999999999999999\n", 0, INT_MAX, LONG_MAX},
        {"-999999999999999999999999\n", 0, INT_MIN, LONG_MIN},
        {"\n", kFileIOEndOfData, 42, 42},
        {"", kFileIOEndOfData, 42, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A second line holding 8 follows every case except the empty input, where adding it would
        // remove the very condition being tested.
        const std::string input = c.line[0] != '\0' ? std::string(c.line) + "8\n" : std::string();
        auto io = reading(input);
        int value = 42;
        EXPECT_EQ(io->ScanInt(&value), c.result);
        EXPECT_EQ(value, c.value);
        // ScanInt has already consumed the first line of io, so ScanLong needs an object of its
        // own that starts at the same line.
        auto again = reading(input);
        long longValue = 42;
        EXPECT_EQ(again->ScanLong(&longValue), c.result);
        EXPECT_EQ(longValue, c.longValue);
        if (c.line[0] != '\0')
        {
            // The line end was consumed: the next line reads on its own.
            EXPECT_EQ(io->ScanInt(&value), 0);
            EXPECT_EQ(value, 8);
        }
    }
}

TEST_F(FileIO, GetsSkipsALineOfAnyLength)
{
    auto io = reading("first line\n" + std::string(200000, 'x') + "\nafter\n");
    char buffer[8] = "keep";
    EXPECT_EQ(io->Gets(sizeof buffer, buffer), 0);
    // Gets moves past the line without delivering it; the caller's buffer keeps its old text. The
    // line is available from GetLastLine.
    EXPECT_STREQ(buffer, "keep");
    // GetLastLine is called through the concrete class, while io holds an interface pointer. The
    // ASSERT keeps a failed cast from being dereferenced.
    auto* juceIO = dynamic_cast<CJuceFileIO*>(io.get());
    ASSERT_NE(juceIO, nullptr);
    EXPECT_EQ(juceIO->GetLastLine(), "first line");
    EXPECT_EQ(io->Gets(sizeof buffer, buffer), 0);
    // The held text is limited to kMaxLineHeld characters, but the whole line of 200000 is
    // consumed, as the scan of "after" confirms.
    EXPECT_EQ(juceIO->GetLastLine().length(), CJuceFileIO::kMaxLineHeld);
    char token[16];
    EXPECT_EQ(io->ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "after");
}

TEST_F(FileIO, TheLastLineIsTextOnlyWhenItIsUtf8)
{
    // The bound falls after the first byte of this three-byte character, so a cut by bytes alone
    // would leave an incomplete sequence at the end.
    const std::string cut = std::string(CJuceFileIO::kMaxLineHeld - 1, 'x') + "\xe2\x82\xac";
    struct Case
    {
        const char* what;
        std::string line;
        // One malformed sequence empties the whole text: "ab\x80" gives "" and not "ab". The cut
        // made by the bound is treated differently, since it drops just the split character and
        // keeps everything before it.
        std::string text;
    } cases[] = {
        {"plain text", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"a lead byte alone", "\xf0:1", ""},
        {"a stray continuation byte", "ab\x80", ""},
        {"a character cut short", "ab\xe2\x82", ""},
        {"an overlong form", "\xc0\xaf", ""},
        {"a surrogate", "\xed\xa0\x80", ""},
        {"a character cut by the bound", cut, std::string(CJuceFileIO::kMaxLineHeld - 1, 'x')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto io = reading(c.line + "\nnext\n");
        char buffer[8];
        ASSERT_EQ(io->Gets(sizeof buffer, buffer), 0);
        auto* juceIO = dynamic_cast<CJuceFileIO*>(io.get());
        ASSERT_NE(juceIO, nullptr);
        EXPECT_EQ(juceIO->GetLastLine().toStdString(), c.text);
        ASSERT_EQ(io->Gets(sizeof buffer, buffer), 0);
        // A line that was not valid text has no effect on the line after it.
        EXPECT_EQ(juceIO->GetLastLine(), "next");
    }
}

TEST_F(FileIO, NumbersIgnoreTheProcessLocale)
{
    // A host may set a comma-decimal locale; the build generates one for this test.
    ::setenv("LOCPATH", PRESETS_IO_LOCALE_DIR, 0);
    // Both spellings of the encoding are listed because systems differ in which one they accept.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* chosen = nullptr;
    // setlocale returns null and changes nothing when a locale is not available, so the loop stops
    // at the first name that took effect.
    for (const char* name : names)
        if ((chosen = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (chosen == nullptr)
        GTEST_SKIP() << "no comma-decimal locale available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // snprintf follows the locale, so "0,5" proves that a decimal comma is in force. Without this
    // proof the test could pass under a locale that uses a point.
    const bool comma = std::strcmp(probe, "0,5") == 0;

    auto io = reading("0.75 1e-3 5.000000e-01\n");
    float values[3] = {};
    for (float& v : values)
        EXPECT_EQ(io->ScanFloat(&v), 0);
    char text[32];
    // Has to run before the locale is reset, since the point in its output is what is being
    // tested.
    NumberText::FormatExponent(0.5, text, sizeof text);
    // The locale belongs to the whole process, so it is put back before the checks. No ASSERT
    // stands between the change and this line that could leave the test early.
    std::setlocale(LC_ALL, "C");

    EXPECT_TRUE(comma) << "the locale should use a decimal comma";
    EXPECT_EQ(values[0], 0.75f);
    EXPECT_EQ(values[1], 0.001f);
    EXPECT_EQ(values[2], 0.5f);
    EXPECT_STREQ(text, "5.000000e-01");
}

//==============================================================================
// Listings and counts

TEST_F(FileIO, ListingsCountHiddenEntriesAndMayExceedMax)
{
    data.put("bank/a.txt", "1");
    data.put("bank/b.txt", "2");
    data.put("bank/.hidden", "3");
    data.product.getChildFile("bank/B0").createDirectory();
    data.product.getChildFile("bank/.B1").createDirectory();
    auto io = make();
    EXPECT_EQ(io->GetNbFiles("bank"), 3);
    EXPECT_EQ(io->GetNbDir("bank"), 2);

    // One slot more than the maximum passed below. The marker in the third slot reveals a listing
    // that writes past its limit.
    NameBuffers two(3);
    std::strcpy(two.pointers[2], "untouched");
    // The answer is the number of entries found, 3, although two names were stored. A caller has
    // to limit its loop over the names to the maximum it passed.
    EXPECT_EQ(io->GetFileList("bank", 2, two.pointers.data()), 3);
    EXPECT_STREQ(two.pointers[2], "untouched");
    // The order of a listing is not fixed, so each stored name is looked up in a set, and the two
    // are compared to rule out a repeated one.
    const std::set<std::string> files = {"a.txt", "b.txt", ".hidden"};
    EXPECT_EQ(files.count(two.pointers[0]), 1u);
    EXPECT_EQ(files.count(two.pointers[1]), 1u);
    EXPECT_STRNE(two.pointers[0], two.pointers[1]);

    NameBuffers all(8);
    ASSERT_EQ(io->GetAllList("bank", 8, all.pointers.data()), 5);
    // Just the first five slots were filled; the other three are still empty strings and would add
    // an extra name to the set.
    std::set<std::string> names(all.pointers.begin(), all.pointers.begin() + 5);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt", ".hidden", "B0", ".B1"}));
    NameBuffers dirs(8);
    ASSERT_EQ(io->GetDirList("bank", 8, dirs.pointers.data()), 2);
    EXPECT_EQ((std::set<std::string>{dirs.pointers[0], dirs.pointers[1]}),
              (std::set<std::string>{"B0", ".B1"}));
}

TEST_F(FileIO, MissingFoldersListAsEmpty)
{
    auto io = make();
    NameBuffers names(4);
    // A folder that does not exist counts as empty and is no error, whereas a path leading out of
    // the data folder is refused. Callers can tell the two apart by the code.
    EXPECT_EQ(io->GetNbFiles("nowhere"), 0);
    EXPECT_EQ(io->GetNbDir("nowhere/deeper"), 0);
    EXPECT_EQ(io->GetFileList("nowhere", 4, names.pointers.data()), 0);
    EXPECT_EQ(io->GetDirList("nowhere", 4, names.pointers.data()), 0);
    EXPECT_EQ(io->GetAllList("nowhere", 4, names.pointers.data()), 0);
    EXPECT_EQ(io->GetNbFiles(".."), kFileIORefused);
    EXPECT_EQ(io->GetDirList("../..", 4, names.pointers.data()), kFileIORefused);
}

TEST_F(FileIO, AFolderThatCannotBeScannedFailsTheCount)
{
    data.put("bank/a", "1");
    CJuceFileIO io(&specific);
    NameBuffers names(2);
    // These calls show that the same object and folder work under the normal limit, so the
    // failures below come from the lowered one.
    EXPECT_EQ(io.GetNbFiles("bank"), 1);
    EXPECT_EQ(io.GetFileList("bank", 2, names.pointers.data()), 1);
    // No descriptor left for the scan: the folder exists but cannot be opened.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit limited = saved;
    // New descriptors must be numbered below this limit, so with 0, 1 and 2 in use none can be
    // opened. Descriptors already open stay usable. The hard limit is untouched, which is why the
    // saved value can be restored.
    limited.rlim_cur = 3;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    // The answers are kept in locals and checked after the limit is back, so nothing but the two
    // calls runs without descriptors.
    const int count = io.GetNbFiles("bank");
    const int listed = io.GetFileList("bank", 2, names.pointers.data());
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(count, kFileIORefused);
    EXPECT_EQ(listed, kFileIORefused);
}

TEST_F(FileIO, FolderAndFileExistence)
{
    // Creates the folders on the way to the file too, which the folder checks below depend on.
    data.put("save/P0/NomPreset", "Factory");
    auto io = make();
    EXPECT_TRUE(io->FolderExists("save", "P0"));
    EXPECT_FALSE(io->FolderExists("save", "P1"));
    EXPECT_FALSE(io->FolderExists("save", "p0")); // byte for byte, with case
    EXPECT_FALSE(io->FolderExists("missing", "P0"));
    EXPECT_FALSE(io->FolderExists("save/P0", "NomPreset")); // a file is not a folder
    EXPECT_TRUE(io->FileExists("save/P0/NomPreset"));
    EXPECT_FALSE(io->FileExists("save/P0/NomBanque"));
    EXPECT_FALSE(io->FileExists("save/P0"));
    EXPECT_EQ(io->GetStatus(), 2); // the checks use objects of their own
}

//==============================================================================
// Folder operations

TEST_F(FileIO, MkdirCreatesParentsAndAcceptsExisting)
{
    auto io = make();
    // The folder save does not exist yet, so success means that the parent was created as well.
    EXPECT_EQ(io->Mkdir("save", "controlMidi"), 0);
    EXPECT_TRUE(data.product.getChildFile("save/controlMidi").isDirectory());
    EXPECT_EQ(io->Mkdir("save", "controlMidi"), 0);
    // An empty parent stands for the data folder itself.
    EXPECT_EQ(io->Mkdir("", "top"), 0);
    EXPECT_TRUE(data.product.getChildFile("top").isDirectory());
    data.put("file", "x");
    // An existing folder is accepted, but a file of that name is not, since no folder would be
    // there for the caller to use.
    EXPECT_EQ(io->Mkdir("", "file"), kFileIORefused);
    EXPECT_EQ(io->Mkdir("..", "escape"), kFileIORefused);
    EXPECT_FALSE(data.root.getChildFile("Preferences/escape").exists());
}

TEST_F(FileIO, DeleteRemovesFilesAndEmptyFolders)
{
    auto io = make();
    data.put("gone.txt", "x");
    EXPECT_EQ(io->Delete("gone.txt"), 0);
    EXPECT_FALSE(data.exists("gone.txt"));
    // Deleting something absent succeeds, because the wanted state already holds.
    EXPECT_EQ(io->Delete("never.txt"), 0);
    data.product.getChildFile("empty").createDirectory();
    EXPECT_EQ(io->Delete("empty"), 0);
    EXPECT_FALSE(data.exists("empty"));
    data.put("full/a", "x");
    // Delete takes a folder only when it is empty. Removing a filled tree needs Rmdir.
    EXPECT_EQ(io->Delete("full"), kFileIORefused);
    EXPECT_TRUE(data.exists("full/a"));
    EXPECT_EQ(io->Delete(""), kFileIORefused);
    // This path leaves the data folder halfway before it names a folder again. It must be refused,
    // and the data folder has to survive, as the next check confirms.
    EXPECT_EQ(io->Delete("full/../../Quorx2"), kFileIORefused);
    EXPECT_TRUE(data.product.isDirectory());
}

TEST_F(FileIO, RmdirRemovesEverythingInsideButFollowsNoLink)
{
    // Nested folders and a hidden file are included, because any entry left behind would keep
    // save/P0 from being removed.
    data.put("save/P0/B0/I0/Parametres", "x");
    data.put("save/P0/NomPreset", "Bank");
    data.put("save/P0/.hidden", "h");
    // A link inside the tree to a folder elsewhere: the link goes, the folder stays.
    const juce::File elsewhere = data.root.getChildFile("elsewhere");
    elsewhere.getChildFile("keep.txt").create();
    // The target is an absolute path to a folder outside the data folder, so following the link
    // would delete files that do not belong to the tree.
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(),
                        data.product.getChildFile("save/P0/link").getFullPathName().toRawUTF8()),
              0);
    auto io = make();
    EXPECT_EQ(io->Rmdir("save/P0"), 0);
    EXPECT_FALSE(data.exists("save/P0"));
    EXPECT_TRUE(data.exists("save"));
    EXPECT_TRUE(elsewhere.getChildFile("keep.txt").existsAsFile());
    EXPECT_EQ(io->Rmdir("save/missing"), 0);
    // The empty path is the data folder itself, ".." is its parent and "/tmp" is a real folder.
    // Removal is recursive, so a refusal must come before anything is deleted.
    EXPECT_EQ(io->Rmdir(""), kFileIORefused);
    EXPECT_EQ(io->Rmdir(".."), kFileIORefused);
    EXPECT_EQ(io->Rmdir("/tmp"), kFileIORefused);
    EXPECT_TRUE(data.product.isDirectory());
}

TEST_F(FileIO, RenameMovesAndReplacesWhatItMay)
{
    auto io = make();
    data.put("save/_tmp0", "first");
    // The first argument is the folder that holds both names; the other two are the old and the
    // new name inside it.
    EXPECT_EQ(io->Rename("save", "_tmp0", "P0"), 0);
    EXPECT_EQ(data.get("save/P0"), "first");
    EXPECT_FALSE(data.exists("save/_tmp0"));

    data.put("save/other", "second");
    EXPECT_EQ(io->Rename("save", "other", "P0"), 0); // a file at the target is replaced
    EXPECT_EQ(data.get("save/P0"), "second");

    data.put("save/B1/NomBanque", "x");
    data.product.getChildFile("save/B2").createDirectory();
    EXPECT_EQ(io->Rename("save", "B1", "B2"), 0); // an empty folder at the target is replaced
    EXPECT_EQ(data.get("save/B2/NomBanque"), "x");

    data.put("save/B3/NomBanque", "y");
    // A refused rename changes neither side. The contents are not merged, so both files can be
    // read where they were.
    EXPECT_EQ(io->Rename("save", "B3", "B2"), kFileIORefused); // a folder with entries stays
    EXPECT_EQ(data.get("save/B3/NomBanque"), "y");
    EXPECT_EQ(data.get("save/B2/NomBanque"), "x");

    EXPECT_EQ(io->Rename("save", "absent", "P9"), kFileIORefused);
    // Starting from save, this target would lie outside the data folder. The source has to stay in
    // place after the refusal.
    EXPECT_EQ(io->Rename("save", "P0", "../../stolen"), kFileIORefused);
    EXPECT_TRUE(data.exists("save/P0"));
}

TEST_F(FileIO, CopyAndCopyDirChangeNothing)
{
    data.put("a.txt", "a");
    auto io = make();
    EXPECT_EQ(io->Copy("a.txt", "b.txt"), 0);
    EXPECT_EQ(io->CopyDir("", "copy"), 0);
    // The 0 from Copy and CopyDir is no sign that a copy exists: neither target is there
    // afterwards.
    EXPECT_FALSE(data.exists("b.txt"));
    EXPECT_FALSE(data.exists("copy"));
}

TEST_F(FileIO, DataFolderFollowsTheEnvironment)
{
    auto io = make();
    char path[1024];
    io->GetSavePath(path, sizeof path);
    EXPECT_EQ(juce::String::fromUTF8(path), data.product.getFullPathName());

    // Without QUORX_DATA_ROOT the XDG data folder is used; a relative one is ignored.
    ::unsetenv("QUORX_DATA_ROOT");
    ::setenv("XDG_DATA_HOME", "/tmp/quorx-xdg-probe", 1);
    // An absolute XDG_DATA_HOME is used as it stands, with nothing appended.
    EXPECT_EQ(CJuceFileIO::GetDataRoot().getFullPathName(), "/tmp/quorx-xdg-probe");
    ::setenv("XDG_DATA_HOME", "relative/xdg", 1);
    // The relative value is passed over in favour of .local/share in the home folder, the default
    // that the XDG rules give for an unset variable.
    EXPECT_EQ(CJuceFileIO::GetDataRoot(),
              juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("QUORX_DATA_ROOT", data.root.getFullPathName().toRawUTF8(), 1);
    // The environment is shared by the whole process, so QUORX_DATA_ROOT is pointed at the test
    // folder again before the test ends.
    EXPECT_EQ(CJuceFileIO::GetDataRoot(), data.root);
}

//==============================================================================
// Saving: the previous file survives every failed or unfinished save

TEST_F(FileIO, OpeningForWritingKeepsTheOldFileUntilClose)
{
    data.put("Parametres", "old contents");
    auto io = make();
    ASSERT_EQ(io->Open("Parametres", "wb"), 0);
    // Opening with "wb" does not empty the file, as fopen would. A reader sees the old contents
    // until Close.
    EXPECT_EQ(data.get("Parametres"), "old contents");
    ASSERT_EQ(io->Write("new", 3, 1), 0);
    io->Flush();
    // Flush does not publish the new bytes; Close is the step that does.
    EXPECT_EQ(data.get("Parametres"), "old contents");
    EXPECT_EQ(io->Close(), 0);
    EXPECT_EQ(data.get("Parametres"), "new");
    EXPECT_TRUE(strayEntries("", {"Parametres"}).empty());
}

TEST_F(FileIO, AWriteThatFailsMidwayLeavesTheOldFile)
{
    const std::string old(1000, 'o');
    data.put("Patch1", old);

    // Limit the size of any file this process writes, so the new contents cannot be completed.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the code under test can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // 64 KiB is room for 16 blocks of 4096 bytes, while the loop below offers up to 64, so the
    // limit is bound to be reached.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    int firstFailure = 0;
    int closeResult = 0;
    {
        auto io = make();
        ASSERT_EQ(io->Open("Patch1", "wb"), 0);
        const std::string block(4096, 'n');
        for (int i = 0; i < 64 && firstFailure == 0; ++i)
            firstFailure = io->Write(block.data(), 1, int(block.size()));
        // Close repeats the failure instead of answering 0, so a caller that checks nothing but
        // Close still learns that the save did not happen.
        closeResult = io->Close();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The limit and the signal handler are back to normal by now, so the checks and any report
    // they write are not affected.
    EXPECT_EQ(firstFailure, kFileIOWriteRefused);
    EXPECT_EQ(closeResult, kFileIOWriteRefused);
    EXPECT_EQ(data.get("Patch1"), old);
    EXPECT_TRUE(strayEntries("", {"Patch1"}).empty());
}

TEST_F(FileIO, AnInterruptedSaveLeavesTheOldFile)
{
    data.put("NomInstrument", "Strings");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The saving process dies after writing, before it closes.
        CJuceFileIO io(&specific);
        // Exit code 2 sets a failed Open apart from a completed run, so the parent does not take
        // an unsaved file for a pass.
        if (io.Open("NomInstrument", "wb") != 0)
            ::_exit(2);
        io.Write("Brass", 5, 1);
        // The _exit that follows ends the child without running destructors. This matters because
        // destroying an open writer completes the save, as
        // ReleasingAnOpenWriterKeepsWhatWasWritten shows, and an ordinary return would not imitate
        // a crash.
        io.Flush();
        ::_exit(0);
    }
    int status = 0;
    // The parent waits for the child to end before reading the file, otherwise it could look
    // before anything was written.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(data.get("NomInstrument"), "Strings");
}

TEST_F(FileIO, ReleasingAnOpenWriterKeepsWhatWasWritten)
{
    data.put("NomBanque", "old");
    {
        auto io = make();
        ASSERT_EQ(io->Open("NomBanque", "w"), 0);
        // No Close follows: the object is destroyed at the end of this scope, and that completes
        // the save.
        io->Write("Pads", 4, 1);
    }
    EXPECT_EQ(data.get("NomBanque"), "Pads");
    EXPECT_TRUE(strayEntries("", {"NomBanque"}).empty());
}

TEST_F(FileIO, TwoWritersOfOneFileNeverMix)
{
    data.put("pqtz.dat", "old");
    auto first = make();
    auto second = make();
    ASSERT_EQ(first->Open("pqtz.dat", "wb"), 0);
    // Both writers are open before either closes, so they would collide if they shared one
    // temporary file.
    ASSERT_EQ(second->Open("pqtz.dat", "wb"), 0);
    first->Write("first writer", 12, 1);
    second->Write("second", 6, 1);
    EXPECT_EQ(first->Close(), 0);
    EXPECT_EQ(data.get("pqtz.dat"), "first writer");
    EXPECT_EQ(second->Close(), 0);
    // The last one to close wins with its complete contents. Writing in place over "first writer"
    // would have left "secondwriter".
    EXPECT_EQ(data.get("pqtz.dat"), "second");
    EXPECT_TRUE(strayEntries("", {"pqtz.dat"}).empty());
}

TEST_F(FileIO, OpeningAnotherFileClosesTheFirst)
{
    auto io = make();
    ASSERT_EQ(io->Open("one.txt", "w"), 0);
    io->Write("1", 1, 1);
    // Open is called while one.txt is still being written. It first closes that file as a regular
    // save, so the "1" is not lost.
    ASSERT_EQ(io->Open("two.txt", "w"), 0);
    io->Write("2", 1, 1);
    EXPECT_EQ(io->Close(), 0);
    EXPECT_EQ(data.get("one.txt"), "1");
    EXPECT_EQ(data.get("two.txt"), "2");
}

//==============================================================================
// Choosers, with the dialogs replaced by hooks

TEST_F(FileIO, ImportChooserOffersTheBankPatterns)
{
    struct Case
    {
        const char* extension;
        // The extension ".qvz2" also offers "*.qvz", another extension offers just itself, and an
        // empty one gives no pattern at all.
        const char* patterns;
    } cases[] = {{".qvz2", "*.qvz2;*.qvz"}, {".abc", "*.abc"}, {"", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        // Set before the object is created, so it already has this value whenever the object reads
        // it.
        specific.bankFileExtension = c.extension;
        CJuceFileIO io(&specific);
        CJuceFileIO::ChooserRequest seen;
        // The first hook stands in for the file chooser and the second for the question about
        // replacing, which is left empty here. Returning an empty File means that the user
        // cancelled.
        io.SetDialogHooks({[&](const CJuceFileIO::ChooserRequest& r)
                           {
                               seen = r;
                               return juce::File();
                           },
                           {}});
        EXPECT_EQ(io.OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kFileIORefused);
        EXPECT_EQ(seen.patterns, c.patterns);
        EXPECT_FALSE(seen.forSaving);
        EXPECT_EQ(seen.title, "Please select the file you want to import...");
        EXPECT_EQ(seen.initialFolder, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
        EXPECT_EQ(io.GetStatus(), 2);
    }
}

TEST_F(FileIO, ImportChooserOpensTheChosenFile)
{
    // The file lies in data.root and not in the product folder. A chosen file may be anywhere,
    // unlike a path given to Open.
    const juce::File chosen = data.root.getChildFile("exchange.qvz2");
    chosen.replaceWithText("BANK");
    CJuceFileIO io(&specific);
    io.SetDialogHooks({[&](const CJuceFileIO::ChooserRequest&) { return chosen; }, {}});
    ASSERT_EQ(io.OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), 0);
    char token[8];
    EXPECT_EQ(io.ScanString(token, sizeof token), 0);
    EXPECT_STREQ(token, "BANK");
    io.Close();
    io.SetDialogHooks(
        {[&](const CJuceFileIO::ChooserRequest&) { return data.root.getChildFile("gone.qvz2"); }, {}});
    // A chosen file that does not exist gives kFileIOOpenFailed, so it can be told from a
    // cancelled dialog, which gives kFileIORefused.
    EXPECT_EQ(io.OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kFileIOOpenFailed);
}

TEST_F(FileIO, ExportChooserForcesTheExtensionAndAsksBeforeReplacing)
{
    // The picked name ends in .txt on purpose: the export has to go to the same name with the bank
    // extension, and the picked file must never appear.
    const juce::File picked = data.root.getChildFile("mybank.txt");
    const juce::File target = data.root.getChildFile("mybank.qvz2");
    int questions = 0;
    bool replace = false;
    CJuceFileIO::ReplaceQuestion asked;
    CJuceFileIO::ChooserRequest request;
    // All three blocks below share these hooks. They capture by reference, so changing replace
    // between blocks changes the answer, and questions keeps counting across them.
    const CJuceFileIO::DialogHooks hooks{[&](const CJuceFileIO::ChooserRequest& r)
                                         {
                                             request = r;
                                             return picked;
                                         },
                                         [&](const CJuceFileIO::ReplaceQuestion& q)
                                         {
                                             ++questions;
                                             asked = q;
                                             return replace;
                                         }};
    {
        CJuceFileIO io(&specific);
        io.SetDialogHooks(hooks);
        ASSERT_EQ(io.NewWithFileDialog("Bank", ".qvz2", nullptr), 0);
        EXPECT_TRUE(request.forSaving);
        EXPECT_EQ(request.title, "Please select the file you want to export...");
        EXPECT_EQ(request.patterns, "*.qvz2");
        io.Write("one", 3, 1);
        EXPECT_EQ(io.Close(), 0);
    }
    // The target did not exist yet, so there was nothing to ask.
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(target.loadFileAsString(), "one");
    EXPECT_FALSE(picked.exists());

    {
        CJuceFileIO io(&specific);
        io.SetDialogHooks(hooks);
        replace = false;
        EXPECT_EQ(io.NewWithFileDialog("Bank", nullptr, nullptr), kFileIORefused); // null: the bank extension
        // The first block left mybank.qvz2 behind, so this export has to ask. The name checked is
        // the one with the forced extension, not the one picked. With the answer no, the file
        // keeps "one".
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(asked.title, "mybank.qvz2 already exists. Do you want to replace it ?");
        EXPECT_EQ(
            asked.message,
            "A file or folder with the same name already exists. Replacing it will overwrite its contents.");
        EXPECT_EQ(asked.replaceButton, "Replace");
        EXPECT_EQ(asked.cancelButton, "Cancel");
        EXPECT_EQ(target.loadFileAsString(), "one");
    }
    {
        CJuceFileIO io(&specific);
        io.SetDialogHooks(hooks);
        replace = true;
        ASSERT_EQ(io.NewWithFileDialog("Bank", nullptr, nullptr), 0);
        io.Write("two", 3, 1);
        EXPECT_EQ(io.Close(), 0);
        EXPECT_EQ(target.loadFileAsString(), "two");
    }
}

TEST_F(FileIO, ChoosersWithoutHooksOrToolkitCountAsCancelled)
{
    CJuceFileIO io(&specific);
    // Without a message manager no real dialog can be shown. If something earlier in the process
    // had created one, the calls below would not test this situation.
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(io.OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), kFileIORefused);
    EXPECT_EQ(io.NewWithFileDialog(nullptr, nullptr, nullptr), kFileIORefused);

    // Objects made elsewhere use the process-wide hooks.
    const juce::File chosen = data.root.getChildFile("import.qvz2");
    chosen.replaceWithText("x");
    // Static, so it reaches objects that never had SetDialogHooks called, such as the one the
    // factory makes next.
    CJuceFileIO::SetDefaultDialogHooks({[&](const CJuceFileIO::ChooserRequest&) { return chosen; }, {}});
    std::unique_ptr<CCPFileIO> made(CCPFileIO::GetFileIO(&specific));
    // EXPECT and not ASSERT, because a failure must not skip the reset below.
    EXPECT_EQ(made->OpenWithFileDialog(nullptr, nullptr, nullptr, nullptr), 0);
    // The hook refers to the local variable chosen. Left in place, it would hold a dangling
    // reference for whatever opens a chooser next.
    CJuceFileIO::SetDefaultDialogHooks({});
}
