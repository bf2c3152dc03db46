// Tests of the text preset files: the exact lines written for a program, the readers on written and
// hand-made files, the scrambled values and the values a file may store.
#include "KeywordIds.h"
#include "PresetFiles.h"

#include "Encoder.h"
#include "JuceFileIO.h"
#include "KeywordTable.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using quorxtest::WrittenIds;
using PresetFiles::ReadResult;

// Most tests here build a program record, turn it into text with ParametresText or PatchText, or
// feed text to ReadParametres or ReadPatch through an in-memory file. Numeric ids tie it together:
// Slot turns an id into a float of the record, so a value can be set before writing and checked
// after reading. During a load the reader drives Target: it offers attributes, asks for patch
// files as references turn up and hands over values, which Target stores in its own record. A
// PatchState starts empty for a load and remembers which patches that load has already met.
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The record is value-initialised before the defaults go in, so the bitwise comparisons in the
// tests start from a defined state.
ParamProgramme Defaults()
{
    ParamProgramme program{};
    program.setToDefaultV1();
    return program;
}

// A newline at the end of the text adds no empty last element, so the size equals the number of
// written lines. A carriage return would stay in the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Equality on floats would call 0.0 and -0.0 the same and NaN different from itself. Comparing the
// 32 raw bits tells the two zeros apart and lets a NaN match its own pattern.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Ids below 496 are eight blocks of 62 values, so value 19 of block 2 has id 62 * 2 + 19 = 143.
// Ids 2000 to 2007 hold the patch references of the eight positions.
float& Slot(ParamProgramme& program, int id)
{
    return program.floatAt(ParamFloatIndex(id));
}
float Slot(const ParamProgramme& program, int id)
{
    return program.floatAt(ParamFloatIndex(id));
}

// EXPECT is used because the ASSERT macros need a function returning void. A failed open is
// therefore recorded, yet the test goes on with the returned object.
std::unique_ptr<CJuceFileIO> Reading(const std::string& text)
{
    auto io = std::make_unique<CJuceFileIO>(nullptr);
    EXPECT_EQ(io->OpenMemory(text.data(), text.size()), 0);
    return io;
}

// Stores what the readers hand on into a program record, as the instrument does.
class Target final : public PresetFiles::ReadTarget
{
  public:
    explicit Target(ParamProgramme start = Defaults()) : program(start) {}

    // Returning false tells the reader that the text is no attribute; it then treats the same text
    // as a keyword with its value, and the header is over.
    bool Attribute(const char* keyValue) override
    {
        if (std::strchr(keyValue, '=') == nullptr)
            return false;
        attributes.emplace_back(keyValue);
        return true;
    }
    // Assignment settles both where a value goes and what is stored, so the limits are applied
    // before the record is touched. A negative id means the keyword has no place here, as with a
    // global keyword in a patch file, and the record stays as it was.
    void Store(const char* keyword, float value, long voice) override
    {
        float stored = 0.0f;
        int position = -1;
        const long id = PresetFiles::Assignment(keyword, value, voice, &stored, &position);
        if (id >= 0)
            Slot(program, int(id)) = stored;
    }
    void PatchReference(int position, int patch) override { references.emplace_back(position, patch); }
    // The request is noted before the lookup, so a missing patch also shows up in `opened`. Null
    // stands for a missing file. Target keeps no pointer to the new object, so deleting it falls
    // to the reader that receives it.
    CCPFileIO* OpenPatch(int patch) override
    {
        opened.push_back(patch);
        const auto found = patches.find(patch);
        if (found == patches.end())
            return nullptr;
        auto* io = new CJuceFileIO(nullptr);
        io->OpenMemory(found->second.data(), found->second.size());
        return io;
    }

    ParamProgramme program;
    std::map<int, std::string> patches; // text of Patch<n + 1>
    std::vector<std::string> attributes;
    // Pairs of position (0 to 7) and patch number, in the order the reader reports them. Positions
    // set to no patch do not appear.
    std::vector<std::pair<int, int>> references;
    // Repeats are kept on purpose: a patch asked for twice would be listed twice, which is how the
    // tests prove that a shared patch is loaded once.
    std::vector<int> opened;
};

