// Buttons, keys and learn controls. A lit state is always amber and a pressed key warm yellow, so
// every state reads at a glance against the dark panel.
#include "PicturesButtons.h"

namespace Artwork::Buttons
{
namespace
{
const juce::Colour kCapTop{0xff6a6a6e};
const juce::Colour kCapBottom{0xff38383c};
// Lamp colours; the lit one is also used for the tick in the NRPN box.
const juce::Colour kLedOff{0xff3c1a12};
const juce::Colour kLedOn{0xffffa030};
const juce::Colour kLabelOff{0xffc8c8c0};
const juce::Colour kLabelOn{0xffffc868};
const juce::Colour kIvoryTop{0xfffaf6ec};
const juce::Colour kIvoryBottom{0xffd8d2c4};
// Pressed keys swap their whole gradient: white ones to warm yellow here, black ones to the darker
// amber below, so the two stay distinct when held together.
const juce::Colour kPressedTop{0xffffe08a};
const juce::Colour kPressedBottom{0xfff0a830};
const juce::Colour kEbonyTop{0xff3a3a3e};
const juce::Colour kEbonyBottom{0xff0a0a0c};
const juce::Colour kEbonyPressedTop{0xffd88a2a};
const juce::Colour kEbonyPressedBottom{0xff7a4010};
const juce::Colour kFieldTop{0xff1a2026};
const juce::Colour kFieldBottom{0xff262e36};

juce::Rectangle<float> whole(const Cell& cell)
{
    return {0.0f, 0.0f, (float)cell.width, (float)cell.height};
}

// A push cap: raised at rest, sunk by a pixel and darker while on.
void drawCap(juce::Graphics& g, juce::Rectangle<float> r, bool on, float radius)
{
    // The half pixel centres the outline's edge, and the cap sits one more pixel inside. A 37 x 22
    // button has its cap from (1.5, 1.5) to (35.5, 20.5).
    r = r.reduced(0.5f);
    g.setColour(Palette::outline);
    g.fillRoundedRectangle(r, radius);
    auto cap = r.reduced(1.0f);
    // The cap moves by half a pixel; drawLampButton moves its lamp and label by the same amount,
    // so the three must stay in step.
    if (on)
        cap = cap.translated(0.0f, 0.5f);
    // Light falls from above: at rest the light end is on top, while on the gradient is reversed,
    // which makes the cap look hollow.
    g.setGradientFill(juce::ColourGradient::vertical(
        on ? kCapBottom : kCapTop, cap.getY(), on ? kCapTop.darker(0.2f) : kCapBottom, cap.getBottom()));
    g.fillRoundedRectangle(cap, radius - 0.5f);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.08f : 0.22f));
    // The cast picks a whole pixel row. For a button at the origin that is row 1 at rest (from
    // 1.5) and row 2 while on (from 2.0).
    g.drawHorizontalLine((int)cap.getY(), cap.getX() + 1.0f, cap.getRight() - 1.0f);
}

void drawLed(juce::Graphics& g, juce::Rectangle<float> r, bool on)
{
    if (on)
    {
        // The glow goes down first, one pixel larger on each side, so that the solid lamp covers
        // its middle.
        g.setColour(kLedOn.withAlpha(0.35f));
        g.fillRoundedRectangle(r.expanded(1.0f), 1.5f);
    }
    g.setColour(on ? kLedOn : kLedOff);
    g.fillRoundedRectangle(r, 1.0f);
}

void drawLabel(juce::Graphics& g, const Cell& cell, const char* text, juce::Rectangle<float> area, bool on,
               float size)
{
    g.setColour(on ? kLabelOn : kLabelOff);
    g.setFont(cell.fonts.bold(size));
    // The false turns off the ellipsis, so a label too wide for its area is not shortened with
    // dots.
    g.drawText(text, area, juce::Justification::centred, false);
}

