// The program record: byte layout, defaults, the chunk exchange with its byte-order detection and
// outside-input hardening, path and program names, programs and the voice clipboard, and the
// parameter id space with its reads.
#include "TestQuorx.h"

#include "ParamIds.h"
#include "ParamProgramme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
using Bytes = std::vector<unsigned char>;

// The size breaks down as 8 voice blocks of 568 bytes (0..4543), floats 1136..1297 (4544..5191),
// 98 + 50 bytes of names (5192..5339), floats 1335..1347 (5340..5391) and the 4-byte control map
// id at 5392.
constexpr size_t kChunkSize = 5396;
// Marks a range in the defaults table as "left unchanged". It can be told apart from a real
// default there because those are 0, 0.5 or 1.
constexpr float kNoSlot = -1.0f;

// Resets the fake host before each test so that no state carries over, and checks afterwards that
// no plug-in instance is left alive.
class ProgrammeTest : public ::testing::Test
{
  protected:
    void SetUp() override { FakeHost::get().reset(); }
    // The count must be back at zero here because googletest calls TearDown after the test body
    // has returned, when its local TestQuorx objects are already destroyed.
    void TearDown() override { EXPECT_EQ(Quorx::GetInstanceCount(), 0); }
};

// Reads through memcpy, so the offset needs no alignment. The caller must keep offset + 4 within
// the buffer.
float FloatAt(const Bytes& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Copies the raw memory of the record, so comparisons made with it also cover the bytes behind
// name terminators. It relies on sizeof(ParamProgramme) being kChunkSize, which the layout test
// checks.
Bytes RecordBytes(const ParamProgramme& program)
{
    Bytes bytes(kChunkSize);
    std::memcpy(bytes.data(), &program, kChunkSize);
    return bytes;
}

// Fetches the chunk as a host would and returns its own copy, so the bytes stay usable after q is
// gone. The round-trip test depends on that.
Bytes ChunkOf(TestQuorx& q)
{
    void* data = nullptr;
    const VstInt32 size = q.getChunk(&data);
    EXPECT_EQ(size, static_cast<VstInt32>(kChunkSize));
    // A copy of the live record (which the audio thread may change while the host copies it).
    EXPECT_NE(data, static_cast<void*>(q.getProgramRecord()));
    const auto* begin = static_cast<const unsigned char*>(data);
    EXPECT_EQ(std::memcmp(begin, q.getProgramRecord(), kChunkSize), 0) << "the chunk is the record";
    return Bytes(begin, begin + size);
}

// Every 4-byte word reversed except the two names (bytes 5192..5339).
Bytes WordSwapped(Bytes bytes)
{
    // The name area starts and ends on a multiple of 4 (148 bytes, 37 words), so no word is half
    // name and half number. Applying the function twice gives the input back.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        if (at >= 5192 && at < 5340)
            continue;
        std::swap(bytes[at], bytes[at + 3]);
        std::swap(bytes[at + 1], bytes[at + 2]);
    }
    return bytes;
}

float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Turns a value into what a host of the other byte order would have stored. For example 0.8f is
// 0x3F4CCCCD, which becomes 0xCDCC4C3F, a negative number, while 0.5f (0x3F000000) becomes
// 0x0000003F, a tiny positive one.
float Reversed(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, 4);
    return value;
}

// Distinct in-range values in every stored float, names and an id: a program no default matches.
void FillDistinct(ParamProgramme& p)
{
    // The index still counts the words taken by the names, so 1298..1334 have no float and
    // hasFloat must be asked first. The values run from 0.05 to 0.95. As 37 and 101 share no
    // factor they repeat only after 101 floats, and since blocks are 142 floats apart, the same
    // slot differs between neighbouring voices.
    for (int i = 0; i < 1348; ++i)
        if (ParamProgrammeV1::hasFloat(i))
            p.floatAt(i) = 0.05f + 0.9f * static_cast<float>((i * 37) % 101) / 100.0f;
    // Clearing the whole field first makes the bytes behind the terminator known, which the
    // byte-for-byte comparisons need.
    std::memset(p.pathName, 0, sizeof p.pathName);
    std::strcpy(p.pathName, "Factory/Brass/Horns 1");
    std::memset(p.programName, 0, sizeof p.programName);
    std::strcpy(p.programName, "Round trip");
    p.controlMapId = 5;
}

// --- Layout ---------------------------------------------------------------------------------------

