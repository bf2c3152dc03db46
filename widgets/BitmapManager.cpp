// BitmapManager: the picture cache and its editor count under one mutex.
#include "BitmapManager.h"

#include "WidgetHelpers.h"
#include "cbitmap.h"

#include <map>
#include <mutex>

namespace
{
// The mutex covers both the map and the count, because the last unregister has to change the two
// as one step.
struct Cache
{
    std::mutex mutex;
    std::map<int, CBitmap*> bitmaps;
    int editors = 0;
};

// At program end the map goes without releasing the bitmaps, whose pictures may outlive JUCE.
Cache& cache()
{
    static Cache instance;
    return instance;
}

// The caller must already hold the mutex; locking it again here would deadlock, as std::mutex is
// not recursive. Only the cache's own references are dropped.
void forgetAllLocked(Cache& c)
{
    for (auto& [id, bitmap] : c.bitmaps)
        bitmap->forget();
    c.bitmaps.clear();
}
} // namespace

CBitmap* BitmapManager::fetch(int id, bool transparent)
{
    Cache& c = cache();
    // Held through the creation too, so two threads asking for the same new id cannot each build a
    // bitmap.
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.bitmaps.find(id);
    // A hit returns before transparent is looked at.
    if (it != c.bitmaps.end())
        return it->second;
    auto* bitmap = new CBitmap(CResourceDescription(static_cast<long>(id)));
    if (transparent)
        bitmap->setTransparentColor(MakeCColor(255, 0, 255, 0));
    c.bitmaps.emplace(id, bitmap);
    return bitmap;
}

CBitmap* BitmapManager::getBitmap(int id)
{
    return fetch(id, false);
}

CBitmap* BitmapManager::getTransparentBitmap(int id)
{
    return fetch(id, true);
}

void BitmapManager::regist()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.editors;
}

void BitmapManager::unregist()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Keeps an unpaired call from taking the count below zero, which would stop a later last
    // editor from emptying the cache.
    if (c.editors == 0)
        return;
    if (--c.editors == 0)
        forgetAllLocked(c);
}

void BitmapManager::forgetAll()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    forgetAllLocked(c);
}

int BitmapManager::getEditorCount()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.editors;
}

int BitmapManager::getCachedCount()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return static_cast<int>(c.bitmaps.size());
}
