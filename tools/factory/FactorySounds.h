// FactorySounds: the factory library's sound definitions (a readable text file) turned into program
// records, and those written out as ordinary preset folders through the preset file writer.
//
// Definitions file, one statement per line, "#" starts a comment:
//   bank <Name>                 a factory bank (folder P<n>, name file "<Name> FACTORY")
//   subbank <Name>              a sub-bank of the current bank
//   template <name>             a named list of settings, applied by "use"
//   preset <Name>               a preset of the current sub-bank: the defaults, then its settings
//   use <template>              applies a template's settings here
//   block <n>                   voice keywords that follow set voice block n (0 until changed)
//   <KEYWORD> <value>           one setting; KEYWORD* sets the eight per-position keywords 1..8,
//                               and an "@" in place of the line digit sets both lines
//                               (CUTOFF_LOW@ is CUTOFF_LOW1 and CUTOFF_LOW2)
// Values: plain numbers are stored values (mostly 0..1); "on"/"off"; "saw"/"tri"/"off" for the
// waveform switches; "sine", "square", "ramp-up", "ramp-down", "random", "sample-hold" for the LFO
// waveforms; with a unit the generator finds the stored value through the parameter's own
// converter: Hz (filters, LFOs, vibrato, chorus, ring speed), ms or s (envelope, glide, delay and
// arpeggiator times), st (footage, chord offset, transposition; semitones), ct (fine tunings).
// Names are single tokens of at most 23 characters.
#pragma once

#include "ParamProgramme.h"

#include <string>
#include <vector>

namespace FactorySounds
{
struct Preset
{
    std::string name;
    ParamProgramme program;
};
struct SubBank
{
    std::string name;
    std::vector<Preset> presets;
};
struct Bank
{
    std::string name;
    std::vector<SubBank> subBanks;
};

// Parses the definitions; false with a message naming the line on the first error.
bool Parse(const std::string& text, std::vector<Bank>& banks, std::string& error);
// The stored value a setting means for parameter id (with its keyword for the unit rules).
bool StoredValue(const std::string& keyword, int id, const std::string& value, float& out,
                 std::string& error);
// Writes the banks as folders P0, P1, ... into folder (made when missing; whatever it held under
// those names is replaced). Every byte depends on the definitions alone.
bool Write(const std::vector<Bank>& banks, const std::string& folder, std::string& error);
} // namespace FactorySounds
