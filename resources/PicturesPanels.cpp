// The front panel's printed faces. Each section is printed at the place the root panel puts it;
// every legend is placed beside its control's rectangle from the panel layout table, so moving a
// control there moves its legend with it.
#include "PicturesPanels.h"

#include <cmath>

namespace Artwork::Panels
{
namespace
{
using namespace PanelLayout;

// As a float, since it is used in drawing arithmetic. The sections of both pages are placed down
// from this height.
constexpr float kBand = (float)kToolbarHeight;

const juce::Colour kCase{0xff26282a};
const juce::Colour kCaseLight{0xff3a3d40};
const juce::Colour kCaseDark{0xff161718};
const juce::Colour kSection{0xff2f3235};
const juce::Colour kSectionDim{0xff222426};
const juce::Colour kEdge{0xff0c0c0d};
const juce::Colour kBandTop{0xff4a4d50};
const juce::Colour kBandBottom{0xff2a2c2e};
const juce::Colour kLegend{0xffe6e1d3};   // printed legends: warm white
const juce::Colour kTitle{0xfff2a33a};    // section titles: amber
const juce::Colour kRule{0xff8a6a3a};     // the rules beside a title
const juce::Colour kScale{0xffb8b4a8};    // scale marks
const juce::Colour kGroove{0xff0e0f10};   // slider slots

// The knob pointer's ends: seven and five o'clock, clockwise from straight down.
constexpr float kArcStart = 0.5233333f;
// These must equal kStart and kEnd of the control pictures, which turn the pointer. Otherwise the
// dots printed here would not meet the pointer at its lowest and highest values.
constexpr float kArcEnd = 5.7566667f;

constexpr float kLegendSize = 8.5f;
constexpr float kTitleSize = 8.5f;
// A whole number of pixels that holds the 8.5 size of both fonts. Legend and title boxes share it,
// so changing a font size may call for changing this too.
constexpr int kLegendHeight = 9;
constexpr int kGap = 1;

// Both measuring and drawing get their fonts here. If they differed, the boxes would no longer fit
// the text printed in them.
juce::Font legendFont(const Fonts& fonts) { return fonts.regular(kLegendSize); }
juce::Font titleFont(const Fonts& fonts) { return fonts.bold(kTitleSize); }

int textWidth(const juce::Font& font, const char* text)
{
    // Rounded up, so the box is never narrower than the measured text. The bytes are read as UTF-8
    // both here and in drawText, which keeps accented or special characters the same width in
    // both.
    return (int)std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text)));
}

// The legend's box beside its control.
juce::Rectangle<int> legendBox(const Rect& r, Side side, int w)
{
    // Whole-number centre, halves dropped. For a control at (100, 50), 20 wide and 15 high, and a
    // legend 31 wide, cx is 110 and cy 57: above gives x = 95, y = 40, and left gives x = 67, y =
    // 53.
    const int cx = r.x + r.w / 2;
    const int cy = r.y + r.h / 2;
    switch (side)
    {
    case Side::above:
        return {cx - w / 2, r.y - kGap - kLegendHeight, w, kLegendHeight};
    case Side::below:
        return {cx - w / 2, r.bottom() + kGap, w, kLegendHeight};
    case Side::left:
        return {r.x - 2 - w, cy - kLegendHeight / 2, w, kLegendHeight};
    case Side::right:
        return {r.right() + 2, cy - kLegendHeight / 2, w, kLegendHeight};
    case Side::none:
        // Yields an empty box. printedTexts leaves out such widgets before it asks for one.
        break;
    }
    return {};
}

