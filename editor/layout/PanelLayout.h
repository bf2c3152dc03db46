// Where every control of the front panel sits, with the legend printed beside it: the one table
// the panels place their widgets from and the artwork generator prints the backgrounds from, so a
// legend cannot drift from its control. Header only, no dependencies: the generator (a build tool)
// includes it as well as the editor.
#pragma once

#include <cstddef>

namespace PanelLayout
{
// The kind decides which size table bounds() consults: slider, knob, switcher, lamp and button
// have one, with lamp borrowing the switch sizes. Every other kind must carry an explicit width
// and height in its Widget, or it resolves to an empty rectangle.
enum class Kind : unsigned char
{
    slider,
    knob,
    switcher,
    lamp, // value-driven lamp on a switch style
    button,
    choice,
    range, // key range: two ids
    keyboard,
    ribbon,
    hitZone,
    fan,
    text
};

// Where the legend goes relative to the control's rectangle; none for controls whose picture
// carries its own name (the voice buttons) or that have no face (the hit zone).
enum class Side : unsigned char
{
    none,
    above,
    below,
    left,
    right
};

// A scale printed around a control: for sliders tick marks beside the travel (marks = positions of
// a stepped slider, 0 for a plain 0..10 scale), for knobs dots round the pointer's arc.
enum class Scale : unsigned char
{
    none,
    ticks
};

// A plain aggregate, so the tables below depend on the field order; inserting a field in the
// middle shifts the values of every row. Rows that stop after side get Scale::none.
struct Widget
{
    Kind kind;
    int style; // index into the style table of its kind; -1 when it has none
    int id;    // parameter id, or user id for buttons, zone for the hit zone; -1 for none
    int x;     // top-left, in the panel's own pixels
    int y;
    // An explicit size counts only when w and h are both positive; with one of them 0, bounds()
    // takes both from the style.
    int w; // 0: the style's size
    int h;
    bool assignable;
    // Points at a string literal, or is nullptr when nothing is printed, so readers must test it
    // before use.
    const char* legend;
    Side side;
    Scale scale = Scale::none;
};

struct Title
{
    const char* text;
    int x; // the band the title is centred in, panel pixels
    int y;
    int w;
};

// ----- Sizes of the styles (checked against the style tables by the tests) -----

struct Size
{
    int w;
    int h;
};

// Any style but 10 gets 20 x 51, even one outside the style range; there is no empty result for an
// unknown slider style.
inline constexpr Size sliderSize(int style) { return style == 10 ? Size{22, 61} : Size{20, 51}; }

// Three bands: 0 to 2 give 26 x 26, 3 to 9 give 21 x 30, and 10 upwards give 24 x 24, which the
// eight tuning knobs of the about window use with styles 10 to 17. A negative style lands in the
// first band.
inline constexpr Size knobSize(int style)
{
    return style <= 2 ? Size{26, 26} : style <= 9 ? Size{21, 30} : Size{24, 24};
}

// Shared by switches and lamps. An unknown style gives an empty size, and the range test must stay
// ahead of the lookup because indexing past the table is undefined.
inline constexpr Size switchSize(int style)
{
    constexpr Size sizes[17] = {{17, 37}, {18, 18}, {19, 19}, {17, 37}, {17, 18}, {18, 18},
                                {23, 9},  {23, 9},  {19, 9},  {42, 17}, {26, 58}, {26, 58},
                                {22, 58}, {19, 9},  {69, 27}, {69, 27}, {17, 37}};
    return style >= 0 && style < 17 ? sizes[style] : Size{0, 0};
}

inline constexpr Size buttonSize(int style)
{
    if (style == 0 || (style >= 1 && style <= 11))
        return {18, 18};
    if (style == 12)
        return {21, 18};
    if (style >= 13 && style <= 23)
        return {18, 21};
    // The first entry belongs to style 24, hence the subtraction: style 27 reads rest[3], 37 x 22.
    // Adding a style here means raising the upper bound of 28 as well.
    constexpr Size rest[] = {{21, 21}, {9, 9}, {13, 13}, {37, 22}, {13, 11}};
    return style >= 24 && style <= 28 ? rest[style - 24] : Size{0, 0};
}

// Steps of a stepped slider style (0: continuous).
inline constexpr int sliderSteps(int style)
{
    // Only styles 6 to 9 are stepped, with 3, 5, 6 and 4 positions; an unknown style counts as
    // continuous.
    constexpr int steps[11] = {0, 0, 0, 0, 0, 0, 3, 5, 6, 4, 0};
    return style >= 0 && style < 11 ? steps[style] : 0;
}

// The control's rectangle in its panel.
struct Rect
{
    // Right and bottom are exclusive: a rectangle at x 439 with width 18 ends at 457, where its
    // neighbour may begin.
    int x, y, w, h;
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    // The comparisons are strict, so rectangles that merely share an edge do not intersect. That
    // lets controls be packed edge to edge, as the voice buttons are.
    constexpr bool intersects(const Rect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    // Shared edges are allowed here, so a control flush with the border of its area still counts
    // as inside, and a rectangle is inside itself.
    constexpr bool inside(const Rect& o) const
    {
        return x >= o.x && y >= o.y && right() <= o.right() && bottom() <= o.bottom();
    }
};

// Resolves a table row to its final rectangle: the explicit size if there is one, otherwise the
// size of the style.
inline constexpr Rect bounds(const Widget& w)
{
    // The \"Exp\" pedal switch relies on this: style 1 would be 18 x 18, but its row asks for 18 x
    // 15, so it ends at y 142 + 15 = 157, exactly where the \"Wah\" switch starts.
    if (w.w > 0 && w.h > 0)
        return {w.x, w.y, w.w, w.h};
    Size s{0, 0};
    switch (w.kind)
    {
    case Kind::slider:
        s = sliderSize(w.style);
        break;
    case Kind::knob:
        s = knobSize(w.style);
        break;
    case Kind::switcher:
    case Kind::lamp:
        s = switchSize(w.style);
        break;
    case Kind::button:
        s = buttonSize(w.style);
        break;
    // Kinds without a size table keep 0 x 0 here; their position survives but the rectangle is
    // empty.
    default:
        break;
    }
    return {w.x, w.y, s.w, s.h};
}

// ----- Where the sections sit in the editor window (1008 x 608, the toolbar band included) -----

constexpr int kWindowWidth = 1008;
// The sum of the toolbar (21), the keyboard panel's offset (312) and its height (275); changing
// one of them means changing this too.
constexpr int kWindowHeight = 608;
// The same sum with the compact offset of the keyboard panel: 21 + 33 + 275 = 329.
constexpr int kCompactHeight = 329;
constexpr int kToolbarHeight = 21;
constexpr int kRootTop = kToolbarHeight; // the root panel starts under the toolbar band

// A panel's top-left in window pixels. Widgets are placed in panel pixels, so a control's window
// position is the origin of its panel plus its own x and y.
struct Origin
{
    int x, y;
};
// The origins and the areas below tile the window: the multi strip is 128 high, so the next row
// starts at 128; modulation is 290 wide, so voice starts there and 290 + 718 fills the 1008; 128 +
// 184 = 312 is where the keyboard begins.
constexpr Origin kMultiAt{0, kRootTop + 0};
constexpr Origin kModulationAt{0, kRootTop + 128};
constexpr Origin kVoiceAt{290, kRootTop + 128};
constexpr Origin kKeyboardAt{0, kRootTop + 312};
// Used in place of kKeyboardAt for the compact window: the panel keeps its size and moves up by
// 279 pixels.
constexpr Origin kKeyboardCompactAt{0, kRootTop + 33};

// Each area starts at 0, 0 because it is in its own panel's pixels, which makes it directly
// comparable with bounds() through Rect::inside.
constexpr Rect kMultiArea{0, 0, 1008, 128};
constexpr Rect kModulationArea{0, 0, 290, 184};
constexpr Rect kVoiceArea{0, 0, 718, 184};
constexpr Rect kKeyboardArea{0, 0, 1008, 275};

// ----- Voice panel: two identical rows, one per synthesis line -----

// Line 2's id is line 1's plus 24 below 1000 and plus 10 from 1000.
inline constexpr int lineTwoId(int id) { return id < 1000 ? id + 24 : id + 10; }

struct VoiceSlider
{
    int style;
    int id; // line 1
    int x1; // line 1 x
    int x2; // line 2 x
    const char* legend;
    Scale scale;
};
constexpr int kVoiceLineOneY = 17;
constexpr int kVoiceLineTwoY = 119;

constexpr VoiceSlider kVoiceSliders[26] = {
    {6, 1008, 42, 42, "Mode", Scale::ticks}, {8, 1007, 74, 74, "Wave", Scale::ticks},
    {0, 0, 97, 97, "Rate", Scale::ticks},    {5, 1, 119, 119, "PWM", Scale::ticks},
    {5, 2, 141, 141, "PW", Scale::ticks},    {1, 3, 198, 198, "Noise", Scale::ticks},
    {5, 4, 243, 243, "Cut", Scale::ticks},   {4, 5, 265, 265, "Res", Scale::ticks},
    {5, 6, 287, 287, "Cut", Scale::ticks},   {4, 7, 309, 309, "Res", Scale::ticks},
    {3, 10, 331, 331, "Init", Scale::ticks}, {3, 11, 353, 353, "Peak", Scale::ticks},
    {3, 12, 375, 375, "A", Scale::ticks},    {3, 13, 397, 397, "D", Scale::ticks},
    {2, 14, 419, 419, "R", Scale::ticks},    {1, 8, 445, 445, "Filt", Scale::ticks},
    {1, 9, 467, 467, "Sine", Scale::ticks},  {3, 15, 489, 489, "A", Scale::ticks},
    {3, 16, 511, 511, "D", Scale::ticks},    {3, 17, 533, 533, "S", Scale::ticks},
    {2, 18, 555, 555, "R", Scale::ticks},    {1, 19, 577, 577, "Vol", Scale::ticks},
    {5, 20, 603, 602, "Brill", Scale::ticks}, {1, 21, 625, 624, "Level", Scale::ticks},
    {5, 22, 647, 646, "Brill", Scale::ticks}, {1, 23, 669, 668, "Level", Scale::ticks},
};

// Unlike the sliders, switches store a y for each line, since they do not share a row. When
// lineTwo is false, x2 and y2 are ignored.
struct VoiceSwitch
{
    int style;
    bool assignable;
    int id; // line 1
    int x1, y1;
    bool lineTwo; // whether line 2 has one
    int x2, y2;
    const char* legend;
    Side side1; // line 1's legend side; line 2 mirrors above/below
};
// \"Link\" and the second \"Sync\" exist once. Their ids must not go through lineTwoId(): 1022
// would become 1032, which is the destination of matrix row 4.
constexpr VoiceSwitch kVoiceSwitches[9] = {
    {1, true, 1009, 5, 45, true, 6, 137, "Sync", Side::below},
    {1, true, 1022, 75, 84, false, 0, 0, "Link", Side::right},
    {0, true, 1001, 161, 20, true, 161, 121, "Sq", Side::above},
    {3, true, 1000, 179, 20, true, 179, 121, "Saw", Side::above},
    {1, true, 1023, 180, 84, false, 0, 0, "Sync", Side::right},
    {1, true, 1006, 224, 45, true, 225, 137, "Type", Side::above},
    {6, false, 1004, 241, 70, true, 241, 103, "on", Side::right},
    {7, false, 1005, 285, 70, true, 285, 103, "on", Side::right},
    {8, false, 1003, 467, 69, true, 467, 104, "on", Side::right},
};

// Section titles of the voice panel, in the band between the two rows (they serve both).
constexpr Title kVoiceTitles[] = {
    {"LFO", 24, 88, 48},           {"OSCILLATOR", 100, 88, 78},   {"HIGH PASS", 241, 88, 45},
    {"LOW PASS", 286, 88, 45},     {"FILTER ENVELOPE", 331, 88, 108}, {"LEVELS", 445, 88, 42},
    {"AMPLIFIER ENVELOPE", 489, 88, 108}, {"VELOCITY", 602, 88, 44}, {"AFTER", 646, 88, 44},
};

// ----- Modulation panel: ten matrix rows behind the trap door -----

struct MatrixColumn
{
    // The x positions for one block of five rows; rows 0 to 4 use the first block and rows 5 to 9
    // the second.
    int sourceX, knobX, destinationX;
};
constexpr MatrixColumn kMatrixColumns[2] = {{35, 80, 106}, {162, 208, 233}};
constexpr int kMatrixRows = 10;
constexpr int kMatrixChoiceW = 42;
constexpr int kMatrixChoiceH = 14;
// Wraps every five rows, so row 7 sits beside row 2 at 38 + 26 * 2 = 90. The column has to be
// picked with row / 5 to match.
inline constexpr int matrixChoiceY(int row) { return 38 + 26 * (row % 5); }
// The step of 26 equals the height of knob style 2, so the knobs stack edge to edge without
// overlapping.
inline constexpr int matrixKnobY(int row) { return 34 + 26 * (row % 5); }
// Sources take the odd ids 1025 to 1043 and destinations the even ids 1024 to 1042, one pair per
// row, hence the factor 2 in both functions.
inline constexpr int matrixSourceId(int row) { return 1025 + 2 * row; }
inline constexpr int matrixDestinationId(int row) { return 1024 + 2 * row; }
// The ten amounts occupy 52 to 61, one id per row.
inline constexpr int matrixAmountId(int row) { return 52 + row; }
constexpr int kMatrixSourceStyle = 0;
constexpr int kMatrixDestinationStyle = 1;
constexpr int kMatrixKnobStyle = 2;
constexpr Widget kTrapButton{Kind::button, 25, 0, 31, 157, 15, 19, false, "Open", Side::right};
constexpr Title kModulationTitles[] = {
    {"MODULATION MATRIX", 30, 12, 230}, {"from", 35, 22, 42}, {"amount", 75, 22, 36},
    {"to", 106, 22, 42}, {"from", 162, 22, 42}, {"amount", 203, 22, 36}, {"to", 233, 22, 42},
};

// ----- Keyboard panel -----

constexpr Widget kKeyboardControls[] = {
    {Kind::knob, 5, 500, 99, 19, 0, 0, true, "Att", Side::below, Scale::ticks},
    {Kind::knob, 5, 501, 120, 19, 0, 0, true, "Dec", Side::below, Scale::ticks},
    {Kind::knob, 4, 502, 141, 19, 0, 0, true, "Dpth", Side::below, Scale::ticks},
    {Kind::knob, 3, 503, 162, 19, 0, 0, true, "Rate", Side::below, Scale::ticks},
    {Kind::knob, 4, 504, 183, 19, 0, 0, true, "Mod", Side::below, Scale::ticks},
    {Kind::switcher, 13, 2106, 183, 9, 0, 0, true, "on", Side::left},
    {Kind::slider, 8, 2040, 233, 9, 0, 0, true, "Wave", Side::left, Scale::ticks},
    {Kind::knob, 3, 496, 265, 19, 0, 0, true, "Rate", Side::below, Scale::ticks},
    {Kind::knob, 3, 497, 286, 19, 0, 0, true, "Vib", Side::below, Scale::ticks},
    {Kind::knob, 7, 498, 307, 19, 0, 0, true, "Wah", Side::below, Scale::ticks},
    {Kind::knob, 4, 499, 328, 19, 0, 0, true, "Trem", Side::below, Scale::ticks},
    {Kind::knob, 7, 505, 699, 19, 0, 0, true, "Brill", Side::below, Scale::ticks},
    {Kind::knob, 6, 506, 720, 19, 0, 0, true, "Res", Side::below, Scale::ticks},
    {Kind::knob, 3, 507, 754, 19, 0, 0, true, "Pitch", Side::below, Scale::ticks},
    {Kind::knob, 3, 508, 775, 19, 0, 0, true, "Rate", Side::below, Scale::ticks},
    {Kind::knob, 3, 509, 796, 19, 0, 0, true, "Vib", Side::below, Scale::ticks},
    {Kind::knob, 7, 510, 817, 19, 0, 0, true, "Wah", Side::below, Scale::ticks},
    {Kind::knob, 8, 511, 851, 19, 0, 0, true, "LoB", Side::below, Scale::ticks},
    {Kind::knob, 8, 512, 872, 19, 0, 0, true, "HiB", Side::below, Scale::ticks},
    {Kind::knob, 9, 513, 893, 19, 0, 0, true, "LoL", Side::below, Scale::ticks},
    {Kind::knob, 9, 514, 914, 19, 0, 0, true, "HiL", Side::below, Scale::ticks},
    {Kind::knob, 3, 48, 70, 19, 0, 0, true, "Detune", Side::above, Scale::ticks},
    {Kind::slider, 0, 1020, 359, 9, 0, 0, true, "Osc 1", Side::below, Scale::ticks},
    {Kind::slider, 0, 1021, 396, 9, 0, 0, true, "Osc 2", Side::below, Scale::ticks},
    {Kind::knob, 5, 49, 678, 19, 0, 0, true, "Mix", Side::below, Scale::ticks},
    {Kind::knob, 0, 515, 947, 24, 0, 0, true, "Volume", Side::below, Scale::ticks},
    {Kind::knob, 0, 547, 40, 20, 0, 0, true, "Wheel", Side::above, Scale::ticks},
    {Kind::switcher, 9, 2092, 30, 43, 0, 0, false, "to vibrato", Side::below},
    {Kind::slider, 7, 2081, 169, 67, 0, 0, true, "Mode", Side::below, Scale::ticks},
    {Kind::slider, 9, 2085, 197, 67, 0, 0, true, "Oct", Side::below, Scale::ticks},
    {Kind::slider, 9, 2087, 224, 67, 0, 0, true, "Rept", Side::below, Scale::ticks},
    {Kind::knob, 0, 2082, 62, 85, 0, 0, true, "Speed", Side::above, Scale::ticks},
    {Kind::switcher, 1, 2083, 38, 89, 0, 0, true, "Sync", Side::below},
    {Kind::switcher, 1, 2084, 121, 89, 0, 0, true, "Hold", Side::below},
    {Kind::switcher, 1, 2086, 94, 89, 0, 0, true, "Play", Side::below},
    {Kind::knob, 0, 517, 120, 135, 0, 0, true, "Rate", Side::below, Scale::ticks},
    {Kind::knob, 0, 518, 144, 135, 0, 0, true, "Dpth", Side::below, Scale::ticks},
    {Kind::knob, 0, 519, 173, 135, 0, 0, true, "Time", Side::below, Scale::ticks},
    {Kind::knob, 0, 520, 197, 135, 0, 0, true, "Fdbk", Side::below, Scale::ticks},
    {Kind::knob, 0, 521, 221, 135, 0, 0, true, "Wet", Side::below, Scale::ticks},
    {Kind::slider, 2, 2047, 71, 137, 0, 0, true, "SusT", Side::below, Scale::ticks},
    {Kind::slider, 0, 516, 93, 137, 0, 0, true, "Port", Side::below, Scale::ticks},
    {Kind::switcher, 1, 2050, 29, 142, 18, 15, true, "Exp", Side::left},
    {Kind::switcher, 1, 2051, 29, 157, 0, 0, true, "Wah", Side::left},
    {Kind::switcher, 0, 2045, 30, 201, 0, 0, true, "Sus", Side::below},
    {Kind::switcher, 0, 2046, 51, 201, 0, 0, true, "Port", Side::below},
    {Kind::switcher, 0, 2048, 73, 201, 0, 0, true, "Mode", Side::below},
    {Kind::switcher, 0, 2049, 95, 201, 0, 0, true, "Glis", Side::below},
    {Kind::switcher, 10, 2041, 145, 190, 0, 0, true, "Chorus", Side::below},
    {Kind::switcher, 12, 2042, 122, 190, 0, 0, true, "Trem", Side::below},
    {Kind::switcher, 11, 2043, 197, 190, 0, 0, true, "Delay", Side::below},
    {Kind::switcher, 1, 2044, 227, 212, 0, 0, true, "Sync", Side::below},
    {Kind::knob, 0, 2090, 797, 85, 0, 0, true, "Bend", Side::right, Scale::ticks},
    {Kind::switcher, 1, 2091, 774, 89, 0, 0, true, "on", Side::left},
};
// Derived from the table, so rows can be added or removed without a count to maintain.
constexpr std::size_t kKeyboardControlCount = sizeof kKeyboardControls / sizeof kKeyboardControls[0];

// Buttons are numbered along the lines: index i is column i % 12 of line i / 12.
constexpr int kVoiceButtonX = 439;
constexpr int kVoiceButtonY = 10;
constexpr int kVoiceButtonPitch = 18;
// The pitch equals the common button width, so the buttons touch. The last column starts at 439 +
// 18 * 11 = 637 and, being 21 wide, ends at 658, the right edge of the \"VOICINGS\" title band.
inline constexpr int voiceButtonX(int column) { return kVoiceButtonX + kVoiceButtonPitch * column; }
inline constexpr int voiceButtonY(int line) { return kVoiceButtonY + kVoiceButtonPitch * line; }
// Style 0 is not a voice button, so indices 0 to 23 map to styles 1 to 24; buttonSize() depends on
// this order for the larger buttons at the edges.
inline constexpr int voiceButtonStyle(int index) { return index + 1; }
// Indexed by line, then column, the same split as the button positions. forEachWidget() hands out
// the voice buttons with a null legend, so these names have to be looked up here.
constexpr const char* kVoiceButtonNames[2][12] = {
    {"String 1", "String 3", "Brass 1", "Flute", "Electric Piano", "Clavichord 1", "Harpsichord 1", "Organ 1",
     "Guitar 1", "Funky 1", "Funky 3", "Panel"},
    {"String 2", "String 4", "Brass 2", "Brass 3", "Bass", "Clavichord 2", "Harpsichord 2", "Organ 2",
     "Guitar 2", "Funky 2", "Funky 4", "Panel"},
};

// Reaches the right border of the panel exactly: 251 + 757 = 1008.
constexpr Widget kPictureKeyboard{Kind::keyboard, -1, -1, 251, 129, 757, 127, false, nullptr, Side::none};
constexpr Widget kRibbon{Kind::ribbon, -1, 546, 260, 99, 500, 14, false, "Ribbon", Side::below};
constexpr Widget kAboutZone{Kind::hitZone, -1, 0, 850, 76, 120, 40, false, nullptr, Side::none};

constexpr Title kKeyboardTitles[] = {
    {"WHEEL", 28, 0, 40},        {"RING MODULATOR", 96, 0, 86}, {"SUB LFO", 262, 0, 90},
    {"RANGE", 356, 0, 60},       {"VOICINGS", 439, 0, 219},     {"TONE", 676, 0, 66},
    {"AFTERTOUCH", 752, 0, 88},  {"KEY SCALING", 849, 0, 88},   {"MASTER", 940, 0, 40},
    {"ARPEGGIATOR", 80, 60, 85}, {"PEDALS", 8, 124, 108},      {"CHORUS", 118, 177, 50},
    {"DELAY", 171, 177, 76},     {"BEND", 770, 76, 60},
};

// ----- Multi strip -----

constexpr int kSlots = 8;
// The ids of the zone widgets leave no room for a fifth zone: zone 3 ends at 2080 and 2081 is the
// \"Mode\" slider of the keyboard panel.
constexpr int kZones = 4;
// Holds the x of each slot widget for one block of four slots. SlotWidget refers to these fields
// by member pointer, so one row of kSlotWidgets serves both blocks.
struct SlotColumn
{
    int zoneX, patchX, lampX, editX, transposeX, detuneX, levelX, panX, portaX, ringX, effectsX;
};
// The second block is not a plain shift of the first: the distance is 331 for some controls and
// 332 for others, so both sets are listed.
constexpr SlotColumn kSlotColumns[2] = {
    {95, 129, 164, 188, 210, 241, 271, 301, 332, 359, 386},
    {426, 460, 495, 519, 542, 572, 602, 632, 664, 691, 718},
};
// Slots 4 to 7 reuse the heights of 0 to 3: slot 5 gives 47 + 22 = 69.
inline constexpr int slotY(int slot) { return 47 + 22 * (slot % 4); }
// Valid for slots 0 to 7 only; there is no range check, and slot 8 would index past the two
// blocks.
inline constexpr const SlotColumn& slotColumn(int slot) { return kSlotColumns[slot / 4]; }
inline constexpr int zoneY(int zone) { return 46 + 22 * zone; }
constexpr int kZoneChannelX = 765;
constexpr int kZoneRangeX = 799;
constexpr int kZoneModeX = 851;
constexpr int kZoneArpX = 904;
// Ends at 115 + 13 = 128, flush with the bottom of the multi strip.
constexpr Widget kMultiButton{Kind::button, 26, 8, 29, 115, 15, 13, false, "Multi", Side::right};
// Both fans carry id 1005, the same number as kFanPicture. A voice switch has id 1005 as well, so
// the kind must be checked before the id is read as a parameter.
constexpr Widget kFans[2] = {{Kind::fan, -1, 1005, 20, 46, 63, 63, false, nullptr, Side::none},
                             {Kind::fan, -1, 1005, 925, 46, 63, 63, false, nullptr, Side::none}};
constexpr int kFanPicture = 1005;
constexpr int kFanFrames = 12;
constexpr int kFanSize = 63;

// Every widget of a slot, as the strip builds it: (kind, style, id, x, y, w, h) with the column
// headings printed once above each column of slots.
struct SlotWidget
{
    Kind kind;
    int style;
    int idBase; // id = idBase + slot; -1: none (the lamp, the patch choice and the edit button)
    // Selects the column field instead of storing a number; slotRect() applies it to the block the
    // slot belongs to.
    int SlotColumn::*x;
    int dy;
    // Must be given for every row: slotRect() copies the size as it is and never falls back to the
    // style.
    int w, h;
    const char* heading;
};
// Each idBase opens a block of eight consecutive ids, one per slot, so bases must lie at least 8
// apart: \"Pan\" takes 522 to 529, \"Level\" 530 to 537 and \"Tune\" 538 to 545, right before the
// ribbon's 546.
constexpr SlotWidget kSlotWidgets[11] = {
    {Kind::choice, 2, 2008, &SlotColumn::zoneX, 0, 27, 14, "Zone"},
    {Kind::choice, -1, 2000, &SlotColumn::patchX, 0, 27, 14, "Patch"},
    {Kind::lamp, 4, -1, &SlotColumn::lampX, -2, 17, 18, "Note"},
    {Kind::button, 0, -1, &SlotColumn::editX, -1, 18, 18, "Edit"},
    {Kind::knob, 0, 2052, &SlotColumn::transposeX, -8, 26, 26, "Trans"},
    {Kind::knob, 0, 538, &SlotColumn::detuneX, -8, 26, 26, "Tune"},
    {Kind::knob, 0, 530, &SlotColumn::levelX, -8, 26, 26, "Level"},
    {Kind::knob, 0, 522, &SlotColumn::panX, -8, 26, 26, "Pan"},
    {Kind::switcher, 5, 2016, &SlotColumn::portaX, -1, 18, 18, "Port"},
    {Kind::switcher, 5, 2024, &SlotColumn::ringX, -1, 18, 18, "Ring"},
    {Kind::switcher, 5, 2032, &SlotColumn::effectsX, -1, 18, 18, "FX"},
};
// For \"Level\" in slot 5 the second block gives x 602, y is 69 - 8 = 61, and the result is 602,
// 61, 26 x 26. The slot must be 0 to 7.
inline constexpr Rect slotRect(const SlotWidget& w, int slot)
{
    return {slotColumn(slot).*(w.x), slotY(slot) + w.dy, w.w, w.h};
}

struct ZoneWidget
{
    Kind kind;
    int style;
    // A zone uses five ids because the range takes two: zone 0 has 2061 for the channel, 2062 and
    // 2063 for the range, 2064 for the mode and 2065 for the switch; zone 1 starts at 2066.
    int idBase; // id = idBase + 5 * zone
    int x, w, h;
    const char* heading;
};
constexpr ZoneWidget kZoneWidgets[4] = {
    {Kind::choice, 3, 2061, kZoneChannelX, 24, 14, "Chan"},
    {Kind::range, -1, 2062, kZoneRangeX, 42, 14, "Range"},
    {Kind::choice, 5, 2064, kZoneModeX, 42, 14, "Mode"},
    {Kind::switcher, 5, 2065, kZoneArpX, 18, 18, "Arp"},
};
// \"Range\" of zone 2 lands at 799, 46 + 44 = 90. Like slotRect(), it uses the listed size without
// consulting the style.
inline constexpr Rect zoneRect(const ZoneWidget& w, int zone) { return {w.x, zoneY(zone), w.w, w.h}; }

constexpr int kSlotHeadingY = 26; // baseline band of the column headings: 26..36
constexpr Title kMultiTitles[] = {
    {"VOICES 1 - 4", 95, 6, 309}, {"VOICES 5 - 8", 426, 6, 310}, {"ZONES", 765, 6, 157},
};

// ----- About window (picture 2000) -----

constexpr int kAboutWidth = 640;
constexpr int kAboutHeight = 400;
constexpr int kAboutTextX = 312;
constexpr int kAboutTextY[3] = {120, 132, 144};
constexpr Widget kAboutPopupSwitch{Kind::switcher, 14, 2108, 197, 135, 0, 0, true, "Value pop-ups", Side::left};
constexpr Widget kAboutHoverSwitch{Kind::switcher, 15, 2107, 197, 177, 0, 0, true, "Show on hover", Side::left};
// The gaps vary between 51 and 58 pixels, so the positions cannot be computed from a pitch; the
// lamps below are an even 54 apart.
constexpr int kAboutKnobX[8] = {104, 158, 214, 268, 326, 377, 433, 489};
constexpr int kAboutKnobY = 243;
// Id 2105 directly follows 2097 to 2104, the ids of the eight tuning knobs.
constexpr Widget kAboutMasterKnob{Kind::knob, 0, 2105, 552, 247, 0, 0, true, "Master", Side::below, Scale::ticks};
constexpr int kAboutLampX[8] = {115, 169, 223, 277, 331, 385, 439, 493};
constexpr int kAboutLampY = 365;
constexpr int kAboutLampStyle = 5;
constexpr Widget kAboutReset{Kind::button, 27, 0, 40, 316, 0, 0, false, "Reset", Side::below};
constexpr Widget kAboutClose{Kind::button, 28, 1, 604, 3, 0, 0, false, nullptr, Side::none};
constexpr Title kAboutTitles[] = {
    {"SETTINGS", 40, 100, 140}, {"VOICE TUNING", 90, 220, 430}, {"VOICES PLAYING", 90, 346, 430},
};
constexpr const char* kAboutKnobNames[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// ----- Every widget of a panel as one flat list (for the legends and the tests) -----

enum class Panel
{
    multi,
    modulation,
    voice,
    keyboard,
    about
};

// A Widget with its size already resolved, so consumers never see the \"0 means the style's size\"
// convention. It is handed over as a temporary; keep a copy, not a reference, beyond the callback.
struct Placed
{
    Kind kind;
    int style;
    int id;
    Rect rect;
    bool assignable;
    const char* legend;
    Side side;
    Scale scale;
};

// Calls f(Placed) for every widget of the panel, in the order the panel creates its groups.
template <class F> void forEachWidget(Panel panel, F&& f)
{
    // Widgets go through here to have their size resolved; the slot and zone controls call f
    // directly because they already have a finished Rect.
    auto put = [&](const Widget& w) { f(Placed{w.kind, w.style, w.id, bounds(w), w.assignable, w.legend, w.side, w.scale}); };
    switch (panel)
    {
    case Panel::voice:
        for (int line = 0; line < 2; ++line)
            for (const VoiceSlider& s : kVoiceSliders)
            {
                const Widget w{Kind::slider, s.style, line == 0 ? s.id : lineTwoId(s.id), line == 0 ? s.x1 : s.x2,
                               line == 0 ? kVoiceLineOneY : kVoiceLineTwoY, 0, 0, true, s.legend,
                               line == 0 ? Side::above : Side::below, s.scale};
                put(w);
            }
        for (int line = 0; line < 2; ++line)
            for (const VoiceSwitch& s : kVoiceSwitches)
            {
                // Leaves out the switches that exist only once; without it they would appear again
                // at 0, 0 with an id belonging to the matrix.
                if (line == 1 && !s.lineTwo)
                    continue;
                Side side = s.side1;
                if (line == 1 && side == Side::above)
                    side = Side::below;
                else if (line == 1 && side == Side::below)
                    side = Side::above;
                const Widget w{Kind::switcher, s.style, line == 0 ? s.id : lineTwoId(s.id), line == 0 ? s.x1 : s.x2,
                               line == 0 ? s.y1 : s.y2, 0, 0, s.assignable, s.legend, side};
                put(w);
            }
        break;
    case Panel::modulation:
        for (int r = 0; r < kMatrixRows; ++r)
        {
            // Goes with the row % 5 in the y functions: row 7 takes the second block, with its
            // source at x 162.
            const MatrixColumn& c = kMatrixColumns[r / 5];
            put(Widget{Kind::choice, kMatrixSourceStyle, matrixSourceId(r), c.sourceX, matrixChoiceY(r),
                       kMatrixChoiceW, kMatrixChoiceH, false, nullptr, Side::none});
            put(Widget{Kind::choice, kMatrixDestinationStyle, matrixDestinationId(r), c.destinationX,
                       matrixChoiceY(r), kMatrixChoiceW, kMatrixChoiceH, false, nullptr, Side::none});
        }
        // A second pass, so that all twenty choices precede the ten knobs; merging the loops would
        // change the order the callback sees.
        for (int r = 0; r < kMatrixRows; ++r)
            put(Widget{Kind::knob, kMatrixKnobStyle, matrixAmountId(r), kMatrixColumns[r / 5].knobX, matrixKnobY(r),
                       0, 0, true, nullptr, Side::none, Scale::ticks});
        put(kTrapButton);
        break;
    case Panel::keyboard:
        for (const Widget& w : kKeyboardControls)
            put(w);
        for (int i = 0; i < 24; ++i)
            put(Widget{Kind::button, voiceButtonStyle(i), i, voiceButtonX(i % 12), voiceButtonY(i / 12), 0, 0,
                       false, nullptr, Side::none});
        put(kPictureKeyboard);
        put(kRibbon);
        put(kAboutZone);
        break;
    case Panel::multi:
        // Widget type outside, slot inside: the eight zone choices come first, then the eight
        // patch choices, and so on.
        for (const SlotWidget& sw : kSlotWidgets)
            for (int s = 0; s < kSlots; ++s)
            {
                const Rect r = slotRect(sw, s);
                // A negative idBase must be passed on as -1. Adding the slot to it would give slot
                // 1 the id 0, which is a real parameter.
                f(Placed{sw.kind, sw.style, sw.idBase < 0 ? -1 : sw.idBase + s, r,
                         sw.kind == Kind::knob || (sw.kind == Kind::switcher), nullptr, Side::none,
                         sw.kind == Kind::knob ? Scale::ticks : Scale::none});
            }
        // The zone controls are reported as not assignable, the \"Arp\" switch included, unlike
        // the switches of the slots.
        for (const ZoneWidget& zw : kZoneWidgets)
            for (int k = 0; k < kZones; ++k)
                f(Placed{zw.kind, zw.style, zw.idBase + 5 * k, zoneRect(zw, k), false, nullptr, Side::none,
                         Scale::none});
        put(kMultiButton);
        put(kFans[0]);
        put(kFans[1]);
        break;
    case Panel::about:
        put(kAboutPopupSwitch);
        put(kAboutHoverSwitch);
        // Knob v has style 10 + v and id 2097 + v, so style, id, position and name all follow the
        // same index.
        for (int v = 0; v < 8; ++v)
            put(Widget{Kind::knob, 10 + v, 2097 + v, kAboutKnobX[v], kAboutKnobY, 0, 0, true, kAboutKnobNames[v],
                       Side::below, Scale::ticks});
        put(kAboutMasterKnob);
        for (int v = 0; v < 8; ++v)
            put(Widget{Kind::lamp, kAboutLampStyle, -1, kAboutLampX[v], kAboutLampY, 0, 0, false, nullptr,
                       Side::none});
        put(kAboutReset);
        put(kAboutClose);
        break;
    }
}
} // namespace PanelLayout