// A labelled push button with its lamp along the top edge: lit while on.
void drawLampButton(juce::Graphics& g, const Cell& cell, const char* label, float size)
{
    // Frame 1 is the lit one; any other frame draws the button at rest.
    const bool on = cell.frame == 1;
    const auto r = whole(cell);
    drawCap(g, r, on, 2.5f);
    // The lamp is 16 wide where it fits and otherwise leaves 3 pixels on each side: a 37-wide
    // button gets 16 starting at 10.5, a 20-wide one would get 14 starting at 3.
    const float ledWidth = std::min(r.getWidth() - 6.0f, 16.0f);
    drawLed(g, {(r.getWidth() - ledWidth) / 2.0f, 2.5f + (on ? 0.5f : 0.0f), ledWidth, 2.5f}, on);
    // The lamp ends at y 5 (2.5 + 2.5), so the label is centred in what remains below it.
    drawLabel(g, cell, label, r.withTrimmedTop(5.0f).translated(0.0f, on ? 0.5f : 0.0f), on, size);
}

// A cross in a box: pressed, the box lights red.
void drawCross(juce::Graphics& g, const Cell& cell, bool pressed)
{
    const auto r = whole(cell).reduced(0.5f);
    g.setColour(pressed ? juce::Colour(0xffc03020) : juce::Colour(0xff505056));
    g.fillRoundedRectangle(r, 1.5f);
    g.setColour(Palette::outline);
    g.drawRoundedRectangle(r, 1.5f, 1.0f);
    // The strokes join the corners of the inset box and so follow its proportions: in a 13 x 11
    // cell they span 6 x 4.
    const auto c = r.reduced(3.0f);
    g.setColour(juce::Colours::white.withAlpha(pressed ? 1.0f : 0.85f));
    g.drawLine(c.getX(), c.getY(), c.getRight(), c.getBottom(), 1.4f);
    g.drawLine(c.getRight(), c.getY(), c.getX(), c.getBottom(), 1.4f);
}

// --- Keys ---------------------------------------------------------------------------------------

constexpr float kBlackHeight = 80.0f;
// drawKeyPicture puts the black key at x 0, so of these 14 pixels leftPart lie over the left
// neighbour and the rest over the key itself.
constexpr float kBlackWidth = 14.0f;

// One white key 20 wide with its left edge at left (pictures cut the keys they only partly show).
void drawWhite(juce::Graphics& g, float left, float height, bool down)
{
    // Square at the top, rounded at the bottom: the corners stay transparent (the panel shows).
    const juce::Rectangle<float> key(left, 0.0f, 20.0f, height);
    // A dark full-size shape lies under the key. The face is one pixel smaller at the right and
    // bottom, and the strip that still shows separates it from the next key.
    juce::Path base;
    base.addRoundedRectangle(key.getX(), key.getY(), key.getWidth(), key.getHeight(), 3.0f, 3.0f, false,
                             false, true, true);
    g.setColour(juce::Colour(0xff4a4844));
    g.fillPath(base);
    auto face = key.withTrimmedRight(1.0f).withTrimmedBottom(1.0f);
    juce::Path top;
    top.addRoundedRectangle(face.getX(), face.getY(), face.getWidth(), face.getHeight(), 2.5f, 2.5f, false,
                            false, true, true);
    // The gradient runs over the full key height, not the face's, so neighbours in one picture
    // shade alike.
    g.setGradientFill(juce::ColourGradient::vertical(down ? kPressedTop : kIvoryTop, 0.0f,
                                                     down ? kPressedBottom : kIvoryBottom, height));
    g.fillPath(top);
    if (down)
    {
        // Sunk: a shadow under the key in front of it, a shorter lip at the bottom.
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.fillRect(face.withHeight(3.0f));
        g.setColour(juce::Colour(0xffb07010));
        // For a height of 127 the pressed lip covers y 122 to 124, while the lip at rest covers
        // 119 to 123 with a light line on its top row.
        g.fillRect(face.withTop(height - 5.0f).withHeight(2.0f));
    }
    else
    {
        g.setColour(juce::Colour(0xffb8b2a4));
        g.fillRect(face.withTop(height - 8.0f).withHeight(4.0f));
        g.setColour(juce::Colours::white.withAlpha(0.6f));
        g.fillRect(face.withTop(height - 8.0f).withHeight(1.0f));
    }
}

