// Display texts: exact spacing and decimals, values they depend on, bad stored values, the locale.
#include "ParamDisplay.h"
#include "ParamNames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

using namespace quorx::params;

namespace
{

// A sparse program: an id that was never stored reads as 0, so a test sets just the values its
// text depends on.
struct FakeProgram
{
    std::map<int, float> values;
    // The lambda captures nothing, so the map travels as the context pointer. The view holds this
    // object's address and must not outlive the program.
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

struct Other
{
    int id;
    float value;
};

struct DisplayCase
{
    int id;
    float value;
    const char* expected;
    Other other; // a value the text depends on; id 0 = none
};

// Formats one value and returns a copy of the text. The other value is stored first, so with equal
// ids the value under test would win. As id 0 in other means none, parameter 0 cannot serve as a
// dependency here.
std::string Display(int id, float value, Other other = {0, 0.0f})
{
    FakeProgram program;
    if (other.id != 0)
        program.values[other.id] = other.value;
    program.values[id] = value;
    char text[kTextCapacity];
    return ParamToValue(id, program.View(), text, sizeof text);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Ids may be written as block arithmetic: 62 * 2 + 24 is 148, local 24 of voice block 2. Its tempo
// text follows id 1000 + 44 * 2 + 19 = 1107; with 1097, the block's other sync, set instead, it
// stays 50.00 Hz. For 2090 the value times 24 counts: 0.04 gives 0.96 and the linear mode, 1/24
// gives 01, 0.0625 gives 1.5 and shows 02. At 0.49, id 50 lies at -0.24 semitones and must show 0,
// not -0.
const DisplayCase kDisplays[] = {
    // Gain texts.
    {3, 0.0f, "-200 dB", {}},
    {3, 0.5f, "0.00 dB", {}},
    {3, 1.0f, "7.00 dB", {}},
    {3, -0.3f, "-200 dB", {}},
    {8, 0.5f, "-6.74 dB", {}},
    {19, 0.5f, "-11.21 dB", {}},
    {62 * 5 + 33, 0.0f, "-200 dB", {}},
    {530, 1.0f, "0.0 dB", {}},
    {530, 0.75f, "-13.33 dB", {}},
    {530, 0.0f, "-200 dB", {}},
    {537, 0.99995f, "0.0 dB", {}},
    {515, 0.75f, "0.00 dB", {}},
    {515, 1.0f, "9.54 dB", {}},
    // Semitones, cents, tuning.
    {50, 0.0f, "-12 semitone", {}},
    {50, 0.5f, "0 semitone", {}},
    {50, 0.49f, "0 semitone", {}},
    {50, 1.0f, "12 semitone", {}},
    {48, 0.0f, "1.0784 cent", {}},
    {48, 0.5f, "-0.0227 cent", {}},
    {48, 1.0f, "-0.9999 cent", {}},
    {2052, 1.0f, "+36 semitones ", {}},
    {2059, 0.0f, "-36 semitones ", {}},
    {2052, 0.5f, "+0 semitones ", {}},
    {538, 0.5f, "0.9993 ", {}},
    {2105, 0.5f, "0.9993", {}},
    {2097, 0.5f, "0.5000 %", {}},
    // LFO speed with its line's sync, same voice block.
    {0, 0.5f, "2.50 Hz", {1009, 0.49f}},
    {0, 0.5f, "Tempo*2", {1009, 0.5f}},
    {0, 0.0f, "Tempo/8", {1009, 0.5f}},
    {62 * 2 + 24, 1.0f, "Tempo*9", {1000 + 44 * 2 + 19, 1.0f}},
    {62 * 2 + 24, 1.0f, "50.00 Hz", {1000 + 44 * 2 + 9, 1.0f}},
    // Arpeggiator speed, reversed knob.
    {2082, 0.0f, "Tempo/9", {2083, 1.0f}},
    {2082, 1.0f, "Tempo*8", {2083, 1.0f}},
    {2082, 0.0f, "5000.00 ms ", {2083, 0.0f}},
    {2082, 1.0f, "0.20 ms ", {2083, 0.0f}},
    // Delay time with its sync.
    {519, 0.0f, "Tempo/8", {2044, 0.5f}},
    {519, 1.0f, "5000.00 ms", {2044, 0.0f}},
    // Chorus or tremolo speed.
    {517, 0.5f, "0.64 Hz", {2042, 0.4f}},
    {517, 0.5f, "6.43 Hz", {2042, 0.5f}},
    {503, 0.0f, "3000.00 Hz", {}},
    {496, 1.0f, "0.01 Hz", {}},
    {500, 0.0f, "500.00 ms", {}},
    // Plain numbers with their trailing spaces.
    {17, 0.25f, "0.2500 ", {}},
    {21, 0.5f, "30.00 dB ", {}},
    {47, 0.5f, "30.00 dB", {}},
    {49, 0.25f, "-0.5000 ", {}},
    {52, 0.5f, "0.0000 ", {}},
    {61, 1.0f, "1.0000 ", {}},
    {5, 1.0f, "10.6140 ", {}},
    {4, 0.55f, "425.00 Hz", {}},
    {505, 0.5f, "0.0000 ", {}},
    {499, 0.25f, "0.7500 ", {}},
    {546, 1.0f, "1.0000 ", {}},
    {522, 0.25f, "0.75 L 0.25 R", {}},
    {2047, 1.0f, "50000.00 ms", {}},
    // Bend range.
    {2090, 0.04f, "QR Linear Mode ", {}},
    {2090, 1.0f / 24.0f, "01 semitone", {}},
    {2090, 0.0625f, "02 semitone", {}},
    {2090, 1.0f, "24 semitone", {}},
    // Switch labels: a value equal to a bound takes the upper label.
    {1007, 0.5f, "Saw up", {}},
    {1007, 0.0f, "Rand", {}},
    {1051, 1.0f / 6.0f, "Noise", {}},
    {1017, 1.0f, "Sine", {}},
    {2040, 2.0f / 3.0f, "Saw down", {}},
    {1020, 0.9f, "- 1 octave", {}},
    {1021, 0.2f, "+ 1 octave 1 fifth", {}},
    {1020, 2.0f / 3.0f, "Default", {}},
    {1008, 1.0f / 3.0f, "trigg", {}},
    {1018, 0.9f, "free", {}},
    {2081, 0.0f, "key match ", {}},
    {2081, 0.4f, "backward-forward ", {}},
    {2081, 1.0f, "increassing", {}},
    {2085, 0.0f, "1 octave  ", {}},
    {2085, 0.25f, "2 octaves ", {}},
    {2087, 0.5f, "3 Repeat ", {}},
    {2087, 1.0f, "4 Repeat ", {}},
    // No display.
    {548, 0.5f, "", {}},
    {1000, 0.5f, "", {}},
    {2000, 0.5f, "", {}},
    {2060, 0.5f, "", {}},
    {700, 0.5f, "", {}},
    {1400, 0.5f, "", {}},
    {2120, 0.5f, "", {}},
    {-5, 0.5f, "", {}},
    // Values from a damaged chunk: NaN reads as 0; out-of-range values clamp where an integer is formed.
    {3, kNaN, "-200 dB", {}},
    {2081, kNaN, "key match ", {}},
    {1007, kNaN, "Rand", {}},
    {517, kNaN, "0.00 Hz", {2042, 0.0f}},
    {0, kNaN, "Tempo/8", {1009, 1.0f}},
    {0, 0.5f, "2.50 Hz", {1009, kNaN}},
    {50, 1e30f, "12 semitone", {}},
    {2090, 1e30f, "24 semitone", {}},
    {2090, -kInf, "QR Linear Mode ", {}},
    {2052, kInf, "+36 semitones ", {}},
    {1007, 5.0f, "Sine", {}},
    {1007, -5.0f, "Rand", {}},
    {3, kInf, "7.00 dB", {}},
    {530, std::numeric_limits<float>::denorm_min(), "-200 dB", {}},
};

} // namespace

TEST(Display, TextsWithExactSpacingAndDecimals)
{
    // The whole string is compared, so a lost trailing space fails: the text of id 21 ends in one,
    // that of id 47 does not.
    for (const auto& c : kDisplays)
        EXPECT_EQ(Display(c.id, c.value, c.other), c.expected) << "id " << c.id << " at " << c.value;
}

TEST(Display, HostDisplayIsAlwaysEmpty)
{
    for (int index : {-1, 0, 3, 530, 548, 549, 2000})
    {
        // Filling the buffer first makes a call that writes nothing fail, since garbage would
        // still be there.
        char text[kHostStringCapacity] = "garbage";
        EXPECT_STREQ(GetParameterDisplay(index, text, sizeof text), "") << index;
    }
}

// Sweeps ids -2 to 2199, gaps included, with ordinary, oversized and not-a-number values. No exact
// text is checked, just that printf's nan or inf does not show up.
TEST(Display, NoIdShowsNotANumber)
{
    const float values[] = {kNaN, -kNaN, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 1e30f, -1e30f};
    for (int id = -2; id < 2200; ++id)
        for (float v : values)
        {
            FakeProgram program;
            program.values[id] = v;
            // Second values that other texts read: the two LFO syncs of voice block 0, then the
            // chorus, delay and arpeggiator switches. Giving them the same odd value strains both
            // inputs of a text at once.
            for (int other : {1009, 1019, 2042, 2044, 2083})
                program.values[other] = v;
            char text[kTextCapacity];
            const std::string shown = ParamToValue(id, program.View(), text, sizeof text);
            EXPECT_EQ(shown.find("nan"), std::string::npos) << id << " at " << v;
            EXPECT_EQ(shown.find("inf"), std::string::npos) << id << " at " << v;
        }
}

namespace
{

// A comma-decimal locale: the system's if installed, else one compiled into a temporary folder.
const std::string kLocaleFolder = testing::TempDir() + "quorx-params-locale";

// Switches the whole process to a decimal comma, or returns false if no such locale can be had.
// After true, the caller has to restore the locale and remove the folder.
bool SetCommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            return true;
    const std::string& folder = kLocaleFolder;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    // The folder must exist before localedef writes into it; if mkdir fails, the || skips the
    // compile.
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0 || std::system(command.c_str()) != 0)
        return false;
    // glibc looks in LOCPATH when setlocale runs, so the variable has to be set before the next
    // call.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace

TEST(Display, DecimalPointDoesNotFollowTheProcessLocale)
{
    if (!SetCommaLocale())
        GTEST_SKIP() << "no comma-decimal locale available";
    // Proves that printf really writes a comma now. Without this check the texts could pass merely
    // because the locale kept the point.
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.2f", 2.5);
    const bool commaLocale = std::strcmp(probe, "2,50") == 0;
    const std::string lfo = Display(0, 0.5f);
    const std::string pan = Display(522, 0.25f);
    const std::string tune = Display(2105, 0.5f);
    // The texts were made under the comma locale, but cleanup comes before any assertion: a
    // failing ASSERT_TRUE returns at once and would leave that locale to later tests in this
    // process.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::system(("rm -rf '" + kLocaleFolder + "'").c_str());
    ASSERT_TRUE(commaLocale) << "the locale did not take effect: " << probe;
    EXPECT_EQ(lfo, "2.50 Hz");
    EXPECT_EQ(pan, "0.75 L 0.25 R");
    EXPECT_EQ(tune, "0.9993");
}
