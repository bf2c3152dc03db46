// Host view kit bitmaps: resource lookup in the bundle, decoding, colour keys and drawing.
#include "cbitmap.h"

#include "cdrawcontext.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// Finds a bitmap resource on disk, decodes it to an ARGB image and draws it through a
// CDrawContext. The folder comes from an override, then an environment variable, then the location
// of the shared object; a numeric id or a name selects the file in it. Loading happens in the
// constructor, and a failure leaves an invalid image with size 0 that draws nothing. The decoded
// image is kept untouched: opaque and colour-keyed versions are separate copies, built when a draw
// first needs them.
constexpr const char* kExtensions[] = {".png", ".bmp", ".jpg", ".pict"};

std::mutex& folderLock()
{
    // Created on first use, so it is ready even if a static initialiser elsewhere asks for a
    // bitmap.
    static std::mutex lock;
    return lock;
}

std::string& folderOverride()
{
    static std::string folder;
    return folder;
}

std::string defaultResourceFolder()
{
    if (const char* env = std::getenv("QUORX_RESOURCE_DIR"))
        if (*env != 0)
            return env;
    // The shared object (or program) this code is linked into: <bundle>/<stem>.so -> <bundle>/Resources.
    Dl_info info{};
    // Passing this function's own address makes dladdr name the module that contains this code,
    // not the host program that loaded it.
    if (dladdr(reinterpret_cast<const void*>(&defaultResourceFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The name may be relative, so it is resolved against the working directory; an absolute one
    // is kept. /x/Foo.vst/Foo.so gives /x/Foo.vst/Resources.
    const juce::File object = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(info.dli_fname));
    return object.getParentDirectory().getChildFile("Resources").getFullPathName().toStdString();
}

// Goes from the highest byte down: bytes 36 04 (hex) become 0x04, then 0x0436, which is 1078.
// There is no bounds check here, so callers must have checked the size.
uint32_t readLE(const juce::MemoryBlock& data, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
    return v;
}

// Uncompressed Windows bitmaps: 8-bit palette, 24-bit and 32-bit (whose fourth byte is not taken
// as alpha: the format's writers leave it 0).
juce::Image decodeBmp(const juce::File& file)
{
    juce::MemoryBlock data;
    // 54 bytes are the 14-byte file header plus the smallest accepted info header of 40, which
    // covers every fixed field read below.
    if (!file.loadFileAsData(data) || data.getSize() < 54 || data[0] != 'B' || data[1] != 'M')
        return {};
    const size_t pixelsAt = readLE(data, 10, 4);
    const uint32_t headerSize = readLE(data, 14, 4);
    if (headerSize < 40 || 14 + static_cast<size_t>(headerSize) > data.getSize())
        return {};
    const int32_t width = static_cast<int32_t>(readLE(data, 18, 4));
    const int32_t rawHeight = static_cast<int32_t>(readLE(data, 22, 4));
    const uint32_t bpp = readLE(data, 28, 2);
    const uint32_t compression = readLE(data, 30, 4);
    uint32_t paletteCount = readLE(data, 46, 4);
    // A positive height means the rows are stored from the bottom up, a negative one from the top
    // down.
    const bool bottomUp = rawHeight > 0;
    const int32_t height = bottomUp ? rawHeight : -rawHeight;
    // The upper limit also keeps the size sum below small: at most 65536 bytes per row times 16384
    // rows.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return {};
    if (!(compression == 0 || (compression == 3 && bpp == 32)) || !(bpp == 8 || bpp == 24 || bpp == 32))
        return {};
    // Rows are padded to a multiple of 4 bytes. At 24 bits and width 5, (120 + 31) / 32 is 4, so
    // 16 bytes hold 15 bytes of pixels.
    const size_t stride = ((static_cast<size_t>(bpp) * static_cast<size_t>(width) + 31) / 32) * 4;
    // This check is what keeps the pixel reads in the loop inside the data.
    if (pixelsAt + stride * static_cast<size_t>(height) > data.getSize())
        return {};
    const size_t paletteAt = 14 + headerSize;
    if (bpp == 8)
    {
        // A count of 0 stands for the full 256 entries, and larger counts are cut to what an 8-bit
        // index can reach.
        if (paletteCount == 0 || paletteCount > 256)
            paletteCount = 256;
        if (paletteAt + paletteCount * 4 > data.getSize())
            return {};
    }
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
    for (int32_t row = 0; row < height; ++row)
    {
        // With 3 rows stored bottom-up, output row 0 reads stored row 2.
        const size_t rowAt = pixelsAt + stride * static_cast<size_t>(bottomUp ? height - 1 - row : row);
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t r = 0, g = 0, b = 0;
            if (bpp == 8)
            {
                const uint32_t index = static_cast<uint8_t>(data[rowAt + static_cast<size_t>(x)]);
                // An index beyond a short palette stays black instead of reading past the table.
                if (index < paletteCount)
                {
                    // Palette entries are 4 bytes in the order blue, green, red; the fourth is
                    // ignored.
                    const size_t p = paletteAt + index * 4;
                    b = static_cast<uint8_t>(data[p]);
                    g = static_cast<uint8_t>(data[p + 1]);
                    r = static_cast<uint8_t>(data[p + 2]);
                }
            }
            else
            {
                const size_t p = rowAt + static_cast<size_t>(x) * (bpp / 8);
                b = static_cast<uint8_t>(data[p]);
                g = static_cast<uint8_t>(data[p + 1]);
                r = static_cast<uint8_t>(data[p + 2]);
            }
            out.setPixelColour(x, row, juce::Colour(r, g, b));
        }
    }
    return image;
}

juce::Image decodeFile(const std::string& path)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    // The extension picks the decoder, in any letter case; one not listed leaves the image
    // invalid.
    const juce::String ext = file.getFileExtension().toLowerCase();
    juce::Image image;
    if (ext == ".png" || ext == ".jpg")
        image = juce::ImageFileFormat::loadFrom(file);
    else if (ext == ".bmp")
        image = decodeBmp(file);
    // ".pict" (QuickDraw pictures) is not decoded: such a resource stays unloaded.
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat(juce::Image::ARGB);
    // The result is either invalid or ARGB, so the per-pixel alpha changes made later have a
    // channel to write to.
    return image;
}
} // namespace

