// The parameter controls' pictures. Every frame of a strip shows its own state plainly: a knob's
// pointer and scale say its value, a lever or a lamp says its position, a disabled frame is grey.
#include "PicturesControls.h"

#include <cmath>

namespace Artwork::Controls
{
namespace
{
// Angles are in radians. The two ends add up to 6.28, so the sweep of 5.2333 (about 300 degrees)
// is symmetrical and a half-way value lands on 3.14, straight up. The panel pictures hold the same
// two numbers as kArcStart and kArcEnd. Change both pairs together, or the printed dots no longer
// meet the pointer's ends.
constexpr float kStart = 0.5233333f; // seven o'clock, clockwise from straight down
constexpr float kEnd = 5.7566667f;   // five o'clock

const juce::Colour kPanel{0xff2b2c30};
const juce::Colour kSlot{0xff101012};
// Shared by the glows of small knobs, levers, square buttons, LEDs and rockers. The handle glows
// bring their own colours instead.
const juce::Colour kGlow{0xffffc850};

// The rectangle starts at (0, 0), so the drawing here is in the cell's own coordinates. The
// graphics context must already be moved to the cell's place in the strip.
juce::Rectangle<float> area(const Cell& cell)
{
    return {0.0f, 0.0f, (float)cell.width, (float)cell.height};
}

// The value a frame shows: frame 0 the lowest, the last frame the highest (or the other way round).
float frameValue(const Cell& cell, bool backwards)
{
    // Dividing by frames - 1 makes the last frame reach exactly 1: of 64 frames, frame 63 gives 63
    // / 63. A strip of one frame takes 0 instead of dividing by zero, which becomes 1 when read
    // backwards.
    const float v = cell.frames > 1 ? (float)cell.frame / (float)(cell.frames - 1) : 0.0f;
    return backwards ? 1.0f - v : v;
}

// The point at distance r from (cx, cy) in the direction of clockwise angle t from straight down.
juce::Point<float> along(float cx, float cy, float r, float t)
{
    // y grows downwards, so t = 0 gives (cx, cy + r), the bottom. A quarter turn gives (cx - r,
    // cy), the left, which is why the sine is subtracted: adding it would run the angle
    // anticlockwise.
    return {cx - r * std::sin(t), cy + r * std::cos(t)};
}

// level runs from 0 (out) to 1 (fully lit) and blends between a darkened form of the colour and
// the colour itself, so an unlit lamp keeps its tint.
void lamp(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float level)
{
    const auto dark = colour.darker(2.6f);
    const auto lit = dark.interpolatedWith(colour, level);
    // The halo reaches 1.5 pixels beyond r, so the caller must leave that margin inside the cell.
    // It is drawn first because the lamp's body has to cover its middle.
    if (level > 0.0f)
    {
        g.setColour(colour.withAlpha(0.35f * level));
        g.fillEllipse(r.expanded(1.5f));
    }
    g.setGradientFill(juce::ColourGradient(lit.brighter(0.6f * level), r.getCentreX(), r.getY(), lit.darker(0.3f),
                                           r.getCentreX(), r.getBottom(), false));
    g.fillEllipse(r);
    g.setColour(Palette::outline);
    g.drawEllipse(r, 0.8f);
    // The reflection appears only above half level, so a dim lamp looks dull rather than glassy.
    // Its strength still follows the level, up to 0.6 at full.
    if (level > 0.5f)
    {
        g.setColour(juce::Colours::white.withAlpha(0.6f * level));
        g.fillEllipse(r.getX() + r.getWidth() * 0.28f, r.getY() + r.getHeight() * 0.2f, r.getWidth() * 0.3f,
                      r.getHeight() * 0.25f);
    }
}

// --- Slider handles ---------------------------------------------------------------------------

void handle(juce::Graphics& g, const Cell& cell, juce::Colour cap)
{
    // In a 20 x 15 cell the body spans y 1 to 14. The shadow, one pixel lower, then ends exactly
    // on the cell's bottom edge.
    const auto body = area(cell).reduced(0.5f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(body.translated(0.0f, 1.0f), 2.0f);
    g.setGradientFill(juce::ColourGradient::vertical(cap.brighter(0.5f), body.getY(), cap.darker(0.6f), body.getBottom()));
    g.fillRoundedRectangle(body, 2.0f);
    g.setColour(Palette::outline);
    g.drawRoundedRectangle(body, 2.0f, 1.0f);
    // Grip ridges and the white line that reads the value against the scale.
    g.setColour(cap.darker(1.0f).withAlpha(0.8f));
    g.fillRect(2.0f, 3.5f, body.getWidth() - 3.0f, 1.0f);
    // Mirrors the upper ridge: in a 15 high cell they lie at 3.5 to 4.5 and 10.5 to 11.5, both
    // equally far from the middle at 7.5.
    g.fillRect(2.0f, body.getBottom() - 3.5f, body.getWidth() - 3.0f, 1.0f);
    g.setColour(juce::Colours::white);
    // The line is centred on half the cell's height, 7.5 of 15. The panel's slider scale starts
    // its marks at that same offset, so moving the line would make the handle read wrongly against
    // them.
    g.fillRect(1.5f, (float)cell.height * 0.5f - 1.0f, (float)cell.width - 3.0f, 2.0f);
}

void handleGlow(juce::Graphics& g, const Cell& cell, juce::Colour colour)
{
    // Uses the whole cell, unlike the handle, which is inset. The radial gradient ends at the
    // top-left corner, so the darker colour is reached just at the corners.
    const auto r = area(cell);
    // Solid: the picture is keyed, and the widget fades it to half strength itself.
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.4f), r.getCentreX(), r.getCentreY(), colour.darker(0.4f),
                                           r.getX(), r.getY(), true));
    g.fillRoundedRectangle(r, 4.0f);
}

