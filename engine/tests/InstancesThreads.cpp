// Engine instances rendering on threads of their own at the same time write nothing they share:
// each renders what it renders alone, and ThreadSanitizer sees no race.
#include "MoteurComplet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
std::vector<float> Rendu(float fs, int64_t voix)
{
    std::vector<float> tout;
    auto q = NouveauMoteur(fs);
    if (q == nullptr)
        return tout;
    ReglageMoteur r(*q);
    r.Complet(1);
    for (int64_t k = 0; k < voix; ++k)
        r.On(40 + 5 * k, 90);
    Sorties s(64);
    for (int b = 0; b < 300; ++b)
    {
        int64_t voulu = 64;
        int64_t reste = 0;
        q->SortieEchantillons(s.ptr, 0, &voulu, &reste);
        for (int o = 0; o < 2; ++o)
            tout.insert(tout.end(), s.buf[o].begin(), s.buf[o].begin() + voulu);
    }
    return tout;
}

bool MemesBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

// Few slots sound, so most of the filters' side-by-side lanes are lanes no slot fills.
TEST(MoteurInstances, RenderOnThreadsOfTheirOwnAsEachAlone)
{
    const float rates[] = {44100.0f, 96000.0f};
    for (float fs : rates)
    {
        const std::vector<float> seul = Rendu(fs, 3);
        ASSERT_FALSE(seul.empty()) << fs;
        std::vector<float> a, b;
        std::thread ta([&] { a = Rendu(fs, 3); });
        std::thread tb([&] { b = Rendu(fs, 3); });
        ta.join();
        tb.join();
        EXPECT_TRUE(MemesBits(seul, a)) << fs;
        EXPECT_TRUE(MemesBits(seul, b)) << fs;
    }
}