// Writes every file of a program and reads them back into a fresh default record.
ParamProgramme RoundTrip(const ParamProgramme& written)
{
    Target target;
    // Patch texts must be in place before ReadParametres runs, because it asks for them while it
    // reads the references. A block that no position refers to is not written and comes back with
    // its default values.
    for (int patch : PresetFiles::ReferencedPatches(written))
        target.patches[patch] = PresetFiles::PatchText(written, patch);
    auto io = Reading(PresetFiles::ParametresText(written, {"Bank", "Sub", "Preset"}, {}));
    PresetFiles::PatchState state;
    EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadComplete);
    return target.program;
}

// --- Writing --------------------------------------------------------------------------------------

TEST(PresetFilesText, DefaultParametresHas148LinesWithTheHeaderAndNumberForms)
{
    const ParamProgramme program = Defaults();
    const auto lines = Lines(PresetFiles::ParametresText(program, {"Factory", "Brass", "Horns"}, {}));
    // Three header lines, 51 global values and 94 performance values make 148. No attributes are
    // passed, so the values start right at index 3.
    ASSERT_EQ(lines.size(), 148u);
    EXPECT_EQ(lines[0], "Nom du fichier      : Factory");
    EXPECT_EQ(lines[1], "Nom de la banque    : Brass");
    EXPECT_EQ(lines[2], "Nom de l'instrument : Horns");
    EXPECT_EQ(lines[3], "VIB_RATE 5.000000e-01");
    EXPECT_EQ(lines[3 + 51], "NUM_PATCH_VOIE1 0") << "the performance lines follow the 51 global ones";
    EXPECT_EQ(lines[3 + 51 + 7], "NUM_PATCH_VOIE8 7");
    // A keyword has 4 to 24 characters. Values come in two forms: one digit, six decimals and a
    // two-digit exponent, or a bare integer as the patch references use.
    const std::regex form("[A-Z][A-Z0-9_]{3,23} (-?[0-9]\\.[0-9]{6}e[-+][0-9]{2}|-?[0-9]+)");
    for (size_t i = 3; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], form)) << lines[i];
    const std::string text = PresetFiles::ParametresText(program, {"B", "S", "P"}, {});
    // The newlines on both sides force a match on a whole line, so a longer keyword or a value
    // with further digits cannot satisfy the search.
    EXPECT_NE(text.find("\nZONE1_INF 2.400000e+01\n"), std::string::npos);
    EXPECT_NE(text.find("\nZONE1_SUP 1.080000e+02\n"), std::string::npos);
    EXPECT_EQ(text.find("FICHIER_MENU"), std::string::npos) << "lookup-only keywords are never written";
    EXPECT_EQ(text.back(), '\n');
}

// Three of the five attributes survive, hence 148 + 3 = 151 lines. A key holding a space or an
// equals sign is dropped, since the reader could not split it back correctly. An equals sign in
// the value is harmless because the first one on the line ends the key.
TEST(PresetFilesText, AttributesFollowTheHeaderAndOddOnesAreLeftOut)
{
    const auto lines = Lines(PresetFiles::ParametresText(
        Defaults(), {"B", "S", "P"},
        {{"author", "me"}, {"kind", ""}, {"bad key", "x"}, {"k=ey", "v"}, {"type", "a=b"}}));
    ASSERT_EQ(lines.size(), 151u);
    EXPECT_EQ(lines[3], "@ATTR author=me");
    EXPECT_EQ(lines[4], "@ATTR kind=");
    EXPECT_EQ(lines[5], "@ATTR type=a=b");
    EXPECT_EQ(lines[6], "VIB_RATE 5.000000e-01");
}

// A patch has 62 block values and 44 more. Fifteen of the 62 are scrambled and take four lines
// instead of one, so the count is 62 + 44 + 15 * 3 = 151.
TEST(PresetFilesText, DefaultPatchHas151LinesWithFourIntegersPerScrambledValue)
{
    ParamProgramme program = Defaults();
    const auto lines = Lines(PresetFiles::PatchText(program, 3));
    ASSERT_EQ(lines.size(), 151u);
    EXPECT_EQ(lines[0], "LFO1_SPEED 5.000000e-01");
    std::map<std::string, std::vector<std::string>> byKeyword;
    // Grouping by keyword keeps the lines of one value in file order. That order matters for the
    // scrambled ones, whose four integers are decoded by position.
    for (const auto& line : lines)
        byKeyword[line.substr(0, line.find(' '))].push_back(line.substr(line.find(' ') + 1));
    int scrambled = 0;
    for (int index = 0; index < 62; ++index)
    {
        char keyword[32];
        PresetKeywords::KeywordOf(PresetKeywords::Group::Voice, index, keyword, sizeof keyword);
        const auto& values = byKeyword[keyword];
        // Fields that are not scrambled must have exactly one line; a second one would mean the
        // writer and the Encoder disagree on which indices are scrambled.
        if (!Encoder::isScrambledIndex(index))
        {
            EXPECT_EQ(values.size(), 1u) << keyword;
            continue;
        }
        ++scrambled;
        ASSERT_EQ(values.size(), 4u) << keyword;
        int q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = std::stoi(values[size_t(k)]);
        float decoded = -1.0f;
        ASSERT_TRUE(Encoder::getInstance()->decodeFloat(q[0], q[1], q[2], q[3], decoded));
        // Patch 3 was written, so its values are compared with the block starting at id 62 * 3 =
        // 186. The bits must match: the four integers lose nothing of the float.
        EXPECT_EQ(Bits(decoded), Bits(Slot(program, 62 * 3 + index))) << keyword;
    }
    EXPECT_EQ(scrambled, 15);
    EXPECT_EQ(byKeyword["MODULATION01_OUTPUT"].front(), "3.800000e+01");
    EXPECT_EQ(byKeyword["MODULATION10_INPUT"].front(), "1.200000e+01");
}

