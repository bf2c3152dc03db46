// QrTrap: frame n of the door strip for position n, the shadow under it for positions 2 to 5.
#include "QrTrap.h"

#include "BitmapManager.h"
#include "cbitmap.h"

#include <algorithm>

namespace
{
struct ShadowBand
{
    int top, bottom;
};
// The shadow's vertical extent at positions 2 to 5; horizontally it spans 6..260.
constexpr ShadowBand kShadows[] = {{143, 166}, {95, 125}, {50, 67}, {29, 39}};
constexpr int kShadowLeft = 6;
constexpr int kShadowRight = 260;
// These two bounds and the length of kShadows belong together: the table is indexed by position
// minus kFirstShadowed and needs one band for each position from first to last.
constexpr int kFirstShadowed = 2;
constexpr int kLastShadowed = 5;
} // namespace

QrTrap::QrTrap()
    : door(BitmapManager::getBitmap(kDoorId)), shadow(BitmapManager::getTransparentBitmap(kShadowId))
{
    setBounds(0, 0, kWidth, kHeight);
}

// Only the keyed copy is released here, since it is the one bitmap this class creates itself with
// new.
QrTrap::~QrTrap()
{
    if (keyedShadow != nullptr)
        keyedShadow->forget();
}

// Returns the bitmap to blend, possibly null. A shadow without a transparent colour or a valid
// image is used directly; otherwise a copy with that colour cleared is built on first use and
// kept.
CBitmap* QrTrap::shadowToBlend()
{
    if (shadow == nullptr || !shadow->isTransparencyEnabled() || !shadow->getImage().isValid())
        return shadow;
    if (keyedShadow == nullptr)
    {
        // A juce::Image shares its pixels when copied, so without createCopy() the loop would
        // write into the shadow bitmap's own image.
        juce::Image image = shadow->getImage().createCopy();
        const CColor key = shadow->getTransparentColor();
        juce::Image::BitmapData px(image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
            {
                const juce::Colour c = px.getPixelColour(x, y);
                if (c.getRed() == key.red && c.getGreen() == key.green && c.getBlue() == key.blue)
                    px.setPixelColour(x, y, juce::Colours::transparentBlack);
            }
        keyedShadow = new CBitmap(image);
    }
    return keyedShadow;
}

void QrTrap::setTrapPos(int newPosition)
{
    // Clamping keeps the frame offset in paint() within the strip.
    position = std::clamp(newPosition, 0, kPositions - 1);
    repaint();
}

// Positions without a shadow give an empty rectangle, which paint() takes as the sign to skip it.
CRect QrTrap::shadowRect(int at)
{
    if (at < kFirstShadowed || at > kLastShadowed)
        return CRect(0, 0, 0, 0);
    const ShadowBand& b = kShadows[at - kFirstShadowed];
    return CRect(kShadowLeft, b.top, kShadowRight, b.bottom);
}

// The shadow goes first so that the door is drawn over it.
void QrTrap::paint(CDrawContext* context, int atX, int atY)
{
    CRect band = shadowRect(position);
    if (!band.isEmpty())
    {
        if (CBitmap* drawn = shadowToBlend())
        {
            band.offset(atX, atY);
            drawn->drawAlphaBlend(context, band, CPoint(0, 0), kShadowAlpha);
        }
    }
    if (door != nullptr)
    {
        CRect r(atX, atY, atX + kWidth, atY + kHeight);
        // Frames are stacked vertically, so position 3 starts 3 * kHeight down the strip.
        door->drawTransparent(context, r, CPoint(0, position * kHeight));
    }
}
