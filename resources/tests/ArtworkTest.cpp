// The artwork generator: a sound table, reproducible bytes, pictures of the sizes their rows give,
// the keying rule, and both bundles holding the pictures.
#include "Artwork.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder (not its subfolders) with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readBytes(entry.path());
    return files;
}

std::set<std::string> tableFileNames()
{
    std::set<std::string> names;
    for (const auto& p : Artwork::pictures())
        names.insert(Artwork::fileName(p.id));
    return names;
}

fs::path freshFolder(const std::string& name)
{
    const auto folder = quorxtest::TestDataRoot::path() / name;
    fs::remove_all(folder);
    return folder;
}

// Runs the generator as the build does; environment is a prefix for env(1).
int runGenerator(const std::string& environment, const std::vector<fs::path>& folders)
{
    std::string command = "env " + environment + " '" QUORX_ARTWORK_GEN "' '" QUORX_ARTWORK_FONT_DIR "'";
    for (const auto& folder : folders)
        command += " '" + folder.string() + "'";
    command += " >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const Artwork::Fonts& fonts()
{
    static const Artwork::Fonts loaded = []
    {
        Artwork::Fonts f;
        std::string error;
        if (!f.load(juce::File(QUORX_ARTWORK_FONT_DIR), error))
            ADD_FAILURE() << error;
        return f;
    }();
    return loaded;
}

// Width and height of a PNG from its header, and its colour type (2 = RGB, 6 = RGBA).
struct PngHeader
{
    int width = 0, height = 0, colourType = -1;
};

PngHeader pngHeader(const std::string& bytes)
{
    PngHeader h;
    if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return h;
    auto be32 = [&](size_t at)
    {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | (unsigned char)bytes[at + i];
        return v;
    };
    h.width = be32(16);
    h.height = be32(20);
    h.colourType = (unsigned char)bytes[25];
    return h;
}

bool near(juce::Colour a, juce::Colour b)
{
    auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue()) && a.getAlpha() == b.getAlpha();
}

juce::Rectangle<int> frameArea(const Artwork::Picture& p, int frame)
{
    if (p.strip == Artwork::Strip::vertical)
        return {0, frame * p.height, p.width, p.height};
    if (p.strip == Artwork::Strip::horizontal)
        return {frame * p.width, 0, p.width, p.height};
    return {0, 0, p.width, p.height};
}
} // namespace

TEST(ArtworkTable, RowsAreSound)
{
    ASSERT_GT(Artwork::pictures().size, 0u);
    std::set<int> ids;
    for (const auto& p : Artwork::pictures())
    {
        SCOPED_TRACE(p.id);
        EXPECT_TRUE(ids.insert(p.id).second) << "id twice in the table";
        EXPECT_GE(p.id, 0);
        EXPECT_LE(p.id, 99999) << "the resource name has five digits";
        EXPECT_GT(p.width, 0);
        EXPECT_GT(p.height, 0);
        EXPECT_GE(p.frames, 1);
        if (p.strip == Artwork::Strip::single)
        {
            EXPECT_EQ(p.frames, 1);
        }
        EXPECT_NE(p.draw, nullptr);
        EXPECT_TRUE(p.what != nullptr && *p.what != '\0');
        EXPECT_EQ(Artwork::findPicture(p.id), &p);
    }
    EXPECT_EQ(Artwork::findPicture(-1), nullptr);
}

TEST(ArtworkTable, NamesAndKeys)
{
    EXPECT_EQ(Artwork::fileName(198), "bmp00198.png");
    EXPECT_EQ(Artwork::fileName(7), "bmp00007.png");
    EXPECT_EQ(Artwork::fileName(99102), "bmp99102.png");
    EXPECT_EQ(Artwork::keyColour(Artwork::Key::magenta), juce::Colour(255, 0, 255));
    EXPECT_EQ(Artwork::keyColour(Artwork::Key::green), juce::Colour(0, 255, 0));

    // The ribbon's handle is the one picture keyed green; its widget draws it 13 x 14.
    const auto* handle = Artwork::findPicture(198);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->key, Artwork::Key::green);
    EXPECT_EQ(handle->width, 13);
    EXPECT_EQ(handle->height, 14);
    EXPECT_EQ(handle->frames, 1);
}

// The build's outputs are read from the table's source text: they must name every row.
TEST(ArtworkTable, BuildListsEveryPicture)
{
    const auto listed = splitList(QUORX_ARTWORK_FILES);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), tableFileNames());
    EXPECT_EQ(listed.size(), tableFileNames().size());
}