// References are cut to whole numbers and limited to the blocks: 9 becomes 7 and 5.9 becomes 5,
// while -1 names no patch. Patches are listed in order of first use, so 2, 2, 2, 0, -1, 9, 5.9, 0
// gives 2, 0, 7, 5. The written lines carry the limited numbers, not the raw ones.
TEST(PresetFilesText, SharedPatchesAreListedOnceAndNoneNamesNoPatch)
{
    ParamProgramme program = Defaults();
    const float references[8] = {2, 2, 2, 0, -1, 9, 5.9f, 0};
    for (int position = 0; position < 8; ++position)
        Slot(program, 2000 + position) = references[position];
    EXPECT_EQ(PresetFiles::ReferencedPatches(program), (std::vector<int>{2, 0, 7, 5}));
    const std::string text = PresetFiles::ParametresText(program, {"B", "S", "P"}, {});
    EXPECT_NE(text.find("\nNUM_PATCH_VOIE1 2\nNUM_PATCH_VOIE2 2\nNUM_PATCH_VOIE3 2\nNUM_PATCH_VOIE4 0\n"
                        "NUM_PATCH_VOIE5 -1\nNUM_PATCH_VOIE6 7\nNUM_PATCH_VOIE7 5\n"),
              std::string::npos)
        << text;
}

