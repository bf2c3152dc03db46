// Tests of the preset keyword table: counts, spellings, id formulas and the three lookups.
#include "KeywordTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace PresetKeywords;

namespace
{
// The counting and round-trip tests walk this list, so a group left out of it would lower the
// totals and skip its entries.
const Group kGroups[] = {Group::Voice, Group::ExtraVoice, Group::Global, Group::Performance};

// Returns the entry's keyword, or an empty string where the index has none. The loops below rely
// on that empty string to recognise a gap and step over it.
std::string keywordOf(Group group, int index)
{
    char text[kKeywordBufferSize];
    KeywordOf(group, index, text, sizeof text);
    return text;
}

bool isModulationForm(const std::string& keyword)
{
    // The prefix test covers the ten letters of MODULATION. MODULATION_WHEEL_CONTROL shares them
    // but is an ordinary Global entry, so it has to be excluded by name or the two totals would
    // shift to 220 and 31.
    return keyword.compare(0, 10, "MODULATION") == 0 && keyword != "MODULATION_WHEEL_CONTROL";
}
} // namespace

// Walks each index of each group, sorts the keywords into fixed spellings and numbered modulation
// forms, then adds the lookup-only spellings. Adding or removing a keyword changes these totals
// and the constants compared with them.
TEST(KeywordTable, CountsOfWrittenAndRecognisedKeywords)
{
    // A set drops repeats, so its size can be compared with the two counters to detect a spelling
    // used by two entries.
    std::set<std::string> written;
    int fixed = 0, modulation = 0;
    for (Group group : kGroups)
        for (int i = 0; i < GroupSize(group); ++i)
        {
            const std::string keyword = keywordOf(group, i);
            if (keyword.empty())
                continue;
            written.insert(keyword);
            (isModulationForm(keyword) ? modulation : fixed)++;
            EXPECT_GE(keyword.size(), 4u);
            EXPECT_LE(keyword.size(), size_t(kMaxKeywordLength));
            EXPECT_EQ(keyword.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos)
                << keyword;
        }
    EXPECT_EQ(fixed, 221);
    // Ten modulations with three forms each: AMOUNT in the Voice group, OUTPUT and INPUT in
    // ExtraVoice.
    EXPECT_EQ(modulation, 30);
    // 221 + 30 = 251. One duplicate spelling would leave the counters alone but bring the set down
    // to 250.
    EXPECT_EQ(written.size(), 251u); // all distinct
    EXPECT_EQ(kWritten, 251);

    std::set<std::string> recognised = written;
    for (const char* lookupOnly : kLookupOnlyFixed)
    {
        // The result pointer may be null when only recognition matters.
        EXPECT_TRUE(FindKeyword(lookupOnly, nullptr));
        recognised.insert(lookupOnly);
    }
    // The lookup-only spellings must add exactly three names that no entry writes: 251 + 3 = 254.
    EXPECT_EQ(recognised.size(), 254u);
    EXPECT_EQ(kRecognised, 254);
}

// Round trip: index to keyword through the writer's table, then keyword back to group and index
// through the lookup. An entry shadowed by another with the same spelling would come back with the
// wrong index.
TEST(KeywordTable, EveryWrittenKeywordReadsBackToItsEntry)
{
    for (Group group : kGroups)
        for (int i = 0; i < GroupSize(group); ++i)
        {
            const std::string keyword = keywordOf(group, i);
            if (keyword.empty())
                continue;
            KeywordRef ref{};
            // An assertion rather than an expectation, because the fields of the reference mean
            // nothing after a failed lookup.
            ASSERT_TRUE(FindKeyword(keyword.c_str(), &ref)) << keyword;
            EXPECT_EQ(ref.group, group) << keyword;
            EXPECT_EQ(ref.index, i) << keyword;
            EXPECT_FALSE(ref.lookupOnly);
            // The reader's id is the writer's id, in every voice block.
            for (long voice = 0; voice < kVoiceBlocks; ++voice)
            {
                // Starts at -1, which is no entry's id, so a keyword the reader leaves untouched
                // cannot pass by accident.
                long id = -1;
                TypeParametre(keyword.c_str(), &id, voice);
                EXPECT_EQ(id, ParameterId(group, i, voice)) << keyword;
            }
        }
}