// Headings and numbers of the multi strip, the matrix and the about window: texts that belong
// to a group of controls rather than one.
void groupTexts(Panel panel, const Fonts& fonts, std::vector<Printed>& out)
{
    // The same font that drawText picks for entries whose title flag is false, as it is for those
    // added here.
    const juce::Font font = legendFont(fonts);
    auto put = [&](const char* text, int cx, int y)
    {
        const int w = textWidth(font, text);
        out.push_back({text, {cx - w / 2, y, w, kLegendHeight}, false});
    };
    // Sets the text's right edge, so that 9 and 10 line up against their controls. Unlike put, it
    // takes the vertical middle and not the top.
    auto putRight = [&](const char* text, int right, int cy)
    {
        const int w = textWidth(font, text);
        out.push_back({text, {right - w, cy - kLegendHeight / 2, w, kLegendHeight}, false});
    };
    // Ten entries limit the loops below: the slots use up to index 7, and kZones and kMatrixRows
    // must not exceed ten.
    static const char* const kNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    switch (panel)
    {
    case Panel::multi:
        for (int column = 0; column < 2; ++column)
        {
            for (const SlotWidget& sw : kSlotWidgets)
            {
                // Slot 0 or slot 4, the first of its column, stands for the whole column. Only its
                // x and width are used, since the headings share one fixed height.
                const Rect r = slotRect(sw, 4 * column);
                put(sw.heading, r.x + r.w / 2, kSlotHeadingY + 2);
            }
            for (int k = 0; k < 4; ++k)
                putRight(kNumbers[4 * column + k], kSlotColumns[column].zoneX - 3, slotY(k) + 7);
        }
        for (const ZoneWidget& zw : kZoneWidgets)
        {
            // Row 0 is enough to find the column's horizontal place; the heading's height does not
            // depend on it.
            const Rect r = zoneRect(zw, 0);
            put(zw.heading, r.x + r.w / 2, kSlotHeadingY + 2);
        }
        for (int k = 0; k < kZones; ++k)
            putRight(kNumbers[k], kZoneChannelX - 3, zoneY(k) + 7);
        break;
    case Panel::modulation:
        // Five rows to a column: r = 0 to 4 take the first column's x and 5 to 9 the second's,
        // while the numbers run on from 1 to 10.
        for (int r = 0; r < kMatrixRows; ++r)
            putRight(kNumbers[r], kMatrixColumns[r / 5].sourceX - 3, matrixChoiceY(r) + 7);
        break;
    default:
        break;
    }
}

// Hands out the panel's title table and sets count on every path. The tables have different
// lengths, so a caller must loop by count alone.
const Title* titlesOf(Panel panel, std::size_t& count)
{
    switch (panel)
    {
    case Panel::multi:
        count = std::size(kMultiTitles);
        return kMultiTitles;
    case Panel::modulation:
        count = std::size(kModulationTitles);
        return kModulationTitles;
    case Panel::voice:
        count = std::size(kVoiceTitles);
        return kVoiceTitles;
    case Panel::keyboard:
        count = std::size(kKeyboardTitles);
        return kKeyboardTitles;
    case Panel::about:
        count = std::size(kAboutTitles);
        return kAboutTitles;
    }
    // Reached only by a value outside the cases above. A count of 0 keeps callers from touching
    // the null pointer.
    count = 0;
    return nullptr;
}

// --- Drawing ----------------------------------------------------------------------------------

void fillBand(juce::Graphics& g, float w)
{
    g.setGradientFill(juce::ColourGradient::vertical(kBandTop, 0.0f, kBandBottom, kBand));
    g.fillRect(0.0f, 0.0f, w, kBand);
    g.setColour(kEdge);
    // The dark line is the band's own last pixel row, so nothing is added to its height.
    g.fillRect(0.0f, kBand - 1.0f, w, 1.0f);
}

// A recessed section: a face with a dark upper edge and a light lower one.
void fillSection(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour face)
{
    g.setGradientFill(juce::ColourGradient::vertical(face.brighter(0.06f), r.getY(), face.darker(0.12f), r.getBottom()));
    g.fillRect(r);
    // The four edges lie inside r, so neighbouring sections cannot paint over each other's
    // borders. The light edges come last and therefore win at the top-right and bottom-left
    // corners.
    g.setColour(kEdge);
    g.fillRect(r.getX(), r.getY(), r.getWidth(), 1.0f);
    g.fillRect(r.getX(), r.getY(), 1.0f, r.getHeight());
    g.setColour(kCaseLight);
    g.fillRect(r.getX(), r.getBottom() - 1.0f, r.getWidth(), 1.0f);
    g.fillRect(r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight());
}

void fillCase(juce::Graphics& g, float w, float h)
{
    // The base coat over the whole page. It must be first, for the band and sections are laid on
    // top of it.
    g.setGradientFill(juce::ColourGradient::vertical(kCase, 0.0f, kCaseDark, h));
    g.fillRect(0.0f, 0.0f, w, h);
}