// --- Knobs ------------------------------------------------------------------------------------

void scale(juce::Graphics& g, float cx, float cy, float r, juce::Colour colour, int ticks)
{
    // Needs at least two ticks, because the step divides by ticks - 1. An odd count gives a dot at
    // the exact middle of the arc; both callers pass 11.
    g.setColour(colour);
    for (int i = 0; i < ticks; ++i)
    {
        const float t = kStart + (kEnd - kStart) * (float)i / (float)(ticks - 1);
        const auto p = along(cx, cy, r, t);
        // The ends and the middle get larger dots. With 11 ticks these are i = 0, 5 and 10, the
        // lowest, half-way and highest values.
        const float s = (i == 0 || i == ticks - 1 || i == ticks / 2) ? 1.6f : 1.0f;
        g.fillEllipse(p.x - s * 0.5f, p.y - s * 0.5f, s, s);
    }
}

void knobBody(juce::Graphics& g, float cx, float cy, float r, juce::Colour cap)
{
    // The shadow is the same circle one pixel lower, so it needs r + 1 pixels below the centre.
    // The body then hides all of it but a thin crescent.
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(cx - r, cy - r + 1.0f, 2.0f * r, 2.0f * r);
    g.setGradientFill(juce::ColourGradient(cap.brighter(0.7f), cx - r * 0.5f, cy - r * 0.7f, cap.darker(0.8f),
                                           cx + r * 0.5f, cy + r, false));
    g.fillEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour(Palette::outline);
    g.drawEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
    g.setColour(cap.darker(0.3f));
    // The flat top is 0.62 of the radius, 6.51 for a body of 10.5. It overpaints the middle of the
    // shaded disc and leaves the gradient visible as a rim.
    const float inner = r * 0.62f;
    g.fillEllipse(cx - inner, cy - inner, 2.0f * inner, 2.0f * inner);
}

void pointer(juce::Graphics& g, float cx, float cy, float from, float to, float t, juce::Colour colour, float width)
{
    // from and to are distances from the centre along one angle, so a line can start off-centre
    // and stop short of the rim. Call this after knobBody, which would paint over it.
    const auto a = along(cx, cy, from, t);
    const auto b = along(cx, cy, to, t);
    g.setColour(colour);
    g.drawLine(a.x, a.y, b.x, b.y, width);
}