CBitmap::CBitmap(const CResourceDescription& desc) : resourceDesc(desc)
{
    loadFromResource();
}

CBitmap::CBitmap(CFrame& frame, CCoord width, CCoord height)
{
    // The new image is cleared, so it starts fully transparent; a size of 0 or less leaves the
    // bitmap unloaded.
    if (width > 0 && height > 0)
        image = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

CBitmap::CBitmap(const juce::Image& source)
{
    if (source.isValid())
        image = source.convertedToFormat(juce::Image::ARGB);
}

CBitmap::CBitmap() = default;

CBitmap::~CBitmap() = default;

void CBitmap::setResourceFolder(const char* path)
{
    const std::lock_guard<std::mutex> guard(folderLock());
    // Null or an empty path removes the override. Bitmaps already loaded are not reloaded.
    folderOverride() = path != nullptr ? path : "";
}

std::string CBitmap::getResourceFolder()
{
    {
        // The lock covers the test and the copy of the string, and is released before the default
        // folder is worked out.
        const std::lock_guard<std::mutex> guard(folderLock());
        if (!folderOverride().empty())
            return folderOverride();
    }
    return defaultResourceFolder();
}

std::string CBitmap::findResourceFile(long id)
{
    const std::string folder = getResourceFolder();
    if (folder.empty())
        return {};
    char name[32];
    // Ids are padded to five digits: 128 gives bmp00128.
    std::snprintf(name, sizeof(name), "bmp%05ld", id);
    // The first existing file wins, so a .png hides a .bmp with the same id.
    for (const char* ext : kExtensions)
    {
        const std::string path = folder + "/" + name + ext;
        if (juce::File(juce::String::fromUTF8(path.c_str())).existsAsFile())
            return path;
    }
    return {};
}

void CBitmap::loadFromResource()
{
    std::string path;
    if (resourceDesc.type == CResourceDescription::kIntegerType)
        path = findResourceFile(resourceDesc.u.id);
    else if (resourceDesc.type == CResourceDescription::kStringType && resourceDesc.u.name != nullptr)
    {
        const std::string folder = getResourceFolder();
        const std::string candidate = folder + "/" + resourceDesc.u.name;
        // A named resource must carry its own extension. The folder test matters because an empty
        // folder would turn the candidate into a path at the file system root.
        if (!folder.empty() && juce::File(juce::String::fromUTF8(candidate.c_str())).existsAsFile())
            path = candidate;
    }
    if (!path.empty())
        image = decodeFile(path);
}

CCoord CBitmap::getWidth() const
{
    return image.isValid() ? image.getWidth() : 0;
}

CCoord CBitmap::getHeight() const
{
    return image.isValid() ? image.getHeight() : 0;
}

bool CBitmap::isLoaded() const
{
    return image.isValid();
}

void CBitmap::setTransparentColor(const CColor color)
{
    // The cached keyed image needs no reset here: keyedImage compares the colour it was built for.
    transparentColor = color;
    transparencyEnabled = true;
}

void CBitmap::setNoAlpha(bool state)
{
    // The keyed copy is made from drawableImage, whose result depends on this flag, so it has to
    // be rebuilt. The opaque copy depends on the image alone and stays.
    if (state != noAlpha)
        keyedValid = false;
    noAlpha = state;
}

const juce::Image& CBitmap::drawableImage()
{
    if (!noAlpha || !image.isValid())
        return image;
    if (!opaqueImage.isValid())
    {
        // A real copy is needed because juce::Image objects share their pixels when assigned;
        // writing through a plain assignment would destroy the original alpha.
        opaqueImage = image.createCopy();
        juce::Image::BitmapData px(opaqueImage, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                px.setPixelColour(x, y, px.getPixelColour(x, y).withAlpha(static_cast<juce::uint8>(255)));
    }
    return opaqueImage;
}

const juce::Image& CBitmap::keyedImage()
{
    const juce::Image& source = drawableImage();
    if (!source.isValid())
        return source;
    // Only red, green and blue count, here and in the pixel test; the key's alpha plays no part.
    const bool sameKey = keyedFor.red == transparentColor.red && keyedFor.green == transparentColor.green &&
                         keyedFor.blue == transparentColor.blue;
    if (!keyedValid || !sameKey)
    {
        keyed = source.createCopy();
        juce::Image::BitmapData px(keyed, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
            {
                // The match is exact, so slightly different shades, such as smoothed edges, stay
                // visible.
                const juce::Colour c = px.getPixelColour(x, y);
                if (c.getRed() == transparentColor.red && c.getGreen() == transparentColor.green &&
                    c.getBlue() == transparentColor.blue)
                    px.setPixelColour(x, y, juce::Colours::transparentBlack);
            }
        keyedFor = transparentColor;
        keyedValid = true;
    }
    return keyed;
}

void CBitmap::drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, const juce::Image& source,
                        float opacity)
{
    if (context == nullptr || !source.isValid())
        return;
    context->drawImage(source, rect, offset, opacity);
}

void CBitmap::draw(CDrawContext* context, CRect& rect, const CPoint& offset)
{
    drawImage(context, rect, offset, drawableImage(), 1.0f);
}

void CBitmap::drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset)
{
    // Without a key colour the image's own alpha still applies, unless setNoAlpha made it opaque.
    drawImage(context, rect, offset, transparencyEnabled ? keyedImage() : drawableImage(), 1.0f);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha)
{
    // Scales 0 to 255 onto 0 to 1: an alpha of 128 draws at about 0.502 opacity.
    drawImage(context, rect, offset, drawableImage(), alpha / 255.0f);
}