void drawText(juce::Graphics& g, const Printed& p, const Fonts& fonts)
{
    // The title flag selects colour and font together. The font must be the one the box was
    // measured with, or the text would not fit it.
    g.setColour(p.title ? kTitle : kLegend);
    g.setFont(p.title ? titleFont(fonts) : legendFont(fonts));
    g.drawText(juce::String::fromUTF8(p.text.c_str()), p.box.toFloat(), juce::Justification::centred, false);
}

// A title's rules: thin lines from the band's ends to the text.
void drawRules(juce::Graphics& g, const Title& t, const juce::Rectangle<int>& text)
{
    g.setColour(kRule);
    const float y = (float)text.getCentreY();
    // Three pixels stay free on either side of the text. For a title span of 100 to 300 with text
    // from 170 to 230, the left rule runs from 100 to 167 and the right from 233 to 300. A text
    // that fills its span gets no rule.
    if (text.getX() - 3 > t.x)
        g.fillRect((float)t.x, y, (float)(text.getX() - 3 - t.x), 1.0f);
    if (t.x + t.w > text.getRight() + 3)
        g.fillRect((float)(text.getRight() + 3), y, (float)(t.x + t.w - text.getRight() - 3), 1.0f);
}

// A slider's slot and its marks: one per step of a stepped slider, 0..10 for a plain one.
void drawSliderScale(juce::Graphics& g, const Placed& w)
{
    const Rect& r = w.rect;
    const float cx = (float)r.x + (float)r.w * 0.5f;
    // The handle (15 high) travels 36 pixels: its middle runs from y + 7.5 to y + 43.5.
    const float top = (float)r.y + 7.5f;
    const float travel = 36.0f;
    // The slot is 2 pixels longer than the travel at both ends, so it shows a little beyond the
    // outermost marks.
    g.setColour(kGroove);
    g.fillRoundedRectangle(cx - 1.5f, top - 2.0f, 3.0f, travel + 4.0f, 1.5f);
    const int steps = sliderSteps(w.style);
    // A slider without steps gets 11 marks. This also keeps marks - 1 above zero for the division
    // below.
    const int marks = steps > 1 ? steps : 11;
    g.setColour(kScale);
    for (int i = 0; i < marks; ++i)
    {
        // Rounded to a whole pixel so the one-pixel marks stay sharp. With r.y = 100, marks 0, 1
        // and 10 of a plain slider fall at 107.5, 111.1 and 143.5 and are drawn at 108, 111 and
        // 144.
        const float y = std::round(top + travel * (float)i / (float)(marks - 1));
        const bool major = steps > 1 || i == 0 || i == 5 || i == 10;
        const float len = major ? 4.0f : 2.5f;
        // Left and right marks both start one pixel inside the control's edge and grow inwards, so
        // a long mark reaches nearer to the slot.
        g.fillRect((float)r.x + 1.0f, y, len, 1.0f);
        g.fillRect((float)r.right() - 1.0f - len, y, len, 1.0f);
    }
}

// Dots round a large knob's arc, seven to five o'clock.
void drawKnobScale(juce::Graphics& g, const Placed& w)
{
    // Knobs 3..9 print their own scale; 10..17 are opaque squares with theirs.
    if (w.style > 2)
        return;
    const Rect& r = w.rect;
    const float cx = (float)r.x + (float)r.w * 0.5f;
    const float cy = (float)r.y + (float)r.h * 0.5f;
    // The smaller side decides, so the ring fits a rectangle that is not square. At 26 x 26 the
    // radius is 12.4, outside the knob body's 10.5.
    const float radius = (float)std::min(r.w, r.h) * 0.5f - 0.6f;
    g.setColour(kScale);
    for (int i = 0; i < 11; ++i)
    {
        // The same linear rule as pointerAngle, with i / 10 as the value, so dot 5 stands at the
        // top where a half-way pointer shows.
        const float t = kArcStart + (kArcEnd - kArcStart) * (float)i / 10.0f;
        const float px = cx - radius * std::sin(t);
        const float py = cy + radius * std::cos(t);
        const float s = (i == 0 || i == 5 || i == 10) ? 1.8f : 1.2f;
        g.fillEllipse(px - s * 0.5f, py - s * 0.5f, s, s);
    }
}

