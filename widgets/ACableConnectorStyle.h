// The cable connector's style record (only constructed and deleted in this instrument).
#pragma once

class CBitmap;

// Only constructed and deleted: the connector pictures of a patch-cable panel.
class ACableConnectorStyle
{
  public:
    ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag, int extra = 0);
    ~ACableConnectorStyle() {}

    CBitmap* bitmap;
    CBitmap* second = nullptr;
    int width;
    int height;
    bool flag;
    int extra;
    bool state = false;
};
