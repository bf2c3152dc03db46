// Fuzz target: the preset cache reader over arbitrary bytes; every entry it keeps must be placeable
// on the map, and must write back as one line that reads back as itself.
#include "CPresetCache.h"
#include "JuceFileIO.h"
#include "PluginSpecific.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void fail(int line)
{
    std::fprintf(stderr, "preset cache fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

bool Terminated(const char (&text)[CPresetCacheEntry::kTextSize])
{
    return std::memchr(text, 0, sizeof text) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PluginSpecific specific("Quorx2", "QUOR");
    CJuceFileIO io(&specific);
    if (io.OpenMemory(data, size) != 0)
        return 0;
    CPresetCache cache;
    cache.readCache(io);
    io.Close();
    check(size_t(cache.getNbEntries()) <= size / 13 + 1); // the shortest line is "0,0,0,0,0,0,a"
    for (const CPresetCacheEntry& e : cache.getEntries())
    {
        check(e.instrument >= 0 && e.instrument < CPresetCache::kNbInstruments);
        check(std::isfinite(e.x) && e.x >= 0.0f && e.x <= 1023.0f);
        check(std::isfinite(e.y) && e.y >= 0.0f && e.y <= 1023.0f);
        check(e.flag1 <= 1 && e.flag2 <= 1);
        check(Terminated(e.name) && Terminated(e.author));
        // The pixel the map would give it.
        check(int(e.x) >= 0 && int(e.x) < CPresetCache::kMapSize && int(e.y) >= 0 &&
              int(e.y) < CPresetCache::kMapSize);

        char line[CPresetCache::kLineSize];
        const int length = CPresetCache::formatLine(e, line);
        check(length > 0 && line[length - 1] == '\n');
        line[length - 1] = '\0';
        CPresetCacheEntry back;
        check(CPresetCache::parseLine(line, back));
        check(back.id == e.id && back.instrument == e.instrument && back.flag1 == e.flag1 &&
              back.flag2 == e.flag2);
        check(std::fabs(back.x - e.x) <= 1e-3f * std::fmax(1.0f, e.x));
        check(std::fabs(back.y - e.y) <= 1e-3f * std::fmax(1.0f, e.y));
        check(cache.lookupEntry(e.id) != nullptr);
    }
    return 0;
}