// A printed frame round a choice field, so the menu reads as a window in the panel.
void drawChoiceWell(juce::Graphics& g, const Rect& r)
{
    // The well reaches one pixel beyond the field on each side, which leaves a border visible when
    // the field itself is filled.
    const auto box = juce::Rectangle<float>((float)r.x, (float)r.y, (float)r.w, (float)r.h).expanded(1.0f);
    g.setColour(juce::Colour(0xff0a140a));
    g.fillRoundedRectangle(box, 2.0f);
    g.setColour(kEdge);
    g.drawRoundedRectangle(box, 2.0f, 1.0f);
}

// Prints one panel's face with its top-left corner at origin.
void printPanel(juce::Graphics& g, const Fonts& fonts, Panel panel, juce::Point<int> origin)
{
    // Restores the transform on return. addTransform adds to what is already set, so without this
    // the next panel would be shifted by this panel's origin as well as its own.
    juce::Graphics::ScopedSaveState save(g);
    g.addTransform(juce::AffineTransform::translation((float)origin.x, (float)origin.y));
    // The scales and wells are printed before any text, so a legend close to a control is not
    // covered by its neighbour's marks.
    forEachWidget(panel,
                  [&](const Placed& w)
                  {
                      if (w.kind == Kind::slider && w.scale == Scale::ticks)
                          drawSliderScale(g, w);
                      else if (w.kind == Kind::knob && w.scale == Scale::ticks)
                          drawKnobScale(g, w);
                      else if (w.kind == Kind::choice || w.kind == Kind::range)
                          drawChoiceWell(g, w.rect);
                  });
    std::size_t count = 0;
    const Title* titles = titlesOf(panel, count);
    const auto texts = printedTexts(panel, fonts);
    // The printed texts carry no link to their titles, so each is found again by its text and its
    // y. That pair must be unique among a panel's titles, and printedTexts must pass y on
    // unchanged.
    for (std::size_t i = 0; i < count; ++i)
        for (const Printed& p : texts)
            if (p.title && p.text == titles[i].text && p.box.getY() == titles[i].y)
                drawRules(g, titles[i], p.box);
    for (const Printed& p : texts)
        drawText(g, p, fonts);
}

// The product's name over the hit zone that opens the about window.
void printLogo(juce::Graphics& g, const Fonts& fonts, juce::Point<int> keyboardOrigin)
{
    // This runs outside printPanel and its transform, so the panel's origin is added by hand. The
    // same holds for the key bed and the line names.
    const auto zone = juce::Rectangle<float>((float)(keyboardOrigin.x + kAboutZone.x),
                                             (float)(keyboardOrigin.y + kAboutZone.y), (float)kAboutZone.w,
                                             (float)kAboutZone.h);
    g.setColour(kLegend);
    g.setFont(fonts.bold(22.0f));
    g.drawText("QUORX", zone.withTrimmedBottom(12.0f), juce::Justification::centred, false);
    g.setColour(kTitle);
    g.setFont(fonts.regular(8.0f));
    g.drawText("polyphonic synthesizer", zone.withTrimmedTop(27.0f), juce::Justification::centred, false);
}

// Where the picture keyboard and the ribbon lie: a dark bed under the keys, a strip for the ribbon.
void printKeyBed(juce::Graphics& g, juce::Point<int> origin)
{
    const auto keys = juce::Rectangle<float>((float)(origin.x + kPictureKeyboard.x),
                                             (float)(origin.y + kPictureKeyboard.y), (float)kPictureKeyboard.w,
                                             (float)kPictureKeyboard.h);
    g.setColour(juce::Colour(0xff101011));
    // Two pixels wider all round than the keyboard, so a dark rim remains visible around the keys.
    g.fillRect(keys.expanded(2.0f, 2.0f));
    const auto ribbon = juce::Rectangle<float>((float)(origin.x + kRibbon.x), (float)(origin.y + kRibbon.y),
                                               (float)kRibbon.w, (float)kRibbon.h);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff141516), ribbon.getY(), juce::Colour(0xff2a2c2e),
                                                     ribbon.getBottom()));
    g.fillRoundedRectangle(ribbon, 3.0f);
    g.setColour(kEdge);
    g.drawRoundedRectangle(ribbon, 3.0f, 1.0f);
    g.setColour(kScale.withAlpha(0.6f));
    // A one-pixel mark at the ribbon's middle, kept 2 pixels clear of its upper and lower edges.
    g.fillRect(ribbon.getCentreX(), ribbon.getY() + 2.0f, 1.0f, ribbon.getHeight() - 4.0f);
}

