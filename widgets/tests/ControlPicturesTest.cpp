// The controls with the pictures the artwork generator draws, rendered headless: one sheet of
// sliders, knobs, switches, a kick button and a pop-up in several states written as a PNG, and
// the frames on screen checked against the values.
#include "AControlPopup.h"
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "Artwork.h"
#include "ControlTestSupport.h"
#include "PicturesControls.h"
#include "TestWidgets.h"
#include "cbitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace controltest;

namespace
{
// Shared by the editor and the reference image in showsFrame: transparent pixels let it through,
// so both must use the same colour or every comparison would fail.
const CColor kBack{43, 44, 48, 255};

// The generator's pictures as the view kit's bitmaps, one per id.
class Pictures
{
  public:
    // A constructor cannot fail a test, so the outcome is kept in loaded and each test asserts it
    // before asking for a picture, since rendering needs the fonts.
    Pictures()
    {
        std::string error;
        loaded = fonts.load(juce::File(QUORX_ARTWORK_FONT_DIR), error);
    }
    // Gives up the reference each bitmap was created with; styles that use the pictures must
    // therefore not outlive this object.
    ~Pictures()
    {
        for (auto& entry : bitmaps)
            entry.second->forget();
    }
    // Renders a picture on first request and returns the same bitmap afterwards, still owned here.
    // An id the generator does not know gives null and is not stored.
    CBitmap* get(int id)
    {
        auto it = bitmaps.find(id);
        if (it != bitmaps.end())
            return it->second;
        const Artwork::Picture* p = Artwork::findPicture(id);
        if (p == nullptr)
            return nullptr;
        auto* bitmap = new CBitmap(Artwork::render(*p, fonts));
        bitmaps[id] = bitmap;
        return bitmap;
    }
    bool loaded = false;

  private:
    Artwork::Fonts fonts;
    std::map<int, CBitmap*> bitmaps;
};

// Whether the screen at (x, y) holds what frame of strip looks like over the background.
::testing::AssertionResult showsFrame(COffscreenContext& screen, int x, int y, int w, int h, CBitmap* strip,
                                      int frame, bool transparent)
{
    // The expected look is drawn through the same kind of context as the screen, so blending and
    // rounding are equal and the pixels can be compared exactly.
    COffscreenContext reference(nullptr, w, h, kBack);
    CRect r(0, 0, w, h);
    // Frames lie below one another in the strip, so frame 2 of an 18 pixel high strip starts at y
    // 36.
    if (transparent)
        strip->drawTransparent(&reference, r, CPoint(0, frame * h));
    else
        strip->draw(&reference, r, CPoint(0, frame * h));
    // Counts all differing pixels instead of stopping at the first, so that a failure tells a
    // slight difference from a wrong frame.
    int differing = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            differing +=
                widgettest::pixelAt(screen, x + px, y + py) == widgettest::pixelAt(reference, px, py) ? 0 : 1;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from frame " << frame;
}

// The pointer's edges are blended with what lies under them, so a pixel passes when all three
// channels are above 200 and need not be pure white.
bool whiteish(const juce::Colour& c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}
} // namespace

// Every knob frame points where its value lies: forwards in 300 to 302, backwards in the small
// knobs and the about window's knobs.
TEST(ControlPictures, KnobFramesPointAtTheirValues)
{
    Pictures pictures;
    ASSERT_TRUE(pictures.loaded);
    // Centre and radius are in pixels within one frame; the radius is where the pointer is looked
    // for, short of the knob's edge.
    struct Case
    {
        int id;
        float cx, cy, radius;
        bool backwards;
    };
    const Case cases[] = {{300, 13, 13, 7, false},   {301, 13, 13, 7, false},   {302, 13, 13, 7, false},
                          {220, 10.5f, 11, 5, true}, {222, 10.5f, 11, 5, true}, {226, 10.5f, 11, 5, true},
                          {228, 10.5f, 11, 5, true}, {230, 10.5f, 11, 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const Artwork::Picture* p = Artwork::findPicture(c.id);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->frames, 64);
        const juce::Image image = pictures.get(c.id)->getImage();
        // Every third frame is enough, and since 63 is a multiple of 3 both ends of the strip are
        // among the 22 that are tested.
        for (int frame = 0; frame < 64; frame += 3)
        {
            float v = (float)frame / 63.0f;
            // In a backwards strip the first frame shows the highest value: frame 0 gives 1 and
            // frame 63 gives 0.
            if (c.backwards)
                v = 1.0f - v;
            const float t = Artwork::Controls::pointerAngle(v);
            auto at = [&](float angle)
            {
                // Angle 0 points straight down and growing angles turn clockwise on screen. For
                // picture 300 angle 0 lands on (13, 20), a quarter turn on (6, 13).
                const int px = (int)std::floor(c.cx - c.radius * std::sin(angle));
                const int py = (int)std::floor(c.cy + c.radius * std::cos(angle));
                return image.getPixelAt(px, frame * p->height + py);
            };
            EXPECT_TRUE(whiteish(at(t))) << "frame " << frame << ": no pointer at its value";
            // Half a turn further on must be dark, otherwise a frame that is bright all over would
            // pass the check above.
            EXPECT_FALSE(whiteish(at(t + 3.14159f))) << "frame " << frame << ": pointer on the far side";
        }
    }
    // The drawn range must have the same ends as the knob style's own angles, or the pictures
    // would point elsewhere than the control assumes.
    EXPECT_FLOAT_EQ(Artwork::Controls::pointerAngle(0.0f), AKnobStyle::kStartAngle);
    EXPECT_FLOAT_EQ(Artwork::Controls::pointerAngle(1.0f), AKnobStyle::kEndAngle);
}

