// The preset cache on its own: cache-file lines written and read back through real files of a
// temporary data folder, the reader's refusals, the background picture and its two renderings.
#include "CPresetCache.h"

#include "CPFileIO.h"
#include "PluginSpecific.h"
#include "TestDataRoot.h"
#include "VelorinFileOutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The flags are left as the default entry has them; tests that need one set it afterwards. Texts
// go through copyText, so they are cut just as the cache cuts them.
CPresetCacheEntry Entry(int id, int instrument, float x, float y, const char* name, const char* author)
{
    CPresetCacheEntry e;
    e.id = id;
    e.instrument = instrument;
    e.x = x;
    e.y = y;
    CPresetCacheEntry::copyText(e.name, name);
    CPresetCacheEntry::copyText(e.author, author);
    return e;
}

// Gives each test a data root of its own and points QUORX_DATA_ROOT at it, so caches written by
// one test can't be read by another. put and get work on raw bytes below the product's folder,
// around the cache's own reader and writer.
class PresetCacheFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Static, so the number goes on rising from test to test although the fixture object is
        // built anew for each.
        static int counter = 0;
        root = quorxtest::TestDataRoot::path() / ("cache-" + std::to_string(++counter));
        fs::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        char folder[1024] = {};
        // The folder is asked for after the variable is set, so put and get use the same place as
        // the code under test, with no layout repeated here.
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&specific));
        io->GetSavePath(folder, int(sizeof folder));
        product = folder;
        // Made in advance, since the tests save to paths below it.
        fs::create_directories(product / "save");
    }
    // The shared root is put back before the folder goes, so the variable doesn't name a deleted
    // one. With the error_code overload, a failed removal doesn't throw and so doesn't fail the
    // test.
    void TearDown() override
    {
        ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void put(const std::string& relative, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // when put returns. Binary mode keeps line ends as given.
        std::ofstream(product / relative, std::ios::binary) << bytes;
    }
    // A missing file gives an empty string just as an empty one does; where the difference
    // matters, the caller has to check that the file exists.
    std::string get(const std::string& relative) const
    {
        std::ifstream in(product / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    PluginSpecific specific{"Quorx2", "QUOR"};
    fs::path root, product;
};

// Runs one table of accepted and refused lines through parseLine. The limits it pins down are
// instruments 0 to 11 and finite coordinates from 0 to 1023, with at least one character in the
// seventh field.
TEST(PresetCacheLine, ParsesTheSevenFieldsAndRefusesWhatWouldMisplaceAPreset)
{
    // 26 letters and 4 digits. Kept to 23 bytes, the text ends at W, the 23rd letter.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const struct
    {
        const char* what;
        std::string token;
        // Refused rows stop here and leave the expected values at their defaults, which the loop
        // doesn't look at for them.
        bool accepted;
        int id = 0, instrument = 0;
        float x = 0, y = 0;
        int flag1 = 0, flag2 = 0;
        const char* name = "";
        const char* author = "";
    } cases[] = {
        {"a written line", "5001001,3,1.000000e+02,2.000000e+02,0,1,Lead1,Bank", true, 5001001, 3, 100, 200,
         0, 1, "Lead1", "Bank"},
        {"no author", "5001001,3,1.000000e+02,2.000000e+02,0,1,Lead1", true, 5001001, 3, 100, 200, 0, 1,
         "Lead1", ""},
        {"a 30-character name keeps 23", "1001001,0,0,0,0,0," + thirty + ",Bank", true, 1001001, 0, 0, 0, 0,
         0, "ABCDEFGHIJKLMNOPQRSTUVW", "Bank"},
        {"a 30-character author keeps 23", "1001001,0,0,0,0,0,N," + thirty, true, 1001001, 0, 0, 0, 0, 0, "N",
         "ABCDEFGHIJKLMNOPQRSTUVW"},
        {"nonzero flags read as 1", "7,11,1023,1023,5,-2,A,B", true, 7, 11, 1023, 1023, 1, 1, "A", "B"},
        {"a second comma stays in the author", "7,2,1.5,2.5,0,0,A,B,C", true, 7, 2, 1.5f, 2.5f, 0, 0, "A",
         "B,C"},
        {"an empty name before the author", "7,2,1,2,0,0,,Bank", true, 7, 2, 1, 2, 0, 0, "", "Bank"},
        {"instrument 12", "7,12,1,2,0,0,A,B", false},
        {"instrument -1", "7,-1,1,2,0,0,A,B", false},
        {"instrument beyond int", "7,99999999999999999999,1,2,0,0,A,B", false},
        {"x not a number", "7,1,nan,2,0,0,A,B", false},
        {"y infinite", "7,1,1,inf,0,0,A,B", false},
        {"x 1e30", "7,1,1e30,2,0,0,A,B", false},
        {"y 1e39 (beyond float)", "7,1,1,1e39,0,0,A,B", false},
        {"x below 0", "7,1,-0.5,2,0,0,A,B", false},
        {"y past 1023", "7,1,1,1023.5,0,0,A,B", false},
        {"six fields", "7,1,1,2,0,0", false},
        {"an empty seventh field", "7,1,1,2,0,0,", false},
        {"a field that is no number", "7,1,x,2,0,0,A,B", false},
        {"trailing bytes after a number", "7,1,1.0q,2,0,0,A,B", false},
        {"an exponent without digits", "7,1,1e,2,0,0,A,B", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
    {
        // Starts from values that no row expects, so a field that parseLine failed to write would
        // show. In the row without an author, "old" has to become an empty text.
        CPresetCacheEntry e = Entry(-5, 4, 9, 9, "old", "old");
        ASSERT_EQ(CPresetCache::parseLine(c.token.c_str(), e), c.accepted) << c.what;
        if (!c.accepted)
        {
            EXPECT_EQ(e.id, -5) << c.what << ": a refused line changes nothing";
            continue;
        }
        EXPECT_EQ(e.id, c.id) << c.what;
        EXPECT_EQ(e.instrument, c.instrument) << c.what;
        EXPECT_EQ(e.x, c.x) << c.what;
        EXPECT_EQ(e.y, c.y) << c.what;
        // Flags are compared as 0 or 1: the row with 5 and -2 must give 1 and 1.
        EXPECT_EQ(e.flag1, c.flag1) << c.what;
        EXPECT_EQ(e.flag2, c.flag2) << c.what;
        EXPECT_STREQ(e.name, c.name) << c.what;
        EXPECT_STREQ(e.author, c.author) << c.what;
    }
}

TEST(PresetCacheLine, FormatsEntriesAsTheCacheFileHoldsThem)
{
    CPresetCacheEntry e = Entry(5001001, 3, 100, 200, "Lead1", "Bank");
    e.flag2 = 1;
    char line[CPresetCache::kLineSize];
    ASSERT_GT(CPresetCache::formatLine(e, line), 0);
    // Coordinates are written with six decimals and an exponent, flags as digits, and the line
    // ends with its own newline.
    EXPECT_STREQ(line, "5001001,3,1.000000e+02,2.000000e+02,0,1,Lead1,Bank\n");

    // Empty texts still get their commas, so the line keeps its eight fields.
    const CPresetCacheEntry fraction = Entry(1001001, 0, 0.1234567f, 1023, "", "");
    ASSERT_GT(CPresetCache::formatLine(fraction, line), 0);
    EXPECT_STREQ(line, "1001001,0,1.234567e-01,1.023000e+03,0,0,,\n");

    // A name is cut to 23 bytes, never inside a character.
    char cut[CPresetCacheEntry::kTextSize];
    // The 22 digits fill bytes 0 to 21. A plain cut at 23 bytes would keep 0xC3 without its second
    // byte, so the whole character is dropped and 22 bytes remain.
    CPresetCacheEntry::copyText(cut, "1234567890123456789012\xC3\xA9xyz"); // a two-byte e at bytes 22..23
    EXPECT_STREQ(cut, "1234567890123456789012");
}

TEST_F(PresetCacheFiles, SavedEntriesReadBackAndAnEmptyListWritesAnEmptyFile)
{
    CPresetCache cache;
    // The second entry sits on the limits: instrument 11, x at 0 and y at 1023, with no author.
    cache.getEntries() = {Entry(5001001, 3, 100, 200, "Lead1", "Bank"),
                          Entry(1002003, 11, 0, 1023, "Keys", "")};
    cache.getEntries()[0].flag2 = 1;
    cache.saveCache("save/presetCache.dat", &specific);
    EXPECT_EQ(get("save/presetCache.dat"), "5001001,3,1.000000e+02,2.000000e+02,0,1,Lead1,Bank\n"
                                           "1002003,11,0.000000e+00,1.023000e+03,0,0,Keys,\n");

    // A second cache object, so what it holds can come only from the file.
    CPresetCache back;
    back.loadCache("save/presetCache.dat", &specific);
    // Asserted, not just expected, because the lines below use the entries found.
    ASSERT_EQ(back.getNbEntries(), 2);
    const CPresetCacheEntry* lead = back.lookupEntry(5001001);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->instrument, 3);
    EXPECT_EQ(lead->x, 100.0f);
    EXPECT_EQ(lead->y, 200.0f);
    EXPECT_EQ(lead->flag1, 0);
    EXPECT_EQ(lead->flag2, 1);
    EXPECT_STREQ(lead->name, "Lead1");
    EXPECT_STREQ(lead->author, "Bank");
    // The line ends in a comma after Keys, and that empty last field reads back as an empty
    // author.
    EXPECT_STREQ(back.lookupEntry(1002003)->author, "");
    EXPECT_EQ(back.lookupEntry(42), nullptr);

    CPresetCache empty;
    empty.saveCache("save/presetCache.dat", &specific);
    // get would also return an empty text for a missing file, so the file's existence is checked
    // first. The empty save also had to remove the two lines written earlier.
    ASSERT_TRUE(fs::exists(product / "save/presetCache.dat"));
    EXPECT_EQ(get("save/presetCache.dat"), "");
    // Loading replaces the list: the two entries from the first load are gone once an empty file
    // has been read.
    back.loadCache("save/presetCache.dat", &specific);
    EXPECT_EQ(back.getNbEntries(), 0);

    // A file that does not open keeps the entries.
    cache.loadCache("save/missing.dat", &specific);
    EXPECT_EQ(cache.getNbEntries(), 2);
}

TEST_F(PresetCacheFiles, TheReaderSkipsBadLinesAndKeepsTheFirst255BytesOfALongToken)
{
    // 42 bytes of line and an author that runs far past 255 bytes: the token is read cut, and the
    // rest of it is consumed, not taken for a line of its own.
    const std::string head = "5001001,3,1.000000e+02,2.000000e+02,0,1,N,";
    // 42 + 6 + 300 bytes put the end of the token far past byte 255. Its tail has the form of an
    // entry, so an id of 2001001 in the cache would mean the rest had been read as a line.
    const std::string longToken = head + "Author" + std::string(300, 'x') + ",2001001,0,1,1,0,0,Tail,T";
    // Three bad lines come first: no fields, instrument 12 and a coordinate that is not a number.
    // Then come a good line behind spaces and a tab, the long token, and a last line without a
    // newline.
    put("save/presetCache.dat", "garbage\n"
                                "1001001,12,1,1,0,0,Bad,Instrument\n"
                                "1001002,1,nan,1,0,0,Bad,Place\n"
                                "   \t 1001003,1,5e+00,6e+00,1,0,Good,One\n" +
                                    longToken +
                                    "\n"
                                    "1001004,2,7,8,0,0,Last,NoNewline");
    CPresetCache cache;
    cache.loadCache("save/presetCache.dat", &specific);
    // Bad lines are dropped without ending the load, and the three good ones keep the file's
    // order.
    ASSERT_EQ(cache.getNbEntries(), 3);
    EXPECT_EQ(cache.getEntries()[0].id, 1001003);
    EXPECT_EQ(cache.getEntries()[0].flag1, 1);
    EXPECT_EQ(cache.getEntries()[1].id, 5001001);
    // The token cut at 255 bytes still holds a long author, which the entry then cuts to 23: the 6
    // letters of Author and 17 times x.
    EXPECT_STREQ(cache.getEntries()[1].author, "Authorxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(cache.getEntries()[2].id, 1001004);
    EXPECT_EQ(cache.lookupEntry(2001001), nullptr) << "the cut part of the long token is no line";
}

TEST_F(PresetCacheFiles, TheOutputStreamWritesThroughTheFileObject)
{
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&specific));
    ASSERT_EQ(io->Open("save/stream.bin", "wb"), 0);
    {
        // The stream works on a file object that stays owned by io; the block ends the stream's
        // life before the file is closed.
        VelorinFileOutputStream stream(io.get());
        EXPECT_TRUE(stream.write("abc", 3));
        EXPECT_TRUE(stream.writeInt(0x01020304)); // JUCE's own writer on top: little-endian
        // Writing no bytes counts as success and adds nothing to the file.
        EXPECT_TRUE(stream.write("", 0));
        // The stream refuses to move its position, so data can only be written in sequence.
        EXPECT_FALSE(stream.setPosition(0));
        stream.flush();
    }
    // Closed before the file is read back, so buffered bytes have reached it. Three letters and a
    // four-byte integer make 7 bytes.
    ASSERT_EQ(io->Close(), 0);
    EXPECT_EQ(get("save/stream.bin"), std::string("abc\x04\x03\x02\x01", 7));

    VelorinFileOutputStream closed(io.get());
    EXPECT_FALSE(closed.write("x", 1)) << "nothing open for writing";
}

// --- Background -------------------------------------------------------------------------------------

juce::Colour Pixel(const juce::Image& image, int i, int j)
{
    return image.getPixelAt(i, j);
}

TEST(PresetCacheBackground, OneEntrySpansFortyTo255AndAnEmptyMapIsFlat)
{
    const struct
    {
        int instrument;
        int strongest; // 0 r, 1 g, 2 b; of equal colour channels the background's green wins
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 0}, {7, 1}, {9, 1}, {11, 0}};
    for (const auto& c : cases)
    {
        CPresetCache cache;
        // One entry in the middle of the map, so its brightest pixel is the centre and the corners
        // are far from it.
        cache.getEntries() = {Entry(1001001, c.instrument, 512, 512, "A", "B")};
        const auto image = cache.createBackground();
        ASSERT_EQ(image->getWidth(), 1024);
        ASSERT_EQ(image->getHeight(), 1024);
        EXPECT_EQ(image->getFormat(), juce::Image::RGB);
        const juce::Colour centre = Pixel(*image, 512, 512);
        const uint8_t channels[3] = {centre.getRed(), centre.getGreen(), centre.getBlue()};
        // The picture's values are stretched so that the highest becomes 255 and the lowest 40;
        // with one entry the highest lies at its centre.
        EXPECT_EQ(channels[c.strongest], 255) << c.instrument;

        // 40 is the least value of the picture.
        int least = 255;
        // Every third pixel in both directions is enough, because the darkest colour covers wide
        // areas outside the glow.
        for (int j = 0; j < 1024; j += 3)
            for (int i = 0; i < 1024; i += 3)
            {
                const juce::Colour p = Pixel(*image, i, j);
                least = std::min({least, int(p.getRed()), int(p.getGreen()), int(p.getBlue())});
            }
        EXPECT_EQ(least, 40) << c.instrument;
        // Far from the glow the background keeps its proportions: one colour, r = b = 40, g not below.
        const juce::Colour far = Pixel(*image, 0, 0);
        EXPECT_EQ(far.getRed(), 40) << c.instrument;
        EXPECT_EQ(far.getBlue(), 40) << c.instrument;
        EXPECT_GE(far.getGreen(), 40) << c.instrument;
        // The nearest of these places, (512, 243), is 269 pixels from the entry, so the glow must
        // have ended by then.
        for (const auto& [i, j] : {std::pair{1023, 1023}, {512, 243}, {0, 512}, {1023, 0}})
            EXPECT_EQ(Pixel(*image, i, j), far) << c.instrument << " at " << i << "," << j;
        // Inside it, a pixel 200 away is lit in the strongest channel.
        const juce::Colour lit = Pixel(*image, 712, 512);
        const uint8_t litChannels[3] = {lit.getRed(), lit.getGreen(), lit.getBlue()};
        // Green is the highest channel of the background, so being above it means lit whichever
        // channel is the strongest.
        EXPECT_GT(litChannels[c.strongest], Pixel(*image, 0, 0).getGreen()) << c.instrument;
    }

    CPresetCache empty;
    const auto flat = empty.createBackground();
    for (int j = 0; j < 1024; ++j)
        for (int i = 0; i < 1024; ++i)
        {
            // With no entries the background alone sets the range: its lower channels, red and
            // blue, go to 40 and its green to 255.
            const juce::Colour p = Pixel(*flat, i, j);
            ASSERT_EQ(p.getRed(), 40);
            ASSERT_EQ(p.getGreen(), 255);
            ASSERT_EQ(p.getBlue(), 40);
        }
}

TEST(PresetCacheBackground, TheFastRenderingGivesTheDirectLoopsBytes)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> place(0.0f, 1023.0f);
    CPresetCache cache;
    auto& entries = cache.getEntries();
    // Corners, edges, a pixel centre, near neighbours and random places, every instrument.
    entries = {Entry(1, 3, 0, 0, "", ""),
               Entry(2, 5, 1023, 1023, "", ""),
               Entry(3, 7, 0, 1023, "", ""),
               Entry(4, 0, 512, 512, "", ""),
               Entry(5, 8, 512.5f, 511.25f, "", ""),
               Entry(6, 4, 1.0e-3f, 700, "", ""),
               Entry(7, 11, 267.5f, 267.5f, "", "")};
    // Off the map, its glow reaching in; and far beyond, where the squared distance overflows.
    entries.push_back(Entry(8, 2, -100, 500, "", ""));
    // 1e30 squared is 1e60, past float's limit of about 3.4e38, so the distance becomes infinite;
    // both renderings must treat it alike.
    entries.push_back(Entry(9, 6, 1e30f, 5, "", ""));
    // k % 12 runs through instruments 0 to 11 within the first 12 of these 17 entries.
    for (int k = 0; k < 17; ++k)
        entries.push_back(Entry(10 + k, k % 12, place(random), place(random), "", ""));

    const std::vector<float> direct = cache.accumulateBackground(CPresetCache::Render::Direct);
    const std::vector<float> fast = cache.accumulateBackground(CPresetCache::Render::Fast);
    ASSERT_EQ(direct.size(), size_t(1024 * 1024 * 3));
    // The sizes must agree before memcmp, which reads as many bytes from fast as direct holds.
    ASSERT_EQ(fast.size(), direct.size());
    // A byte comparison is stricter than comparing floats: it even tells 0 from -0. Float sums
    // depend on the order of the additions, so a change to that order in the fast rendering can
    // fail here.
    EXPECT_EQ(std::memcmp(direct.data(), fast.data(), direct.size() * sizeof(float)), 0);

    const auto a = cache.createBackground(CPresetCache::Render::Direct);
    const auto b = cache.createBackground(CPresetCache::Render::Fast);
    const juce::Image::BitmapData da(*a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(*b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    // Rows are compared one by one over their 1024 pixels, since an image may pad its rows with
    // bytes that mean nothing.
    for (int j = 0; j < 1024; ++j)
        differing +=
            std::memcmp(da.getLinePointer(j), db.getLinePointer(j), size_t(1024 * da.pixelStride)) != 0;
    EXPECT_EQ(differing, 0);
}

TEST(PresetCacheBackground, EntriesThatCannotBePlacedAreLeftOut)
{
    // Entries set by code (not read from a file) may hold anything: none of them reaches a pixel.
    CPresetCache cache;
    // Instruments 12 and -1 lie just outside 0 to 11; the other two have a valid instrument but a
    // coordinate that is not finite.
    cache.getEntries() = {Entry(1, 12, 100, 100, "", ""), Entry(2, -1, 100, 100, "", ""),
                          Entry(3, 1, std::nanf(""), 100, "", ""), Entry(4, 1, 100, INFINITY, "", "")};
    for (auto render : {CPresetCache::Render::Direct, CPresetCache::Render::Fast})
    {
        const auto image = cache.createBackground(render);
        // The first two entries would have their centre on this very pixel, yet it must show the
        // colours of an empty map.
        const juce::Colour p = Pixel(*image, 100, 100);
        EXPECT_EQ(p.getRed(), 40);
        EXPECT_EQ(p.getGreen(), 255);
        EXPECT_EQ(p.getBlue(), 40);
    }
}
} // namespace