// Slot -> voice-0 id (-1: no id) and default, slot by slot.
struct SlotEntry
{
    int id;
    float byDefault;
};
// The array index is the slot's position within a voice block. The named ids are 0..51 and
// 1000..1023, 76 in all; the other six slots are stored and have a default, but no parameter id
// reaches them.
constexpr SlotEntry kSlots[82] = {
    {1020, 0.8f}, {2, 0},     {9, 0},    {3, 0},     {50, 0.5f}, {4, 0},    {5, 0},     {6, 1},
    {7, 0},       {8, 1},     {19, 1},   {20, 0},    {21, 0},    {22, 0},   {23, 0},    {0, 0.5f},
    {1, 0},       {1007, 0},  {1008, 0}, {1009, 0},  {12, 0},    {13, 0},   {-1, 0},    {14, 0},
    {10, 0},      {11, 0},    {15, 0},   {16, 0},    {17, 1},    {18, 0},   {-1, 0},    {-1, 1},
    {1000, 1},    {1001, 0},  {1002, 0}, {1003, 0},  {1004, 0},  {1005, 1}, {1006, 0},  {1021, 0.8f},
    {26, 0},      {33, 0.5f}, {27, 0},   {51, 0.5f}, {28, 0},    {29, 0},   {30, 1},    {31, 0},
    {32, 1},      {43, 1},    {44, 0},   {45, 0},    {46, 0},    {47, 0},   {24, 0.5f}, {25, 0},
    {1017, 0},    {1018, 0},  {1019, 0}, {36, 0},    {37, 0},    {-1, 0},   {38, 0},    {34, 0},
    {35, 0},      {39, 0},    {40, 0},   {41, 1},    {42, 0},    {-1, 0},   {-1, 1},    {1010, 0},
    {1011, 1},    {1012, 0},  {1013, 0}, {1014, 0},  {1015, 1},  {1016, 0}, {1023, 0},  {1022, 0},
    {48, 0.5f},   {49, 0.5f}};

// The id of voice v for a voice-0 id.
int VoiceId(int id, int v)
{
    return id >= 1000 ? id + 44 * v : id + 62 * v;
}

// These offsets are the saved format: moving a field would make existing chunks load into the
// wrong places, even if saving and loading still agreed with each other.
TEST_F(ProgrammeTest, RecordLayoutPutsEveryFieldAtItsByteOffset)
{
    ParamProgramme p{};
    const auto* base = reinterpret_cast<const unsigned char*>(&p);
    auto offset = [base](const void* field)
    { return static_cast<size_t>(static_cast<const unsigned char*>(field) - base); };

    EXPECT_EQ(sizeof(ParamProgramme), kChunkSize);
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ(offset(&p.sem[v]), 568u * v) << "voice block " << v;
        EXPECT_EQ(offset(&p.sem[v].slot(81)), 568u * v + 4 * 81);
        for (int k = 0; k < 20; ++k)
        {
            // A modulation record is three floats in a row: selector1, selector2, amount. Twenty
            // of them follow the 82 slots, giving 82 + 60 = 142 floats, or 568 bytes, per voice.
            EXPECT_EQ(offset(&p.sem[v].modul[k].selector1), 568u * v + 4 * (82 + 3 * k));
            EXPECT_EQ(offset(&p.sem[v].modul[k].amount), 568u * v + 4 * (84 + 3 * k));
        }
    }
    EXPECT_EQ(offset(&p.floatAt(1136)), 4544u);
    EXPECT_EQ(offset(&p.floatAt(1297)), 4u * 1297);
    EXPECT_EQ(offset(p.pathName), 5192u);
    EXPECT_EQ(offset(p.programName), 5290u);
    EXPECT_EQ(offset(&p.floatAt(1335)), 5340u);
    EXPECT_EQ(offset(&p.floatAt(1347)), 5388u);
    EXPECT_EQ(offset(&p.controlMapId), 5392u);
    // Picks the first and last float on both sides of the block and name boundaries, since floatAt
    // must stay equal to byte offset / 4 even behind the names.
    for (int i : {0, 141, 142, 1135, 1136, 1297, 1335, 1347})
        EXPECT_EQ(offset(&p.floatAt(i)), 4u * i) << "float " << i;
}