// The reader takes the words nan and inf as 0, so writing them out would change the value on the
// next load. Replacing them beforehand keeps the text and the loaded program in agreement.
TEST(PresetFilesText, NonFiniteAndOutOfRangeValuesAreWrittenAsTheValuesTheyLoadAs)
{
    ParamProgramme program = Defaults();
    Slot(program, 515) = kNaN;   // VOLUME: its default
    Slot(program, 516) = kInf;   // PORTAMENTO: the top of its span
    Slot(program, 2089) = 20.0f; // TRAPPE_MULTI: block 8 at most
    Slot(program, 2000) = -kInf; // a reference below every patch: none
    Slot(program, 2001) = kNaN;  // NaN: the default reference
    const std::string text = PresetFiles::ParametresText(program, {"B", "S", "P"}, {});
    EXPECT_NE(text.find("\nVOLUME 5.000000e-01\n"), std::string::npos);
    EXPECT_NE(text.find("\nPORTAMENTO 1.000000e+00\n"), std::string::npos);
    EXPECT_NE(text.find("\nTRAPPE_MULTI 8.000000e+00\n"), std::string::npos);
    // The NaN reference comes out as 1, the default of the second position. PatchNumber alone
    // would turn NaN into -1, so the default has to be put in before the patch number is taken.
    EXPECT_NE(text.find("\nNUM_PATCH_VOIE1 -1\nNUM_PATCH_VOIE2 1\n"), std::string::npos);
    // The search is case-sensitive, so keywords such as ZONE1_INF do not trip the check for
    // lower-case inf.
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

// --- Round trips ----------------------------------------------------------------------------------

TEST(PresetFilesRoundTrip, TheDefaultProgramComesBackBitForBit)
{
    // The default references run from 0 to 7, so all eight blocks are written and read back, and
    // none matches merely by keeping its defaults.
    const ParamProgramme written = Defaults();
    const ParamProgramme read = RoundTrip(written);
    for (int id : WrittenIds())
        EXPECT_EQ(Bits(Slot(read, id)), Bits(Slot(written, id))) << id;
}

TEST(PresetFilesRoundTrip, EveryWrittenValueComesBackBitForBit)
{
    // Plain lines carry seven significant digits: values with at most six decimals come back exact.
    // Scrambled lines carry any bit pattern: there every value of the span is tried.
    std::mt19937 random(7);
    ParamProgramme written = Defaults();
    for (int id : WrittenIds())
    {
        float low = 0.0f, high = 1.0f;
        ASSERT_TRUE(PresetFiles::ValueRange(id, low, high)) << id;
        // The first 496 ids are 8 * 62 block values, and the remainder by 62 is the index inside
        // the block. Ids above that range have no scrambled form, so the bound is checked before
        // the index.
        const bool scrambled = id < 496 && Encoder::isScrambledIndex(id % 62);
        float value;
        if (scrambled)
            value = std::uniform_real_distribution<float>(low, high)(random);
        else if (id >= 2000 && id <= 2007)
            value = float(random() % 9) - 1.0f; // -1 none, 0..7
        else
        {
            // The step keeps values within seven significant digits. In a wide span such as 0 to
            // 127, 101.2345 has three digits before the point and four after; in a narrow one,
            // 0.123456 needs six decimals. A finer step would lose digits in the text and break
            // the bitwise comparison.
            const double step = high - low > 2.0f ? 1e-4 : 1e-6;
            value =
                float(std::round(std::uniform_real_distribution<double>(low, high)(random) / step) * step);
        }
        Slot(written, id) = value;
    }
    // The edges of the scrambled span: signed zero and the smallest subnormal.
    Slot(written, 62 * 1 + 2) = -0.0f;
    Slot(written, 62 * 2 + 4) = std::numeric_limits<float>::denorm_min();
    Slot(written, 62 * 3 + 5) = 1.0f;
    Slot(written, 62 * 4 + 6) = 0.0f;
    Slot(written, 62 * 5 + 7) = std::nextafter(1.0f, 0.0f);
    // Every block is written once at least.
    for (int position = 0; position < 8; ++position)
        Slot(written, 2000 + position) = float(position);

    ParamProgramme read = RoundTrip(written);
    int compared = 0;
    for (int id : WrittenIds())
    {
        EXPECT_EQ(Bits(Slot(read, id)), Bits(Slot(written, id))) << "id " << id << ": " << Slot(written, id);
        ++compared;
    }
    // The sum is 993. It guards the loop itself: if WrittenIds returned fewer ids, the comparisons
    // above would still pass while covering less.
    EXPECT_EQ(compared, 51 + 94 + 8 * (62 + 44));
}

TEST(PresetFilesRoundTrip, ScrambledLinesCarryZeroNegativesInfinitiesAndNaNExactly)
{
    const float specials[] = {0.0f, -0.0f, -0.75f, -kInf, kInf, kNaN, -kNaN, 3.0e38f, 1e-45f};
    // These are scrambled indices, and block 0 starts at id 0, so the same number serves as index
    // and as id.
    const int slots[] = {2, 4, 5, 6, 7, 12, 13, 17, 26};
    ParamProgramme program = Defaults();
    for (size_t i = 0; i < std::size(specials); ++i)
        Slot(program, slots[i]) = specials[i];
    std::map<std::string, std::vector<int>> quadruples;
    for (const auto& line : Lines(PresetFiles::PatchText(program, 0)))
    {
        const std::string keyword = line.substr(0, line.find(' '));
        // In a patch text, plain values are written with a decimal point and the integers of a
        // scrambled value without one. The missing point is enough to pick out the quadruples.
        if (line.find('.') == std::string::npos)
            quadruples[keyword].push_back(std::stoi(line.substr(line.find(' ') + 1)));
    }
    for (size_t i = 0; i < std::size(specials); ++i)
    {
        char keyword[32];
        PresetKeywords::KeywordOf(PresetKeywords::Group::Voice, slots[i], keyword, sizeof keyword);
        const auto& q = quadruples[keyword];
        ASSERT_EQ(q.size(), 4u) << keyword;
        float decoded = 0.0f;
        ASSERT_TRUE(Encoder::getInstance()->decodeFloat(q[0], q[1], q[2], q[3], decoded));
        EXPECT_EQ(Bits(decoded), Bits(specials[i])) << keyword;
    }

    // Read back, each lands inside its span: NaN as the default, infinities at the ends.
    Target target;
    auto io = Reading(PresetFiles::PatchText(program, 0));
    EXPECT_EQ(PresetFiles::ReadPatch(*io, 0, target), PresetFiles::kReadComplete);
    const ParamProgramme defaults = Defaults();
    // Writing keeps the exact bits, while reading applies the span of 0 to 1: -0.75 becomes 0 and
    // 3.0e38 becomes 1. Negative zero and 1e-45 already lie inside the span and pass unchanged,
    // sign included. A scrambled NaN gives the default, unlike the plain word nan, which is read
    // as 0.
    const float expected[] = {0.0f, -0.0f, 0.0f, 0.0f, 1.0f, Slot(defaults, 12), Slot(defaults, 13),
                              1.0f, 1e-45f};
    for (size_t i = 0; i < std::size(specials); ++i)
        EXPECT_EQ(Bits(Slot(target.program, slots[i])), Bits(expected[i])) << slots[i];
}

// --- Reading --------------------------------------------------------------------------------------

TEST(PresetFilesRead, HeaderLinesAreOptionalAndCommentsAndAttributesAreTakenInTheHeader)
{
    Target target;
    auto io = Reading("# made by hand\nNom du fichier : X Y Z\n@ATTR author=me\n# again\n@ATTR kind=pad\n"
                      "@ATTR author=other\nVOLUME 0.25\n# not a comment now\nPORTAMENTO 0.5\n");
    PresetFiles::PatchState state;
    EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadComplete);
    // The repeated author is handed on both times and in file order. Dealing with duplicates is
    // left to the receiver, not to the reader.
    EXPECT_EQ(target.attributes, (std::vector<std::string>{"author=me", "kind=pad", "author=other"}));
    EXPECT_EQ(Slot(target.program, 515), 0.25f);
    EXPECT_EQ(Slot(target.program, 516), 0.5f) << "an unknown keyword skips with its value";
}

