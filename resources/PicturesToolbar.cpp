// The toolbar's pictures. Push buttons have a rest and a pressed frame, on/off buttons an off and
// a lit frame; every size is that of the control's rectangle so no picture is cut or stretched.
#include "PicturesToolbar.h"

namespace Artwork::Toolbar
{
namespace
{
// kCapTop and kCapBottom swap ends of the gradient when a cap is down, and the stepping arrows use
// them as flat fills. kGlyphLit stands for the pressed, clicked or on state throughout, so
// changing it alters every kind of control here.
const juce::Colour kCapTop{0xff5e6166};
const juce::Colour kCapBottom{0xff2e3034};
const juce::Colour kGlyph{0xffd8d8d0};
const juce::Colour kGlyphLit{0xffffc060};
const juce::Colour kFieldTop{0xff0c120c};
const juce::Colour kFieldBottom{0xff182018};

// The area of one frame with its origin at zero. The drawing functions never offset by cell.frame,
// so placing a frame within its strip is left to the caller.
juce::Rectangle<float> whole(const Cell& cell)
{
    return {0.0f, 0.0f, (float)cell.width, (float)cell.height};
}

// A cap sunk by a pixel and darker while pressed or lit.
void drawCap(juce::Graphics& g, const Cell& cell, bool down)
{
    // Two insets leave a one-pixel rim of outline around the cap. For a 31 x 22 cell the rim's
    // shape spans y 0.5 to 21.5 and the cap y 1.5 to 20.5; pressed, the cap moves to 2.0 to 21.0
    // and the rim stays put.
    auto r = whole(cell).reduced(0.5f);
    g.setColour(Palette::outline);
    g.fillRoundedRectangle(r, 3.0f);
    auto cap = r.reduced(1.0f);
    if (down)
        cap = cap.translated(0.0f, 0.5f);
    // Turning the gradient upside down, dark above and lighter below, makes the cap read as sunk
    // instead of raised.
    g.setGradientFill(juce::ColourGradient::vertical(
        down ? kCapBottom : kCapTop, cap.getY(), down ? kCapTop.darker(0.3f) : kCapBottom, cap.getBottom()));
    g.fillRoundedRectangle(cap, 2.5f);
    g.setColour(juce::Colours::white.withAlpha(down ? 0.06f : 0.2f));
    // This call takes a whole pixel row, hence the cast: a cap top of 1.5 gives row 2, and a
    // pressed one at 2.0 gives row 3.
    g.drawHorizontalLine((int)cap.getY() + 1, cap.getX() + 2.0f, cap.getRight() - 2.0f);
}

// The colour follows lit, but the half-pixel drop follows cell.frame, so a caller should derive
// lit from the same frame or the text and its cap will disagree.
void drawText(juce::Graphics& g, const Cell& cell, const char* text, bool lit, float size = 9.0f)
{
    g.setColour(lit ? kGlyphLit : kGlyph);
    g.setFont(cell.fonts.bold(size));
    g.drawText(text, whole(cell).translated(0.0f, cell.frame == 1 ? 0.5f : 0.0f),
               juce::Justification::centred, false);
}

// An on/off button: a small lamp at the top-left that lights with the frame.
void drawOnOff(juce::Graphics& g, const Cell& cell, const char* label)
{
    // Any frame other than 1 counts as off.
    const bool on = cell.frame == 1;
    drawCap(g, cell, on);
    const juce::Rectangle<float> led(4.0f, 4.0f, 4.0f, 3.0f);
    if (on)
    {
        // The glow is painted before the lamp, one pixel larger on each side, so only its rim
        // stays visible around the lit lamp.
        g.setColour(kGlyphLit.withAlpha(0.35f));
        g.fillRoundedRectangle(led.expanded(1.0f), 1.5f);
    }
    g.setColour(on ? kGlyphLit : juce::Colour(0xff402818));
    g.fillRoundedRectangle(led, 1.0f);
    g.setColour(on ? kGlyphLit : kGlyph);
    g.setFont(cell.fonts.bold(8.0f));
    // Trimming the top centres the label lower, clear of the lamp: in a 22-pixel cell the text
    // centres on y 14, while the lamp ends at y 7.
    g.drawText(label, whole(cell).withTrimmedTop(6.0f), juce::Justification::centred, false);
}

void drawSave(juce::Graphics& g, const Cell& cell)
{
    drawCap(g, cell, cell.frame == 1);
    drawText(g, cell, "SAVE", cell.frame == 1, 8.0f);
}

// A menu face: the cap with a text and a small arrow pointing down.
void drawMenuFace(juce::Graphics& g, const Cell& cell, const char* text, bool clicked)
{
    // The state comes in as an argument because the clicked face is a separate single-frame
    // picture with its own id, not a second frame; cell.frame is not consulted.
    drawCap(g, cell, clicked);
    g.setColour(clicked ? kGlyphLit : kGlyph);
    g.setFont(cell.fonts.bold(7.5f));
    g.drawText(text, whole(cell).withTrimmedBottom(6.0f).translated(0.0f, 1.0f), juce::Justification::centred,
               false);
    // The arrow is filled with the colour still set for the text, so both light up together. At a
    // height of 22 it spans y 16 to 19, below the text centred on y 9.
    juce::Path arrow;
    const float x = (float)cell.width * 0.5f, y = (float)cell.height - 6.0f;
    arrow.addTriangle(x - 3.0f, y, x + 3.0f, y, x, y + 3.0f);
    g.fillPath(arrow);
}

void drawSaveAs(juce::Graphics& g, const Cell& cell)
{
    drawMenuFace(g, cell, "AS", false);
}

void drawSaveAsClicked(juce::Graphics& g, const Cell& cell)
{
    drawMenuFace(g, cell, "AS", true);
}

void drawExport(juce::Graphics& g, const Cell& cell)
{
    drawMenuFace(g, cell, "EXP", false);
}

void drawExportClicked(juce::Graphics& g, const Cell& cell)
{
    drawMenuFace(g, cell, "EXP", true);
}

// The narrow tab left of a name field that opens its menu: a triangle on the key (the bank's) or
// on the dark field colour.
void drawMenuTab(juce::Graphics& g, const Cell& cell, bool clicked, bool keyed)
{
    // The keyed tab leaves its background transparent: the bar shows through around the arrow.
    const auto r = whole(cell);
    // The rows drawn with keyed set are the ones with Key::magenta. The other tabs have no key
    // colour, so they need this fill to cover the pixels around the arrow.
    if (!keyed)
    {
        g.setColour(kFieldTop);
        g.fillRect(r);
        g.setColour(Palette::outline);
        g.drawRect(r, 1.0f);
    }
    juce::Path arrow;
    const float y = r.getCentreY();
    // Points right: in a 7 x 17 cell the base stands at x 1.5 from y 5 to 12, and the tip is at x
    // 5.5.
    arrow.addTriangle(1.5f, y - 3.5f, 1.5f, y + 3.5f, r.getRight() - 1.5f, y);
    g.setColour(clicked ? kGlyphLit : juce::Colour(0xff40e040));
    g.fillPath(arrow);
}

void drawBankTab(juce::Graphics& g, const Cell& cell)
{
    drawMenuTab(g, cell, false, true);
}

void drawBankTabClicked(juce::Graphics& g, const Cell& cell)
{
    drawMenuTab(g, cell, true, true);
}

// Shared by the sub-bank and the preset tab, so a change here shows in both.
void drawTab(juce::Graphics& g, const Cell& cell)
{
    drawMenuTab(g, cell, false, false);
}

void drawTabClicked(juce::Graphics& g, const Cell& cell)
{
    drawMenuTab(g, cell, true, false);
}

// The dark display behind the name fields and the multiplier menu (which shows its top-left part).
void drawNameField(juce::Graphics& g, const Cell& cell)
{
    const auto r = whole(cell);
    g.setGradientFill(juce::ColourGradient::vertical(kFieldTop, 0.0f, kFieldBottom, r.getBottom()));
    g.fillRect(r);
    g.setColour(juce::Colour(0xff000000));
    g.drawHorizontalLine(0, 0.0f, r.getRight());
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawHorizontalLine(cell.height - 1, 0.0f, r.getRight());
    // Faint scan lines on every second row, kept off the dark top edge and the light bottom edge:
    // at a height of 17 they fall on rows 2, 4 and so on up to 14.
    g.setColour(juce::Colour(0xff30ff30).withAlpha(0.05f));
    for (int y = 2; y < cell.height - 1; y += 2)
        g.drawHorizontalLine(y, 1.0f, r.getRight() - 1.0f);
}

void drawImport(juce::Graphics& g, const Cell& cell)
{
    drawCap(g, cell, cell.frame == 1);
    drawText(g, cell, "IMP", cell.frame == 1, 8.0f);
}

void drawPageButton(juce::Graphics& g, const Cell& cell, bool keyboardOnly)
{
    const bool down = cell.frame == 1;
    drawCap(g, cell, down);
    // A sketch of the page: the panel above the keys, or the keys alone.
    auto page = whole(cell).reduced(8.0f, 5.0f).translated(0.0f, down ? 0.5f : 0.0f);
    // In a 37 x 22 cell the frame is 21 x 12, and it is drawn at full size before page is cut in
    // half below.
    g.setColour(down ? kGlyphLit : kGlyph);
    g.drawRect(page, 1.0f);
    // removeFromTop also shrinks page itself, so both branches must call it: the keys below then
    // fill the lower half only. With keyboardOnly the strip it returns is dropped and the upper
    // half stays empty.
    if (!keyboardOnly)
        g.fillRect(page.removeFromTop(page.getHeight() * 0.5f).reduced(2.0f, 2.0f));
    else
        page.removeFromTop(page.getHeight() * 0.5f);
    // Key divisions every three pixels, stopping short of the frame's right side: for a page from
    // x 8 to 29 they stand at 11, 14, 17, 20, 23 and 26.
    for (float x = page.getX() + 3.0f; x < page.getRight() - 1.0f; x += 3.0f)
        g.fillRect(x, page.getY() + 1.0f, 1.0f, page.getHeight() - 2.0f);
}

void drawFullPage(juce::Graphics& g, const Cell& cell)
{
    drawPageButton(g, cell, false);
}

void drawKeyboardPage(juce::Graphics& g, const Cell& cell)
{
    drawPageButton(g, cell, true);
}

void drawDelay(juce::Graphics& g, const Cell& cell)
{
    drawOnOff(g, cell, "DLY");
}

void drawChorus(juce::Graphics& g, const Cell& cell)
{
    drawOnOff(g, cell, "CHO");
}

void drawSoundMap(juce::Graphics& g, const Cell& cell)
{
    drawOnOff(g, cell, "MAP");
}

// The stepping arrows: a small cap with a triangle pointing up (previous) or down (next).
void drawArrow(juce::Graphics& g, const Cell& cell, bool up)
{
    // Here down means pressed, while the parameter up is the direction of the triangle; the two
    // are independent.
    const bool down = cell.frame == 1;
    const auto r = whole(cell);
    g.setColour(down ? kCapBottom : kCapTop);
    g.fillRect(r);
    g.setColour(Palette::outline);
    g.drawRect(r, 1.0f);
    juce::Path arrow;
    // The triangle's height follows the cell: 3 pixels in the 7-pixel-high next button, 5 in the
    // 9-pixel-high previous one.
    const float x = r.getCentreX(), top = 2.0f, bottom = r.getBottom() - 2.0f;
    if (up)
        arrow.addTriangle(x - 3.5f, bottom, x + 3.5f, bottom, x, top);
    else
        arrow.addTriangle(x - 3.5f, top, x + 3.5f, top, x, bottom);
    g.setColour(down ? kGlyphLit : kGlyph);
    g.fillPath(arrow);
}

void drawNext(juce::Graphics& g, const Cell& cell)
{
    drawArrow(g, cell, false);
}

void drawPrevious(juce::Graphics& g, const Cell& cell)
{
    drawArrow(g, cell, true);
}

// Lamps: frame 0 dark, frame 1 lit.
void drawLamp(juce::Graphics& g, const Cell& cell, juce::Colour lit, bool on)
{
    // The round lens leaves the corners open and the lamp's row has no key colour, so the whole
    // cell is painted first.
    const auto r = whole(cell);
    g.setColour(juce::Colour(0xff101010));
    g.fillRect(r);
    const auto lens = r.reduced(1.5f);
    // The dark lens is derived from the lit colour, so a lamp needs only one colour to be chosen.
    g.setColour(on ? lit : lit.darker(2.5f));
    g.fillEllipse(lens);
    if (on)
    {
        // A highlight up and left of centre, for the lit lamp only. A 7-pixel lens gives a spot
        // 2.8 pixels wide.
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.fillEllipse(lens.reduced(lens.getWidth() * 0.3f, lens.getHeight() * 0.3f).translated(-1.0f, -1.0f));
    }
    g.setColour(Palette::outline);
    g.drawEllipse(lens, 1.0f);
}

void drawMidiLamp(juce::Graphics& g, const Cell& cell)
{
    drawLamp(g, cell, juce::Colour(0xff30ff40), cell.frame == 1);
}

// The multiplier lamp is a bar: frame 0 (single mode, the menu greyed) dark, frame 1 lit.
void drawMultiplierLamp(juce::Graphics& g, const Cell& cell)
{
    const bool on = cell.frame == 1;
    const auto r = whole(cell);
    g.setColour(juce::Colour(0xff101010));
    g.fillRect(r);
    const auto bar = r.reduced(2.0f, 3.0f);
    g.setColour(on ? juce::Colour(0xffffa030) : juce::Colour(0xff3c2012));
    g.fillRoundedRectangle(bar, 1.5f);
    // The text contrasts with the bar in either state: dark on the lit bar, half-transparent light
    // on the dark one.
    g.setColour(on ? juce::Colour(0xff301800) : kGlyph.withAlpha(0.5f));
    g.setFont(cell.fonts.bold(6.0f));
    g.drawText("POLY", bar, juce::Justification::centred, false);
}

// Width and height are those of one frame, not of the strip. Rows with two frames need a function
// that reads cell.frame; the single-frame rows have their state fixed by the function chosen,
// which is why menus take two ids.
const Picture kRows[] = {
    {129, 31, 22, 2, Strip::vertical, Key::none, drawSave, "toolbar: save (rest, pressed)"},
    {130, 31, 22, 1, Strip::single, Key::none, drawSaveAs, "toolbar: save-as menu"},
    {131, 31, 22, 1, Strip::single, Key::none, drawSaveAsClicked, "toolbar: save-as menu while clicked"},
    {132, 7, 17, 1, Strip::single, Key::magenta, drawBankTab, "toolbar: bank menu tab (magenta key)"},
    {133, 7, 17, 1, Strip::single, Key::magenta, drawBankTabClicked, "toolbar: bank menu tab while clicked"},
    {134, 99, 17, 1, Strip::single, Key::none, drawNameField, "toolbar: name field and multiplier menu"},
    {135, 7, 17, 1, Strip::single, Key::none, drawTab, "toolbar: sub-bank menu tab"},
    {136, 7, 17, 1, Strip::single, Key::none, drawTabClicked, "toolbar: sub-bank menu tab while clicked"},
    {137, 7, 17, 1, Strip::single, Key::none, drawTab, "toolbar: preset menu tab"},
    {138, 7, 17, 1, Strip::single, Key::none, drawTabClicked, "toolbar: preset menu tab while clicked"},
    {139, 29, 22, 2, Strip::vertical, Key::none, drawImport, "toolbar: import (rest, pressed)"},
    {140, 29, 22, 1, Strip::single, Key::none, drawExport, "toolbar: export menu"},
    {141, 29, 22, 1, Strip::single, Key::none, drawExportClicked, "toolbar: export menu while clicked"},
    {142, 37, 22, 2, Strip::vertical, Key::none, drawFullPage,
     "toolbar: whole instrument page (rest, pressed)"},
    {143, 37, 22, 2, Strip::vertical, Key::none, drawKeyboardPage, "toolbar: keyboard page (rest, pressed)"},
    {144, 37, 22, 2, Strip::vertical, Key::none, drawDelay, "toolbar: delay (off, on)"},
    {145, 37, 22, 2, Strip::vertical, Key::none, drawChorus, "toolbar: chorus (off, on)"},
    {146, 15, 7, 2, Strip::vertical, Key::none, drawNext, "toolbar: next preset (rest, pressed)"},
    {147, 15, 9, 2, Strip::vertical, Key::none, drawPrevious, "toolbar: previous preset (rest, pressed)"},
    {148, 10, 10, 2, Strip::vertical, Key::none, drawMidiLamp, "toolbar: MIDI activity lamp (dark, lit)"},
    {149, 24, 11, 2, Strip::vertical, Key::none, drawMultiplierLamp, "toolbar: polyphony multiplier lamp"},
    {150, 37, 22, 2, Strip::vertical, Key::none, drawSoundMap, "toolbar: sound map window (off, on)"},
};
} // namespace

// The count is computed from the array, so a row added to kRows is included without further
// change.
PictureTable pictures()
{
    return {kRows, sizeof kRows / sizeof kRows[0]};
}
} // namespace Artwork::Toolbar