void printKeyboardPanel(juce::Graphics& g, const Fonts& fonts, juce::Point<int> origin)
{
    // The bed comes first because it is opaque and would cover legends or the logo lying near the
    // keys. The origin is passed in because the full and compact pages put this panel at different
    // heights or places.
    printKeyBed(g, origin);
    printPanel(g, fonts, Panel::keyboard, origin);
    printLogo(g, fonts, origin);
    // The voice buttons' two lines, named at their left.
    g.setColour(kLegend);
    g.setFont(fonts.bold(kLegendSize));
    // The box is 12 wide and starts 14 left of the buttons, so the right-aligned numeral ends 2
    // pixels before them whatever its width.
    for (int line = 0; line < 2; ++line)
        g.drawText(line == 0 ? "I" : "II",
                   juce::Rectangle<float>((float)(origin.x + kVoiceButtonX - 14), (float)(origin.y + voiceButtonY(line)),
                                          12.0f, 18.0f),
                   juce::Justification::centredRight, false);
}

void printVoicePanel(juce::Graphics& g, const Fonts& fonts, juce::Point<int> origin)
{
    printPanel(g, fonts, Panel::voice, origin);
    // The two synthesis lines, named at the right end of their rows.
    g.setColour(kLegend.withAlpha(0.85f));
    g.setFont(fonts.bold(20.0f));
    // A fixed offset from the panel's left edge, not taken from the layout table. If the voice
    // controls are moved, this has to be adjusted by hand.
    const float x = (float)(origin.x + 692);
    g.drawText("I", juce::Rectangle<float>(x, (float)(origin.y + kVoiceLineOneY + 8), 24.0f, 30.0f),
               juce::Justification::centred, false);
    g.drawText("II", juce::Rectangle<float>(x, (float)(origin.y + kVoiceLineTwoY + 14), 24.0f, 30.0f),
               juce::Justification::centred, false);
}

void printSingleStrip(juce::Graphics& g, const Fonts& fonts)
{
    // Single mode: the strip shows no control but the multi button, printed where it answers.
    const auto button = juce::Rectangle<float>((float)(kMultiAt.x + kMultiButton.x), (float)(kMultiAt.y + kMultiButton.y),
                                               (float)kMultiButton.w, (float)kMultiButton.h);
    // The button is drawn from the same rectangle the layout gives the multi panel, so it moves
    // with the table. The texts beside and below it use fixed sizes.
    g.setColour(kCaseLight);
    g.fillRoundedRectangle(button, 2.0f);
    g.setColour(kEdge);
    g.drawRoundedRectangle(button, 2.0f, 1.0f);
    g.setColour(kLegend);
    g.setFont(legendFont(fonts));
    g.drawText("Multi", juce::Rectangle<float>(button.getRight() + 2.0f, button.getCentreY() - 4.5f, 40.0f, 9.0f),
               juce::Justification::centredLeft, false);
    g.setColour(kTitle.withAlpha(0.8f));
    g.setFont(fonts.bold(14.0f));
    // Spans the window's full width from x = 0, so the text is centred on the page and not on the
    // strip.
    g.drawText("SINGLE", juce::Rectangle<float>(0.0f, (float)kMultiAt.y + 40.0f, (float)kWindowWidth, 20.0f),
               juce::Justification::centred, false);
    g.setColour(kLegend.withAlpha(0.6f));
    g.setFont(legendFont(fonts));
    g.drawText("one patch on every voice", juce::Rectangle<float>(0.0f, (float)kMultiAt.y + 62.0f, (float)kWindowWidth, 10.0f),
               juce::Justification::centred, false);
}