// Checks the id mapping against raw memory instead of through getParameter alone, which would
// still agree if reading and writing shared the same wrong slot.
TEST_F(ProgrammeTest, EveryVoiceIdReadsAndWritesItsSlotOfItsBlock)
{
    TestQuorx q;
    ParamProgramme* p = q.getProgramRecord();
    const auto* base = reinterpret_cast<const unsigned char*>(p);
    for (int v = 0; v < 8; ++v)
        for (int slot = 0; slot < 82; ++slot)
        {
            const int id = kSlots[slot].id;
            if (id < 0)
                continue;
            const int vid = VoiceId(id, v);
            ASSERT_EQ(ParamFloatIndex(vid), 142 * v + slot) << "id " << vid;
            // 0.3125 is 5/16, exact in binary, and it is no slot's default, so finding it at the
            // expected byte shows that this call wrote there.
            q.setParameter(vid, 0.3125f);
            float stored;
            std::memcpy(&stored, base + 568 * v + 4 * slot, 4);
            EXPECT_EQ(stored, 0.3125f) << "id " << vid;
            EXPECT_EQ(q.getParameter(vid), 0.3125f);
        }
    // Modulation records 0..9: selectors 1024 + 2k, 1025 + 2k, amount 52 + k; 10..19 carry no id.
    for (int k = 0; k < 10; ++k)
    {
        // Voice 3 stands for the others here. With k = 0, selector id 1024 + 132 = 1156 must land
        // on float 426 + 82 = 508.
        EXPECT_EQ(ParamFloatIndex(1024 + 2 * k + 44 * 3), 142 * 3 + 82 + 3 * k);
        EXPECT_EQ(ParamFloatIndex(1025 + 2 * k + 44 * 3), 142 * 3 + 83 + 3 * k);
        EXPECT_EQ(ParamFloatIndex(52 + k + 62 * 3), 142 * 3 + 84 + 3 * k);
    }
    // Id 77 is id 15 of voice 1. Id 15 sits in slot 26, so the float is 142 + 26 = 168, at byte
    // 672.
    EXPECT_EQ(ParamFloatIndex(62 + 15), 142 + 26) << "byte 568 + 104";
}

// --- Defaults -------------------------------------------------------------------------------------

TEST_F(ProgrammeTest, DefaultsWriteEveryDefaultAndLeaveTheUnchangedFieldsAlone)
{
    TestQuorx q;
    ParamProgramme* p = q.getProgramRecord();
    // A value that is no default, so a field the defaults skip can be told from one they write.
    constexpr float kSentinel = 0.123f;
    for (int i = 0; i < 1348; ++i)
        if (ParamProgrammeV1::hasFloat(i))
            p->floatAt(i) = kSentinel;
    std::memset(p->pathName, 'P', sizeof p->pathName);
    std::memset(p->programName, 'N', sizeof p->programName);
    p->controlMapId = 77;

    q.QuorxDefaut();

    for (int v = 0; v < 8; ++v)
    {
        for (int slot = 0; slot < 82; ++slot)
            EXPECT_EQ(p->sem[v].param[slot], kSlots[slot].byDefault) << "block " << v << " slot " << slot;
        for (const ParamModul& m : p->sem[v].modul)
        {
            EXPECT_EQ(m.selector1, 38.0f);
            EXPECT_EQ(m.selector2, 12.0f);
            EXPECT_EQ(m.amount, 0.5f);
        }
    }
    // Both ends are inclusive. The table omits floats 1136..1143 and 1211..1230, whose defaults
    // vary within the run and are checked by the two loops further down.
    struct Range
    {
        int first, last;
        float value; // kNoSlot: unchanged
    };
    const Range globals[] = {
        {1144, 1175, 0},       {1176, 1199, 0.5f}, {1200, 1207, 0.5f},    {1208, 1208, 0.5f},
        {1209, 1210, 0},       {1231, 1234, 0.5f}, {1235, 1235, 0.5f},    {1236, 1254, 0.5f},
        {1255, 1256, 0},       {1257, 1258, 0.5f}, {1259, 1259, 0},       {1260, 1260, 1},
        {1261, 1264, 0},       {1265, 1265, 0},    {1266, 1269, 0},       {1270, 1278, 0},
        {1279, 1280, 1},       {1281, 1290, 0},    {1291, 1293, kNoSlot}, {1294, 1296, 0},
        {1297, 1297, kNoSlot}, {1335, 1335, 0},    {1336, 1344, kNoSlot}, {1345, 1345, 0},
        {1346, 1347, kNoSlot}};
    for (const Range& r : globals)
        for (int i = r.first; i <= r.last; ++i)
            EXPECT_EQ(p->floatAt(i), r.value == kNoSlot ? kSentinel : r.value) << "float " << i;
    for (int i = 1136; i <= 1143; ++i)
        EXPECT_EQ(p->floatAt(i), static_cast<float>(i - 1136))
            << "position " << i - 1136 << " plays its own block";
    // Four zones of five floats fill 1211..1230, so zone 3 starts at 1226. Two of the five
    // defaults, 24 and 108, lie far outside 0..1.
    for (int zone = 0; zone < 4; ++zone)
    {
        const float expected[5] = {0.5f, 24.0f, 108.0f, 0.5f, 0.0f};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(p->floatAt(1211 + 5 * zone + k), expected[k]) << "zone " << zone;
    }
    EXPECT_STREQ(p->programName, "default");
    // sizeof counts the terminator, so index 8 is the first byte behind "default" and its zero.
    EXPECT_EQ(p->programName[sizeof("default")], 'N') << "bytes behind the terminator stay";
    EXPECT_EQ(p->pathName[0], 'P') << "the path name stays";
    EXPECT_EQ(p->pathName[97], 'P');
    EXPECT_EQ(p->controlMapId, 0);
}