TEST(ArtworkFonts, FixedFacesFromFiles)
{
    EXPECT_EQ(fonts().regular(12.0f).getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ(fonts().bold(12.0f).getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ(fonts().bold(12.0f).getTypefacePtr()->getStyle(), "Bold");
    EXPECT_FLOAT_EQ(fonts().regular(17.0f).getHeight(), 17.0f);

    Artwork::Fonts none;
    std::string error;
    EXPECT_FALSE(
        none.load(juce::File(quorxtest::TestDataRoot::path().string()).getChildFile("no-fonts"), error));
    EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;
}

// Two runs, the second without a display, with another home and no font configuration, give
// the same files byte for byte: nothing in the output depends on time, machine state or lookup.
TEST(ArtworkGenerator, RunsAreByteIdentical)
{
    const auto first = freshFolder("artwork-first");
    const auto second = freshFolder("artwork-second");
    const auto home = freshFolder("artwork-home");
    fs::create_directories(home);
    ASSERT_EQ(runGenerator("", {first}), 0);
    ASSERT_EQ(runGenerator("-u DISPLAY -u XDG_DATA_HOME HOME='" + home.string() +
                               "' FONTCONFIG_FILE=/dev/null LC_ALL=C TZ=Pacific/Kiritimati",
                           {second}),
              0);

    const auto a = filesIn(first);
    const auto b = filesIn(second);
    std::set<std::string> names;
    for (const auto& [name, bytes] : a)
        names.insert(name);
    EXPECT_EQ(names, tableFileNames());
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a)
    {
        ASSERT_EQ(b.count(name), 1u) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between two runs";
    }
}

// Each file has its row's size (frames stacked as the strip says), is opaque RGB, and every
// frame has something drawn; a keyed picture shows its key somewhere.
TEST(ArtworkGenerator, PicturesMatchTheirRows)
{
    const auto folder = freshFolder("artwork-rows");
    ASSERT_EQ(runGenerator("", {folder}), 0);
    for (const auto& p : Artwork::pictures())
    {
        SCOPED_TRACE(Artwork::fileName(p.id));
        const auto bytes = readBytes(folder / Artwork::fileName(p.id));
        const auto header = pngHeader(bytes);
        const int across = p.strip == Artwork::Strip::horizontal ? p.frames : 1;
        const int down = p.strip == Artwork::Strip::vertical ? p.frames : 1;
        EXPECT_EQ(header.width, p.width * across);
        EXPECT_EQ(header.height, p.height * down);
        EXPECT_EQ(header.colourType, 2) << "pictures are opaque RGB; transparency is a colour key";

        const auto image = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
        ASSERT_TRUE(image.isValid());
        const auto key = Artwork::keyColour(p.key);
        bool keySeen = false;
        for (int frame = 0; frame < p.frames; ++frame)
        {
            const auto area = frameArea(p, frame);
            const auto empty = p.key == Artwork::Key::none ? juce::Colours::black : key;
            bool drawn = false;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto c = image.getPixelAt(x, y);
                    drawn = drawn || c != empty;
                    keySeen = keySeen || c == key;
                }
            EXPECT_TRUE(drawn) << "frame " << frame << " is empty";
        }
        if (p.key != Artwork::Key::none)
        {
            EXPECT_TRUE(keySeen) << "a keyed picture with no transparent pixel";
        }
    }
}