// Both modes share this routine and differ only in the upper strip: its face is dimmer in single
// mode, and its contents come from printSingleStrip instead of the multi panel.
void drawFullPage(juce::Graphics& g, const Cell& cell, bool single)
{
    const float w = (float)cell.width, h = (float)cell.height;
    fillCase(g, w, h);
    fillBand(g, w);
    // The sections keep 2 pixels from the page's edges and 4 from each other: this one ends at
    // kBand + 126 and the next starts at kBand + 130. Below, 2 + 286 = 288 leaves the same gap
    // before 292. Changing one size means shifting its neighbours.
    fillSection(g, {2.0f, kBand + 2.0f, w - 4.0f, 124.0f}, single ? kSectionDim : kSection);
    fillSection(g, {2.0f, kBand + 130.0f, 286.0f, 180.0f}, kSection);
    fillSection(g, {292.0f, kBand + 130.0f, w - 294.0f, 180.0f}, kSection);
    fillSection(g, {2.0f, kBand + 314.0f, w - 4.0f, h - kBand - 316.0f}, kSection);
    if (single)
        printSingleStrip(g, cell.fonts);
    else
        printPanel(g, cell.fonts, Panel::multi, {kMultiAt.x, kMultiAt.y});
    printPanel(g, cell.fonts, Panel::modulation, {kModulationAt.x, kModulationAt.y});
    printVoicePanel(g, cell.fonts, {kVoiceAt.x, kVoiceAt.y});
    printKeyboardPanel(g, cell.fonts, {kKeyboardAt.x, kKeyboardAt.y});
}
} // namespace

std::vector<Printed> printedTexts(Panel panel, const Fonts& fonts)
{
    // Positions are relative to the panel's own corner; printPanel moves them to the page. The
    // legends of widgets come first, then the group texts, then the titles.
    std::vector<Printed> out;
    const juce::Font legend = legendFont(fonts);
    forEachWidget(panel,
                  [&](const Placed& w)
                  {
                      // A widget without a text, or with no side to print it on, adds no entry.
                      if (w.legend == nullptr || w.side == Side::none)
                          return;
                      const int width = textWidth(legend, w.legend);
                      out.push_back({w.legend, legendBox(w.rect, w.side, width), false});
                  });
    groupTexts(panel, fonts, out);
    std::size_t count = 0;
    const Title* titles = titlesOf(panel, count);
    const juce::Font title = titleFont(fonts);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Title& t = titles[i];
        const int width = textWidth(title, t.text);
        // Centred in the title's span: with x = 100, w = 200 and a width of 61, the text starts at
        // 100 + 69 = 169. A title wider than its span hangs over at both ends.
        out.push_back({t.text, {t.x + (t.w - width) / 2, t.y, width, kLegendHeight}, true});
    }
    return out;
}

void drawFullPageSingle(juce::Graphics& g, const Cell& cell)
{
    drawFullPage(g, cell, true);
}

void drawFullPageMulti(juce::Graphics& g, const Cell& cell)
{
    drawFullPage(g, cell, false);
}

// Compact page: the top panel (0, 0, 1008, 33) over the keyboard panel.
void drawCompactPage(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    fillCase(g, w, h);
    fillBand(g, w);
    // The same spacing as on the full page: this section ends at kBand + 31, the next starts at
    // kBand + 35, and the last stops 2 pixels above the bottom.
    fillSection(g, {2.0f, kBand + 2.0f, w - 4.0f, 29.0f}, kSectionDim);
    fillSection(g, {2.0f, kBand + 35.0f, w - 4.0f, h - kBand - 37.0f}, kSection);
    g.setColour(kLegend.withAlpha(0.8f));
    g.setFont(cell.fonts.bold(13.0f));
    g.drawText("QUORX", juce::Rectangle<float>(12.0f, kBand + 2.0f, 200.0f, 29.0f), juce::Justification::centredLeft,
               false);
    g.setColour(kTitle);
    g.setFont(cell.fonts.regular(8.5f));
    // This box overlaps the previous one, which runs from 12 to 212. Only left alignment and the
    // short first word keep the texts apart, so a longer word or larger font needs this x moved.
    g.drawText("performance page", juce::Rectangle<float>(70.0f, kBand + 2.0f, 200.0f, 29.0f),
               juce::Justification::centredLeft, false);
    printKeyboardPanel(g, cell.fonts, {kKeyboardCompactAt.x, kKeyboardCompactAt.y});
}

