// A sound-map library for the browser tests: presets in the fake instrument and a cache file with
// their map places in a data folder of the test's own, so the map, the list and the browser read
// them as they would in a real installation.
#pragma once

#include "CPresetCache.h"
#include "FakeSoundMapSupport.h"
#include "TestDataRoot.h"

#include "CPFileIO.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace soundmap_test
{
struct MapPreset
{
    const char* name;
    int instrument;
    float x, y;
    const char* author = "Bank";
};

class MapLibrary
{
  public:
    explicit MapLibrary(const std::vector<MapPreset>& presets)
    {
        static int counter = 0;
        root = quorxtest::TestDataRoot::path() / ("browser-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        char folder[1024] = {};
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&support.specific));
        io->GetSavePath(folder, int(sizeof folder));
        product = folder;
        std::filesystem::create_directories(product / "save");

        CPresetCache cache;
        for (size_t k = 0; k < presets.size(); ++k)
        {
            const auto& p = presets[k];
            support.addPreset(p.name, p.instrument, FakeSoundMapSupport::recordWith({{0, 0.01f * (float)k}}));
            CPresetCacheEntry e;
            SoundMapSupportImpl::encodeID(0, 0, (int)k, e.id);
            e.instrument = p.instrument;
            e.x = p.x;
            e.y = p.y;
            CPresetCacheEntry::copyText(e.name, p.name);
            CPresetCacheEntry::copyText(e.author, p.author);
            cache.getEntries().push_back(e);
        }
        cache.saveCache(support.getDefPresetCacheFName().toRawUTF8(), &support.specific);
    }
    ~MapLibrary()
    {
        ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static int idOf(int k)
    {
        int id = 0;
        SoundMapSupportImpl::encodeID(0, 0, k, id);
        return id;
    }

    FakeSoundMapSupport support;
    std::filesystem::path root, product;
};
} // namespace soundmap_test
