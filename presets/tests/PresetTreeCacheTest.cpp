// The tree cache "pqtz.dat" byte for byte, the start-up marker "session.dat", and the fall-back to
// the folder scan when the cache is truncated, corrupt or unwritable.
#include "HangGuard.h"
#include "JuceFileIO.h"
#include "LibraryFixture.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One chunk record: 4-byte id, big-endian 16-bit length, payload.
std::string record(const char* id, const std::string& payload)
{
    // Takes exactly four bytes of the id, so no terminator gets into the record.
    std::string bytes(id, 4);
    // The high byte goes first: "Wobble" gives 00 06, and a 512-byte payload gives 02 00. The two
    // bytes hold a length up to 65535.
    bytes += char((payload.size() >> 8) & 0xFF);
    bytes += char(payload.size() & 0xFF);
    return bytes + payload;
}

// The cache of one user bank Arp, sub-bank Bass, presets Sub and Wobble.
std::string arpCache(const std::string& version = "0000")
{
    // The order of the records is the format: version, number of banks, then for each bank its
    // name, kind and number of sub-banks, and for each sub-bank its name, number of presets and
    // their names. Counts are two decimal digits as text. The running size is 10, 18, 27, 37, 45,
    // 55, 63, 72 and 84 bytes; the tests that cut this cache depend on these offsets.
    return record("QUOR", version) + record("NBBK", "01") + record("BANK", "Arp") + record("TYPE", "USER") +
           record("NBSB", "01") + record("SBNK", "Bass") + record("NBPR", "02") + record("PRST", "Sub") +
           record("PRST", "Wobble");
}

class TreeCache : public ::testing::Test, public LibraryFixture
{
  protected:
    // The constructor settles at once whether it reads the cache or scans, so folders, cache and
    // marker must be laid before this call.
    std::unique_ptr<PresetTree> open() { return std::make_unique<PresetTree>(&specific); }

    void layArp()
    {
        bank(0, "Arp");
        subBank(0, 0, "Bass");
        preset(0, 0, 0, "Sub");
        preset(0, 0, 1, "Wobble");
    }

    // A cache and the marker that makes the next tree read it.
    void keepCache(const std::string& bytes)
    {
        // Both files are needed: a cache without the marker is thrown away and the folders are
        // scanned instead.
        data.put("pqtz.dat", bytes);
        data.put("session.dat", "");
    }

    std::string cache() const { return get("pqtz.dat"); }
};

TEST_F(TreeCache, EmptyLibraryWritesTwoRecords)
{
    auto tree = open();
    // Two headers of 6 bytes, a version of 4 and a count of 2 make the 18 bytes. An empty library
    // still gets its count record.
    const std::string expected = record("QUOR", "0000") + record("NBBK", "00");
    ASSERT_EQ(expected.size(), 18u);
    EXPECT_EQ(cache(), expected);
    EXPECT_EQ(tree->GetNbBank(), 0);
}

TEST_F(TreeCache, OneBankIsWrittenAsNineRecords)
{
    layArp();
    auto tree = open();
    ASSERT_EQ(arpCache().size(), 84u);
    EXPECT_EQ(cache(), arpCache());
    ASSERT_EQ(tree->GetNbBank(), 1);
    EXPECT_STREQ(tree->lectureNomInstrument(0, 0, 1), "Wobble");
    EXPECT_TRUE(tree->IsBankWritable(0));
    // The destructor writes it again from the folders.
    data.product.getChildFile("pqtz.dat").deleteFile();
    // With the earlier file deleted, the bytes compared next can only be those the destructor
    // wrote.
    tree.reset();
    EXPECT_EQ(cache(), arpCache());
}

TEST_F(TreeCache, FactoryBankIsWrittenWithItsKind)
{
    bank(0, "Arp FACTORY");
    subBank(0, 0, "Bass");
    auto tree = open();
    // The one name file "Arp FACTORY" is split into two records, name and kind. The sub-bank has
    // no presets, so its count is 00 and no PRST record follows.
    EXPECT_EQ(cache(), record("QUOR", "0000") + record("NBBK", "01") + record("BANK", "Arp") +
                           record("TYPE", "FACTORY") + record("NBSB", "01") + record("SBNK", "Bass") +
                           record("NBPR", "00"));
    EXPECT_FALSE(tree->IsBankWritable(0));
}

TEST_F(TreeCache, LongNamesAreWrittenCutToOneRecord)
{
    const std::string name(600, 'n');
    bank(0, name);
    auto tree = open();
    const std::string bytes = cache();
    // The searched record carries its own length, 02 00 for 512. A name written whole would have
    // the length 02 58 for 600 and would not match, although it too contains 512 letters in a row.
    const std::string bankRecord = record("BANK", std::string(512, 'n'));
    EXPECT_NE(bytes.find(bankRecord), std::string::npos);
}