// A one-word comment is the awkward case because its word already ends at the line break. Dropping
// the rest of the line after that would swallow the VOLUME line too. The texts cover both kinds of
// line ending and a last line without one.
TEST(PresetFilesRead, ACommentOfOneWordSkipsOnlyItsOwnLine)
{
    for (const char* text : {"#note\nVOLUME 0.25\n", "Nom\nVOLUME 0.25\n", "#note\r\nVOLUME 0.25\r\n",
                             "# two words\nVOLUME 0.25"})
    {
        Target target;
        auto io = Reading(text);
        PresetFiles::PatchState state;
        EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadComplete) << text;
        EXPECT_EQ(Slot(target.program, 515), 0.25f) << text;
    }
}

// Target refuses "VOLUME 0.125" for want of an equals sign, so it is read as a keyword and its
// value. That closes the header, which is why the well-formed a=b on the next line is not
// collected.
TEST(PresetFilesRead, AnAttributeWithoutEqualsIsReadAsAKeyword)
{
    Target target;
    auto io = Reading("@ATTR VOLUME 0.125\n@ATTR a=b\n");
    PresetFiles::PatchState state;
    PresetFiles::ReadParametres(*io, target, state);
    EXPECT_TRUE(target.attributes.empty()) << "the header ended at the keyword";
    EXPECT_EQ(Slot(target.program, 515), 0.125f);
}