void drawBlack(juce::Graphics& g, float left, bool down)
{
    const juce::Rectangle<float> key(left, 0.0f, kBlackWidth, kBlackHeight);
    // The shadow is offset by 1.5 to the right and the key is painted over it, so only a sliver
    // along the right side remains.
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillRect(key.translated(1.5f, 0.0f).withTrimmedTop(0.0f)); // its shadow on the white keys
    g.setColour(Palette::outline);
    g.fillRoundedRectangle(key, 1.5f);
    // The strip left below the face shows the outline colour as the key's front: 7 pixels at rest,
    // 2 when pressed. The face ends at y 73 or 78, which makes a held key look tilted down.
    const auto face = key.reduced(1.5f, 0.0f).withTrimmedBottom(down ? 2.0f : 7.0f);
    g.setGradientFill(juce::ColourGradient::vertical(down ? kEbonyPressedTop : kEbonyTop, 0.0f,
                                                     down ? kEbonyPressedBottom : kEbonyBottom,
                                                     face.getBottom()));
    g.fillRoundedRectangle(face, 1.0f);
    // The narrow gloss along the left side is left out when pressed, as a further sign of the
    // state.
    if (!down)
    {
        g.setColour(juce::Colours::white.withAlpha(0.18f));
        g.fillRect(face.getX() + 2.0f, 2.0f, 1.5f, face.getHeight() - 6.0f);
    }
}

// A key picture: the left neighbour's visible part (leftPart pixels), this white key, and the
// black key between them when there is one.
void drawKeyPicture(juce::Graphics& g, const Cell& cell, float leftPart, bool withBlack)
{
    // The three bits are independent: frame 5 (4 + 1) has the left key and this key down with the
    // black one up. A bit whose key isn't in the picture has no effect.
    const bool self = (cell.frame & 1) != 0;
    const bool black = (cell.frame & 2) != 0;
    const bool left = (cell.frame & 4) != 0;
    const float h = (float)cell.height;
    // The neighbour is drawn at full width from a negative x, and the picture's edge cuts it:
    // leftPart 8 starts it at -12, so its last 8 pixels show.
    if (leftPart > 0.0f)
        drawWhite(g, leftPart - 20.0f, h, left);
    drawWhite(g, leftPart, h, self);
    // The black key comes last because it overlaps both white ones.
    if (withBlack)
        drawBlack(g, 0.0f, black);
}

// --- Learn window and toolbar -------------------------------------------------------------------