void roundKnob(juce::Graphics& g, const Cell& cell, juce::Colour cap)
{
    const float cx = (float)cell.width * 0.5f;
    const float cy = (float)cell.height * 0.5f;
    // Round strips run forwards: frame 0 points to seven o'clock and the last frame to five. The
    // small and panel knobs run the other way.
    const float t = pointerAngle(frameValue(cell, false));
    knobBody(g, cx, cy, 10.5f, cap);
    // Stops at 10, half a pixel inside the body's radius of 10.5, so that the white line does not
    // cut through the outline's centre.
    pointer(g, cx, cy, 2.5f, 10.0f, t, juce::Colours::white, 2.0f);
    // The tip's dot keeps the reading clear on a small knob.
    const auto tip = along(cx, cy, 12.0f, t);
    g.setColour(Palette::indicator);
    // In a 26 pixel cell the centre is 13 from the edge. The dot, 12 out with radius 1, just
    // touches that edge, so a larger one would be clipped at some angles.
    g.fillEllipse(tip.x - 1.0f, tip.y - 1.0f, 2.0f, 2.0f);
}

void smallKnob(juce::Graphics& g, const Cell& cell, juce::Colour cap)
{
    const float cx = (float)cell.width * 0.5f;
    // Fixed rather than half the height: in a 30 high cell this keeps the knob and its dots above
    // the value bar, which starts at 24.
    const float cy = 11.0f;
    // Backwards: frame 0 shows the highest value. The pointer and the bar both take this v, so
    // they cannot disagree.
    const float v = frameValue(cell, true);
    const float t = pointerAngle(v);
    scale(g, cx, cy, 9.8f, Palette::metalLight.withAlpha(0.8f), 11);
    knobBody(g, cx, cy, 7.5f, cap);
    pointer(g, cx, cy, 1.5f, 7.5f, t, juce::Colours::white, 1.8f);
    // A bar under the knob repeats the value.
    const auto bar = juce::Rectangle<float>(2.0f, 24.0f, (float)cell.width - 4.0f, 3.0f);
    g.setColour(kSlot);
    g.fillRect(bar);
    g.setColour(cap.brighter(0.6f));
    // The filled part grows from the left. In a 21 wide cell the bar is 17 wide, so v = 0.5 fills
    // 8.5 pixels and v = 0 fills nothing but leaves the slot visible.
    g.fillRect(bar.withWidth(bar.getWidth() * v));
    g.setColour(Palette::outline);
    g.drawRect(bar.expanded(0.5f), 0.8f);
}

// --- Switches ---------------------------------------------------------------------------------

void plate(juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour(kSlot);
    g.fillRoundedRectangle(r, corner);
    g.setColour(Palette::metalDark);
    g.drawRoundedRectangle(r, corner, 1.0f);
}