// Pins literal spellings and ids, which the round trip cannot do: a keyword misspelt in the table
// would still read back to itself. The odd spellings are part of what is checked, so correcting
// one here or in the table breaks the match.
TEST(KeywordTable, SpellingsAndIds)
{
    struct Case
    {
        const char* keyword;
        Group group;
        int index;
        // Voice 2 makes the block stride visible: Voice ids are 62 * 2 + index and ExtraVoice ids
        // 1000 + 44 * 2 + index. Global (496 + index) and Performance (2000 + index) ignore the
        // voice.
        long idInVoice2;
    } cases[] = {
        {"LFO1_SPEED", Group::Voice, 0, 124},
        {"CUTOFF_HIGHT1", Group::Voice, 4, 128},
        {"RES_HIGHT2", Group::Voice, 29, 153},
        {"INITIAL_BRILLANCE2", Group::Voice, 44, 168},
        {"AFTER_LEVEL2", Group::Voice, 47, 171},
        {"DETUNE", Group::Voice, 48, 172},
        {"MIXE", Group::Voice, 49, 173},
        {"OSC2_ACCORD", Group::Voice, 51, 175},
        {"MODULATION01_AMOUNT", Group::Voice, 52, 176},
        {"MODULATION10_AMOUNT", Group::Voice, 61, 185},
        {"OSC1_SAW_TRI", Group::ExtraVoice, 0, 1088},
        {"ON_HIGHT2", Group::ExtraVoice, 14, 1102},
        {"FILTRE2_TYPE", Group::ExtraVoice, 16, 1104},
        {"LFO2_SYNC", Group::ExtraVoice, 19, 1107},
        {"RANGE1", Group::ExtraVoice, 20, 1108},
        {"OSC2_DERIVE", Group::ExtraVoice, 22, 1110},
        {"OSC1_SYNCHRO", Group::ExtraVoice, 23, 1111},
        {"MODULATION01_OUTPUT", Group::ExtraVoice, 24, 1112},
        {"MODULATION03_INPUT", Group::ExtraVoice, 29, 1117},
        {"MODULATION10_INPUT", Group::ExtraVoice, 43, 1131},
        {"VIB_RATE", Group::Global, 0, 496},
        {"BRILLANCE", Group::Global, 9, 505},
        {"KEYB_LEVEL_HIGHT", Group::Global, 18, 514},
        {"VOLUME", Group::Global, 19, 515},
        {"DRY_WET_DELAI", Group::Global, 25, 521},
        {"PANORAMIQUE_VOIE1", Group::Global, 26, 522},
        {"VOLUME_VOIE8", Group::Global, 41, 537},
        {"DETUNE_VOIE8", Group::Global, 49, 545},
        {"MODULATION_WHEEL_CONTROL", Group::Global, 51, 547},
        {"NUM_PATCH_VOIE1", Group::Performance, 0, 2000},
        {"EFFETS_VOIE8", Group::Performance, 39, 2039},
        {"VIB_WAVE", Group::Performance, 40, 2040},
        {"GLISSENDO", Group::Performance, 49, 2049},
        {"PEDALE_WHA", Group::Performance, 51, 2051},
        {"TRANSPOSE_VOIE8", Group::Performance, 59, 2059},
        {"ZONE1_INPUT", Group::Performance, 61, 2061},
        {"ZONE3_MODE", Group::Performance, 74, 2074},
        {"ZONE4_ARP", Group::Performance, 80, 2080},
        {"ARP_MODE", Group::Performance, 81, 2081},
        {"MODUL_TO_VIB", Group::Performance, 92, 2092},
        {"NBR_POLY_CARTE", Group::Performance, 96, 2096},
        {"ON_RINGMOD", Group::Performance, 106, 2106},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(keywordOf(c.group, c.index), c.keyword);
        long id = -1;
        TypeParametre(c.keyword, &id, 2);
        EXPECT_EQ(id, c.idInVoice2);
    }
}