// --- Byte order -----------------------------------------------------------------------------------

TEST_F(ProgrammeTest, OneFloatDecidesOnlyWhenExactlyOneByteOrderIsInRange)
{
    const struct
    {
        const char* what;
        float stored;
        ParamProgrammeV1::SwapVerdict verdict;
    } cases[] = {
        {"0", 0.0f, ParamProgrammeV1::kSwapUndecided},
        {"0.5 (reversed: tiny positive)", 0.5f, ParamProgrammeV1::kSwapUndecided},
        {"1 (reversed: tiny positive)", 1.0f, ParamProgrammeV1::kSwapUndecided},
        {"0.8 (reversed: negative)", 0.8f, ParamProgrammeV1::kSwapKeep},
        {"0.8 reversed", Reversed(0.8f), ParamProgrammeV1::kSwapNeeded},
        {"0.3 reversed", Reversed(0.3f), ParamProgrammeV1::kSwapNeeded},
        {"negative either way round", FromBits(0xBF8000BFu), ParamProgrammeV1::kSwapUndecided},
        {"-1 (reversed: tiny positive)", -1.0f, ParamProgrammeV1::kSwapNeeded},
        {"NaN stored, its reversal tiny", std::numeric_limits<float>::quiet_NaN(),
         ParamProgrammeV1::kSwapNeeded},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParamProgrammeV1::shouldSwapChunk(c.stored), c.verdict) << c.what;
}

TEST_F(ProgrammeTest, ChunkRoundTripIsByteForByte)
{
    // Declared outside the inner scope so that the bytes outlive instance a. Instance b then
    // starts from its own defaults and can get the values only from the chunk.
    Bytes written;
    {
        TestQuorx a;
        FillDistinct(*a.getProgramRecord());
        written = ChunkOf(a);
    }
    TestQuorx b;
    EXPECT_EQ(b.setChunk(written.data(), static_cast<VstInt32>(written.size())), 0);
    EXPECT_EQ(ChunkOf(b), written);
}

TEST_F(ProgrammeTest, FullyWordSwappedChunkIsRestoredToTheNativeRecord)
{
    TestQuorx q;
    ParamProgramme native{};
    FillDistinct(native);
    Bytes bytes = RecordBytes(native);
    // Byte 5004 is float 1251, which FillDistinct sets to about 0.311. Were it undecided, the test
    // would depend on later probes instead.
    ASSERT_NE(ParamProgrammeV1::shouldSwapChunk(FloatAt(bytes, 5004)), ParamProgrammeV1::kSwapUndecided)
        << "the first probe decides";
    const Bytes swapped = WordSwapped(bytes);
    // Guards against a pointless pass: if swapping changed nothing, restoring would prove nothing.
    ASSERT_NE(swapped, bytes);

    q.setChunk(const_cast<unsigned char*>(swapped.data()), static_cast<VstInt32>(swapped.size()));
    EXPECT_EQ(RecordBytes(*q.getProgramRecord()), bytes);
    EXPECT_EQ(q.getProgramRecord()->controlMapId, 5) << "the 32-bit id is swapped with the floats";
    EXPECT_STREQ(q.getProgramRecord()->programName, "Round trip") << "names are never swapped";
}