// The about window: a framed plate with the settings, tuning and lamp sections.
void drawAboutBackground(juce::Graphics& g, const Cell& cell)
{
    const auto r = juce::Rectangle<float>(0.0f, 0.0f, (float)cell.width, (float)cell.height);
    g.setGradientFill(juce::ColourGradient::vertical(kCaseLight, 0.0f, kCaseDark, r.getBottom()));
    // Inset by half a pixel so that the one-pixel outline, centred on the same shape, stays wholly
    // inside the picture.
    g.fillRoundedRectangle(r.reduced(0.5f), 8.0f);
    g.setColour(kEdge);
    g.drawRoundedRectangle(r.reduced(0.5f), 8.0f, 1.0f);
    // These three sections touch: 24 + 192 = 216 and 216 + 128 = 344. Their light and dark edges
    // meet and form the dividing lines.
    fillSection(g, {20.0f, 24.0f, r.getWidth() - 40.0f, 192.0f}, kSection);
    fillSection(g, {20.0f, 216.0f, r.getWidth() - 40.0f, 128.0f}, kSection);
    fillSection(g, {20.0f, 344.0f, r.getWidth() - 40.0f, 48.0f}, kSectionDim);
    g.setColour(kLegend);
    g.setFont(cell.fonts.bold(30.0f));
    g.drawText("QUORX", juce::Rectangle<float>(312.0f, 40.0f, 300.0f, 40.0f), juce::Justification::centredLeft, false);
    g.setColour(kTitle);
    g.setFont(cell.fonts.regular(10.0f));
    g.drawText("polyphonic synthesizer", juce::Rectangle<float>(312.0f, 82.0f, 300.0f, 14.0f),
               juce::Justification::centredLeft, false);
    // The origin is zero because the window is this panel alone, so layout coordinates and picture
    // coordinates are the same.
    printPanel(g, cell.fonts, Panel::about, {0, 0});
}

void drawFan(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    const float cx = w * 0.5f, cy = h * 0.5f;
    const float radius = std::min(w, h) * 0.5f - 1.0f;
    // The housing and its dark well.
    g.setColour(Palette::metalDark);
    g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setColour(juce::Colour(0xff0c0c0d));
    g.fillEllipse(cx - radius + 3.0f, cy - radius + 3.0f, 2.0f * radius - 6.0f, 2.0f * radius - 6.0f);
    // Five blades; over the twelve frames they turn by one blade spacing.
    constexpr int kBlades = 5;
    const float spacing = juce::MathConstants<float>::twoPi / (float)kBlades;
    // Divided by frames and not by frames - 1: twelve frames turn 6 degrees each and the last
    // stands at 66. The next step, 72, looks like frame 0 because the blades are alike, so the
    // loop has no jump or repeated picture.
    const float turn = spacing * (float)cell.frame / (float)cell.frames;
    for (int b = 0; b < kBlades; ++b)
    {
        juce::Path blade;
        // The blade is built pointing up from the origin, from y = -2 out to radius - 6, which
        // leaves 3 pixels to the wall of the well.
        blade.addEllipse(-5.0f, -radius + 6.0f, 10.0f, radius - 8.0f);
        // Turn first, then move to the centre. The other order would swing the blade about the
        // picture's corner.
        blade.applyTransform(juce::AffineTransform::rotation(turn + spacing * (float)b).translated(cx, cy));
        g.setColour(Palette::metalMid);
        g.fillPath(blade);
        g.setColour(Palette::outline);
        g.strokePath(blade, juce::PathStrokeType(0.8f));
    }
    // The hub is drawn after the blades because its radius of 6 has to hide their inner ends,
    // which start 2 pixels from the centre.
    g.setColour(Palette::metalLight);
    g.fillEllipse(cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour(Palette::outline);
    g.drawEllipse(cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.0f);
    // The grille: a few rings over the blades.
    g.setColour(Palette::metalLight.withAlpha(0.35f));
    // Rings lie 6 apart and stay inside the well. A radius of 31 gives rings at 10, 16 and 22,
    // since 28 is no longer below 28, and a radius of 13 or less gives none.
    for (float rr = 10.0f; rr < radius - 3.0f; rr += 6.0f)
        g.drawEllipse(cx - rr, cy - rr, 2.0f * rr, 2.0f * rr, 0.8f);
}
} // namespace Artwork::Panels
