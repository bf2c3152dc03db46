// Host view kit basics: coordinates, rectangles, colours, the mouse-button word, text styles,
// reference-counted objects and resource ids.
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h" // VstKeyCode

#include <cstdint>

class CFrame;
class CView;
class CBitmap;
class CDrawContext;

// Pixels.
typedef int CCoord;

//--------------------------------------------------------------------------------------------------
struct CPoint
{
    CPoint() = default;
    CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& operator()(CCoord newX, CCoord newY)
    {
        x = newX;
        y = newY;
        return *this;
    }
    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
    CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
    CPoint& operator+=(const CPoint& o) { return offset(o.x, o.y); }
    CPoint& operator-=(const CPoint& o) { return offset(-o.x, -o.y); }

    CCoord x = 0;
    CCoord y = 0;
};

//--------------------------------------------------------------------------------------------------
// A half-open pixel rectangle: left <= x < right, top <= y < bottom. Empty when right <= left or
// bottom <= top (so (-1, -1, -1, -1) is empty).
struct CRect
{
    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    // Top-left corner and size.
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y)
    {
    }

    CRect& operator()(CCoord l, CCoord t, CCoord r, CCoord b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    CCoord getWidth() const { return width(); }
    CCoord getHeight() const { return height(); }
    CRect& setWidth(CCoord w)
    {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h)
    {
        bottom = top + h;
        return *this;
    }

    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& offset(const CPoint& p) { return offset(p.x, p.y); }
    // Moves the top-left corner to (x, y), keeping the size.
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& moveTo(const CPoint& p) { return moveTo(p.x, p.y); }
    // Shrinks by dx on the left and right and dy on the top and bottom (grows when negative).
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Swaps the edges so that left <= right and top <= bottom.
    CRect& normalize()
    {
        if (left > right)
        {
            const CCoord t = left;
            left = right;
            right = t;
        }
        if (top > bottom)
        {
            const CCoord t = top;
            top = bottom;
            bottom = t;
        }
        return *this;
    }

    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Whether the two rectangles touch or overlap, edges included.
    bool rectOverlap(const CRect& o) const
    {
        return !(right < o.left || left > o.right || bottom < o.top || top > o.bottom);
    }
    // Whether o lies wholly inside this rectangle.
    bool rectInside(const CRect& o) const
    {
        return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
    }
    // Intersection in place; an empty intersection leaves right == left or bottom == top.
    CRect& bound(const CRect& o)
    {
        if (left < o.left)
            left = o.left;
        if (top < o.top)
            top = o.top;
        if (right > o.right)
            right = o.right;
        if (bottom > o.bottom)
            bottom = o.bottom;
        if (right < left)
            right = left;
        if (bottom < top)
            bottom = top;
        return *this;
    }
    // Smallest rectangle holding both (an empty o changes nothing; an empty this becomes o).
    CRect& unite(const CRect& o);

    CPoint getTopLeft() const { return CPoint(left, top); }
    CPoint getTopRight() const { return CPoint(right, top); }
    CPoint getBottomLeft() const { return CPoint(left, bottom); }
    CPoint getBottomRight() const { return CPoint(right, bottom); }
    CPoint getSize() const { return CPoint(width(), height()); }

    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

//--------------------------------------------------------------------------------------------------
// Colour bytes; alpha 255 is opaque.
struct CColor
{
    unsigned char red;
    unsigned char green;
    unsigned char blue;
    unsigned char alpha;

    constexpr bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }
};

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};

//--------------------------------------------------------------------------------------------------
// The mouse-button word passed to every mouse call: buttons and modifier keys.
enum CButton
{
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6, // Option
    kApple = 1 << 7,
    kDoubleClick = 1 << 8
};

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3
};

// Text alignment inside a rectangle (vertically always centred).
enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2
};

// Font face bits.
enum CTxtFace
{
    kNormalFace = 0,
    kBoldFace = 1 << 0,
    kItalicFace = 1 << 1,
    kUnderlineFace = 1 << 2
};

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled = 1,
    kDrawFilledAndStroked = 2
};

enum CLineStyle
{
    kLineSolid = 0,
    kLineOnOffDash = 1
};

enum CDrawMode
{
    kCopyMode = 0,
    kAntialias = 1
};

//--------------------------------------------------------------------------------------------------
// Reference-counted base: created with one reference; forget() deletes at zero.
class CBaseObject
{
  public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    virtual void remember() { ++nbReference; }
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    long getNbReference() const { return nbReference; }

  private:
    long nbReference = 1;
};

// Keeps an object alive across a call that may release it.
class CBaseObjectGuard
{
  public:
    explicit CBaseObjectGuard(CBaseObject* obj) : obj(obj)
    {
        if (obj)
            obj->remember();
    }
    ~CBaseObjectGuard()
    {
        if (obj)
            obj->forget();
    }
    CBaseObjectGuard(const CBaseObjectGuard&) = delete;
    CBaseObjectGuard& operator=(const CBaseObjectGuard&) = delete;

  private:
    CBaseObject* obj;
};

//--------------------------------------------------------------------------------------------------
// A bundle resource: an integer id (looked up as "bmp%05d") or a file name in Resources/.
class CResourceDescription
{
  public:
    enum Type
    {
        kIntegerType,
        kStringType,
        kUnknownType
    };

    CResourceDescription() = default;
    CResourceDescription(long id) : type(kIntegerType) { u.id = id; }
    CResourceDescription(const char* name) : type(kStringType) { u.name = name; }

    Type type = kUnknownType;
    union
    {
        long id;
        const char* name;
    } u{0};
};