// What was removed from the table does not linger; other files stay.
TEST(ArtworkGenerator, RemovesStalePicturesOnly)
{
    const auto folder = freshFolder("artwork-stale");
    fs::create_directories(folder / "factory");
    int unused = 99999;
    while (Artwork::findPicture(unused) != nullptr)
        --unused;
    const std::vector<std::string> kept = {"bmp1.png", "notes.png", "bmp00198.bmp", "factory/P0"};
    for (const auto& name : kept)
        std::ofstream(folder / name) << "x";
    std::ofstream(folder / Artwork::fileName(unused)) << "x";

    ASSERT_EQ(runGenerator("", {folder}), 0);
    EXPECT_FALSE(fs::exists(folder / Artwork::fileName(unused)));
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (const auto& name : tableFileNames())
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

TEST(ArtworkGenerator, FailsWithoutItsFonts)
{
    const auto folder = freshFolder("artwork-nofonts");
    const std::string command =
        "'" QUORX_ARTWORK_GEN "' '" + (folder / "none").string() + "' '" + folder.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_FALSE(fs::exists(folder / Artwork::fileName(198)));
}

// The keying rule, on a picture of the test's own: less than half covered is key, the rest is
// drawn at full colour (no fringe), and a drawn key colour is moved off the key.
namespace
{
void drawKeyProbe(juce::Graphics& g, const Artwork::Cell&)
{
    g.setColour(juce::Colour(255, 0, 255));
    g.fillRect(0, 0, 2, 2);
    g.setColour(juce::Colour(0, 255, 0));
    g.fillRect(2, 0, 2, 2);
    // Full channels only, so premultiplying and back is exact.
    g.setColour(juce::Colour(0, 0, 255));
    g.fillRect(juce::Rectangle<float>(4.6f, 0.0f, 3.0f, 2.0f));
    g.setColour(juce::Colour(0, 0, 255).withAlpha(0.25f));
    g.fillRect(8, 0, 1, 2);
    g.setColour(juce::Colour(0, 0, 255).withAlpha(0.75f));
    g.fillRect(9, 0, 1, 2);
}
} // namespace

TEST(ArtworkRender, KeyingRule)
{
    // Columns: 0-1 drawn magenta, 2-3 drawn green, 4 covered 40 %, 5-6 fully, 7 60 %,
    // 8 at alpha 25 %, 9 at alpha 75 %, 10-11 untouched.
    const juce::Colour blue(0, 0, 255);
    struct Case
    {
        const char* what;
        Artwork::Key key;
        juce::Colour column[12];
    };
    const juce::Colour m(255, 0, 255), g(0, 255, 0), m1(254, 0, 255), g1(0, 254, 0), k(0, 0, 0);
    const Case cases[] = {
        {"magenta key", Artwork::Key::magenta, {m1, m1, g, g, m, blue, blue, blue, m, blue, m, m}},
        {"green key", Artwork::Key::green, {m, m, g1, g1, g, blue, blue, blue, g, blue, g, g}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Artwork::Picture probe{1, 12, 2, 1, Artwork::Strip::single, c.key, drawKeyProbe, "probe"};
        const auto image = Artwork::render(probe, fonts());
        ASSERT_EQ(image.getFormat(), juce::Image::RGB);
        ASSERT_EQ(image.getWidth(), 12);
        const auto key = Artwork::keyColour(c.key);
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 2; ++y)
            {
                const auto pixel = image.getPixelAt(x, y);
                // The key is matched exactly by the view kit; JUCE's blending of a partly covered
                // pixel may round its colour by a step or two.
                if (c.column[x] == key)
                    EXPECT_EQ(pixel, key) << "column " << x;
                else
                    EXPECT_TRUE(pixel != key && near(pixel, c.column[x])) << "column " << x;
            }
    }

    // Unkeyed: what is left transparent is black, partial cover is blended over black.
    const Artwork::Picture plain{1,      12, 2, 1, Artwork::Strip::single, Artwork::Key::none, drawKeyProbe,
                                 "probe"};
    const auto image = Artwork::render(plain, fonts());
    EXPECT_EQ(image.getPixelAt(0, 0), m);
    EXPECT_EQ(image.getPixelAt(5, 0), blue);
    EXPECT_EQ(image.getPixelAt(11, 1), k);
    EXPECT_TRUE(near(image.getPixelAt(9, 0), juce::Colour(0, 0, 191)));
}

// Frames of a strip are drawn each in its own cell, clipped to it, with the frame index given.
namespace
{
void drawFrameProbe(juce::Graphics& g, const Artwork::Cell& cell)
{
    // Overdraws on purpose: the clip must keep each frame inside its cell.
    g.setColour(juce::Colour((juce::uint8)(10 + 40 * cell.frame), 20, 30));
    g.fillRect(-5, -5, cell.width + 10, cell.height + 10);
    EXPECT_EQ(cell.frames, 3);
}
} // namespace

TEST(ArtworkRender, StripFrames)
{
    for (auto strip : {Artwork::Strip::vertical, Artwork::Strip::horizontal})
    {
        const Artwork::Picture probe{1, 4, 3, 3, strip, Artwork::Key::magenta, drawFrameProbe, "probe"};
        const auto image = Artwork::render(probe, fonts());
        const bool vertical = strip == Artwork::Strip::vertical;
        ASSERT_EQ(image.getWidth(), vertical ? 4 : 12);
        ASSERT_EQ(image.getHeight(), vertical ? 9 : 3);
        for (int frame = 0; frame < 3; ++frame)
        {
            const auto area = frameArea(probe, frame);
            const juce::Colour expected((juce::uint8)(10 + 40 * frame), 20, 30);
            EXPECT_EQ(image.getPixelAt(area.getX(), area.getY()), expected) << frame;
            EXPECT_EQ(image.getPixelAt(area.getRight() - 1, area.getBottom() - 1), expected) << frame;
        }
    }
}

// `cmake --build` leaves both bundles with exactly the pictures a fresh run draws.
TEST(ArtworkGenerator, BundlesHoldThePictures)
{
    const auto fresh = freshFolder("artwork-fresh");
    ASSERT_EQ(runGenerator("", {fresh}), 0);
    const auto expected = filesIn(fresh);
    const auto bundles = splitList(QUORX_ARTWORK_BUNDLE_FOLDERS);
    ASSERT_EQ(bundles.size(), 2u);
    for (const auto& folder : bundles)
    {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(folder));
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(readBytes(fs::path(folder) / name) == bytes) << name;
    }
}