TEST_F(TreeCache, TheMarkerKeepsTheCacheWhichIsReadInsteadOfScanning)
{
    layArp();
    // The cache names other things than the folders: what the tree holds tells which was read.
    const std::string cached = record("QUOR", "1234") + record("NBBK", "01") + record("BANK", "Kept") +
                               record("TYPE", "FACTORY") + record("NBSB", "01") + record("SBNK", "Pads") +
                               record("NBPR", "01") + record("PRST", "Warm");
    keepCache(cached);
    auto tree = open();
    EXPECT_FALSE(exists("session.dat")) << "the marker is used once";
    ASSERT_EQ(tree->GetNbBank(), 1);
    EXPECT_STREQ(tree->lectureNomFichier(0), "Kept");
    EXPECT_FALSE(tree->IsBankWritable(0));
    // Bank number 1 equals GetNbBank() here, and that number stands for the All bank, one past the
    // last real bank.
    EXPECT_STREQ(tree->lectureNomInstrument(1, 0, 0), "Warm")
        << "the All bank is gathered from the cache too";
    EXPECT_STREQ(tree->GetVersion(), "1234");
    EXPECT_FALSE(tree->IsRebuildSet());
    EXPECT_EQ(cache(), cached) << "a cache that was read is not rewritten at creation";
}

TEST_F(TreeCache, WithoutTheMarkerTheCacheIsDiscardedAndTheFoldersScanned)
{
    layArp();
    data.put("pqtz.dat", record("QUOR", "1234") + record("NBBK", "01") + record("BANK", "Stale") +
                             record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "s") +
                             record("NBPR", "01") + record("PRST", "p"));
    auto tree = open();
    EXPECT_STREQ(tree->lectureNomFichier(0), "Arp");
    EXPECT_STREQ(tree->GetVersion(), "0000");
    EXPECT_EQ(cache(), arpCache());
}

TEST_F(TreeCache, AnUnreadableCacheFallsBackToTheScan)
{
    // The first bank is complete and the second ends right after announcing a sub-bank. The reader
    // has therefore already taken in a good bank when it fails, and that bank must not survive
    // next to the scanned one.
    const std::string twoBanks = record("QUOR", "0000") + record("NBBK", "02") + record("BANK", "One") +
                                 record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "s") +
                                 record("NBPR", "01") + record("PRST", "p") + record("BANK", "Two") +
                                 record("TYPE", "USER") + record("NBSB", "01");
    // The cuts follow from the 84 bytes of arpCache: at 40 three bytes of the NBSB header are left
    // after the 37 bytes before it, and at 82 the last payload is "Wobb". The oversized length
    // claims 65535 bytes with 100 behind it. The noise needs its explicit size, since its first
    // byte is zero and would otherwise end the string.
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the second bank is truncated", twoBanks},
        {"cut inside a record header", arpCache().substr(0, 40)},
        {"cut inside a payload", arpCache().substr(0, arpCache().size() - 2)},
        {"no bank", record("QUOR", "0000") + record("NBBK", "00")},
        {"a bank without sub-banks", record("QUOR", "0000") + record("NBBK", "01") + record("BANK", "A") +
                                         record("TYPE", "USER") + record("NBSB", "00")},
        {"a count that is not a number", record("QUOR", "0000") + record("NBBK", "xx")},
        {"a length beyond any record", std::string("QUOR\xFF\xFF", 6) + std::string(100, 'z')},
        {"empty", ""},
        {"noise", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10)},
    };
    for (const auto& c : cases)
    {
        LibraryFixture fresh;
        fresh.bank(0, "Disk");
        fresh.subBank(0, 0, "s");
        fresh.preset(0, 0, 0, "p");
        fresh.data.put("pqtz.dat", c.bytes);
        fresh.data.put("session.dat", "");
        // Declared after its fixture, so it is destroyed first and its destructor still finds the
        // folders it writes the cache from.
        PresetTree tree(&fresh.specific);
        ASSERT_EQ(tree.GetNbBank(), 1) << c.what << ": exactly what the scan finds";
        EXPECT_STREQ(tree.lectureNomFichier(0), "Disk") << c.what;
        EXPECT_EQ(tree.GetNbrInstrument(0, 0), 1) << c.what;
        EXPECT_EQ(tree.GetNbrInstrument(1, 0), 1) << c.what << ": the All bank holds no leftover";
        EXPECT_TRUE(tree.IsRebuildSet()) << c.what;
        EXPECT_NE(fresh.get("pqtz.dat"), c.bytes) << c.what << ": the scan wrote a fresh cache";
    }
}