// Indices inside a group without a keyword and indices outside its range must behave alike: empty
// text, id -1 and result 0.
TEST(KeywordTable, GapsHaveNoKeyword)
{
    struct Case
    {
        Group group;
        std::vector<int> indices;
    } cases[] = {
        {Group::Global, {50, 52, -1, 53}},
        {Group::Performance, {60, 93, 94, 95, 97, 98, 101, 105, 107, 108, 109}},
        {Group::Voice, {-1, 62}},
        {Group::ExtraVoice, {44, 1000}},
    };
    for (const Case& c : cases)
        for (int index : c.indices)
        {
            SCOPED_TRACE(index);
            EXPECT_EQ(keywordOf(c.group, index), "");
            // Translates the group into the writer's arguments. Voice -1 selects the groups that
            // exist once, and 0 or above selects a voice block; kind then picks Global or Voice
            // with 1, Performance or ExtraVoice with 0.
            const long voice = c.group == Group::Global || c.group == Group::Performance ? -1 : 0;
            const long kind = c.group == Group::Global || c.group == Group::Voice ? 1 : 0;
            // Old text in the buffer and an id of 0, itself a valid id, show that the call
            // overwrites both outputs even when there is nothing to write.
            char text[kKeywordBufferSize] = "stale";
            long id = 0;
            EXPECT_EQ(NomParametre(index, voice, kind, text, sizeof text, &id), 0);
            EXPECT_STREQ(text, "");
            EXPECT_EQ(id, -1);
        }
}

TEST(KeywordTable, WriterEntriesByVoiceAndKind)
{
    // Voice block 3 writes the same keywords in the same order as block 0; only the ids move.
    for (long kind : {0L, 1L})
    {
        const int count = kind != 0 ? kVoiceCount : kExtraVoiceCount;
        // Ids per voice block, so block 3 starts 186 ids after block 0 for kind 1 and 132 ids
        // after it for kind 0.
        const long stride = kind != 0 ? 62 : 44;
        for (int i = 0; i < count; ++i)
        {
            char block0[kKeywordBufferSize], block3[kKeywordBufferSize];
            long id0 = 0, id3 = 0;
            EXPECT_EQ(NomParametre(i, 0, kind, block0, sizeof block0, &id0), 0);
            EXPECT_EQ(NomParametre(i, 3, kind, block3, sizeof block3, &id3), 0);
            EXPECT_STREQ(block0, block3);
            // Equal texts could both be empty; this rules that out and shows that the voice groups
            // have no gaps.
            EXPECT_NE(block0[0], '\0');
            EXPECT_EQ(id3 - id0, 3 * stride);
        }
    }
    char text[kKeywordBufferSize];
    long id = 0;
    // The result is 1 just for a patch reference. Index 2 names the third voice because the
    // keywords count from 1 and the indices from 0.
    EXPECT_EQ(NomParametre(2, -1, 0, text, sizeof text, &id), 1); // a patch reference
    EXPECT_STREQ(text, "NUM_PATCH_VOIE3");
    EXPECT_EQ(id, 2002);
    // Index 8 is the first entry after the eight patch references, so the result drops back to 0.
    EXPECT_EQ(NomParametre(8, -1, 0, text, sizeof text, &id), 0);
    EXPECT_STREQ(text, "AFFECTE_VOIE1");
    EXPECT_EQ(NomParametre(19, -1, 1, text, sizeof text, &id), 0);
    EXPECT_STREQ(text, "VOLUME");
    EXPECT_EQ(id, 515);
    // Voice blocks run from 0 to 7; block 8 is treated like a gap.
    EXPECT_EQ(NomParametre(0, 8, 1, text, sizeof text, &id), 0); // beyond the record
    EXPECT_STREQ(text, "");
    // Five bytes hold four characters and the terminator, and the result is the length after
    // cutting, not that of LFO1_SPEED.
    EXPECT_EQ(KeywordOf(Group::Voice, 0, text, 5), 4); // cut to the buffer
    EXPECT_STREQ(text, "LFO1");
}

