// The table of panel pictures and their drawing functions. Adding a picture is one drawing
// function here and one row in kPictures; its id, frame size and frame count are those the widget
// or panel that loads it expects. Legends printed on panel backgrounds are to come from the same
// position tables the panels place their widgets with, so a label cannot drift from its control.
#include "Artwork.h"
#include "PicturesButtons.h"
#include "PicturesControls.h"
#include "PicturesShell.h"
#include "PicturesBrowser.h"
#include "PicturesSoundMap.h"
#include "PicturesToolbar.h"

#include <vector>

namespace Artwork
{
namespace
{
// The ribbon's handle: a small metal slider cap with an indicator line, moved along the ribbon
// while it is held and shown for a moment after a value arrives from outside.
void drawRibbonHandle(juce::Graphics& g, const Cell& cell)
{
    // Half a pixel is taken off each side because a one-pixel stroke is centred on its path. For
    // the 13 x 14 cell the body runs from 0.5 to 12.5 across and 0.5 to 13.5 down, so the outline
    // fills exactly the outermost pixels. Without the inset, half of the stroke would fall outside
    // the frame and be clipped away.
    const auto body = juce::Rectangle<float>(0.0f, 0.0f, (float)cell.width, (float)cell.height).reduced(0.5f);
    // The gradient spans the body and not the cell, from light at y 0.5 to dark at y 13.5, which
    // makes the cap look lit from above. It stays the current fill until the next setColour
    // replaces it, so the rounded fill has to come before the outline colour is chosen.
    g.setGradientFill(juce::ColourGradient::vertical(Palette::metalLight, body.getY(), Palette::metalDark,
                                                     body.getBottom()));
    // The corners outside the 2.5-pixel radius are left untouched and so stay transparent. The row
    // for id 198 uses Key::green, so render later paints those pixels (0, 255, 0); corner pixels
    // at least half covered become solid body or outline colour instead of a soft edge.
    g.fillRoundedRectangle(body, 2.5f);
    // Setting a plain colour here ends the gradient; otherwise the stroke below would be shaded
    // like the body and the cap would lose its dark rim.
    g.setColour(Palette::outline);
    // Uses the same rectangle and radius as the fill so that the rim follows its edge, and is
    // drawn after it so that the stroke covers the fill's softened border. Change the radius in
    // both calls together, or body colour will show outside the rim or gaps inside it.
    g.drawRoundedRectangle(body, 2.5f, 1.0f);

    // Grip grooves either side of the indicator.
    g.setColour(Palette::metalDark.withAlpha(0.7f));
    // The grooves take columns 3 and 9, each three columns from the indicator in column 6. These
    // positions are fixed for a cell 13 pixels wide and do not follow cell.width, so a wider row
    // needs new values. The height does follow the cell: 14 - 8 gives 6, filling rows 4 to 9. At
    // 70 percent the groove colour lets the gradient show through, but the body beneath is opaque,
    // so the pixels stay opaque and are not keyed out.
    for (float x : {3.0f, 9.0f})
        g.fillRect(x, 4.0f, 1.0f, (float)cell.height - 8.0f);
    // The palette's indicator colour is fully opaque, so unlike the grooves the line hides the
    // gradient under it and keeps one even colour from top to bottom.
    g.setColour(Palette::indicator);
    // Integer division is wanted here: 13 / 2 gives 6, which puts the line on the middle column
    // with six columns on either side. Dividing as floats would give 6.5 and smear the line over
    // two columns at half strength. It fills rows 2 to 11, two rows longer than the grooves at
    // each end, and stays clear of the outline.
    g.fillRect((float)(cell.width / 2), 2.0f, 1.0f, (float)cell.height - 4.0f);
}

// One row per picture: id, frame width, frame height, frames, strip, colour key, drawing.
// The key is what the loading widget sets: magenta for nearly all, green where noted.
const Picture kPictures[] = {
    {198, 13, 14, 1, Strip::single, Key::green, drawRibbonHandle, "ribbon handle (green key)"},
    // Buttons, keys and learn controls (PicturesButtons.cpp). Voice buttons: off, lit.
    {170, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<0, 0>, "voice button, line 1: String 1"},
    {171, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<1, 0>, "voice button, line 1: String 3"},
    {172, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<2, 0>, "voice button, line 1: Brass 1"},
    {173, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<3, 0>, "voice button, line 1: Flute"},
    {174, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<4, 0>, "voice button, line 1: Electric Piano"},
    {175, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<5, 0>, "voice button, line 1: Clavichord 1"},
    {176, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<6, 0>, "voice button, line 1: Harpsichord 1"},
    {177, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<7, 0>, "voice button, line 1: Organ 1"},
    {178, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<8, 0>, "voice button, line 1: Guitar 1"},
    {179, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<9, 0>, "voice button, line 1: Funky 1"},
    {180, 18, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<10, 0>, "voice button, line 1: Funky 3"},
    {181, 21, 18, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<11, 0>, "voice button, line 1: Panel"},
    {184, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<0, 1>, "voice button, line 2: String 2"},
    {185, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<1, 1>, "voice button, line 2: String 4"},
    {186, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<2, 1>, "voice button, line 2: Brass 2"},
    {187, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<3, 1>, "voice button, line 2: Brass 3"},
    {188, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<4, 1>, "voice button, line 2: Bass"},
    {189, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<5, 1>, "voice button, line 2: Clavichord 2"},
    {190, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<6, 1>, "voice button, line 2: Harpsichord 2"},
    {191, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<7, 1>, "voice button, line 2: Organ 2"},
    {192, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<8, 1>, "voice button, line 2: Guitar 2"},
    {193, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<9, 1>, "voice button, line 2: Funky 2"},
    {194, 18, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<10, 1>, "voice button, line 2: Funky 4"},
    {195, 21, 21, 2, Strip::vertical, Key::magenta, Buttons::drawVoiceButton<11, 1>, "voice button, line 2: Panel"},
    {380, 37, 22, 2, Strip::vertical, Key::magenta, Buttons::drawResetButton, "about window: reset button"},
    {381, 13, 11, 2, Strip::vertical, Key::magenta, Buttons::drawAboutCloseButton, "about window: close button"},
    {5000, 20, 127, 2, Strip::vertical, Key::magenta, Buttons::drawKeyLowestC, "keyboard: lowest C"},
    {5001, 20, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyC, "keyboard: C"},
    {5002, 20, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyTopC, "keyboard: top C"},
    {5003, 28, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyD, "keyboard: D with C#"},
    {5004, 24, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyE, "keyboard: E with D#"},
    {5005, 20, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyF, "keyboard: F"},
    {5006, 28, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyG, "keyboard: G with F#"},
    {5007, 26, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyA, "keyboard: A with G#"},
    {5008, 24, 127, 8, Strip::vertical, Key::magenta, Buttons::drawKeyB, "keyboard: B with A#"},
    {99000, 11, 7, 1, Strip::single, Key::magenta, Buttons::drawLearnSliderHandle, "learn window: range slider handle"},
    {99001, 22, 61, 1, Strip::single, Key::none, Buttons::drawLearnSliderBack, "learn window: range slider background"},
    {99002, 64, 20, 2, Strip::vertical, Key::magenta, Buttons::drawLearnClearButton, "learn window: clear button"},
    {99003, 13, 13, 2, Strip::vertical, Key::magenta, Buttons::drawLearnNrpnBox, "learn window: NRPN box"},
    {99004, 13, 13, 2, Strip::vertical, Key::magenta, Buttons::drawLearnCloseButton, "learn window: close button"},
    {99005, 280, 114, 1, Strip::single, Key::none, Buttons::drawLearnWindowBack, "learn window: background"},
    {99006, 91, 21, 1, Strip::single, Key::none, Buttons::drawLearnChoiceBack, "learn window: choice background"},
    {99100, 12, 24, 1, Strip::single, Key::none, Buttons::drawLearnMenu, "toolbar: learn menu"},
    {99101, 12, 24, 1, Strip::single, Key::none, Buttons::drawLearnMenuClicked, "toolbar: learn menu while clicked"},
    {99102, 34, 24, 2, Strip::vertical, Key::none, Buttons::drawLearnButton, "toolbar: learn button (off, on)"},
    // Parameter controls: slider handles, knob strips, switch strips (PicturesControls.cpp).
    {200, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGrey, "slider handle, grey"},
    {201, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowGrey, "slider highlight, grey"},
    {202, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleCream, "slider handle, cream"},
    {203, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowCream, "slider highlight, cream"},
    {204, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleRed, "slider handle, red"},
    {205, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowRed, "slider highlight, red"},
    {206, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleBlue, "slider handle, blue"},
    {207, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowBlue, "slider highlight, blue"},
    {208, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleYellow, "slider handle, yellow"},
    {209, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowYellow, "slider highlight, yellow"},
    {210, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGreen, "slider handle, green"},
    {211, 20, 15, 1, Strip::single, Key::magenta, Controls::drawHandleGlowGreen, "slider highlight, green"},
    {220, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGrey, "small knob, grey (frames backwards)"},
    {221, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGlow, "small knob highlight"},
    {222, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobRed, "small knob, red (frames backwards)"},
    {223, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGlow, "small knob highlight"},
    {226, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobBlue, "small knob, blue (frames backwards)"},
    {227, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGlow, "small knob highlight"},
    {228, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobYellow, "small knob, yellow (frames backwards)"},
    {229, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGlow, "small knob highlight"},
    {230, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGreen, "small knob, green (frames backwards)"},
    {231, 21, 30, 64, Strip::vertical, Key::magenta, Controls::drawSmallKnobGlow, "small knob highlight"},
    {300, 26, 26, 64, Strip::vertical, Key::magenta, Controls::drawKnobBlack, "knob, black"},
    {301, 26, 26, 64, Strip::vertical, Key::magenta, Controls::drawKnobRed, "knob, red"},
    {302, 26, 26, 64, Strip::vertical, Key::magenta, Controls::drawKnobBlue, "knob, blue"},
    {310, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 1 (frames backwards, opaque)"},
    {311, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 2 (frames backwards, opaque)"},
    {312, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 3 (frames backwards, opaque)"},
    {313, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 4 (frames backwards, opaque)"},
    {314, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 5 (frames backwards, opaque)"},
    {315, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 6 (frames backwards, opaque)"},
    {316, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 7 (frames backwards, opaque)"},
    {317, 24, 24, 64, Strip::vertical, Key::none, Controls::drawPanelKnob, "about-window knob 8 (frames backwards, opaque)"},
    {349, 69, 27, 2, Strip::vertical, Key::magenta, Controls::drawToggleOnOff, "off/on toggle"},
    {350, 18, 18, 2, Strip::vertical, Key::magenta, Controls::drawSquareAmber, "square button, amber lamp"},
    {351, 18, 18, 2, Strip::vertical, Key::magenta, Controls::drawSquareGlow, "square button highlight"},
    {352, 69, 27, 3, Strip::vertical, Key::magenta, Controls::drawToggleOnOff, "off/on toggle, disabled frame"},
    {353, 26, 58, 2, Strip::vertical, Key::magenta, Controls::drawRockerRed, "rocker, red"},
    {354, 26, 58, 2, Strip::vertical, Key::magenta, Controls::drawRockerBlack, "rocker, black"},
    {355, 22, 58, 2, Strip::vertical, Key::magenta, Controls::drawRockerNarrow, "narrow rocker, blue"},
    {356, 26, 58, 2, Strip::vertical, Key::magenta, Controls::drawRockerGlow, "rocker highlight"},
    {357, 17, 37, 2, Strip::vertical, Key::magenta, Controls::drawLever2, "two-way lever"},
    {358, 17, 37, 2, Strip::vertical, Key::magenta, Controls::drawLeverGlow, "two-way lever highlight"},
    {359, 17, 37, 3, Strip::vertical, Key::magenta, Controls::drawLever3, "three-way lever"},
    {360, 17, 37, 3, Strip::vertical, Key::magenta, Controls::drawLeverGlow, "three-way lever highlight"},
    {362, 19, 19, 2, Strip::vertical, Key::magenta, Controls::drawSquareGreen, "square button, green lamp"},
    {363, 19, 19, 2, Strip::vertical, Key::magenta, Controls::drawSquareGlow, "square button highlight"},
    {364, 17, 18, 5, Strip::vertical, Key::magenta, Controls::drawLedLevels, "lamp, five levels (brightest first)"},
    {365, 17, 18, 5, Strip::vertical, Key::magenta, Controls::drawLedLevelsGlow, "lamp highlight"},
    {366, 18, 18, 3, Strip::vertical, Key::magenta, Controls::drawSquareRed, "square button, red lamp, disabled frame"},
    {367, 18, 18, 2, Strip::vertical, Key::magenta, Controls::drawSquareGlow, "square button highlight"},
    {368, 17, 37, 2, Strip::vertical, Key::magenta, Controls::drawLever2, "two-way lever"},
    {369, 17, 37, 2, Strip::vertical, Key::magenta, Controls::drawLeverGlow, "two-way lever highlight"},
    {370, 22, 58, 2, Strip::vertical, Key::magenta, Controls::drawRockerGlow, "narrow rocker highlight"},
    {503, 23, 9, 2, Strip::vertical, Key::magenta, Controls::drawTinyGreen, "small bar lamp, green"},
    {504, 23, 9, 2, Strip::vertical, Key::magenta, Controls::drawTinyAmber, "small bar lamp, amber"},
    {505, 19, 9, 2, Strip::vertical, Key::magenta, Controls::drawTinyRed, "small bar lamp, red"},
    {506, 42, 17, 2, Strip::vertical, Key::magenta, Controls::drawSlideWide, "slide switch"},
    {507, 19, 9, 2, Strip::vertical, Key::magenta, Controls::drawTinyBlue, "small bar lamp, blue"},
};
} // namespace

// Callers get a light view of pointer and count, while the rows themselves belong to the static
// vector. That vector is built on the first call, and the language guarantees this happens once
// even if threads arrive together; later calls return the same storage. Because it lives until the
// program ends, writeAll can loop over the view and findPicture can hand out a row's address
// without copying.
PictureTable pictures()
{
    // Rows kept beside their drawing functions in other files join this table once.
    static const std::vector<Picture> all = []
    {
        // Starts with copies of this file's own rows, so the ribbon handle is the first entry. A
        // Picture holds only numbers, enum values, a function pointer and a pointer to its
        // description, so a copy is cheap and shares the description text instead of duplicating
        // it. That text must therefore outlive the table, as string literals do.
        std::vector<Picture> rows(std::begin(kPictures), std::end(kPictures));
        // The order of these loops is the order in which writeAll encodes and writes the pictures.
        // Ids have to be unique across all the groups, not just within one: if a second row used
        // 198, findPicture would return the earlier row while the file bmp00198.png would end up
        // with the later row's drawing.
        for (const auto& p : SoundMap::pictures())
            rows.push_back(p);
        // Rows are taken from whatever the group's own function returns, so a picture added to
        // that group reaches the generator without a change here. A wholly new group does need its
        // header included above and a loop of its own in this function.
        for (const auto& p : Browser::pictures())
            rows.push_back(p);
        // Appending may move the vector's storage as it grows, so no pointer to a row may be kept
        // while these loops run. Addresses become stable only once the finished vector has been
        // stored in the static.
        for (const auto& p : Shell::pictures())
            rows.push_back(p);
        // The last group joins on the same terms as the others: its rows go through the same
        // render, keying and naming steps. A row left out of this table is not merely skipped,
        // since writeAll deletes a file from the output folders when its five-digit picture name
        // is no longer in the table.
        for (const auto& p : Toolbar::pictures())
            rows.push_back(p);
        // Returning the local vector hands its storage to the static without copying the rows. The
        // static is const, so nothing is added or removed afterwards, and the pointers given out
        // by pictures() and findPicture keep pointing at the same rows.
        return rows;
    }();
    // The count covers this file's rows plus those of all the joined groups, and it is the number
    // the generator reports. With first at the start of the storage, end() lands one past the last
    // row, which is what lets callers use the view directly in a range-based for loop.
    return {all.data(), all.size()};
}
} // namespace Artwork