void drawField(juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setGradientFill(juce::ColourGradient::vertical(kFieldTop, r.getY(), kFieldBottom, r.getBottom()));
    g.fillRoundedRectangle(r, 2.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(r.reduced(0.5f), 2.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    // Drawn after the border, since for a field at the origin it falls on the border's bottom row
    // and lightens it.
    g.drawHorizontalLine((int)r.getBottom() - 1, r.getX() + 2.0f, r.getRight() - 2.0f);
}

void drawMenuButton(juce::Graphics& g, const Cell& cell, bool clicked)
{
    // The two states are separate pictures rather than frames of one strip, so the state comes in
    // as an argument and cell.frame is not read.
    const auto r = whole(cell);
    g.setGradientFill(juce::ColourGradient::vertical(
        clicked ? juce::Colour(0xff8a7a64) : juce::Colour(0xff4a443c), 0.0f,
        clicked ? juce::Colour(0xff5a4e40) : juce::Colour(0xff2a2622), r.getBottom()));
    g.fillRect(r);
    g.setColour(Palette::outline);
    g.drawRect(r, 1.0f);
    juce::Path arrow;
    const float cx = r.getCentreX();
    // Only the arrow drops by a pixel on a click; the box stays in place and turns lighter.
    const float cy = r.getCentreY() + (clicked ? 1.0f : 0.0f);
    arrow.addTriangle(cx - 3.5f, cy - 2.0f, cx + 3.5f, cy - 2.0f, cx, cy + 2.5f);
    g.setColour(juce::Colour(203, 188, 169)); // the menu's own text colour
    g.fillPath(arrow);
}

// The first index is the line and the second the column, the reverse of the template's argument
// order: drawVoiceButton<3, 1> shows "B3".
const char* const kVoiceLabels[2][12] = {
    {"S1", "S3", "B1", "Fl", "EP", "C1", "H1", "O1", "G1", "F1", "F3", "P"},
    {"S2", "S4", "B2", "B3", "Bs", "C2", "H2", "O2", "G2", "F2", "F4", "P"},
};
} // namespace

// Column and line are template arguments so that each button becomes a function with the same
// plain signature as the other drawing functions, with its label fixed at compile time.
template <int Column, int Line> void drawVoiceButton(juce::Graphics& g, const Cell& cell)
{
    drawLampButton(g, cell, kVoiceLabels[Line][Column], 7.5f);
}

// The header only declares the template and its body is here, so each combination used elsewhere
// must be instantiated in this list or the program won't link. There are 24: 12 columns for each
// of 2 lines. A new column needs a label in both rows as well.
template void drawVoiceButton<0, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<1, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<2, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<3, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<4, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<5, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<6, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<7, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<8, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<9, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<10, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<11, 0>(juce::Graphics&, const Cell&);
template void drawVoiceButton<0, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<1, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<2, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<3, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<4, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<5, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<6, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<7, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<8, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<9, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<10, 1>(juce::Graphics&, const Cell&);
template void drawVoiceButton<11, 1>(juce::Graphics&, const Cell&);

void drawResetButton(juce::Graphics& g, const Cell& cell)
{
    drawLampButton(g, cell, "Reset", 9.0f);
}

void drawAboutCloseButton(juce::Graphics& g, const Cell& cell)
{
    drawCross(g, cell, cell.frame == 1);
}

void drawKeyLowestC(juce::Graphics& g, const Cell& cell)
{
    // Nothing lies to its left, so the lowest bit alone decides: frames 1, 3, 5 and 7 look the
    // same.
    drawWhite(g, 0.0f, (float)cell.height, (cell.frame & 1) != 0);
}

void drawKeyC(juce::Graphics& g, const Cell& cell)
{
    // There is no black key between B and C, so the picture starts at the key's own edge and only
    // the lowest bit counts.
    drawKeyPicture(g, cell, 0.0f, false);
}

void drawKeyTopC(juce::Graphics& g, const Cell& cell)
{
    drawKeyPicture(g, cell, 0.0f, false);
}

void drawKeyD(juce::Graphics& g, const Cell& cell)
{
    // The black key covers 8 pixels of C and 6 of D; the picture has to start 8 pixels into C to
    // hold it whole.
    drawKeyPicture(g, cell, 8.0f, true);
}

void drawKeyE(juce::Graphics& g, const Cell& cell)
{
    // Here the black key lies mostly over this key: 4 pixels on D, 10 on E.
    drawKeyPicture(g, cell, 4.0f, true);
}

void drawKeyF(juce::Graphics& g, const Cell& cell)
{
    // As with C, no black key lies between this one and its left neighbour.
    drawKeyPicture(g, cell, 0.0f, false);
}

void drawKeyG(juce::Graphics& g, const Cell& cell)
{
    // The split is the same as for D: 8 pixels on F, 6 on G.
    drawKeyPicture(g, cell, 8.0f, true);
}

void drawKeyA(juce::Graphics& g, const Cell& cell)
{
    // The middle one of the three black keys is nearly centred: 6 pixels on G, 8 on A.
    drawKeyPicture(g, cell, 6.0f, true);
}

void drawKeyB(juce::Graphics& g, const Cell& cell)
{
    // The split is the same as for E: 4 pixels on A, 10 on B.
    drawKeyPicture(g, cell, 4.0f, true);
}

void drawLearnSliderHandle(juce::Graphics& g, const Cell& cell)
{
    const auto r = whole(cell).reduced(0.5f);
    g.setGradientFill(
        juce::ColourGradient::vertical(Palette::metalLight, r.getY(), Palette::metalDark, r.getBottom()));
    g.fillRoundedRectangle(r, 1.5f);
    g.setColour(Palette::outline);
    g.drawRoundedRectangle(r, 1.5f, 1.0f);
    g.setColour(Palette::indicator);
    // The integer division puts the mark on a whole pixel row and keeps it sharp: a height of 9
    // would give row 4.
    g.fillRect(1.0f, (float)(cell.height / 2), (float)cell.width - 2.0f, 1.0f);
}

void drawLearnSliderBack(juce::Graphics& g, const Cell& cell)
{
    const auto r = whole(cell);
    g.setColour(juce::Colour(0xff2c3238));
    g.fillRect(r);
    // The slot the handle runs in (the handle's centre travels 52 pixels from y 4).
    const juce::Rectangle<float> slot(9.5f, 3.0f, 3.0f, r.getHeight() - 6.0f);
    // The slot is centred on x 11, and the two columns of marks, 2 to 6 and 16 to 20, lie evenly
    // about it.
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(slot, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    // Five marks make four steps of 13, which add up to the handle's travel of 52: y 4.5, 17.5,
    // 30.5, 43.5 and 56.5.
    for (int i = 0; i <= 4; ++i)
    {
        const float y = 4.5f + 13.0f * (float)i;
        g.fillRect(2.0f, y, 4.0f, 1.0f);
        g.fillRect(16.0f, y, 4.0f, 1.0f);
    }
}

void drawLearnClearButton(juce::Graphics& g, const Cell& cell)
{
    drawLampButton(g, cell, "CLEAR", 10.0f);
}

void drawLearnNrpnBox(juce::Graphics& g, const Cell& cell)
{
    // The box is the same in both states; frame 1 adds the tick.
    const auto r = whole(cell).reduced(0.5f);
    g.setColour(juce::Colour(0xff15181c));
    g.fillRoundedRectangle(r, 1.5f);
    g.setColour(juce::Colour(0xffa8a8a4));
    g.drawRoundedRectangle(r, 1.5f, 1.0f);
    if (cell.frame == 1)
    {
        juce::Path tick;
        // The tick uses fixed coordinates, from 3 to 10 across and 3 to 9.5 down, so it doesn't
        // scale if the picture's size changes.
        tick.startNewSubPath(3.0f, 6.5f);
        tick.lineTo(5.5f, 9.5f);
        tick.lineTo(10.0f, 3.0f);
        g.setColour(kLedOn);
        g.strokePath(tick, juce::PathStrokeType(2.0f));
    }
}

void drawLearnCloseButton(juce::Graphics& g, const Cell& cell)
{
    // Same cross as the about window's, fitted to this cell's size.
    drawCross(g, cell, cell.frame == 1);
}

void drawLearnWindowBack(juce::Graphics& g, const Cell& cell)
{
    const auto r = whole(cell);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3a4450), 0.0f, juce::Colour(0xff222830),
                                                     r.getBottom()));
    g.fillRect(r);
    g.setColour(juce::Colour(0xff4e5c6c)); // the title band
    // The band takes rows 0 to 15, and the black line below closes it on row 16. Border and line
    // come after the band so that it doesn't paint over them.
    g.fillRect(r.withHeight(16.0f));
    g.setColour(juce::Colours::black);
    g.drawRect(r, 1.0f);
    g.drawHorizontalLine(16, 1.0f, r.getRight() - 1.0f);
}

void drawLearnChoiceBack(juce::Graphics& g, const Cell& cell)
{
    drawField(g, whole(cell));
    juce::Path arrow;
    // The arrow keeps its distance from the right edge, 8 pixels to its centre, whatever the
    // field's width.
    const float x = (float)cell.width - 8.0f;
    const float y = (float)cell.height / 2.0f;
    arrow.addTriangle(x - 3.0f, y - 1.5f, x + 3.0f, y - 1.5f, x, y + 2.0f);
    g.setColour(juce::Colour(0xff8090a0));
    g.fillPath(arrow);
}

void drawLearnMenu(juce::Graphics& g, const Cell& cell)
{
    drawMenuButton(g, cell, false);
}

void drawLearnMenuClicked(juce::Graphics& g, const Cell& cell)
{
    drawMenuButton(g, cell, true);
}

void drawLearnButton(juce::Graphics& g, const Cell& cell)
{
    // The lit frame means learning is on; the label is set smaller than the learn window's CLEAR,
    // 8 against 10.
    drawLampButton(g, cell, "LEARN", 8.0f);
}
} // namespace Artwork::Buttons