// Fixes the fallback: when no probe gives a verdict the chunk is read as native, even if it really
// was swapped. A value elsewhere that would settle the matter, such as the 0.8 in float 30, is not
// consulted.
TEST_F(ProgrammeTest, ChunkWhoseProbesAreAllZeroHalfOrOneIsTakenAsNative)
{
    TestQuorx q;
    ParamProgramme native{};
    native.setToDefaultV1(); // every probe holds 0, 0.5 or 1
    native.floatAt(1336) = 0.5f;
    native.floatAt(30) = 0.8f; // not a probe
    const Bytes swapped = WordSwapped(RecordBytes(native));
    q.setChunk(const_cast<unsigned char*>(swapped.data()), static_cast<VstInt32>(swapped.size()));
    EXPECT_EQ(q.getProgramRecord()->floatAt(30), Reversed(0.8f)) << "kept as it came";
}

TEST_F(ProgrammeTest, ShortChunkGivesWhatItHoldsAndDefaultsBehind)
{
    TestQuorx q;
    ParamProgramme* p = q.getProgramRecord();
    p->floatAt(1291) = 0.25f; // fields the defaults leave alone; the master tune is also a probe,
    p->floatAt(1336) = 0.8f;  // and our own 0.8 there must not decide a short chunk's byte order
    ParamProgramme source{};
    FillDistinct(source);
    // Both passes use the same instance, so the second also shows that the first left floats 1291
    // and 1336 alone.
    for (bool foreign : {false, true})
    {
        SCOPED_TRACE(foreign ? "foreign byte order" : "native byte order");
        source.sem[0].param[20] = 0.8f; // a deciding probe inside the first 100 bytes
        Bytes chunk = RecordBytes(source);
        // The whole record is swapped before it is cut, so the first 100 bytes hold 25 complete
        // reversed words.
        if (foreign)
            chunk = WordSwapped(chunk);
        // 100 bytes are exactly 25 floats, slots 0..24 of voice 0. Slot 25 is the first that must
        // come from the defaults.
        q.setChunk(chunk.data(), 100);

        for (int slot = 0; slot < 25; ++slot)
            EXPECT_EQ(p->sem[0].param[slot], source.sem[0].param[slot])
                << "slot " << slot << " from the chunk";
        for (int slot = 25; slot < 82; ++slot)
            EXPECT_EQ(p->sem[0].param[slot], kSlots[slot].byDefault) << "slot " << slot << " default";
        for (int v = 1; v < 8; ++v)
            EXPECT_EQ(p->sem[v].param[0], 0.8f);
        EXPECT_EQ(p->floatAt(1208), 0.5f);
        EXPECT_EQ(p->floatAt(1291), 0.25f) << "unchanged by the defaults, not in the chunk";
        EXPECT_EQ(p->floatAt(1336), 0.8f);
        EXPECT_STREQ(p->programName, "default");
        // The chunk ends before the id, so the expected id is that of the manager's default map,
        // or 0 when there is none. QuorxDefaut alone leaves 0 in an earlier test.
        const ControlMap* defaultMap = q.getControlManager().getClient().getDefault();
        EXPECT_EQ(p->controlMapId, defaultMap != nullptr ? defaultMap->getId() : 0);
    }
}

TEST_F(ProgrammeTest, ChunkSizesOutsideTheRecordNeverCopyOutOfBounds)
{
    TestQuorx q;
    ParamProgramme source{};
    FillDistinct(source);
    Bytes large = RecordBytes(source);
    // The filler behind the record is non-zero, so it would show up if it were taken for record
    // data.
    large.resize(9000, 0xEE); // the host says more than a record
    q.setChunk(large.data(), static_cast<VstInt32>(large.size()));
    EXPECT_EQ(RecordBytes(*q.getProgramRecord()), RecordBytes(source)) << "the record's bytes, nothing more";

    unsigned char one = 0x42;
    // Negative sizes matter because they turn into huge counts when converted to an unsigned type.
    // The buffer holds a single byte, so copying on such a size would run far past it.
    for (VstInt32 size : {0, -1, -5396, std::numeric_limits<VstInt32>::min()})
    {
        // Slot 7 is changed before each call, so the 1.0 found afterwards shows that the defaults
        // were written again.
        q.getProgramRecord()->sem[2].param[7] = 0.25f;
        q.setChunk(&one, size);
        EXPECT_EQ(q.getProgramRecord()->sem[2].param[7], 1.0f) << size << " bytes: nothing copied, defaults";
    }
    q.setChunk(nullptr, 5396);
    EXPECT_STREQ(q.getProgramRecord()->programName, "default") << "no data: the defaults";
}

// --- Names ----------------------------------------------------------------------------------------

