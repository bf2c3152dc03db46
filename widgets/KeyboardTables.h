// The key tables the two picture keyboards share: white-key semitones and the black keys by the
// white-key boundary they sit on.
#pragma once

namespace keytables
{
constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// -1 where there is none (E-F, B-C).
constexpr int kBlackSemitone[7] = {1, 3, -1, 6, 8, 10, -1};

// The semitone of the black key under r pixels into an octave, its keys width wide and the first
// boundary's zone starting at start; -1 for none.
inline int blackAt(int r, int start, int width)
{
    if (r < start)
        return -1;
    const int k = (r - start) / width;
    return k < 7 ? kBlackSemitone[k] : -1;
}
} // namespace keytables