TEST(PresetFilesRead, ValuesAreStoredInsideTheSpanTheirParameterMeans)
{
    struct Case
    {
        const char* line;
        int id;
        float expected;
    };
    // VOLUME defaults to 0.5, so the 0 expected for nan and inf proves that something was stored.
    // 1e99 is too large for a float and still ends at the top of the span, 1. References have
    // their own span of -1 to 7, where -1 means none.
    const Case cases[] = {
        {"VOLUME 1.5", 515, 1.0f},
        {"VOLUME -3", 515, 0.0f},
        {"VOLUME 1e30", 515, 1.0f},
        {"VOLUME 1e99", 515, 1.0f},
        {"VOLUME nan", 515, 0.0f}, // not a number: 0
        {"VOLUME inf", 515, 0.0f},
        {"TRAPPE_MULTI 20", 2089, 8.0f},
        {"TRAPPE_MULTI -1", 2089, 0.0f},
        {"NBR_POLY_CARTE 9", 2096, 3.0f},
        {"ZONE1_INF 1e30", 2062, 127.0f},
        {"ZONE2_INPUT 40", 2066, 16.0f},
        {"ZONE3_MODE 9", 2074, 6.0f},
        {"AFFECTE_VOIE4 12", 2011, 4.0f},
        {"NUM_PATCH_VOIE2 -5", 2001, -1.0f},
        {"NUM_PATCH_VOIE2 1e30", 2001, 7.0f},
        {"MODULATION_WHEEL_CONTROL 0.75", 547, 0.75f},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case keeps a value stored by an earlier line from hiding one
        // that stores nothing.
        Target target;
        auto io = Reading(std::string(c.line) + "\n");
        PresetFiles::PatchState state;
        PresetFiles::ReadParametres(*io, target, state);
        EXPECT_EQ(Slot(target.program, c.id), c.expected) << c.line;
    }

    // The same limits hold in patch files, here for block 0. The amounts have a signed span, so -7
    // stops at -1 while -0.5 passes. A scrambled parameter may also be given as one plain number,
    // which is then limited like the others.
    const Case voiceCases[] = {
        {"MODULATION01_OUTPUT 99", 1024, 38.0f},
        {"MODULATION01_INPUT -3", 1025, 0.0f},
        {"MODULATION10_INPUT 1e30", 1043, 14.0f},
        {"MODULATION02_AMOUNT -7", 53, -1.0f},
        {"MODULATION02_AMOUNT -0.5", 53, -0.5f},
        {"DETUNE 2", 48, 1.0f},
        {"RANGE1 -1", 1020, 0.0f},
        {"OSC1_WIDTH 0.25", 2, 0.25f}, // a scrambled parameter written as a plain number
        {"OSC1_WIDTH 7.5", 2, 1.0f},
    };
    for (const Case& c : voiceCases)
    {
        Target target;
        auto io = Reading(std::string(c.line) + "\n");
        EXPECT_EQ(PresetFiles::ReadPatch(*io, 0, target), PresetFiles::kReadComplete);
        EXPECT_EQ(Slot(target.program, c.id), c.expected) << c.line;
    }
}

TEST(PresetFilesRead, ScrambledQuadruplesOffTheEncodersGridStoreNothing)
{
    int q[4];
    Encoder::getInstance()->encodeFloat(0.375f, q[0], q[1], q[2], q[3]);
    // The keyword is repeated on four lines, as the writer does it, with the integers in encoding
    // order.
    const auto quadruple = [](int a, int b, int c, int d)
    {
        return "RES_LOW1 " + std::to_string(a) + "\nRES_LOW1 " + std::to_string(b) + "\nRES_LOW1 " +
               std::to_string(c) + "\nRES_LOW1 " + std::to_string(d) + "\n";
    };
    struct Case
    {
        std::string text;
        float expected;
    };
    const Case cases[] = {
        {quadruple(q[0], q[1], q[2], q[3]), 0.375f},
        {quadruple(q[0] + 7 * 256, q[1], q[2], q[3]), 0.0f}, // a byte above 255
        {quadruple(-q[0], q[1], q[2], q[3]), 0.0f},          // below 0
        {quadruple(q[0] + 1, q[1], q[2], q[3]), 0.0f},       // off the multiplier's grid
        {quadruple(q[0], q[1], q[2], 2147483647), 0.0f},
        {"RES_LOW1 99999999999999999999\nRES_LOW1 -99999999999999999999\nRES_LOW1 x\nRES_LOW1 -\n", 0.0f},
        {"RES_LOW1 q1\nX 1\nY 2\nZ 3\n", 0.0f},
    };
    for (const Case& c : cases)
    {
        Target target;
        // The extra CUTOFF_LOW1 line checks where the reader stands after a refused value. Its
        // default is 1, so finding 0.5 shows that the refused lines were consumed without taking
        // this one along.
        auto io = Reading(c.text + "CUTOFF_LOW1 0.5\n");
        EXPECT_EQ(PresetFiles::ReadPatch(*io, 0, target), PresetFiles::kReadComplete) << c.text;
        EXPECT_EQ(Slot(target.program, 7), c.expected) << c.text;
        EXPECT_EQ(Slot(target.program, 6), 0.5f) << "reading goes on after a refused value";
    }
}

TEST(PresetFilesRead, ACutScrambledValueEndsTheWholeLoad)
{
    Target target;
    // The patch ends after two of the four integers, so the value cannot be completed. Unlike a
    // complete but invalid quadruple, which is skipped, this stops the reading.
    target.patches[0] = "VOLUME_VCA1 0.25\nCUTOFF_LOW1 100\nCUTOFF_LOW1 200\n";
    // The patch is read as soon as its reference is met, before the next line of this file. A stop
    // inside it therefore leaves the VOLUME line unread.
    auto io = Reading("NUM_PATCH_VOIE1 0\nVOLUME 0.125\n");
    PresetFiles::PatchState state;
    EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadStopped);
    EXPECT_EQ(Slot(target.program, 19), 0.25f) << "what came before stays";
    EXPECT_EQ(Slot(target.program, 6), 1.0f) << "the cut value is not stored";
    EXPECT_EQ(Slot(target.program, 515), 0.5f) << "nothing after it is read";
}

