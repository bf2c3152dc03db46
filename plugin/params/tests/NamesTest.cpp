// Host short names and label, long names, and the chorus/tremolo switch of ids 517 and 518.
#include "ParamNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace quorx::params;

namespace
{

// The unnamed namespace keeps this type from clashing with one of the same name in another test
// file of the same program.
struct FakeProgram
{
    std::map<int, float> values;
    ProgramValues View() const
    {
        return {[](const void* c, int id)
                {
                    const auto& v = static_cast<const FakeProgram*>(c)->values;
                    const auto it = v.find(id);
                    return it == v.end() ? 0.0f : it->second;
                },
                this};
    }
};

// Uses a buffer of the host's own size, so a name too long for it could not match its expected
// text.
std::string Short(int index)
{
    char text[kHostStringCapacity];
    return GetParameterName(index, text, sizeof text);
}

// chorusType goes into id 2042, which picks the names of ids 517 and 518; the default 0 gives the
// chorus names.
std::string Long(int id, float chorusType = 0.0f)
{
    FakeProgram program;
    program.values[2042] = chorusType;
    char text[kTextCapacity];
    return ParamName(id, program.View(), text, sizeof text);
}

// A null shortName skips the short name check, whereas an empty longName is an expected result:
// the id must give an empty text.
struct NameCase
{
    int id;
    const char* shortName; // null: no host parameter
    const char* longName;
};

// Voice blocks are 62 ids wide: 62 * 7 = 434 shares its long name with id 0, but its short name
// starts with s8 instead of s1. Switch blocks are 44 wide from 1000: 1044 + 7 is local 7 of the
// second block, and eight blocks end at 1351, so 1352 is the first id past them. Ids -1, 549, 700
// and 1000 have no host name and give def.
const NameCase kNames[] = {
    {0, "s1lf1Sp", "Lfo1 Speed"},
    {62 * 7, "s8lf1Sp", "Lfo1 Speed"},
    {3, "s1o1Noi", "Osc1 Noise"},
    {10, "s1ev1In", "VCF1 Initial Level"},
    {15, "s1ev2At", "VCA1 Attack Time"},
    {19, "s1Lev1", "VCA1 Level"},
    {20, "s1InBr1", "Initial Brilliance1"},
    {62 + 34, "s2ev3In", "VCF2 Initial Level"},
    {62 * 3 + 39, "s4ev4At", "VCA2 Attack Time"},
    {43, "s1Lev2", "VCA2 Level"},
    {48, "s1Detun", "Detune Osc1 Osc2"},
    {49, "s1Mix", "Mix Osc1 Osc2"},
    {51, "s1o2Acc", "Osc2 Accord"},
    {52, "s1M01Am", "Amount Mod0"},
    {61, "s1M10Am", "Amount Mod9"},
    {495, "s8M10Am", "Amount Mod9"},
    {496, "subfrq", "Sub Speed"},
    {497, "subAvco", "Sub Vco"},
    {499, "subAvca", "Sub Vca"},
    {505, "brill", "Brilliance"},
    {512, "kbbrhi", "Keyboard High Brilliance"},
    {515, "volume", "General Level"},
    {521, "drydel", "Delay Wet"},
    {522, "panv1", "Voice1 Panorama"},
    {529, "panv8", "Voice8 Panorama"},
    {530, "volv1", "Voice1 Level"},
    {538, "Tunv1", "Voice1 Detune"},
    {545, "Tunv8", "Voice8 Detune"},
    {546, "Bend", ""},
    {547, "Mod", "Modulation Wheel"},
    {548, "exp", ""},
    {549, "def", ""},
    {-1, "def", ""},
    {700, "def", ""},
    {1000, "def", "Osc1 Saw Tri"},
    {1002, nullptr, ""},
    {1006, nullptr, "Filtre1 Type"},
    {1019, nullptr, "Lfo2 Sync"},
    {1023, nullptr, "Osc Synchro"},
    {1024, nullptr, ""},
    {1044 + 7, nullptr, "Lfo1 Wave"},
    {1351, nullptr, ""},
    {1352, nullptr, ""},
    {2000, nullptr, ""},
    {2016, nullptr, "Voice 1 Portamento On"},
    {2031, nullptr, "Voice 8 Ring Modulation On"},
    {2039, nullptr, "Voice 8 Effects On"},
    {2042, nullptr, "Chorus/Tremolo"},
    {2046, nullptr, "Pedal Port. On"},
    {2052, nullptr, "Voice1 Transpose"},
    {2059, nullptr, "Voice8 Transpose"},
    {2060, nullptr, ""},
    {2085, nullptr, "Arpeggiator Octave "},
    {2088, nullptr, ""},
    {2091, nullptr, "PitchBend Enabled"},
    {2096, nullptr, ""},
    {2097, nullptr, "Voice1 Tune"},
    {2104, nullptr, "Voice8 Tune"},
    {2105, nullptr, "QUORX General Tune"},
    {2106, nullptr, ""},
    {2109, nullptr, ""},
};

} // namespace

