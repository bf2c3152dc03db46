// FactorySounds: parsing the sound definitions and writing the factory banks.
#include "FactorySounds.h"

#include "KeywordTable.h"
#include "NumberText.h"
#include "ParamConverters.h"
#include "ParamIds.h"
#include "PresetFiles.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace FactorySounds
{
namespace
{
namespace fs = std::filesystem;
using namespace quorx::params;

// The limit counts bytes, not letters. The message in Run for a bad header spells out 23 itself,
// so the two must change together.
constexpr size_t kMaxName = 23;

// One line of the definitions, already stripped of its remark and split at white space. Templates
// store these too, unapplied.
struct Line
{
    // Counted from 1 and kept with stored template lines, so an error found while a template is
    // applied points into the template, not at the line that uses it.
    int number;
    std::vector<std::string> words;
};

std::string At(int line)
{
    return "line " + std::to_string(line) + ": ";
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A name has 1 to 23 bytes, each from '!' (33) to 'z' (122). Spaces, control characters, braces
// and bytes above 127 are refused; the loop reads unsigned char so that bytes above 127 don't turn
// negative.
bool IsName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxName)
        return false;
    for (unsigned char c : name)
        if (c < 33 || c > 122)
            return false;
    return true;
}

// The stored value x in 0..1 for which f(x) is target; f is monotonic. Four decimals are kept,
// which is finer than any knob.
bool Invert(const std::function<float(float)>& f, double target, double& x)
{
    // The ends of the range tell both which targets can be reached and whether f rises or falls,
    // so reversed curves need no separate code.
    const double atLow = f(0.0f), atHigh = f(1.0f);
    const double low = std::min(atLow, atHigh), high = std::max(atLow, atHigh);
    // Leaves room for float rounding at the ends: with a highest value of 20000 the margin is
    // 0.02, so a target typed as exactly the limit is still accepted.
    const double margin = 1e-6 * std::max(1.0, std::fabs(high));
    if (target < low - margin || target > high + margin)
        return false;
    const bool rising = atHigh >= atLow;
    double a = 0.0, b = 1.0;
    // Bisection: each pass halves the interval that holds the answer. On a rising curve a value
    // below the target moves the lower end up; on a falling one it moves the upper end down, hence
    // the comparison of below with rising.
    for (int i = 0; i < 60; ++i)
    {
        const double middle = 0.5 * (a + b);
        const bool below = f(float(middle)) < target;
        if (below == rising)
            a = middle;
        else
            b = middle;
    }
    x = std::round(0.5 * (a + b) * 1e4) / 1e4;
    return true;
}

// A whole number n of semitones for a converter that truncates toward zero: the middle of n's step.
double Truncated(double n, double scale, double offset)
{
    // Half a step is added away from zero, so rounding in the stored float can't tip the result
    // into the neighbouring semitone. With scale 24 and offset 12, n = 7 gives 19.5 / 24 = 0.8125,
    // which reads back as 7.5 and truncates to 7.
    const double inside = n >= 0.0 ? n + 0.5 : n - 0.5;
    const double x = (inside + offset) / scale;
    // The outermost steps overshoot and are clamped: n = 12 gives 24.5 / 24, stored as 1, and n =
    // -12 gives -0.5 / 24, stored as 0.
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// Ties keywords to the unit they accept and to the converter that Invert runs backwards to find
// the stored value.
struct UnitRule
{
    const char* prefix;
    const char* unit; // "Hz", "ms", "ct"
    // Maps a value in 0..1 to the physical one. It has to be monotonic over that range, or the
    // bisection in Invert may settle on a wrong place.
    float (*convert)(float);
    bool reversed; // the parameter stores 1 - x
};

// WithUnit takes the first entry whose prefix fits, so a longer prefix must stand before a shorter
// one it begins with. With DETUNE ahead of DETUNE_VOIE, the DETUNE_VOIE keywords would be stored
// reversed.
const UnitRule kUnitRules[] = {
    {"CUTOFF_HIGHT", "Hz", ParamToFreq, false},
    {"CUTOFF_LOW", "Hz", ParamToFreq, false},
    {"LFO1_SPEED", "Hz", ParamToLfoSpeed, false},
    {"LFO2_SPEED", "Hz", ParamToLfoSpeed, false},
    {"VIB_RATE", "Hz", ParamToFreqVib, true},
    {"SPEED_CHORUS", "Hz", ParamToLowFreq, false},
    {"RING_SPEED", "Hz", ParamToFreqRing, true},
    {"ATTACK_TEMPS_", "ms", ParamToMilliSecAttaque, false},
    {"DECAY_TEMPS_", "ms", ParamToMilliSecDecay, false},
    {"RELEASE_TEMPS_", "ms", ParamToMilliSecRelease, false},
    {"PORTAMENTO", "ms", ParamToMilliSecPort, false},
    {"SPEED_DELAI", "ms", ParamToMilliSecDelaiSte, false},
    {"ARP_SPEED", "ms", ParamToMilliSecDelaiSte, true},
    {"SUSTAIN_TIME", "ms", ParamToMilliSecSustain, false},
    {"RING_ATTACK", "ms", ParamToMilliSecAttRing, true},
    {"RING_DECAY", "ms", ParamToMilliSecDecRing, true},
    {"DETUNE_VOIE", "ct", ParamToFineTune, false},
    {"DETUNE", "ct", ParamToFineTune, true},
};

// Turns a number with a unit into the stored value. Semitones go by keyword to fixed steps or
// Truncated; other units go through kUnitRules and Invert. On failure error holds the reason
// without a line number, which Apply adds.
bool WithUnit(const std::string& keyword, double number, const std::string& unit, float& out,
              std::string& error)
{
    if (unit == "st")
    {
        if (keyword == "RANGE1" || keyword == "RANGE2")
        {
            // The footage switch in sixths: +24, +19, +12, +7, 0, -12 semitones.
            const std::map<int, double> steps = {{24, 1.0 / 12}, {19, 3.0 / 12}, {12, 5.0 / 12},
                                                 {7, 7.0 / 12},  {0, 9.0 / 12},  {-12, 11.0 / 12}};
            // The lookup uses the whole part, and the comparison after it rejects fractions: 7.5
            // finds the entry for 7 but differs from it.
            const auto found = steps.find(int(number));
            if (found == steps.end() || double(found->first) != number)
            {
                error = "footage takes -12, 0, 7, 12, 19 or 24 st";
                return false;
            }
            out = float(found->second);
            return true;
        }
        if (keyword == "OSC1_ACCORD" || keyword == "OSC2_ACCORD")
        {
            if (number != std::round(number) || std::fabs(number) > 12)
            {
                error = "chord offsets are whole semitones -12..12";
                return false;
            }
            out = float(Truncated(number, 24.0, 12.0));
            return true;
        }
        if (StartsWith(keyword, "TRANSPOSE_VOIE"))
        {
            if (number != std::round(number) || std::fabs(number) > 36)
            {
                error = "transpositions are whole semitones -36..36";
                return false;
            }
            out = float(Truncated(number, 72.0, 36.0));
            return true;
        }
        error = "no semitone scale for " + keyword;
        return false;
    }
    double target = number;
    std::string base = unit;
    // Seconds are only another spelling of milliseconds, so the table needs no entries for them:
    // 0.5s becomes 500 ms.
    if (unit == "s")
    {
        target = number * 1000.0;
        base = "ms";
    }
    for (const UnitRule& rule : kUnitRules)
    {
        if (!StartsWith(keyword, rule.prefix))
            continue;
        if (base != rule.unit)
        {
            error = keyword + " takes " + rule.unit;
            return false;
        }
        // The fine tune converter yields a frequency ratio, so cents are turned into one first: 5
        // ct is 2^(5/1200), about 1.0029.
        if (base == "ct")
            target = std::pow(2.0, number / 1200.0);
        double x = 0.0;
        if (!Invert(rule.convert, target, x))
        {
            error = "value out of the range of " + keyword;
            return false;
        }
        // For a reversed parameter the converter is fed 1 - x, so a solution of 0.25 is stored as
        // 0.75.
        out = float(rule.reversed ? 1.0 - x : x);
        return true;
    }
    error = "no unit for " + keyword;
    return false;
}

// Reads the definitions line by line into the caller's bank list, which must outlive the parser.
// Header lines choose where the following lines go: into a template, kept as text, or into the
// newest preset, applied at once by Apply.
class Parser
{
  public:
    explicit Parser(std::vector<Bank>& banks) : mBanks(banks) {}

    bool Run(const std::string& text, std::string& error)
    {
        std::istringstream in(text);
        int number = 0;
        // Empty means that no template is open; IsName refuses empty names, so the two can't be
        // confused.
        std::string current; // template being collected
        for (std::string raw; std::getline(in, raw);)
        {
            ++number;
            // Everything from '#' on is a remark, even inside a word. Without a '#' find returns
            // npos and the whole line is kept.
            const std::string content = raw.substr(0, raw.find('#'));
            std::istringstream words(content);
            Line line{number, {}};
            for (std::string word; words >> word;)
                line.words.push_back(word);
            if (line.words.empty())
                continue;
            const std::string& head = line.words[0];
            if (head == "bank" || head == "subbank" || head == "preset" || head == "template")
            {
                // Each header closes the open template, even when the header itself turns out to
                // be wrong.
                current.clear();
                if (line.words.size() != 2 || !IsName(line.words[1]))
                    return Fail(error, number, "a " + head + " needs one name of at most 23 characters");
                const std::string& name = line.words[1];
                if (head == "template")
                {
                    if (mTemplates.count(name) != 0)
                        return Fail(error, number, "template " + name + " twice");
                    // The entry is made at once, so a template without lines still counts as
                    // defined for use and for the check against a second one of that name.
                    mTemplates[name];
                    current = name;
                    mInPreset = false;
                }
                else if (head == "bank")
                {
                    mBanks.push_back({name, {}});
                    mInPreset = false;
                }
                else if (head == "subbank")
                {
                    if (mBanks.empty())
                        return Fail(error, number, "a sub-bank outside a bank");
                    mBanks.back().subBanks.push_back({name, {}});
                    mInPreset = false;
                }
                else
                {
                    if (mBanks.empty() || mBanks.back().subBanks.empty())
                        return Fail(error, number, "a preset outside a sub-bank");
                    Preset preset{name, ParamProgramme{}};
                    // Settings are applied on top of these defaults, so a definition need only
                    // name what differs, and a later line overrides an earlier one.
                    preset.program.setToDefaultV1();
                    mBanks.back().subBanks.back().presets.push_back(preset);
                    mInPreset = true;
                    // Each preset starts in block 0, whatever the preset before it selected.
                    mBlock = 0;
                }
                continue;
            }
            // Template lines are stored unchecked; a wrong keyword or value in one shows up only
            // when a preset uses it.
            if (!current.empty())
            {
                mTemplates[current].push_back(line);
                continue;
            }
            if (!mInPreset)
                return Fail(error, number, "a setting outside a preset or template");
            // The chain of back() calls is valid because mInPreset is true only after a preset was
            // added and until the next header that isn't a preset.
            if (!Apply(line, mBanks.back().subBanks.back().presets.back().program, 0, error))
                return false;
        }
        return true;
    }

  private:
    static bool Fail(std::string& error, int line, const std::string& message)
    {
        error = At(line) + message;
        return false;
    }

    // Applies one line to program. A use line calls this method again for each line of the
    // template, one level deeper; a block line changes mBlock; anything else is a keyword,
    // possibly standing for several, whose value StoredValue works out.
    bool Apply(const Line& line, ParamProgramme& program, int depth, std::string& error)
    {
        const std::string& head = line.words[0];
        if (head == "use")
        {
            if (line.words.size() != 2 || mTemplates.count(line.words[1]) == 0)
                return Fail(error, line.number, "use needs a template defined before");
            // A template can name itself, since its entry exists before its lines are read; this
            // limit ends such a recursion with an error.
            if (depth > 8)
                return Fail(error, line.number, "templates nested too deep");
            // The block is put back afterwards, so a block line inside a template doesn't affect
            // the lines after the use.
            const int block = mBlock;
            for (const Line& inner : mTemplates[line.words[1]])
                if (!Apply(inner, program, depth + 1, error))
                    return false;
            mBlock = block;
            return true;
        }
        if (line.words.size() != 2)
            return Fail(error, line.number, "a setting is a keyword and one value");
        if (head == "block")
        {
            const int block = std::atoi(line.words[1].c_str());
            // Comparing with the number written back refuses what atoi lets through: "3x" and "03"
            // both read as 3 but differ from "3".
            if (line.words[1] != std::to_string(block) || block < 0 || block > 7)
                return Fail(error, line.number, "block takes 0..7");
            mBlock = block;
            return true;
        }
        std::vector<std::string> keywords;
        // A trailing '*' stands for the digits 1 to 8 and an '@' for 1 and 2, so RANGE@ sets
        // RANGE1 and RANGE2. The star is tested first, and an '@' in such a word is not expanded.
        const size_t digit = head.find('@');
        if (head.back() == '*')
            for (int n = 1; n <= 8; ++n)
                keywords.push_back(head.substr(0, head.size() - 1) + std::to_string(n));
        else if (digit != std::string::npos)
            for (char n : {'1', '2'})
                keywords.push_back(head.substr(0, digit) + n + head.substr(digit + 1));
        else
            keywords.push_back(head);
        for (const std::string& keyword : keywords)
        {
            PresetKeywords::KeywordRef ref{};
            if (!PresetKeywords::FindKeyword(keyword.c_str(), &ref) || ref.lookupOnly)
                return Fail(error, line.number, "unknown keyword " + keyword);
            // The id depends on the current block as well as the keyword, so a block line must
            // come before the settings meant for it.
            const long id = PresetKeywords::ParameterId(ref.group, ref.index, mBlock);
            float value = 0.0f;
            std::string why;
            if (!StoredValue(keyword, int(id), line.words[1], value, why))
                return Fail(error, line.number, why);
            program.floatAt(ParamFloatIndex(int(id))) = value;
        }
        return true;
    }

    std::vector<Bank>& mBanks;
    std::map<std::string, std::vector<Line>> mTemplates;
    bool mInPreset = false;
    int mBlock = 0;
};

// LFO waveforms by sixths of the stored value: sample and hold, random, square, rising saw,
// falling saw, sine; each name stands for the middle of its sixth.
bool LfoWave(const std::string& name, float& out)
{
    const char* names[6] = {"sample-hold", "random", "square", "ramp-up", "ramp-down", "sine"};
    for (int k = 0; k < 6; ++k)
        if (name == names[k])
        {
            // Square has k = 2 and so gets 5/12, about 0.417.
            out = float((2 * k + 1) / 12.0);
            return true;
        }
    return false;
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only then is noticed too.
    // A failed open also leaves the stream in a failed state and ends in the same error.
    out.close();
    if (!out)
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}
} // namespace

// Converts the text of a value to the stored float: a switch word, a waveform name, a plain number
// taken as it is, or a number with its unit attached, such as 440Hz. All forms then pass the same
// range check and rounding. On failure out may already have been changed.
bool StoredValue(const std::string& keyword, int id, const std::string& value, float& out, std::string& error)
{
    float low = 0.0f, high = 1.0f;
    if (!PresetFiles::ValueRange(id, low, high))
    {
        error = keyword + " has no stored value";
        return false;
    }
    if (value == "on" || value == "off")
        out = value == "on" ? 1.0f : 0.0f;
    else if (keyword.find("_WAVE") != std::string::npos && LfoWave(value, out))
    {
    }
    else if (value == "saw" || value == "tri")
    {
        if (keyword.find("SAW_TRI") == std::string::npos)
        {
            error = value + " is a waveform of the SAW_TRI switches";
            return false;
        }
        out = value == "saw" ? 1.0f : 0.5f; // the switch in thirds: off, triangle, saw
    }
    else
    {
        char* end = nullptr;
        // strtod stops at the first character that isn't part of the number, and what remains is
        // the unit. A waveform name that LfoWave doesn't know also lands here and is reported as
        // not a value.
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str())
        {
            error = "not a value: " + value;
            return false;
        }
        const std::string unit(end);
        if (unit.empty())
            out = float(number);
        else if (!WithUnit(keyword, number, unit, out, error))
            return false;
    }
    // Written as a negated "inside" test so that NaN, which strtod accepts as text, fails as well.
    if (!(out >= low && out <= high))
    {
        error = keyword + " " + value + " lies outside " + std::to_string(low) + ".." + std::to_string(high);
        return false;
    }
    // The value as the file's seven significant digits give it back, so a loaded preset holds
    // exactly what its definition says.
    char text[48];
    const int length = NumberText::FormatExponent(double(out), text, sizeof text);
    if (length < 0 || !NumberText::ParseLeadingFloat(text, size_t(length), &out))
    {
        error = "no text form for " + value;
        return false;
    }
    return true;
}