TEST_F(ProgrammeTest, PathNameSplitsIntoThreeNamesAndBuildsBack)
{
    const std::string long30(30, 'x');
    const struct
    {
        const char* what;
        std::string path;
        std::string bank, subBank, preset;
        // When false, the rebuild check is skipped and nothing is claimed about what buildPathName
        // would give.
        bool buildsBack;
    } cases[] = {
        {"three parts", "Factory/Brass/Horns 1", "Factory", "Brass", "Horns 1", true},
        {"further slashes go to the preset", "A/B/C/D", "A", "B", "C/D", false},
        {"no slash: a bank name only", "Solo", "Solo", "", "", false},
        {"empty", "", "", "", "", false},
        {"long parts cut to 23 characters", long30 + "/" + long30 + "/" + long30, std::string(23, 'x'),
         std::string(23, 'x'), std::string(23, 'x'), false},
    };
    for (const auto& c : cases)
    {
        ParamProgramme p{};
        // Copies at most 97 characters into the zeroed 98-byte field, so a terminator remains. The
        // longest case here is 30 * 3 + 2 = 92 characters.
        std::memcpy(p.pathName, c.path.c_str(), std::min(c.path.size(), sizeof p.pathName - 1));
        char names[3][ParamProgrammeV1::kNameTextSize];
        // The filler shows that splitPathName terminates all three names itself, including the
        // empty ones.
        std::memset(names, 'Z', sizeof names);
        p.splitPathName(names);
        EXPECT_EQ(std::string(names[0]), c.bank) << c.what;
        EXPECT_EQ(std::string(names[1]), c.subBank) << c.what;
        EXPECT_EQ(std::string(names[2]), c.preset) << c.what;
        if (c.buildsBack)
        {
            ParamProgramme back{};
            // Filled with non-zero bytes so that the zero padding checked below must come from
            // buildPathName.
            std::memset(back.pathName, 'Q', sizeof back.pathName);
            back.buildPathName(names);
            EXPECT_EQ(std::string(back.pathName), c.path) << c.what;
            for (size_t i = c.path.size(); i < sizeof back.pathName; ++i)
                ASSERT_EQ(back.pathName[i], '\0') << "zero-padded";
        }
    }

    // Fields without a terminator are read only to their end.
    ParamProgramme unterminated{};
    // All 98 bytes are 'a' with no slash and no terminator, so the field counts as a bank name and
    // is cut to 23 characters.
    std::memset(unterminated.pathName, 'a', sizeof unterminated.pathName);
    char names[3][ParamProgrammeV1::kNameTextSize];
    unterminated.splitPathName(names);
    EXPECT_EQ(std::string(names[0]), std::string(23, 'a'));
    char full[3][ParamProgrammeV1::kNameTextSize];
    std::memset(full, 'b', sizeof full); // three names without terminators
    unterminated.buildPathName(full);
    EXPECT_EQ(std::string(unterminated.pathName),
              std::string(23, 'b') + "/" + std::string(23, 'b') + "/" + std::string(23, 'b'));
}

TEST_F(ProgrammeTest, RestoredPathNameBecomesTheCurrentNamesAndBuildsTheSamePath)
{
    TestQuorx q;
    ParamProgramme source{};
    FillDistinct(source); // "Factory/Brass/Horns 1"
    Bytes chunk = RecordBytes(source);
    q.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
    // Wiping the record's path leaves the names that setChunk kept elsewhere as the only source
    // from which ChangementNomProgramme can rebuild it.
    std::memset(q.getProgramRecord()->pathName, 0, sizeof source.pathName);
    q.ChangementNomProgramme();
    EXPECT_STREQ(q.getProgramRecord()->pathName, "Factory/Brass/Horns 1");
}

TEST_F(ProgrammeTest, ProgramNameNeverExceedsTheHostBuffer)
{
    TestQuorx q;
    const std::string eighty(80, 'n');
    // The field has 50 bytes, so 49 characters and a terminator fit and the other 31 are dropped.
    q.setProgramName(const_cast<char*>(eighty.c_str()));
    EXPECT_EQ(std::string(q.getProgramRecord()->programName), std::string(49, 'n')) << "49 characters stored";

    // A stored name without a terminator, as a chunk may bring it.
    std::memset(q.getProgramRecord()->programName, 'm', 50);
    for (int answer = 0; answer < 2; ++answer)
    {
        char buffer[64];
        // The buffer is larger than the host's limit, and the filler behind that limit reveals a
        // write past it. Both ways of asking for the name go through the same check.
        std::memset(buffer, 0x7F, sizeof buffer);
        if (answer == 0)
            q.getProgramName(buffer);
        else
            EXPECT_TRUE(q.getProgramNameIndexed(0, 0, buffer));
        EXPECT_EQ(std::string(buffer), std::string(kVstMaxProgNameLen - 1, 'm'));
        for (size_t i = kVstMaxProgNameLen; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7F) << "byte " << i << " is beyond the host's buffer";
    }
}