// The result is the zero-based voice of a patch reference and -1 for everything else, recognised
// or not. Callers therefore have to look at the id to tell an ordinary keyword from an unknown
// one.
TEST(KeywordTable, ReaderClassification)
{
    struct Case
    {
        const char* keyword;
        long voice;
        // Taken from the digit in the keyword, not from the voice argument: NUM_PATCH_VOIE8 gives
        // 7 even when called with voice 4.
        long result;
        // Modulation ids are computed from the number: MODULATION03_INPUT in voice 2 is 1000 + 88
        // + 24 + 2 * 2 + 1 = 1117. Matching is case-sensitive and covers the whole text, and the
        // number must be two digits from 01 to 10.
        long id; // -7 when the id stays untouched
    } cases[] = {
        {"MODULATION03_INPUT", 2, -1, 1117},
        {"MODULATION01_OUTPUT", 0, -1, 1024},
        {"MODULATION10_AMOUNT", 7, -1, 495},
        {"NUM_PATCH_VOIE3", -1, 2, 2002},
        {"NUM_PATCH_VOIE1", -1, 0, 2000},
        {"NUM_PATCH_VOIE8", 4, 7, 2007},
        {"FICHIER_MENU", -1, -1, 2093},
        {"BANQUE_MENU", -1, -1, 2094},
        {"INSTRUMENT_MENU", 3, -1, 2095},
        {"VOLUME", 5, -1, 515},
        {"MODULATION_WHEEL_CONTROL", -1, -1, 547},
        {"volume", -1, -1, -7},
        {"VOLUMEX", -1, -1, -7},
        {"VOLUME ", -1, -1, -7},
        {"HIGH", -1, -1, -7},
        {"MODULATION11_AMOUNT", 0, -1, -7},
        {"MODULATION00_INPUT", 0, -1, -7},
        {"MODULATIONAB_INPUT", 0, -1, -7},
        {"MODULATION1_AMOUNT", 0, -1, -7},
        {"MODULATION01_OUT", 0, -1, -7},
        {"MODULATION01_AMOUNTX", 0, -1, -7},
        {"MODULATION01AMOUNT", 0, -1, -7},
        {"modulation01_amount", 0, -1, -7},
        {"", 0, -1, -7},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0, -1, -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        long id = -7;
        EXPECT_EQ(TypeParametre(c.keyword, &id, c.voice), c.result);
        EXPECT_EQ(id, c.id);
    }
    long id = -7;
    // A null keyword counts as unrecognised and leaves the id alone.
    EXPECT_EQ(TypeParametre(nullptr, &id, 0), -1);
    EXPECT_EQ(id, -7);
}

// Recognising a keyword is not enough to store its value: it must also belong to the section being
// read. Voice -1 takes Global and Performance keywords, voices 0 to 7 take Voice and ExtraVoice
// ones, and any mismatch gives -1. TypeParametre makes no such distinction and reports id 515 for
// VOLUME in voice 5.
TEST(KeywordTable, ReaderStoreTargets)
{
    struct Case
    {
        const char* what;
        const char* keyword;
        long voice;
        long id;
        int patchVoice;
    } cases[] = {
        {"global keyword in Parametres", "MODULATION_WHEEL_CONTROL", -1, 547, -1},
        {"global keyword in a patch file", "MODULATION_WHEEL_CONTROL", 0, -1, -1},
        {"patch reference", "NUM_PATCH_VOIE3", -1, 2002, 2},
        {"patch reference in a patch file", "NUM_PATCH_VOIE3", 3, -1, -1},
        {"lookup-only keyword", "FICHIER_MENU", -1, -1, -1},
        {"voice keyword in Parametres", "LFO1_SPEED", -1, -1, -1},
        {"voice keyword in patch 2", "LFO1_SPEED", 2, 124, -1},
        {"modulation form in patch 2", "MODULATION03_INPUT", 2, 1117, -1},
        {"extra voice keyword", "OSC1_SYNCHRO", 7, 1000 + 44 * 7 + 23, -1},
        {"performance keyword", "ARP_MODE", -1, 2081, -1},
        {"voice beyond the record", "LFO1_SPEED", 8, -1, -1},
        {"unrecognised", "NOTHING", -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Neither -1 nor a voice number, so the check proves that the output is written on each
        // path, including the rejected ones.
        int patchVoice = 99;
        EXPECT_EQ(AffecteTarget(c.keyword, c.voice, &patchVoice), c.id);
        EXPECT_EQ(patchVoice, c.patchVoice);
    }
}

// Checks both ends of each range. Voice ends at 62 * 7 + 61 = 495, just below Global's start at
// 496, and the formula also gives ids to indices without a keyword, such as Global 52.
TEST(KeywordTable, IdFormulas)
{
    struct Case
    {
        Group group;
        int index;
        long voice;
        long id;
    } cases[] = {
        {Group::Voice, 0, 0, 0},           {Group::Voice, 61, 7, 495},
        {Group::ExtraVoice, 0, 0, 1000},   {Group::ExtraVoice, 43, 7, 1351},
        {Group::Global, 0, -1, 496},       {Group::Global, 52, 3, 548},
        {Group::Performance, 0, -1, 2000}, {Group::Performance, 108, -1, 2108},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterId(c.group, c.index, c.voice), c.id);
    // Fails the build rather than the run if the function stops being usable in constant
    // expressions.
    static_assert(ParameterId(Group::ExtraVoice, 29, 2) == 1117, "the formulas are usable at compile time");
}