// The lever of a bat toggle: -1 down, 0 towards the eye, 1 up.
void lever(juce::Graphics& g, const Cell& cell, int direction)
{
    const float cx = (float)cell.width * 0.5f;
    const float cy = (float)cell.height * 0.5f;
    // The plate and the round collar are common to the three positions and go down first. The
    // lever, which starts at the collar's centre, has to lie over them.
    plate(g, area(cell).reduced(1.0f), 3.0f);
    g.setColour(Palette::metalDark);
    g.fillEllipse(cx - 5.0f, cy - 5.0f, 10.0f, 10.0f);
    g.setColour(Palette::outline);
    g.drawEllipse(cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.0f);
    // Seen end-on, the lever is only its round tip with a coloured dot, so this case returns
    // before the shaft is drawn.
    if (direction == 0)
    {
        g.setGradientFill(juce::ColourGradient(Palette::metalLight, cx - 2.0f, cy - 2.0f, Palette::metalMid, cx + 3.0f,
                                               cy + 3.0f, true));
        g.fillEllipse(cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
        g.setColour(Palette::indicator);
        g.fillEllipse(cx - 1.5f, cy - 1.5f, 3.0f, 3.0f);
        return;
    }
    // The tip's centre stays 5 pixels from the cell's end, leaving 1.5 beyond its radius of 3.5.
    // drawLeverGlow uses the same two positions, so change them together.
    const float tipY = direction > 0 ? 5.0f : (float)cell.height - 5.0f;
    g.setColour(Palette::metalMid);
    g.drawLine(cx, cy, cx, tipY, 3.5f);
    g.setColour(Palette::metalLight);
    g.drawLine(cx - 0.7f, cy, cx - 0.7f, tipY, 1.0f);
    g.setGradientFill(juce::ColourGradient(Palette::metalLight, cx - 2.0f, tipY - 2.0f, Palette::metalDark, cx + 3.0f,
                                           tipY + 3.0f, true));
    g.fillEllipse(cx - 3.5f, tipY - 3.5f, 7.0f, 7.0f);
    g.setColour(Palette::outline);
    g.drawEllipse(cx - 3.5f, tipY - 3.5f, 7.0f, 7.0f, 0.8f);
}

// A square push button with its lamp: frame 0 off, 1 on, 2 (where counted) disabled.
void squareButton(juce::Graphics& g, const Cell& cell, juce::Colour colour)
{
    const auto r = area(cell).reduced(1.0f);
    // Frames from 2 upwards count as disabled. A strip without such a frame simply never gets here
    // with one.
    const bool disabled = cell.frame >= 2;
    const bool on = cell.frame == 1;
    const auto cap = disabled ? juce::Colour(0xff58585a) : Palette::metalMid;
    g.setGradientFill(juce::ColourGradient::vertical(cap.brighter(disabled ? 0.1f : 0.5f), r.getY(), cap.darker(0.5f),
                                                     r.getBottom()));
    g.fillRoundedRectangle(r, 2.5f);
    g.setColour(Palette::outline);
    g.drawRoundedRectangle(r, 2.5f, 1.0f);
    // The same inset is taken from all four sides, 28 percent of the width, so the lamp takes the
    // middle 44 percent of a square cap.
    const auto led = r.reduced(r.getWidth() * 0.28f);
    // A disabled lamp is painted flat grey here and not through lamp(), whose level 0 would still
    // show a dark tint of the colour and look merely off.
    if (disabled)
    {
        g.setColour(juce::Colour(0xff404042));
        g.fillEllipse(led);
        g.setColour(juce::Colour(0xff6a6a6c));
        g.drawEllipse(led, 0.8f);
        return;
    }
    lamp(g, led, colour, on ? 1.0f : 0.0f);
}

void squareGlow(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell);
    // Only frame 1 has a bright centre. Any other frame, a disabled one included, gets the dark
    // version, with the same edge colour in both cases.
    const auto centre = cell.frame == 1 ? kGlow.brighter(0.3f) : kGlow.darker(1.2f);
    g.setGradientFill(juce::ColourGradient(centre, r.getCentreX(), r.getCentreY(), kGlow.darker(1.6f), r.getX(),
                                           r.getY(), true));
    g.fillRoundedRectangle(r, 3.0f);
}

void tinyBar(juce::Graphics& g, const Cell& cell, juce::Colour colour)
{
    // The whole shape is filled in the outline colour and a smaller one laid on it, which leaves a
    // 1.5 pixel rim. A 23 x 9 cell has 19 x 5 left for the light.
    const auto r = area(cell).reduced(0.5f);
    const bool on = cell.frame == 1;
    g.setColour(Palette::outline);
    g.fillRoundedRectangle(r, 1.5f);
    const auto inner = r.reduced(1.5f);
    const auto fill = on ? colour : colour.darker(2.8f);
    g.setGradientFill(juce::ColourGradient::vertical(fill.brighter(on ? 0.5f : 0.1f), inner.getY(), fill, inner.getBottom()));
    g.fillRoundedRectangle(inner, 1.0f);
}