// Comment lines of exactly `length` bytes (at least 130).
std::string Comments(size_t length)
{
    std::string out;
    // At least 65 bytes are left over for the last line, so its length minus 3 cannot wrap below
    // zero. For 200 bytes, two lines of 64 give 128; the last line takes 72, made of 69 x's, the
    // two leading characters and the newline.
    while (out.size() + 128 < length)
        out += "# " + std::string(61, 'x') + "\n"; // 64 bytes
    out += "# " + std::string(length - out.size() - 3, 'x') + "\n";
    return out;
}

TEST(PresetFilesRead, AFileRunningPastTheBoundStopsTheLoadWhereTheBoundFalls)
{
    constexpr size_t kBound = size_t(PresetFiles::kMaxFileBytes);
    const std::string far = Comments(4 << 20); // a few MB: no written preset comes near
    struct Case
    {
        const char* what;
        std::string parametres;
        std::string patch; // Patch1, when not empty
        ReadResult expected;
        float volume;    // VOLUME read (0.5 when none)
        float amplitude; // VOLUME_VCA1 of block 0 read (1 when none)
    };
    // The cut case leaves 10 bytes before the bound, just enough for "VOLUME 0.2". That looks like
    // a finished number, yet storing it would be wrong, so 0.5 is expected. With 12 bytes left,
    // "VOLUME 0.25" and its newline end exactly at the bound and the load is complete.
    const Case cases[] = {
        {"comment lines past the bound", far + "VOLUME 0.25\n", "", PresetFiles::kReadStopped, 0.5f, 1.0f},
        {"what came before the bound stays", "VOLUME 0.25\n" + far + "VOLUME 0.75\n", "",
         PresetFiles::kReadStopped, 0.25f, 1.0f},
        {"one line longer than the bound", "# " + std::string(4 << 20, 'x') + "\nVOLUME 0.25\n", "",
         PresetFiles::kReadStopped, 0.5f, 1.0f},
        {"a value the bound cuts is not stored",
         Comments(kBound - std::strlen("VOLUME 0.2")) + "VOLUME 0.25\n", "", PresetFiles::kReadStopped, 0.5f,
         1.0f},
        {"a file that ends at the bound is read whole",
         Comments(kBound - std::strlen("VOLUME 0.25\n")) + "VOLUME 0.25\n", "", PresetFiles::kReadComplete,
         0.25f, 1.0f},
        {"a patch file past the bound ends the whole load", "NUM_PATCH_VOIE1 0\nVOLUME 0.25\n",
         "VOLUME_VCA1 0.25\n" + far + "VOLUME_VCA1 0.75\n", PresetFiles::kReadStopped, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        Target target;
        if (!c.patch.empty())
            target.patches[0] = c.patch;
        auto io = Reading(c.parametres);
        PresetFiles::PatchState state;
        EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), c.expected) << c.what;
        EXPECT_EQ(Slot(target.program, 515), c.volume) << c.what;
        EXPECT_EQ(Slot(target.program, 19), c.amplitude) << c.what;
        // The file position shows how much was really consumed: the reader has to stop at the
        // bound itself, not read on and report it afterwards.
        long read = -1;
        ASSERT_EQ(io->GetPos(&read), 0);
        EXPECT_LE(read, PresetFiles::kMaxFileBytes) << c.what;
    }

    // A patch file read on its own has the same bound.
    Target target;
    auto patch = Reading("VOLUME_VCA1 0.25\n" + far + "VOLUME_VCA1 0.75\n");
    EXPECT_EQ(PresetFiles::ReadPatch(*patch, 0, target), PresetFiles::kReadStopped);
    EXPECT_EQ(Slot(target.program, 19), 0.25f);
}

