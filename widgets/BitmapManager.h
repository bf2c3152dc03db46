// BitmapManager: the process-wide cache of panel pictures, shared by every instance and editor.
#pragma once

class CBitmap;

// The cache owns one reference of every bitmap in it; callers never release what they get. One
// mutex guards the cache and the editor count (instances are built and opened on several threads).
class BitmapManager
{
  public:
    // Resource "bmp%05d" of id, loaded on first use. A missing picture is cached like any other.
    static CBitmap* getBitmap(int id);
    // The same, and a bitmap this call creates gets the magenta colour key. The first call that
    // creates an id decides its transparency for the cache's life.
    static CBitmap* getTransparentBitmap(int id);
    // Editors register while they exist; the last one to go empties the cache.
    static void regist();
    static void unregist();
    static void forgetAll();

    static int getEditorCount();
    static int getCachedCount();

  private:
    static CBitmap* fetch(int id, bool transparent);
};