// The switch strips hold one frame per position, and the disabled frame where a style uses one;
// the frames of a strip differ from each other.
TEST(ControlPictures, SwitchStripsHaveTheirFrames)
{
    Pictures pictures;
    ASSERT_TRUE(pictures.loaded);
    struct Case
    {
        int id, width, height, frames;
    };
    const Case cases[] = {{357, 17, 37, 2}, {350, 18, 18, 2}, {362, 19, 19, 2}, {359, 17, 37, 3},
                          {364, 17, 18, 5}, {366, 18, 18, 3}, {503, 23, 9, 2},  {504, 23, 9, 2},
                          {505, 19, 9, 2},  {506, 42, 17, 2}, {353, 26, 58, 2}, {354, 26, 58, 2},
                          {355, 22, 58, 2}, {507, 19, 9, 2},  {349, 69, 27, 2}, {352, 69, 27, 3},
                          {368, 17, 37, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const Artwork::Picture* p = Artwork::findPicture(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->frames, c.frames);
        const juce::Image image = pictures.get(c.id)->getImage();
        // Compares each pair once, ten pairs for a strip of five frames; the pixel loops stop as
        // soon as one difference is found.
        for (int a = 0; a < c.frames; ++a)
            for (int b = a + 1; b < c.frames; ++b)
            {
                bool differ = false;
                for (int y = 0; y < c.height && !differ; ++y)
                    for (int x = 0; x < c.width && !differ; ++x)
                        differ =
                            image.getPixelAt(x, a * c.height + y) != image.getPixelAt(x, b * c.height + y);
                EXPECT_TRUE(differ) << "frames " << a << " and " << b << " look alike";
            }
    }
}

// One sheet of every control in several states; the frames shown are those of the values.
TEST(ControlPictures, SheetShowsTheFramesOfTheValues)
{
    // Declared first and so destroyed last: the styles and the editor below use its bitmaps until
    // they are gone.
    Pictures pictures;
    ASSERT_TRUE(pictures.loaded);
    Editor editor(kBack);
    editor.bridge.popupOnClick = true;
    RecordingInstrument& values = editor.instrument;
    // Name and text for parameters 100 and 101, the pair that the knob with the pop-up is built on
    // further down.
    values.names[100] = "Cutoff";
    values.texts[100] = "1.20 kHz";
    values.names[101] = "Env amount";
    values.texts[101] = "+35 %";

    ASliderStyle slider0(nullptr, pictures.get(200), 20, 51, 20, 15, 0, 0, 36, 0, pictures.get(201));
    ASliderStyle slider9(nullptr, pictures.get(200), 20, 51, 20, 15, 0, 0, 36, 4, pictures.get(201));
    ASliderStyle slider2(nullptr, pictures.get(204), 20, 51, 20, 15, 0, 0, 36, 0, pictures.get(205));
    AKnobStyle knob0(pictures.get(300), 26, 26, 64, true, nullptr);
    AKnobStyle knob2(pictures.get(301), 26, 26, 64, true, nullptr);
    AKnobStyle knob3(pictures.get(220), 21, 30, 64, true, pictures.get(221));
    knob3.circularAllowed = false;
    // The strip of picture 220 runs backwards, as the first test checks, so the style has to count
    // its frames from the end.
    knob3.reversed = true;
    AKnobStyle knob10(pictures.get(310), 24, 24, 64, false, nullptr);
    knob10.reversed = true;
    ASwitchStyle switch3(pictures.get(359), 17, 37, 3, true, pictures.get(360));
    ASwitchStyle switch5(pictures.get(366), 18, 18, 2, true, pictures.get(367));
    ASwitchStyle switch15(pictures.get(352), 69, 27, 2, true, nullptr);
    ASwitchStyle switch6(pictures.get(503), 23, 9, 2, true, nullptr);
    ASwitchStyle switch4(pictures.get(364), 17, 18, 5, true, pictures.get(365));
    switch4.reversed = true;
    ASwitchStyle switch10(pictures.get(353), 26, 58, 2, true, pictures.get(356));
    ASwitchStyle kickStyle(pictures.get(350), 18, 18, 2, true, nullptr);
    // Pictures 366 and 352 hold three frames for two positions, and the extra one is used for the
    // disabled state. Picture 359 also has three, but its switch has three positions, so nothing
    // is left over.
    EXPECT_TRUE(switch5.disabledFrame);
    EXPECT_TRUE(switch15.disabledFrame);
    EXPECT_FALSE(switch3.disabledFrame);

    int nextId = 200;
    // Gives each control a parameter of its own, starting at 200 and so clear of 100 and 101. The
    // value is stored before the control's constructor runs, because this call is one of its
    // arguments.
    auto valueFor = [&](float v)
    {
        values.values[nextId] = v;
        return nextId++;
    };

    // Knobs of plain strips: checked frame by frame below.
    struct Placed
    {
        AKnob* knob;
        AKnobStyle* style;
        float value;
    };
    std::vector<Placed> knobs;
    const float knobValues[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // Each round uses four ids, so the loop takes 200 to 219. The multi slider's id below depends
    // on this count.
    for (int i = 0; i < 5; ++i)
    {
        knobs.push_back({editor.add(new AKnob(&knob0, &editor.bridge, valueFor(knobValues[i]), -1, true),
                                    20 + 40 * i, 20),
                         &knob0, knobValues[i]});
        knobs.push_back({editor.add(new AKnob(&knob10, &editor.bridge, valueFor(knobValues[i]), -1, true),
                                    20 + 40 * i, 60),
                         &knob10, knobValues[i]});
        editor.add(new AKnob(&knob3, &editor.bridge, valueFor(knobValues[i]), -1, true), 20 + 40 * i, 100);
        editor.add(new ASlider(&slider0, &editor.bridge, valueFor(knobValues[i]), true), 20 + 40 * i, 150);
    }
    auto* multiKnob = editor.add(new AKnob(&knob3, &editor.bridge, valueFor(0.6f), -1, true), 220, 100);
    auto* multiSlider = editor.add(new ASlider(&slider0, &editor.bridge, valueFor(0.6f), true), 220, 150);
    editor.add(new ASlider(&slider9, &editor.bridge, valueFor(0.3f), true), 260, 150);
    editor.add(new ASlider(&slider2, &editor.bridge, valueFor(0.8f), true), 300, 150);
    auto* lit = editor.add(new AKnob(&knob2, &editor.bridge, 100, 101, true), 260, 20);
    values.values[100] = 0.66f;
    // The knob was built before parameter 100 had its value, so the value is also handed to it
    // directly.
    lit->setParameter(100, 0.66f);
    for (int level = 0; level < 4; ++level)
        editor
            .add(new AKnob(&knob0, &editor.bridge, valueFor(0.1f + 0.2f * level), -1, true), 300 + 40 * level,
                 20)
            ->setHighlight((float)level);

    struct PlacedSwitch
    {
        ASwitch* control;
        ASwitchStyle* style;
        int frame;
    };
    std::vector<PlacedSwitch> switches;
    const float three[] = {0.1f, 0.5f, 0.9f};
    for (int i = 0; i < 3; ++i)
        editor.add(new ASwitch(&switch3, &editor.bridge, valueFor(three[i]), true), 20 + 30 * i, 220);
    for (int i = 0; i < 3; ++i)
    {
        auto* s = editor.add(new ASwitch(&switch15, &editor.bridge, valueFor(i == 1 ? 0.75f : 0.25f), true),
                             120 + 80 * i, 220);
        if (i == 2)
            s->setEnabled(false);
        // The first two switches have the values 0.25 and 0.75 and show frames 0 and 1; the third
        // is disabled and must show frame 2 whatever its value.
        switches.push_back({s, &switch15, i == 2 ? 2 : i});
    }
    for (int i = 0; i < 3; ++i)
    {
        auto* s = editor.add(new ASwitch(&switch5, &editor.bridge, valueFor(i == 1 ? 0.75f : 0.25f), true),
                             380 + 30 * i, 220);
        if (i == 2)
            s->setEnabled(false);
    }
    for (int i = 0; i < 2; ++i)
        switches.push_back(
            {editor.add(new ASwitch(&switch6, &editor.bridge, valueFor(i * 0.75f), true), 480 + 30 * i, 220),
             &switch6, i});
    for (int i = 0; i < 5; ++i)
        editor.add(new ASwitch(&switch4, &editor.bridge, valueFor(0.1f + 0.2f * i), true), 20 + 25 * i, 270);
    for (int i = 0; i < 2; ++i)
        editor.add(new ASwitch(&switch10, &editor.bridge, valueFor(i * 0.75f), true), 160 + 35 * i, 270);
    // Two kick buttons side by side: this one is pressed below, the other is left alone, so the
    // sheet shows both states.
    auto* kick = editor.add(new AKickButton(&kickStyle, &editor.bridge, valueFor(0.0f)), 260, 270);
    editor.add(new AKickButton(&kickStyle, &editor.bridge, valueFor(0.0f)), 290, 270);

    editor.bridge.multiIds[multiKnob->getParameterId()] = true;
    // This is the multi slider: the loop used 200 to 219, the multi knob took 220, which leaves
    // 221 = 201 + 4 * 5. A control added before it with an id from valueFor would shift the
    // number.
    editor.bridge.multiIds[201 + 4 * 5] = true;
    // The flags were set after the controls were built, so both have to read their state again
    // before the sheet is drawn.
    multiKnob->refresh();
    multiSlider->refresh();
    editor.settle();
    // A press on the kick button and on the two-parameter knob: pressed frame and its pop-up.
    editor.down(265, 275);
    editor.down(260 + 13, 20 + 2); // straight up on a linear-mode host: no jump
    editor.settle();
    editor.draw();

    for (const Placed& p : knobs)
    {
        SCOPED_TRACE(std::to_string(p.value));
        // A value of 0.25 gives frame 16 and 0.5 gives 32, while 1.0 gives 64, one past the end,
        // and is held at 63. In a reversed strip 16 becomes 47.
        int frame = std::clamp((int)(64.0f * p.value), 0, 63);
        if (p.style->reversed)
            frame = 63 - frame;
        // The panel lies kBand pixels below the top of the screen image, so every y taken from a
        // control is moved down by that much.
        EXPECT_TRUE(showsFrame(editor.screen, p.knob->getX(), p.knob->getY() + kBand, p.style->width,
                               p.style->height, p.style->strip, frame, p.style->transparent));
    }
    for (const PlacedSwitch& s : switches)
        EXPECT_TRUE(showsFrame(editor.screen, s.control->getX(), s.control->getY() + kBand, s.style->width,
                               s.style->height, s.style->strip, s.frame, true));
    EXPECT_TRUE(kick->isPressed());
    // For this strip the pressed look is frame 0.
    EXPECT_TRUE(showsFrame(editor.screen, 260, 270 + kBand, 18, 18, kickStyle.strip, 0, true));
    ASSERT_EQ(editor.panel->getWindow(), lit->getPopup());
    EXPECT_EQ(lit->getPopup()->getHeight(), 43);
    // The highlight frames in their colours.
    const CColor colours[] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    // One pixel at the knob's top left corner is enough, because the highlight colour reaches into
    // the corner; levels 0 to 3 run from left to right.
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(widgettest::pixelAt(editor.screen, 300 + 40 * level, 20 + kBand), colours[level]);

    juce::File folder(QUORX_CONTROLS_PICTURE_DIR);
    folder.createDirectory();
    juce::File file = folder.getChildFile("controls.png");
    // The output stream adds to the end of an existing file, so an old sheet has to go first.
    file.deleteFile();
    juce::PNGImageFormat png;
    {
        // The inner block closes the stream, so that everything is written before the size is
        // read.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        // Cuts off the band above the panel and keeps the 620 by 330 pixels in which the controls
        // were placed.
        const juce::Image sheet =
            editor.screen.getImage().getClippedImage(juce::Rectangle<int>(0, kBand, 620, 330));
        ASSERT_TRUE(png.writeImageToStream(sheet, out));
    }
    EXPECT_GT(file.getSize(), 1000);
    // The release comes after all the checks, because the kick button has to be held down while
    // its frame is drawn and compared.
    editor.up(265, 275);
}