// A FIFO in place of the cache or of the marker cannot be opened: it reads as a missing file, and
// the tree comes from the folders without ever blocking.
TEST_F(TreeCache, AFifoInPlaceOfTheCacheOrTheMarkerReadsAsMissing)
{
    const std::string cached = record("QUOR", "1234") + record("NBBK", "01") + record("BANK", "Kept") +
                               record("TYPE", "USER") + record("NBSB", "01") + record("SBNK", "s") +
                               record("NBPR", "01") + record("PRST", "p");
    struct Case
    {
        const char* what;
        bool cacheIsFifo;
        bool markerIsFifo;
    } cases[] = {
        {"the cache, the marker there", true, false},
        {"the marker, a cache there", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases)
    {
        LibraryFixture fresh;
        fresh.bank(0, "Disk");
        fresh.subBank(0, 0, "s");
        fresh.preset(0, 0, 0, "p");
        const std::string cachePath =
            fresh.data.product.getChildFile("pqtz.dat").getFullPathName().toStdString();
        const std::string markerPath =
            fresh.data.product.getChildFile("session.dat").getFullPathName().toStdString();
        if (c.cacheIsFifo)
            ASSERT_TRUE(quorxtest::makeFifo(cachePath)) << c.what;
        else
            fresh.data.put("pqtz.dat", cached);
        if (c.markerIsFifo)
            ASSERT_TRUE(quorxtest::makeFifo(markerPath)) << c.what;
        else
            fresh.data.put("session.dat", "");
        // Held by pointer so that construction and destruction can both run inside the guard.
        // Opening a FIFO to read normally waits for a writer, which would hang the test instead of
        // failing it.
        std::unique_ptr<PresetTree> tree;
        ASSERT_TRUE(quorxtest::returnsWithin([&] { tree = std::make_unique<PresetTree>(&fresh.specific); },
                                             {cachePath, markerPath}))
            << c.what << ": the start blocked";
        ASSERT_EQ(tree->GetNbBank(), 1) << c.what;
        EXPECT_STREQ(tree->lectureNomFichier(0), "Disk") << c.what << ": what the scan finds";
        EXPECT_EQ(tree->GetNbrInstrument(0, 0), 1) << c.what;
        EXPECT_FALSE(quorxtest::isFifo(cachePath)) << c.what << ": the scan wrote a cache in its place";
        // The destructor writes the cache again, so it touches the same path and is guarded as
        // well.
        ASSERT_TRUE(quorxtest::returnsWithin([&] { tree.reset(); }, {cachePath, markerPath})) << c.what;
    }
}

TEST_F(TreeCache, ReaderResults)
{
    auto tree = open();
    // Cut at 70 bytes, the record of "Sub" keeps one letter of its three, which gives -2. In the
    // last case the kind is taken from the NBSB record and the number of sub-banks from "s"; the
    // result is the same -5 as for a count of 00.
    struct Case
    {
        const char* what;
        std::string bytes;
        int result;
        int banks;
    } cases[] = {
        {"one bank", arpCache("0042"), 0, 1},
        {"no bank", record("QUOR", "0000") + record("NBBK", "00"), -5, 0},
        {"truncated", arpCache().substr(0, 70), -2, 0},
        {"a sub-bank without presets",
         record("QUOR", "0000") + record("NBBK", "01") + record("BANK", "A") + record("TYPE", "USER") +
             record("NBSB", "01") + record("SBNK", "s") + record("NBPR", "00"),
         -5, 0},
        {"without its kind record the records slip: the order alone counts",
         record("QUOR", "0000") + record("NBBK", "01") + record("BANK", "A") + record("NBSB", "01") +
             record("SBNK", "s") + record("NBPR", "01") + record("PRST", "p"),
         -5, 0},
    };
    for (const auto& c : cases)
    {
        // Empties the list first, so the banks counted below come from this case alone.
        tree->CleanBanks();
        CJuceFileIO io(&specific);
        ASSERT_EQ(io.OpenMemory(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(tree->BuildTreeCache(&io), c.result) << c.what;
        EXPECT_EQ(tree->GetNbBank(), c.banks) << c.what << ": an entry whose read failed is dropped";
    }
    tree->CleanBanks();
}

TEST_F(TreeCache, AnUnwritableCacheStillGivesTheTree)
{
    layArp();
    data.product.getChildFile("pqtz.dat").createDirectory(); // no file can take its place
    auto tree = open();
    ASSERT_EQ(tree->GetNbBank(), 1);
    EXPECT_STREQ(tree->lectureNomInstrument(0, 0, 1), "Wobble");
    EXPECT_TRUE(data.product.getChildFile("pqtz.dat").isDirectory());
}

TEST_F(TreeCache, DestructionWritesTheFoldersNotTheTreeInMemory)
{
    layArp();
    auto tree = open();
    bank(1, "Later"); // appears on disk while the tree lives
    EXPECT_EQ(tree->UpdateSessionTree(), 0);
    EXPECT_EQ(tree->FileSessionModified(), 0);
    EXPECT_EQ(tree->GetNbBank(), 1) << "the session hooks change nothing";
    tree.reset();
    const std::string bytes = cache();
    // The tree in memory still had one bank, so a count of 02 can only come from a new look at the
    // folders.
    EXPECT_NE(bytes.find(record("NBBK", "02")), std::string::npos);
    EXPECT_NE(bytes.find(record("BANK", "Later")), std::string::npos);
}

} // namespace