// The list is emptied first. After an error it holds whatever was read before the faulty line, so
// callers should use it only when the result is true.
bool Parse(const std::string& text, std::vector<Bank>& banks, std::string& error)
{
    banks.clear();
    Parser parser(banks);
    return parser.Run(text, error);
}

// Writes each preset as a folder numbered by position: the third preset of the first bank's second
// sub-bank goes to P0/B1/I2. Reordering the definitions therefore renumbers the folders. Existing
// entries of the output folder whose names begin with P are removed first. The first file that
// can't be written ends the run and leaves the earlier ones in place.
bool Write(const std::vector<Bank>& banks, const std::string& folder, std::string& error)
{
    // Folder errors collected here are not examined; a folder that could not be made shows up when
    // WriteFile fails to create a file in it.
    std::error_code code;
    const fs::path root(folder);
    fs::create_directories(root, code);
    // Earlier output goes first, so a preset removed from the definitions leaves no folder behind.
    for (const auto& entry : fs::directory_iterator(root, code))
        if (StartsWith(entry.path().filename().string(), "P"))
            fs::remove_all(entry.path(), code);
    for (size_t b = 0; b < banks.size(); ++b)
    {
        const fs::path bankFolder = root / ("P" + std::to_string(b));
        fs::create_directories(bankFolder, code);
        // The mark that makes a bank read-only in the library.
        if (!WriteFile(bankFolder / "NomPreset", banks[b].name + " FACTORY", error))
            return false;
        for (size_t s = 0; s < banks[b].subBanks.size(); ++s)
        {
            const SubBank& subBank = banks[b].subBanks[s];
            const fs::path subFolder = bankFolder / ("B" + std::to_string(s));
            fs::create_directories(subFolder, code);
            if (!WriteFile(subFolder / "NomBanque", subBank.name, error))
                return false;
            for (size_t p = 0; p < subBank.presets.size(); ++p)
            {
                const Preset& preset = subBank.presets[p];
                const fs::path presetFolder = subFolder / ("I" + std::to_string(p));
                fs::create_directories(presetFolder, code);
                if (!WriteFile(presetFolder / "NomInstrument", preset.name, error))
                    return false;
                const std::string parametres = PresetFiles::ParametresText(
                    preset.program, {banks[b].name.c_str(), subBank.name.c_str(), preset.name.c_str()}, {});
                if (!WriteFile(presetFolder / "Parametres", parametres, error))
                    return false;
                // Patch indices count from 0 but file names from 1, so patch 0 is written as
                // Patch1. Patches the program doesn't refer to get no file.
                for (int patch : PresetFiles::ReferencedPatches(preset.program))
                    if (!WriteFile(presetFolder / ("Patch" + std::to_string(patch + 1)),
                                   PresetFiles::PatchText(preset.program, patch), error))
                        return false;
            }
        }
    }
    return true;
}
} // namespace FactorySounds