// A vertical rocker: frame 0 the lower half pressed in (off), frame 1 the upper (on), with the
// lamp at the top lit when on.
void rocker(juce::Graphics& g, const Cell& cell, juce::Colour body)
{
    const auto r = area(cell).reduced(1.0f);
    const bool on = cell.frame == 1;
    plate(g, r, 3.0f);
    lamp(g, juce::Rectangle<float>(r.getCentreX() - 3.5f, r.getY() + 3.0f, 7.0f, 7.0f), juce::Colour(0xffff5030),
         on ? 1.0f : 0.0f);
    // Starts 14 below the plate's top to clear the lamp, which takes 3 to 10, and ends 3 above its
    // bottom: hence 17 off the height. In a 26 x 58 cell it is 18 x 39.
    const auto rock = juce::Rectangle<float>(r.getX() + 3.0f, r.getY() + 14.0f, r.getWidth() - 6.0f, r.getHeight() - 17.0f);
    const auto upper = rock.withHeight(rock.getHeight() * 0.5f);
    const auto lower = rock.withTrimmedTop(rock.getHeight() * 0.5f);
    const auto raised = body.brighter(0.6f);
    const auto sunk = body.darker(0.7f);
    // The pressed half is dark and grows darker towards the middle of the rocker. The other half
    // brightens towards its outer end, as if tilted up to the light. The lower half below mirrors
    // this, so the two choices must stay opposite.
    g.setGradientFill(juce::ColourGradient::vertical(on ? sunk : raised, upper.getY(), on ? sunk.darker(0.3f) : body,
                                                     upper.getBottom()));
    g.fillRect(upper);
    g.setGradientFill(juce::ColourGradient::vertical(on ? body : sunk.darker(0.3f), lower.getY(), on ? raised : sunk,
                                                     lower.getBottom()));
    g.fillRect(lower);
    g.setColour(Palette::outline);
    g.drawRect(rock, 1.0f);
    // "I" on the upper half, "O" on the lower.
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.fillRect(upper.getCentreX() - 1.0f, upper.getCentreY() - 4.0f, 2.0f, 8.0f);
    g.drawEllipse(lower.getCentreX() - 3.5f, lower.getCentreY() - 3.5f, 7.0f, 7.0f, 1.5f);
}
} // namespace

// Linear and not clamped: v = 0.25 gives 0.5233 + 1.3083 = 1.8317, and a v outside 0 to 1 runs
// past the ends of the scale.
float pointerAngle(float v)
{
    return kStart + (kEnd - kStart) * v;
}

// These wrappers fix only the cap colour, which gives the pictures one common signature. The
// handle never looks at the frame number, so its frames would be identical.
void drawHandleGrey(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xff50525a)); }
void drawHandleCream(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xffd8ceb0)); }
void drawHandleRed(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xffc03028)); }
void drawHandleBlue(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xff3058b8)); }
void drawHandleYellow(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xffd8b020)); }
void drawHandleGreen(juce::Graphics& g, const Cell& c) { handle(g, c, juce::Colour(0xff30a050)); }
void drawHandleGlowGrey(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xffd0d4e0)); }
void drawHandleGlowCream(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xfffff0c0)); }
void drawHandleGlowRed(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xffff6040)); }
void drawHandleGlowBlue(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xff70a0ff)); }
void drawHandleGlowYellow(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xffffe060)); }
void drawHandleGlowGreen(juce::Graphics& g, const Cell& c) { handleGlow(g, c, juce::Colour(0xff70ff90)); }

void drawKnobBlack(juce::Graphics& g, const Cell& c) { roundKnob(g, c, juce::Colour(0xff3a3a3e)); }
void drawKnobRed(juce::Graphics& g, const Cell& c) { roundKnob(g, c, juce::Colour(0xffa82820)); }
void drawKnobBlue(juce::Graphics& g, const Cell& c) { roundKnob(g, c, juce::Colour(0xff284c9c)); }
void drawSmallKnobGrey(juce::Graphics& g, const Cell& c) { smallKnob(g, c, juce::Colour(0xff606066)); }
void drawSmallKnobRed(juce::Graphics& g, const Cell& c) { smallKnob(g, c, juce::Colour(0xffb03028)); }
void drawSmallKnobBlue(juce::Graphics& g, const Cell& c) { smallKnob(g, c, juce::Colour(0xff3058b0)); }
void drawSmallKnobYellow(juce::Graphics& g, const Cell& c) { smallKnob(g, c, juce::Colour(0xffb89018)); }
void drawSmallKnobGreen(juce::Graphics& g, const Cell& c) { smallKnob(g, c, juce::Colour(0xff2c8c48)); }

