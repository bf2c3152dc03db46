// Parameter names: the host's short names and label, and the long names of every parameter id.
#include "ParamNames.h"

#include "ParamText.h"

namespace quorx::params
{
namespace
{

// Writes parameter names into the caller's buffer, from constant tables for ids named one by one
// and by numbering for the per-voice groups. GetParameterName builds the short host name and falls
// back to "def", while ParamName builds the long name and leaves the text empty for an id without
// one. Voice ids are reduced by the remainder of 62, so one entry of this type serves all eight
// voices. The ParamName overload that takes a program reads the chorus type when the id needs it,
// then hands over to the overload that takes the type directly.
struct VoiceName
{
    // Carries no voice number, so ids 6 and 68 share the long name "LowPass1 CutOff".
    const char* longName;
    // At most five characters: with the "s" and one voice digit that makes seven, all that fits in
    // kHostStringCapacity beside the terminator.
    const char* code; // short name is "s" + voice number + code
};

// Voice locals 0..51 (0-23 line I, 24-47 line II, then the shared ones); 52..61 are built.
constexpr VoiceName kVoiceNames[52] = {
    {"Lfo1 Speed", "lf1Sp"},        {"Lfo1 PWM", "lf1PW"},           {"Osc1 Width", "o1Wid"},
    {"Osc1 Noise", "o1Noi"},        {"HighPass1 CutOff", "FrHi1"},   {"HighPass1 Resonance", "ReHi1"},
    {"LowPass1 CutOff", "FrLo1"},   {"LowPass1 Resonance", "ReLo1"}, {"VCF1 Level", "LevF1"},
    {"Osc1 Sine", "o1Sin"},         {"VCF1 Initial Level", "ev1In"}, {"VCF1 Attack Level", "ev1Al"},
    {"VCF1 Attack Time", "ev1At"},  {"VCF1 Decay Time", "ev1Dc"},    {"VCF1 Release Time", "ev1Re"},
    {"VCA1 Attack Time", "ev2At"},  {"VCA1 Decay Time", "ev2Dc"},    {"VCA1 Sustain Level", "ev2Su"},
    {"VCA1 Release Time", "ev2Re"}, {"VCA1 Level", "Lev1"},          {"Initial Brilliance1", "InBr1"},
    {"Initial Level1", "InLe1"},    {"After Brilliance1", "AfBr1"},  {"After Level1", "AfLe1"},
    {"Lfo2 Speed", "lf2Sp"},        {"Lfo2 PWM", "lf2PW"},           {"Osc2 Width", "o2Wid"},
    {"Osc2 Noise", "o2Noi"},        {"HighPass2 CutOff", "FrHi2"},   {"HighPass2 Resonance", "ReHi2"},
    {"LowPass2 CutOff", "FrLo2"},   {"LowPass2 Resonance", "ReLo2"}, {"VCF2 Level", "LevF2"},
    {"Osc2 Sine", "o2Sin"},         {"VCF2 Initial Level", "ev3In"}, {"VCF2 Attack Level", "ev3Al"},
    {"VCF2 Attack Time", "ev3At"},  {"VCF2 Decay Time", "ev3Dc"},    {"VCF2 Release Time", "ev3Re"},
    {"VCA2 Attack Time", "ev4At"},  {"VCA2 Decay Time", "ev4Dc"},    {"VCA2 Sustain Level", "ev4Su"},
    {"VCA2 Release Time", "ev4Re"}, {"VCA2 Level", "Lev2"},          {"Initial Brilliance2", "InBr2"},
    {"Initial Level2", "InLe2"},    {"After Brilliance2", "AfBr2"},  {"After Level2", "AfLe2"},
    {"Detune Osc1 Osc2", "Detun"},  {"Mix Osc1 Osc2", "Mix"},        {"Osc1 Accord", "o1Acc"},
    {"Osc2 Accord", "o2Acc"},
};

// Entries are found by position, id minus 496, so their order must follow the ids without gaps.
struct GlobalName
{
    const char* longName;
    // Keep it to seven characters, as "subAvco" is, or the host's buffer cuts it.
    const char* shortName;
};

// Ids 496..521; 517 and 518 carry the chorus names, replaced by the tremolo ones when selected.
constexpr GlobalName kGlobalNames[26] = {
    {"Sub Speed", "subfrq"},
    {"Sub Vco", "subAvco"},
    {"Sub Vcf", "subAvcf"},
    {"Sub Vca", "subAvca"},
    {"RingMod Attack", "ringAt"},
    {"RingMod Decay", "ringDc"},
    {"RingMod Depth", "ringDp"},
    {"RingMod Speed", "ringSp"},
    {"RingMod Modulation", "ringMo"},
    {"Brilliance", "brill"},
    {"Resonance", "resonn"},
    {"Initial Pitch", "atinit"},
    {"AfterTouch Sub Speed", "atspee"},
    {"AfterTouch Sub Vco", "atavco"},
    {"AfterTouch Sub Vcf", "atavcf"},
    {"Keyboard Low Brilliance", "kbbrlo"},
    {"Keyboard High Brilliance", "kbbrhi"},
    {"Keyboard Low Level", "kblvlo"},
    {"Keyboard High Level", "kblvhi"},
    {"General Level", "volume"},
    {"Portamento Time", "portam"},
    {"Chorus Speed", "specho"},
    {"Chorus Depth", "depcho"},
    {"Delay Time", "spedel"},
    {"Delay FeedBack", "depdel"},
    {"Delay Wet", "drydel"},
};

// Extra voice locals 0..23; 2-5 and 12-15 have no name, nor have the modulation selectors 24..43.
constexpr const char* kExtraNames[24] = {
    "Osc1 Saw Tri",
    "Osc1 Square",
    "",
    "",
    "",
    "",
    "Filtre1 Type",
    "Lfo1 Wave",
    "Lfo1 Mode",
    "Lfo1 Sync",
    "Osc2 Saw Tri",
    "Osc2 Square",
    "",
    "",
    "",
    "",
    "Filtre2 Type",
    "Lfo2 Wave",
    "Lfo2 Mode",
    "Lfo2 Sync",
    "Range Osc1",
    "Range Osc2",
    "Lfo Link",
    "Osc Synchro",
};

// Each entry carries its own id because the named ids have gaps; the table is searched, not
// indexed.
struct PerformanceName
{
    int id;
    const char* longName;
};

// Single performance names; the per-voice-position groups are built in PerformanceName().
constexpr PerformanceName kPerformanceNames[] = {
    {2040, "Sub Wave"},           {2041, "Chorus On"},           {2042, "Chorus/Tremolo"},
    {2043, "Delay On"},           {2044, "Delay Sync"},          {2045, "Pedal Sustain On"},
    {2046, "Pedal Port. On"},     {2047, "Sustain Time"},        {2048, "Sustain Mode"},
    {2049, "Glissendo"},          {2050, "Exp. Pedal"},          {2051, "Exp. Wha Pedal"},
    {2081, "Arpeggiator Mode"},   {2082, "Arpeggiator Speed"},   {2083, "Arpeggiator Sync"},
    {2084, "Arpeggiator Hold"},   {2085, "Arpeggiator Octave "}, {2086, "Arpeggiator Play"},
    {2087, "Arpeggiator Repeat"}, {2090, "PitchBend Coarse"},    {2091, "PitchBend Enabled"},
    {2105, "QUORX General Tune"},
};

// Id of the stored value that decides between the chorus and tremolo names of ids 517 and 518.
constexpr int kChorusType = 2042;

// "<prefix><n><suffix>" with the position number n = 1..8.
void Numbered(TextWriter& w, const char* prefix, int n, const char* suffix)
{
    // No space is added around the number, so prefix and suffix must bring their own: "Voice "
    // with 3 and " Effects On" gives "Voice 3 Effects On", while "Voice" with 1 and " Tune" gives
    // "Voice1 Tune".
    w.Append(prefix).Int(n).Append(suffix);
}

void WritePerformanceName(TextWriter& w, int id)
{
    // Each group of eight ids is numbered from 1 by subtracting its first id: 2018 gives 2018 -
    // 2016 + 1 = 3. The early returns keep group ids away from the table search below.
    if (id >= 2016 && id <= 2023)
        return Numbered(w, "Voice ", id - 2016 + 1, " Portamento On");
    if (id >= 2024 && id <= 2031)
        return Numbered(w, "Voice ", id - 2024 + 1, " Ring Modulation On");
    if (id >= 2032 && id <= 2039)
        return Numbered(w, "Voice ", id - 2032 + 1, " Effects On");
    if (id >= 2052 && id <= 2059)
        return Numbered(w, "Voice", id - 2052 + 1, " Transpose");
    if (id >= 2097 && id <= 2104)
        return Numbered(w, "Voice", id - 2097 + 1, " Tune");
    // An id found nowhere, such as 2060, appends nothing, so the caller's text stays empty.
    for (const auto& entry : kPerformanceNames)
        if (entry.id == id)
        {
            w.Append(entry.longName);
            return;
        }
}

// Expects ids 496..548 only. The branches test upper bounds alone, so a smaller id would index in
// front of kGlobalNames.
void WriteGlobalLongName(TextWriter& w, int id, bool tremolo)
{
    // The tremolo tests must come before the table branch, because 517 and 518 also satisfy id <=
    // 521 and would get their chorus names there. After that each branch relies on the one before
    // it: 530 fails <= 529, passes <= 537 and becomes "Voice1 Level".
    if (id == 517 && tremolo)
        w.Append("Tremolo Speed");
    else if (id == 518 && tremolo)
        w.Append("Tremolo Depth");
    else if (id <= 521)
        w.Append(kGlobalNames[id - 496].longName);
    else if (id <= 529)
        Numbered(w, "Voice", id - 522 + 1, " Panorama");
    else if (id <= 537)
        Numbered(w, "Voice", id - 530 + 1, " Level");
    else if (id <= 545)
        Numbered(w, "Voice", id - 538 + 1, " Detune");
    else if (id == 547)
        w.Append("Modulation Wheel");
    // 546 (pitch bend) and 548 (expression) have no long name.
}

} // namespace

char* GetParameterName(int index, char* text, std::size_t capacity)
{
    TextWriter w(text, capacity);
    if (index >= 0 && index < 496)
    {
        // Id 130 has local 6 and voice 130 / 62 + 1 = 3, which gives "s3FrLo1".
        const int local = index % 62;
        w.Append('s').Int(index / 62 + 1);
        // The table ends at local 51. Locals 52..61 are numbered from 1 and padded to two digits,
        // so the last one of voice 8 is "s8M10Am", exactly seven characters.
        if (local < 52)
            w.Append(kVoiceNames[local].code);
        else
            w.Append('M').Int(local - 51, false, 2).Append("Am");
    }
    else if (index >= 496 && index <= 521)
        w.Append(kGlobalNames[index - 496].shortName);
    else if (index >= 522 && index <= 529)
        Numbered(w, "panv", index - 522 + 1, "");
    else if (index >= 530 && index <= 537)
        Numbered(w, "volv", index - 530 + 1, "");
    else if (index >= 538 && index <= 545)
        Numbered(w, "Tunv", index - 538 + 1, "");
    else if (index == 546)
        w.Append("Bend");
    else if (index == 547)
        w.Append("Mod");
    else if (index == 548)
        w.Append("exp");
    else
        w.Append("def");
    return text;
}

char* GetParameterLabel(int, char* text, std::size_t capacity)
{
    // The space needs a capacity of at least 2; with 1 there is room for the terminator alone and
    // the text stays empty.
    TextWriter(text, capacity).Append(' ');
    return text;
}

char* ParamName(int id, float chorusType, char* text, std::size_t capacity)
{
    // Terminates the buffer at once, so every path that appends nothing returns the empty text.
    TextWriter w(text, capacity);
    if (id >= 0 && id <= 495)
    {
        const int local = id % 62;
        // The modulation amounts count from 0 here but from 1 in the short names: local 52 is
        // "Amount Mod0" and, for voice 1, "s1M01Am".
        if (local < 52)
            w.Append(kVoiceNames[local].longName);
        else
            w.Append("Amount Mod").Int(local - 52);
    }
    else if (id >= 496 && id <= 548)
        WriteGlobalLongName(w, id, chorusType >= 0.5f);
    else if (id >= 1000 && id <= 1351)
    {
        // Id 1063 gives 63 % 44 = 19, "Lfo2 Sync". The bound check is needed because the remainder
        // runs to 43 while the table has 24 entries.
        const int local = (id - 1000) % 44;
        if (local < 24)
            w.Append(kExtraNames[local]);
    }
    else if (id >= 2000 && id <= 2108)
        WritePerformanceName(w, id);
    return text;
}

char* ParamName(int id, const ProgramValues& program, char* text, std::size_t capacity)
{
    // Only the two ids with alternative names read the program; the rest pass 0, which their names
    // don't depend on. A NaN chorus type fails the >= 0.5 test later and so gives the chorus
    // names.
    const float chorusType = (id == 517 || id == 518) ? program(kChorusType) : 0.0f;
    // The float argument selects the other overload, so this is not a recursion.
    return ParamName(id, chorusType, text, capacity);
}

} // namespace quorx::params
