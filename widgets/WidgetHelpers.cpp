// Small helpers of the widget library.
#include "WidgetHelpers.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>

namespace
{
std::atomic<TimeMillisSource> gTimeSource{nullptr};
} // namespace

void setTimeMillisSource(TimeMillisSource source)
{
    gTimeSource.store(source, std::memory_order_relaxed);
}

int64_t getTimeMillis()
{
    // The pointer is loaded once, so the null test and the call use the same function even if the
    // source is replaced in between.
    if (TimeMillisSource source = gTimeSource.load(std::memory_order_relaxed))
        return source();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // The fraction is cut off, so 1999 microseconds give 1 millisecond.
    return static_cast<int64_t>(static_cast<double>(us) / 1000.0);
}

void unionRect(CRect& r, CRect other)
{
    // An empty r is replaced, not merged, since its coordinates would otherwise stretch the
    // result.
    if (r.isEmpty())
    {
        r = other;
        return;
    }
    if (other.isEmpty())
        return;
    if (other.left < r.left)
        r.left = other.left;
    if (other.top < r.top)
        r.top = other.top;
    if (other.right > r.right)
        r.right = other.right;
    if (other.bottom > r.bottom)
        r.bottom = other.bottom;
}

namespace
{
int gPointerHides = 0; // GUI thread only

// Only while JUCE's GUI side runs: a headless process has no pointer to hide.
bool guiRunning()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}
} // namespace

void hideMousePointer()
{
    // Only the outermost hide touches the cursor. The count rises even without a running GUI, so
    // later shows still balance.
    if (gPointerHides++ == 0 && guiRunning())
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void showMousePointer()
{
    // A show without a hide is dropped; a count of -1 would make the next hide miss its zero test.
    if (gPointerHides == 0)
        return;
    if (--gPointerHides == 0 && guiRunning())
        juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

int getMousePointerHideCount()
{
    return gPointerHides;
}

CColor MakeCColor(int r, int g, int b, int a)
{
    // The casts keep the low eight bits and do not clamp: 256 becomes 0.
    return CColor{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
                  static_cast<unsigned char>(a)};
}

float Hue_2_RGB(float p, float q, float h)
{
    // One wrap each way is enough, because HSL2RGB shifts a hue in 0..1 by at most a third.
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    // The channel climbs from p to q over the first sixth, stays at q up to one half, falls back
    // by two thirds and then rests at p.
    if (6.0f * h < 1.0f)
        return p + (q - p) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return q;
    if (3.0f * h < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
    return p;
}

int HSL2RGB(float h, float s, float l)
{
    int r, g, b;
    if (s == 0.0f)
    {
        r = g = b = static_cast<int>(l * 255.0f);
    }
    else
    {
        // Hue 0, saturation 1 and lightness 0.5 give q = 1 and p = 0, so red is 255, green and
        // blue are 0, and the packed result is 255.
        const float q = l < 0.5f ? l * (1.0f + s) : (l + s) - (s * l);
        const float p = 2.0f * l - q;
        r = static_cast<int>(255.0f * Hue_2_RGB(p, q, h + 1.0f / 3.0f));
        g = static_cast<int>(255.0f * Hue_2_RGB(p, q, h));
        b = static_cast<int>(255.0f * Hue_2_RGB(p, q, h - 1.0f / 3.0f));
    }
    return (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
}