void drawSmallKnobGlow(juce::Graphics& g, const Cell& cell)
{
    // The lit arc of the scale up to the value, under the knob.
    const float cx = (float)cell.width * 0.5f;
    // The centre here and the arc's radius of 9.8 repeat those of smallKnob, so the lit arc
    // follows the dots of its scale. Move one and the other must follow.
    const float cy = 11.0f;
    const float v = frameValue(cell, true);
    g.setColour(kGlow.darker(1.4f));
    g.fillEllipse(cx - 10.0f, cy - 10.0f, 20.0f, 20.0f);
    // Half a turn is added to both ends to change the zero point. The start becomes 3.665, or 210
    // degrees from the top. At v = 0.5 the end is 6.28, back at twelve o'clock, and higher values
    // go on past a full turn without wrapping.
    juce::Path arc;
    // juce measures clockwise from twelve o'clock; ours from six.
    arc.addCentredArc(cx, cy, 9.8f, 9.8f, 0.0f, kStart + juce::MathConstants<float>::pi,
                      pointerAngle(v) + juce::MathConstants<float>::pi, true);
    g.setColour(kGlow);
    g.strokePath(arc, juce::PathStrokeType(2.2f));
}

void drawPanelKnob(juce::Graphics& g, const Cell& cell)
{
    // Covers the whole cell, so this knob has no transparent corners. It must come before anything
    // else is drawn.
    g.fillAll(kPanel);
    const float cx = (float)cell.width * 0.5f;
    const float cy = (float)cell.height * 0.5f;
    const float t = pointerAngle(frameValue(cell, true));
    scale(g, cx, cy, 11.0f, Palette::metalLight.withAlpha(0.7f), 11);
    knobBody(g, cx, cy, 8.8f, juce::Colour(0xff46464c));
    pointer(g, cx, cy, 2.0f, 8.5f, t, Palette::indicator, 2.0f);
}

// Only frame 1 is up. Any other frame number shows the lever down.
void drawLever2(juce::Graphics& g, const Cell& c) { lever(g, c, c.frame == 1 ? 1 : -1); }
// Frames 0, 1 and 2 become -1, 0 and 1: down, middle, up.
void drawLever3(juce::Graphics& g, const Cell& c) { lever(g, c, c.frame - 1); }

void drawLeverGlow(juce::Graphics& g, const Cell& cell)
{
    // Round the end the lever points to.
    const float cx = (float)cell.width * 0.5f;
    const int last = cell.frames - 1;
    // The last frame is tested first, so one function serves both lengths. With two frames, frame
    // 1 is up; with three, frame 1 falls through to the middle.
    const float y = cell.frame == last ? 5.0f : cell.frame == 0 ? (float)cell.height - 5.0f : (float)cell.height * 0.5f;
    g.setGradientFill(juce::ColourGradient(kGlow.brighter(0.3f), cx, y, kGlow.darker(1.0f), cx + 8.0f, y, true));
    g.fillEllipse(cx - 8.0f, y - 8.0f, 16.0f, 16.0f);
}

void drawSquareAmber(juce::Graphics& g, const Cell& c) { squareButton(g, c, juce::Colour(0xffffa020)); }
void drawSquareGreen(juce::Graphics& g, const Cell& c) { squareButton(g, c, juce::Colour(0xff40ff60)); }
void drawSquareRed(juce::Graphics& g, const Cell& c) { squareButton(g, c, juce::Colour(0xffff3020)); }
void drawSquareGlow(juce::Graphics& g, const Cell& c) { squareGlow(g, c); }

void drawLedLevels(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell).reduced(3.0f, 3.5f);
    // Needs at least two frames, as it divides by frames - 1. Five frames would give 1, 0.75, 0.5,
    // 0.25 and 0, and only the first two would show the lamp's reflection, which starts above 0.5.
    const float level = 1.0f - (float)cell.frame / (float)(cell.frames - 1);
    // The size is fixed at 11 x 11, so r supplies only the centre.
    lamp(g, r.withSizeKeepingCentre(11.0f, 11.0f), juce::Colour(0xff50ff40), level);
}

void drawLedLevelsGlow(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell);
    // The same formula as in drawLedLevels, so the glow fades in step with the lamp it belongs to.
    const float level = 1.0f - (float)cell.frame / (float)(cell.frames - 1);
    g.setColour(kGlow.darker(1.6f).interpolatedWith(kGlow, level));
    g.fillEllipse(r.reduced(1.0f));
}