TEST(Names, ShortAndLongNames)
{
    for (const auto& c : kNames)
    {
        // Comparing a std::string with a null pointer is undefined, so rows without a short name
        // must be filtered out here.
        if (c.shortName)
        {
            EXPECT_EQ(Short(c.id), c.shortName) << "short name of " << c.id;
        }
        EXPECT_EQ(Long(c.id), c.longName) << "long name of " << c.id;
    }
}

// The switch point is 0.5 itself: 0.5 gives Tremolo and 0.49 Chorus. The short names stay the
// same, since GetParameterName is given just an index.
TEST(Names, ChorusOrTremoloNamesFollowId2042)
{
    struct Case
    {
        int id;
        float chorusType;
        const char* longName;
        const char* shortName;
    };
    const Case cases[] = {
        {517, 0.5f, "Tremolo Speed", "specho"}, {518, 0.5f, "Tremolo Depth", "depcho"},
        {517, 0.49f, "Chorus Speed", "specho"}, {518, 0.49f, "Chorus Depth", "depcho"},
        {517, 1.0f, "Tremolo Speed", "specho"}, {518, 0.0f, "Chorus Depth", "depcho"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Long(c.id, c.chorusType), c.longName) << c.id << " with chorus type " << c.chorusType;
        EXPECT_EQ(Short(c.id), c.shortName);
    }
}

TEST(Names, EveryHostParameterHasAShortNameOfAtMostSevenCharactersAndASpaceLabel)
{
    for (int index = 0; index < kNumHostParams; ++index)
    {
        // Written into a roomy buffer so a too-long name would show, not be cut.
        char text[64];
        GetParameterName(index, text, sizeof text);
        // The name has to be measured and checked before the label call below, which writes over
        // the same buffer.
        const std::size_t length = std::strlen(text);
        EXPECT_GE(length, 1u) << index;
        EXPECT_LE(length, 7u) << index << " " << text;
        EXPECT_STRNE(text, "def") << index;
        EXPECT_STREQ(GetParameterLabel(index, text, sizeof text), " ") << index;
    }
    char label[kHostStringCapacity];
    EXPECT_STREQ(GetParameterLabel(5000, label, sizeof label), " ");
}

TEST(Names, EveryLongNameFitsTheVendorCallBuffer)
{
    // The vendor call copies at most 32 bytes; every name keeps its terminator within them.
    for (int id = -10; id < 2200; ++id)
        for (float chorus : {0.0f, 1.0f})
        {
            FakeProgram program;
            program.values[2042] = chorus;
            char text[kTextCapacity];
            ParamName(id, program.View(), text, sizeof text);
            // Strictly less, because the terminator takes one byte of the capacity: 31 characters
            // are the most that fit into 32 bytes.
            EXPECT_LT(std::strlen(text), kVendorNameCapacity) << id;
        }
}

// Threads 0 and 2 ask for 2085, thread 1 for 517 as tremolo and thread 3 for 517 as chorus. If the
// callers shared one result buffer, a thread could find another thread's text in its own result.
TEST(Names, ConcurrentCallersEachGetTheirOwnResult)
{
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element and the vector is not resized, so
    // no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t, &failures]
            {
                const int id = t % 2 ? 517 : 2085;
                const char* expected =
                    t % 2 ? (t == 1 ? "Tremolo Speed" : "Chorus Speed") : "Arpeggiator Octave ";
                const float chorus = t == 1 ? 1.0f : 0.0f;
                for (int i = 0; i < 20000; ++i)
                {
                    char text[32];
                    if (std::strcmp(ParamName(id, chorus, text, sizeof text), expected) != 0)
                        ++failures[t];
                }
            });
    // Joining before failures is read makes the counts final and visible here; destroying a thread
    // that is still joinable would end the process.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
