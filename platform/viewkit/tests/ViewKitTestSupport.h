// Helpers of the view kit tests: pixels of offscreen pictures, picture files in a temporary
// resources folder, and a recording listener.
#pragma once

#include "vstgui.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace viewkit_test
{
inline CColor pixel(COffscreenContext& context, int x, int y)
{
    const juce::Colour c = context.getImage().getPixelAt(x, y);
    return CColor{c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()};
}

// The channels are compared as int, so a difference below zero does not wrap round. With tolerance
// 2, 100 matches 98 to 102 and not 103; alpha counts as well.
inline bool near(const CColor& a, const CColor& b, int tolerance = 2)
{
    auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
}

inline std::string show(const CColor& c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " +
           std::to_string(c.alpha) + ")";
}

// A folder under the system's temporary folder, deleted with the object.
class TempFolder
{
  public:
    // An unused name is picked so that folders left over or in use by another run are not touched.
    // The initializer only works out the path; the folder itself is made in the body.
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("viewkit-test", ""))
    {
        folder.createDirectory();
    }
    // The object owns the folder on disk. Do not copy it: the first copy destroyed would delete
    // the files under the other.
    ~TempFolder() { folder.deleteRecursively(); }
    const juce::File& get() const { return folder; }
    std::string path() const { return folder.getFullPathName().toStdString(); }

  private:
    juce::File folder;
};

inline juce::Image solidImage(int w, int h, juce::Colour colour)
{
    // The software type keeps the pixels in plain memory, independent of the platform's native
    // image type.
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

inline bool writeWithFormat(juce::ImageFileFormat& format, const juce::Image& image, const juce::File& file)
{
    // A juce::FileOutputStream opens an existing file at its end, so without this a second write
    // would append to the old picture.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && format.writeImageToStream(image, out);
}

inline bool writePng(const juce::Image& image, const juce::File& file)
{
    juce::PNGImageFormat png;
    return writeWithFormat(png, image, file);
}

inline bool writeJpeg(const juce::Image& image, const juce::File& file)
{
    juce::JPEGImageFormat jpeg;
    // Even at the highest quality JPEG is lossy, so compare the pixels read back with a tolerance.
    jpeg.setQuality(1.0f);
    return writeWithFormat(jpeg, image, file);
}

// An uncompressed Windows bitmap, 24 bits, bottom-up (topDown false) or top-down.
inline bool writeBmp24(const juce::Image& image, const juce::File& file, bool topDown = false)
{
    const int w = image.getWidth();
    const int h = image.getHeight();
    // Bytes per row, rounded up to a multiple of 4 as the format demands. For w = 10: (240 + 31) /
    // 32 = 8, times 4 gives 32 bytes for 30 bytes of pixels.
    const int stride = ((24 * w + 31) / 32) * 4;
    // The pixels start at 54, after a file header of 14 bytes and an info header of 40. The zero
    // fill supplies the row padding and the header fields that are not written below.
    std::vector<unsigned char> data(54 + static_cast<size_t>(stride * h), 0);
    // Writes the low byte first, whatever the machine's byte order: put(10, 54, 4) stores 54, 0,
    // 0, 0.
    auto put = [&data](size_t at, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put(2, static_cast<unsigned>(data.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<unsigned>(w), 4);
    // A negative height marks the rows as top-down. The cast keeps its two's complement bits, so
    // -2 is stored as FE FF FF FF.
    put(22, static_cast<unsigned>(topDown ? -h : h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
    {
        // With h = 3 and bottom-up rows, picture row 0 lands in file row 2.
        const int row = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            const size_t p = 54 + static_cast<size_t>(row * stride + x * 3);
            // Bitmap pixels are stored blue, green, red; the alpha is dropped.
            data[p] = c.getBlue();
            data[p + 1] = c.getGreen();
            data[p + 2] = c.getRed();
        }
    }
    return file.replaceWithData(data.data(), data.size());
}

struct RecordingListener : public CControlListener
{
    // Tag and value are copied during the report, so later changes to the control do not alter the
    // record. The pointer is not owned and may outlive its control.
    struct Call
    {
        CControl* control;
        long tag;
        float value;
    };
    std::vector<Call> calls;
    int begins = 0;
    int ends = 0;

    void valueChanged(CControl* control) override { calls.push_back({control, control->getTag(), control->getValue()}); }
    void controlBeginEdit(CControl*) override { ++begins; }
    void controlEndEdit(CControl*) override { ++ends; }
};

// A view that records the mouse and draws itself in one colour.
class ProbeView : public CView
{
  public:
    // The answer applies to presses only; moves, releases and the wheel are taken in any case.
    ProbeView(const CRect& size, CColor colour, CMouseEventResult answer = kMouseEventHandled)
        : CView(size), colour(colour), answer(answer)
    {
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        // Recorded before answering, so a view that declines still shows that it was asked.
        downs.push_back(where);
        lastButtons = buttons;
        return answer;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        ups.push_back(where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        moves.push_back(where);
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        wheel += distance;
        return true;
    }

    CColor colour;
    CMouseEventResult answer;
    std::vector<CPoint> downs, ups, moves;
    long lastButtons = 0;
    float wheel = 0.f;
    int draws = 0;
};
} // namespace viewkit_test