void drawTinyGreen(juce::Graphics& g, const Cell& c) { tinyBar(g, c, juce::Colour(0xff40ff60)); }
void drawTinyAmber(juce::Graphics& g, const Cell& c) { tinyBar(g, c, juce::Colour(0xffffa020)); }
void drawTinyRed(juce::Graphics& g, const Cell& c) { tinyBar(g, c, juce::Colour(0xffff3020)); }
void drawTinyBlue(juce::Graphics& g, const Cell& c) { tinyBar(g, c, juce::Colour(0xff40a0ff)); }

void drawSlideWide(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell).reduced(1.0f);
    const bool on = cell.frame == 1;
    // A corner of half the height rounds the ends fully. The track and the knob inside it follow
    // the same rule.
    plate(g, r, r.getHeight() * 0.5f);
    const auto track = r.reduced(3.0f);
    if (on)
    {
        g.setColour(juce::Colour(0xff40c060));
        g.fillRoundedRectangle(track, track.getHeight() * 0.5f);
    }
    const float d = track.getHeight();
    // The knob is as wide as the track is high and stays inside it. A 42 x 17 cell has a track
    // from x = 4 to 38, so the 9 wide knob sits at 4 when off and at 29 when on.
    const float kx = on ? track.getRight() - d : track.getX();
    g.setGradientFill(juce::ColourGradient::vertical(Palette::metalLight, track.getY(), Palette::metalDark, track.getBottom()));
    g.fillEllipse(kx, track.getY(), d, d);
    g.setColour(Palette::outline);
    g.drawEllipse(kx, track.getY(), d, d, 0.8f);
}

void drawRockerRed(juce::Graphics& g, const Cell& c) { rocker(g, c, juce::Colour(0xff902820)); }
void drawRockerBlack(juce::Graphics& g, const Cell& c) { rocker(g, c, juce::Colour(0xff38383c)); }
void drawRockerNarrow(juce::Graphics& g, const Cell& c) { rocker(g, c, juce::Colour(0xff28407c)); }

void drawRockerGlow(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell);
    const bool on = cell.frame == 1;
    // Lights the half that the rocker shows pressed: trimming the bottom leaves the upper half for
    // on, trimming the top leaves the lower for off.
    const auto half = on ? r.withTrimmedBottom(r.getHeight() * 0.5f) : r.withTrimmedTop(r.getHeight() * 0.5f);
    g.setGradientFill(juce::ColourGradient(kGlow.brighter(0.3f), half.getCentreX(), half.getCentreY(), kGlow.darker(1.0f),
                                           half.getX(), half.getY(), true));
    g.fillRoundedRectangle(half, 4.0f);
}

void drawToggleOnOff(juce::Graphics& g, const Cell& cell)
{
    const auto r = area(cell).reduced(1.0f);
    // In a disabled frame on is false, so the picture keeps the off layout and only its colours
    // turn grey.
    const bool disabled = cell.frame >= 2;
    const bool on = cell.frame == 1;
    plate(g, r, 4.0f);
    // The 4 matches the inset of 2 on both sides, so the two halves meet in the middle and fill
    // the plate's inside exactly.
    const auto left = r.reduced(2.0f).withWidth((r.getWidth() - 4.0f) * 0.5f);
    const auto right = left.translated(left.getWidth(), 0.0f);
    const auto lit = disabled ? juce::Colour(0xff505052) : juce::Colour(0xffe8b040);
    const auto dim = disabled ? juce::Colour(0xff3a3a3c) : juce::Colour(0xff46464a);
    // The lit half is the one that names the present state, not the one to press: OFF is lit in
    // frame 0 and ON in frame 1. The text colours below swap in the same way, dark on lit and pale
    // on dim.
    g.setColour(on ? dim : lit);
    g.fillRoundedRectangle(left, 3.0f);
    g.setColour(on ? lit : dim);
    g.fillRoundedRectangle(right, 3.0f);
    g.setFont(cell.fonts.bold(11.0f));
    const auto text = disabled ? juce::Colour(0xff808082) : Palette::outline;
    const auto faint = disabled ? juce::Colour(0xff707072) : juce::Colour(0xff9a9a9e);
    g.setColour(on ? faint : text);
    g.drawText("OFF", left, juce::Justification::centred, false);
    g.setColour(on ? text : faint);
    g.drawText("ON", right, juce::Justification::centred, false);
}
} // namespace Artwork::Controls