// --- Programs and the clipboard -------------------------------------------------------------------

TEST_F(ProgrammeTest, ProgramIndicesOutsideTheOneProgramAreRefused)
{
    TestQuorx q;
    char text[kVstMaxProgNameLen] = {};
    EXPECT_TRUE(q.copyProgram(0));
    EXPECT_FALSE(q.copyProgram(1));
    EXPECT_FALSE(q.copyProgram(-1));
    EXPECT_TRUE(q.getProgramNameIndexed(0, 0, text));
    EXPECT_STREQ(text, "default");
    EXPECT_FALSE(q.getProgramNameIndexed(0, 1, text));
    EXPECT_FALSE(q.getProgramNameIndexed(0, -1, text));

    // From here on TestQuorx logs the ids that get set. The refused indices come first, so the
    // list must still be empty before setProgram(0) applies the program.
    q.recordSets = true;
    q.setProgram(-1);
    q.setProgram(1);
    EXPECT_TRUE(q.sets.empty()) << "no program -1 or 1 to apply";
    q.setProgram(0);
    // The three terms are the id ranges 0..548, 1000..1351 and 2000..2108. The last counts 109
    // because id 2060 is applied too, although it has no stored float.
    ASSERT_GE(q.sets.size(), 549u + 352u + 109u);
    for (int id = 0; id < 549; ++id)
        ASSERT_EQ(q.sets[static_cast<size_t>(id)], id) << "the host's ids first, in order";
    // The set removes repeats, so a count of 1 below means "applied at least once".
    const std::set<int> applied(q.sets.begin(), q.sets.end());
    for (int id : {1000, 1351, 2000, 2060, 2108})
        EXPECT_EQ(applied.count(id), 1u) << id;
}

TEST_F(ProgrammeTest, VoiceClipboardCopiesAndPastesWholeBlocks)
{
    TestQuorx q;
    ParamProgramme* p = q.getProgramRecord();
    EXPECT_FALSE(q.IsPasteSemAvailable());
    // Pasting without a copy is not refused: it overwrites voice 4 with zeros, not with the
    // defaults. IsPasteSemAvailable is what tells a caller that nothing has been copied yet.
    q.PasteSem(4); // before any copy: the clipboard's first contents
    for (int slot = 0; slot < ParamSem::kNbFloats; ++slot)
        ASSERT_EQ(p->sem[4].slot(slot), 0.0f);

    // Gives each slot its own value, so a block pasted with a shift or cut short would not match.
    for (int slot = 0; slot < ParamSem::kNbFloats; ++slot)
        p->sem[2].slot(slot) = static_cast<float>(slot) / 200.0f;
    q.CopySem(2);
    EXPECT_TRUE(q.IsPasteSemAvailable());
    q.PasteSem(5);
    EXPECT_EQ(std::memcmp(&p->sem[5], &p->sem[2], sizeof(ParamSem)), 0);

    const ParamProgramme before = *p;
    // -1 and 8 are the nearest values outside the valid range. Comparing the whole record catches
    // a write into a neighbouring voice or into the globals.
    for (long voice : {-1L, 8L, 1000L})
    {
        q.CopySem(voice);
        q.PasteSem(voice);
        q.SinglePatchDefaut(voice);
    }
    EXPECT_EQ(std::memcmp(p, &before, sizeof before), 0) << "voices outside 0..7 touch nothing";

    q.SinglePatchDefaut(2);
    for (int slot = 0; slot < 82; ++slot)
        ASSERT_EQ(p->sem[2].param[slot], kSlots[slot].byDefault);
    // The last modulation record shows that the defaults reach the end of the block and not just
    // its 82 slots.
    EXPECT_EQ(p->sem[2].modul[19].selector1, 38.0f);
}

// --- Parameter ids --------------------------------------------------------------------------------

