// ACableConnectorStyle: its picture keyed green.
#include "ACableConnectorStyle.h"

#include "cbitmap.h"

// Stores its arguments as given and makes pure green the transparent colour of the bitmap, if
// there is one.
ACableConnectorStyle::ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag, int extra)
    : bitmap(bitmap), width(width), height(height), flag(flag), extra(extra)
{
    if (bitmap != nullptr)
        bitmap->setTransparentColor(CColor{0, 255, 0, 0});
}