TEST(PresetFilesRead, PatchReferencesLoadEachPatchOnceAndClampToTheBlocks)
{
    Target target;
    for (int patch = 0; patch < 8; ++patch)
        target.patches[patch] = "VOLUME_VCA1 " + std::to_string(0.1 * (patch + 1)) + "\n";
    // After limiting, the eight references are 2, 2, 2, 7, 7, none, none and 7. Two distinct
    // patches remain, so two files are opened and the other positions share them.
    auto io = Reading("NUM_PATCH_VOIE1 2\nNUM_PATCH_VOIE2 2\nNUM_PATCH_VOIE3 2.9\nNUM_PATCH_VOIE4 9\n"
                      "NUM_PATCH_VOIE5 8\nNUM_PATCH_VOIE6 -1\nNUM_PATCH_VOIE7 -5\nNUM_PATCH_VOIE8 1e30\n");
    PresetFiles::PatchState state;
    EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadComplete);
    EXPECT_EQ(target.opened, (std::vector<int>{2, 7}));
    EXPECT_EQ(state.count, 2);
    EXPECT_TRUE(state.loaded[2] && state.loaded[7]);
    EXPECT_EQ(target.references,
              (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {3, 7}, {4, 7}, {7, 7}}));
    // Patch 2 holds 0.1 * 3 and patch 7 holds 0.1 * 8, which shows that each file lands in the
    // block of its own number and not in that of the position referring to it.
    EXPECT_FLOAT_EQ(Slot(target.program, 62 * 2 + 19), 0.3f);
    EXPECT_FLOAT_EQ(Slot(target.program, 62 * 7 + 19), 0.8f);
    EXPECT_EQ(Slot(target.program, 62 * 0 + 19), 1.0f) << "block 0 keeps its default";
    // Position 6 asked for -5. No reference is reported for it, yet the record receives -1, so a
    // position without a patch is still stored.
    EXPECT_EQ(Slot(target.program, 2006), -1.0f);
}

TEST(PresetFilesRead, AllPositionsOnOnePatchAndAMissingPatchFile)
{
    Target target; // no patch files at all
    std::string text;
    for (int position = 1; position <= 8; ++position)
        text += "NUM_PATCH_VOIE" + std::to_string(position) + " 0\n";
    auto io = Reading(text);
    PresetFiles::PatchState state;
    EXPECT_EQ(PresetFiles::ReadParametres(*io, target, state), PresetFiles::kReadComplete);
    // The failed open must be remembered like a successful one, or the reader would ask for the
    // same missing file eight times. All eight references are still reported.
    EXPECT_EQ(target.opened, std::vector<int>{0});
    EXPECT_EQ(state.count, 1) << "a missing file counts as met";
    ASSERT_EQ(target.references.size(), 8u);
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(target.references[size_t(position)], std::make_pair(position, 0));
}

TEST(PresetFilesRead, LongTokensZeroBytesAndGlobalKeywordsInPatchesAreHarmless)
{
    Target target;
    const std::string longToken(5000, 'A');
    std::string text = longToken + " 1\nVOLUME_VCA1" + std::string(40, 'X') + " 0.5\nVOLUME 0.75\n";
    text += "VOLUME_VCA2 0.5\n";
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. The 22 bytes are that zero, 16 for the keyword, a space, 3 for the number and the
    // newline.
    text += std::string("\0DECAY_TEMPS_VCA2 0.5\n", 22);
    auto io = Reading(text);
    EXPECT_EQ(PresetFiles::ReadPatch(*io, 1, target), PresetFiles::kReadComplete);
    EXPECT_EQ(Slot(target.program, 62 + 19), 1.0f) << "a cut token never names a keyword";
    EXPECT_EQ(Slot(target.program, 515), 0.5f) << "global keywords store nothing in a patch file";
    EXPECT_EQ(Slot(target.program, 62 + 43), 0.5f);
    EXPECT_EQ(Slot(target.program, 62 + 40), 0.0f) << "a zero byte reads as the end";
}

// The fraction is cut towards zero, so -0.99 is still patch 0 and -1 is the first value meaning
// none. Converting NaN, an infinity or 1e30 straight to int is undefined in C++, so the limits
// must be applied before the conversion.
TEST(PresetFilesValues, PatchNumbersAreDefinedForEveryFloat)
{
    struct Case
    {
        float value;
        int expected;
    };
    const Case cases[] = {{0.0f, 0}, {-0.0f, 0}, {-0.99f, 0}, {-1.0f, -1}, {-5.0f, -1}, {2.9f, 2}, {7.0f, 7},
                          {8.0f, 7}, {9.0f, 7},  {1e30f, 7},  {kInf, 7},   {-kInf, -1}, {kNaN, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PresetFiles::PatchNumber(c.value), c.expected) << c.value;
}
} // namespace