TEST_F(ProgrammeTest, IdTransformsAndTheirInversesRoundTripOverTheWholeIdSpace)
{
    for (long id = -2000; id <= 250000; ++id)
    {
        long local = 0, voice = 0, kind = 0, base = 0, back = -1;
        TransformIndexMultiToIndexVoix(id, local, voice, kind, base);
        ASSERT_EQ(TransformIndexVoixToIndexMulti(back, local, voice, kind), id) << id;
        ASSERT_EQ(back, id);
    }
    const struct
    {
        long id, local, voice, kind, base;
    } cases[] = {{-3, -3, 0, 0, 0},      {61, 61, 0, 0, 0},     {123, 61, 1, 0, 0},
                 {124, 0, 2, 0, 0},      {495, 61, 7, 0, 0},    {496, 0, -1, 2, 496},
                 {999, 503, -1, 2, 496}, {1000, 0, 0, 1, 1000}, {1351, 43, 7, 1, 1000},
                 {1400, 92, 7, 1, 1000}, {2003, 3, 3, 3, 2000}, {2010, 10, -1, 3, 2000}};
    for (const auto& c : cases)
    {
        long local = 0, voice = 0, kind = 0, base = 0;
        TransformIndexMultiToIndexVoix(c.id, local, voice, kind, base);
        EXPECT_EQ(local, c.local) << c.id;
        EXPECT_EQ(voice, c.voice) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(base, c.base) << c.id;
    }
}

TEST_F(ProgrammeTest, StoredIdsOwnDistinctSlotsAndIdsWithoutASlotReadZero)
{
    TestQuorx q;
    ParamProgramme* p = q.getProgramRecord();
    // With 0.7 in every float, an id that reads 0 cannot have been served from a slot.
    for (int i = 0; i < 1348; ++i)
        if (ParamProgrammeV1::hasFloat(i))
            p->floatAt(i) = 0.7f;

    std::set<int> owned;
    int stored = 0;
    for (int id = -100; id < 3000; ++id)
    {
        const int index = ParamFloatIndex(id);
        const bool shouldHaveSlot =
            (id >= 0 && id <= 548) || (id >= 1000 && id <= 1351) || (id >= 2000 && id <= 2108 && id != 2060);
        // Stops at the first mismatch, because the checks below use the index to reach into the
        // record.
        ASSERT_EQ(index >= 0, shouldHaveSlot) << "id " << id;
        if (index < 0)
        {
            EXPECT_EQ(q.getParameter(id), 0.0f) << "id " << id;
            continue;
        }
        ++stored;
        ASSERT_TRUE(ParamProgrammeV1::hasFloat(index)) << "id " << id;
        // Two ids on one float would overwrite each other; insert reports false in second when the
        // index is already taken.
        EXPECT_TRUE(owned.insert(index).second) << "id " << id << " shares float " << index;
        EXPECT_EQ(q.getParameter(id), 0.7f);
    }
    // 108 and not 109, because 2060 is the one hole in its range. The record has 1311 floats, so
    // 302 of them are stored without an id.
    EXPECT_EQ(stored, 549 + 352 + 108);

    const struct
    {
        int id;
        // The rows are mostly the ends of runs in which id and index rise together. The order is
        // not the same throughout: 2096 is float 1335, but 1336 belongs to 2105 and 1337 to 2097.
        int index;
    } globals[] = {{496, 1231},  {499, 1234},  {500, 1236},  {518, 1254},  {519, 1257},  {521, 1259},
                   {522, 1176},  {545, 1199},  {546, 1208},  {548, 1210},  {2000, 1136}, {2039, 1175},
                   {2040, 1235}, {2041, 1255}, {2043, 1260}, {2044, 1261}, {2048, 1266}, {2052, 1200},
                   {2059, 1207}, {2061, 1211}, {2080, 1230}, {2081, 1270}, {2089, 1278}, {2090, 1279},
                   {2091, 1280}, {2092, 1265}, {2093, 1291}, {2095, 1293}, {2096, 1335}, {2097, 1337},
                   {2104, 1344}, {2105, 1336}, {2106, 1345}, {2107, 1346}, {2108, 1347}};
    for (const auto& g : globals)
        EXPECT_EQ(ParamFloatIndex(g.id), g.index) << "id " << g.id;
}

// Learnable ids do not form one clean range: 546 and 547 are refused between accepted neighbours,
// 1003 is refused although 1000 is accepted, and so are voice 0's first and last modulation
// selectors, 1024 and 1043.
TEST_F(ProgrammeTest, MidiLearnableIds)
{
    TestQuorx q;
    const struct
    {
        int id;
        bool learnable;
    } cases[] = {{0, true},    {495, true},   {546, false},  {547, false},  {548, true},
                 {496, true},  {1000, true},  {1003, false}, {1024, false}, {1043, false},
                 {2081, true}, {2093, false}, {2040, true},  {2052, false}};
    for (const auto& c : cases)
        EXPECT_EQ(q.TestParametreMidi(c.id), c.learnable) << c.id;
}
} // namespace
