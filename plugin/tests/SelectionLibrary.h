// The small library the selection tests lay out: two user banks whose presets each store their
// own VOLUME, so the preset loaded can be told from the sound's parameters.
#pragma once

#include <vector>

namespace quorxtest
{
// What the selection tests read of an instrument: the selected indices, the selection parameters
// 2093..2095, and the fractions those should hold (index over count, 0 for an empty list).
template <class Instrument> class SelectionReadout : public Instrument
{
  public:
    using Instrument::Instrument;
    std::vector<long> selection() const
    {
        return {this->GetIndiceFichier(), this->GetIndiceBanque(), this->GetIndiceInstrument()};
    }
    std::vector<float> fractions()
    {
        return {this->getParameter(2093), this->getParameter(2094), this->getParameter(2095)};
    }
    std::vector<float> expectedFractions() const
    {
        auto f = [](long index, long count) { return count > 0 ? float(index) / float(count) : 0.0f; };
        return {f(this->GetIndiceFichier(), this->GetNbrFichierCourant()),
                f(this->GetIndiceBanque(), this->GetNbrBanqueCourante()),
                f(this->GetIndiceInstrument(), this->GetNbrInstrumentCourant())};
    }
};

constexpr int kVolume = 515; // VOLUME

struct Item
{
    int bank, subBank, preset;
    const char* bankName;
    const char* subBankName;
    const char* presetName;
    float volume;
};

// Two user banks; the All bank (index 2) gathers Bass, Lead, Pad, Keys.
inline constexpr Item kLibrary[] = {
    {0, 0, 0, "Alpha", "Bass", "Deep", 0.11f},   {0, 0, 1, "Alpha", "Bass", "Round", 0.12f},
    {0, 0, 2, "Alpha", "Bass", "Sub", 0.13f},    {0, 1, 0, "Alpha", "Lead", "Saw", 0.21f},
    {0, 1, 1, "Alpha", "Lead", "Square", 0.22f}, {0, 2, 0, "Alpha", "Pad", "Warm", 0.31f},
    {1, 0, 0, "Beta", "Keys", "Piano", 0.41f},
};
} // namespace quorxtest
