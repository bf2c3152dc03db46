// The small library the selection tests lay out: two user banks whose presets each store their
// own VOLUME, so the preset loaded can be told from the sound's parameters.
#pragma once

namespace quorxtest
{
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
