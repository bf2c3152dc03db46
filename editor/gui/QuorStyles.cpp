// The process-wide style tables every panel takes its widgets' looks from, by number; built at the
// first request of each kind and freed with the last GUI bridge of the process.
#include "QuorGuiInterface.h"

#include "AButton.h"
#include "AChoice.h"
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "BitmapManager.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"

#include <cstdio>
#include <mutex>

namespace
{
// Picture ids from 0 up go to the bitmap manager, so a negative id can mark an absent picture
// without clashing with them.
constexpr int kNone = -1; // no picture

// The marker is tested here and gives null without asking the bitmap manager, so a table row can
// leave out a picture and the create functions need no branch for it.
CBitmap* plain(int id)
{
    return id == kNone ? nullptr : BitmapManager::getBitmap(id);
}

// Same null rule as plain(), but through the manager's transparent variant. Both helpers share one
// signature so that createKnobStyles can pick between them with a function pointer.
CBitmap* keyed(int id)
{
    return id == kNone ? nullptr : BitmapManager::getTransparentBitmap(id);
}

struct SliderRow
{
    // Rows are filled by position, so the field order here must match the braces in kSliders. The
    // fields a to d are handed on unchanged, in this order.
    int background, handle, width, height, a, b, c, d, travel, steps, highlight;
};
// The row number is the style number panels ask for, so inserting or moving a row changes the look
// of every later style. Rows 3, 6, 7 and 8 share pictures 202 and 203 and differ only in steps: 0,
// 3, 5 and 6. A row too many fails to compile, but a missing one would be zero-filled, and picture
// 0 is not kNone.
constexpr SliderRow kSliders[QuorGuiInterface::kNbSliderStyles] = {
    {kNone, 200, 20, 51, 20, 15, 0, 0, 36, 0, 201},   {kNone, 210, 20, 51, 20, 15, 0, 0, 36, 0, 211},
    {kNone, 204, 20, 51, 20, 15, 0, 0, 36, 0, 205},   {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 0, 203},
    {kNone, 206, 20, 51, 20, 15, 0, 0, 36, 0, 207},   {kNone, 208, 20, 51, 20, 15, 0, 0, 36, 0, 209},
    {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 3, 203},   {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 5, 203},
    {kNone, 202, 20, 51, 20, 15, 0, 0, 36, 6, 203},   {kNone, 200, 20, 51, 20, 15, 0, 0, 36, 4, 201},
    {99001, 99000, 22, 61, 16, 8, 5, 1, 52, 0, kNone}};

// Strips and highlights of rows 0..9 are keyed, those of rows 10..17 plain.
struct KnobRow
{
    int strip, width, height, frames;
    // Passed to the style's constructor only. Which bitmap variant is fetched depends on the row
    // number, so this flag and kFirstPlainKnob have to agree: true for rows 0 to 9, false from 10
    // on.
    bool transparent;
    int highlight;
    bool circularAllowed, reversed;
};
// Some rows reuse a strip and differ only in the last flag: rows 7 and 8 both use 228 with
// highlight 229, rows 4 and 9 both use 230 with 231, and the earlier one of each pair is reversed.
constexpr KnobRow kKnobs[QuorGuiInterface::kNbKnobStyles] = {
    {300, 26, 26, 64, true, kNone, true, false}, {302, 26, 26, 64, true, kNone, true, false},
    {301, 26, 26, 64, true, kNone, true, false}, {220, 21, 30, 64, true, 221, false, true},
    {230, 21, 30, 64, true, 231, false, true},   {222, 21, 30, 64, true, 223, false, true},
    {226, 21, 30, 64, true, 227, false, true},   {228, 21, 30, 64, true, 229, false, true},
    {228, 21, 30, 64, true, 229, false, false},  {230, 21, 30, 64, true, 231, false, false},
    {310, 24, 24, 64, false, kNone, true, true}, {311, 24, 24, 64, false, kNone, true, true},
    {312, 24, 24, 64, false, kNone, true, true}, {313, 24, 24, 64, false, kNone, true, true},
    {314, 24, 24, 64, false, kNone, true, true}, {315, 24, 24, 64, false, kNone, true, true},
    {316, 24, 24, 64, false, kNone, true, true}, {317, 24, 24, 64, false, kNone, true, true}};
// Has to move along with the table if a row is inserted before row 10.
constexpr int kFirstPlainKnob = 10;

struct SwitchRow
{
    int strip, width, height, positions, highlight;
};
constexpr SwitchRow kSwitches[QuorGuiInterface::kNbSwitchStyles] = {
    {357, 17, 37, 2, 358},  {350, 18, 18, 2, 351},   {362, 19, 19, 2, 363},   {359, 17, 37, 3, 360},
    {364, 17, 18, 5, 365},  {366, 18, 18, 2, 367},   {503, 23, 9, 2, kNone},  {504, 23, 9, 2, kNone},
    {505, 19, 9, 2, kNone}, {506, 42, 17, 2, kNone}, {353, 26, 58, 2, 356},   {354, 26, 58, 2, 356},
    {355, 22, 58, 2, 370},  {507, 19, 9, 2, kNone},  {349, 69, 27, 2, kNone}, {352, 69, 27, 2, kNone},
    {368, 17, 37, 2, 369}};
// Row 4, the five-position strip 364, is the one switch style marked reversed. It is matched by
// row number, so it must follow that row if the table is reordered.
constexpr int kReversedSwitch = 4;

struct ButtonRow
{
    // False leaves a null entry in the built table, as for row 29. That differs from a strip of
    // kNone: rows 25 and 26 have no picture but still give a real style with a size, 9 by 9 and 13
    // by 13.
    bool exists;
    int strip, width, height, underlay;
};
constexpr ButtonRow kButtons[QuorGuiInterface::kNbButtonStyles] = {
    {true, 366, 18, 18, 367},     {true, 170, 18, 18, kNone},   {true, 171, 18, 18, kNone},
    {true, 172, 18, 18, kNone},   {true, 173, 18, 18, kNone},   {true, 174, 18, 18, kNone},
    {true, 175, 18, 18, kNone},   {true, 176, 18, 18, kNone},   {true, 177, 18, 18, kNone},
    {true, 178, 18, 18, kNone},   {true, 179, 18, 18, kNone},   {true, 180, 18, 18, kNone},
    {true, 181, 21, 18, kNone},   {true, 184, 18, 21, kNone},   {true, 185, 18, 21, kNone},
    {true, 186, 18, 21, kNone},   {true, 187, 18, 21, kNone},   {true, 188, 18, 21, kNone},
    {true, 189, 18, 21, kNone},   {true, 190, 18, 21, kNone},   {true, 191, 18, 21, kNone},
    {true, 192, 18, 21, kNone},   {true, 193, 18, 21, kNone},   {true, 194, 18, 21, kNone},
    {true, 195, 21, 21, kNone},   {true, kNone, 9, 9, kNone},   {true, kNone, 13, 13, kNone},
    {true, 380, 37, 22, kNone},   {true, 381, 13, 11, kNone},   {false, kNone, 0, 0, kNone},
    {true, 99002, 64, 20, kNone}, {true, 99003, 13, 13, kNone}, {true, 99004, 13, 13, kNone}};

// The position in the array is the item number within choice style 0, so the order matters as much
// as the texts.
const char* const kModulationSources[] = {
    "LFO 1",    "LFO 2",       "SubOsc", "EG Filter 1", "EG ampl 1", "EG filter 2", "EG ampl 2",
    "Velocity", "After touch", "Ribbon", "Wheel",       "Foot Exp",  "Keyb.Follow", "Off"};
const char* const kModulationDestinations[] = {
    "VCO 1 Freq",  "VCO 1 PW",    "Noise 1 vol", "Noise 2 vol", "VCO 2 Freq",  "VCO 2 PW",   "HP 1 cut",
    "HP 1 res",    "LP 1 cut",    "LP 1 res",    "HP 2 cut",    "HP 2 res",    "LP 2 cut",   "LP 2 res",
    "VCA 1 vol",   "VCA 2 vol",   "Sin 1 vol",   "Sin 2 vol",   "LFO 1 speed", "LFO 1 vol",  "LFO 2 speed",
    "LFO 2 vol",   "EG VCF 1 IL", "EG VCF 1 AL", "EG VCF 1 A",  "EG VCF 1 D",  "EG VCF 1 R", "EG VCF 2 IL",
    "EG VCF 2 AL", "EG VCF 2 A",  "EG VCF 2 D",  "EG VCF 2 R",  "EG VCA 1 A",  "EG VCA 1 D", "EG VCA 1 R",
    "EG VCA 2 A",  "EG VCA 2 D",  "EG VCA 2 R",  "Off"};
const char* const kAssignModes[] = {"Random", "Rotate", "ReAssign", "Reset", "UniLow", "UniHigh", "UniLast"};

// Items per choice style. The counts 5 and 17 include a closing word after the numbered items:
// four "Z" entries plus "Off", sixteen "Ch" entries plus "Omni".
constexpr int kChoiceCounts[QuorGuiInterface::kNbChoiceStyles] = {14, 39, 5, 17, 128, 7};
constexpr long kChoiceSizes[QuorGuiInterface::kNbChoiceStyles] = {8, 8, 10, 10, 10, 10};
// These tie the arrays to the literal bounds of the fill loops in createChoiceStyles. When a list
// grows, its loop and its entry in kChoiceCounts must change with it.
static_assert(sizeof kModulationSources / sizeof kModulationSources[0] == 14);
static_assert(sizeof kModulationDestinations / sizeof kModulationDestinations[0] == 39);
static_assert(sizeof kAssignModes / sizeof kAssignModes[0] == 7);

// Every table and the bridge count, under one lock: editors of several instances may open and
// close on more than one thread.
struct Tables
{
    // The public functions below take it; the helpers that create, look up or free tables expect
    // it to be held already.
    std::mutex mutex;
    int registerCount = 0;
    // Null means not built yet. Freeing sets the pointer back to null, so a later request builds
    // the table again.
    ASliderStyle** sliders = nullptr;
    AKnobStyle** knobs = nullptr;
    ASwitchStyle** switches = nullptr;
    AButtonStyle** buttons = nullptr;
    AChoiceStyle** choices = nullptr;
};

Tables& tables()
{
    // A function-local static is constructed on first use, and the language makes that
    // construction thread-safe, which the mutex inside could not do for itself.
    static Tables instance;
    return instance;
}

ASliderStyle** createSliderStyles()
{
    auto** table = new ASliderStyle*[QuorGuiInterface::kNbSliderStyles];
    for (int i = 0; i < QuorGuiInterface::kNbSliderStyles; ++i)
    {
        const SliderRow& r = kSliders[i];
        table[i] = new ASliderStyle(plain(r.background), plain(r.handle), r.width, r.height, r.a, r.b, r.c,
                                    r.d, r.travel, r.steps, plain(r.highlight));
    }
    return table;
}

AKnobStyle** createKnobStyles()
{
    auto** table = new AKnobStyle*[QuorGuiInterface::kNbKnobStyles];
    for (int i = 0; i < QuorGuiInterface::kNbKnobStyles; ++i)
    {
        const KnobRow& r = kKnobs[i];
        // The highlight is fetched the same way as its strip, so the two match in transparency.
        CBitmap* (*fetch)(int) = i < kFirstPlainKnob ? keyed : plain;
        auto* style =
            new AKnobStyle(fetch(r.strip), r.width, r.height, r.frames, r.transparent, fetch(r.highlight));
        // These two are not constructor arguments. They are set before the style enters the table,
        // under the lock, so no caller sees a half-configured style.
        style->circularAllowed = r.circularAllowed;
        style->reversed = r.reversed;
        table[i] = style;
    }
    return table;
}

ASwitchStyle** createSwitchStyles()
{
    auto** table = new ASwitchStyle*[QuorGuiInterface::kNbSwitchStyles];
    for (int i = 0; i < QuorGuiInterface::kNbSwitchStyles; ++i)
    {
        const SwitchRow& r = kSwitches[i];
        auto* style =
            new ASwitchStyle(plain(r.strip), r.width, r.height, r.positions, true, plain(r.highlight));
        style->reversed = i == kReversedSwitch;
        table[i] = style;
    }
    return table;
}

AButtonStyle** createButtonStyles()
{
    auto** table = new AButtonStyle*[QuorGuiInterface::kNbButtonStyles];
    for (int i = 0; i < QuorGuiInterface::kNbButtonStyles; ++i)
    {
        const ButtonRow& r = kButtons[i];
        // A null here reaches the caller just as an out-of-range index does, so users of button
        // styles must allow for null inside the range too.
        table[i] = r.exists ? new AButtonStyle(plain(r.strip), r.width, r.height, plain(r.underlay), nullptr)
                            : nullptr;
    }
    return table;
}

AChoiceStyle** createChoiceStyles()
{
    const CColor enabled = MakeCColor(0, 230, 0, 255);
    const CColor disabled = MakeCColor(0, 128, 0, 255);
    auto** table = new AChoiceStyle*[QuorGuiInterface::kNbChoiceStyles];
    for (int i = 0; i < QuorGuiInterface::kNbChoiceStyles; ++i)
        table[i] =
            new AChoiceStyle(kChoiceCounts[i], kNormalFont, kChoiceSizes[i], 0, enabled, disabled, nullptr);

    // snprintf cuts a text longer than the item's buffer and still terminates it. Going through
    // "%s" keeps a percent sign in a name from being read as a format.
    auto put = [&](int style, int item, const char* text)
    { std::snprintf(table[style]->getText(item), AChoiceStyle::kTextSize, "%s", text); };
    for (int k = 0; k < 14; ++k)
        put(0, k, kModulationSources[k]);
    for (int k = 0; k < 39; ++k)
        put(1, k, kModulationDestinations[k]);
    // Items count from 0 but labels from 1: item 0 reads "Z 1", item 3 "Z 4", and item 4 is "Off".
    for (int k = 0; k < 4; ++k)
        std::snprintf(table[2]->getText(k), AChoiceStyle::kTextSize, "Z %d", k + 1);
    put(2, 4, "Off");
    for (int k = 0; k < 16; ++k)
        std::snprintf(table[3]->getText(k), AChoiceStyle::kTextSize, "Ch %d", k + 1);
    put(3, 16, "Omni");
    // Here label and item number are equal, from "0" to "127", so nothing is added.
    for (int k = 0; k < 128; ++k)
        std::snprintf(table[4]->getText(k), AChoiceStyle::kTextSize, "%d", k);
    for (int k = 0; k < 7; ++k)
        put(5, k, kAssignModes[k]);
    return table;
}

// Takes the pointer by reference so it can be reset to null, which makes a second call harmless
// and lets entry() rebuild. The count must be the one the table was created with; null entries are
// fine, as deleting null does nothing.
template <class Style> void freeTable(Style**& table, int count)
{
    if (table == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        delete table[i];
    delete[] table;
    table = nullptr;
}

// The caller must hold the mutex. It is kept apart from deleteStyles() because std::mutex is not
// recursive: unregisterBridge() already holds the lock and would lock it twice by calling that
// one.
void deleteStylesLocked(Tables& t)
{
    freeTable(t.sliders, QuorGuiInterface::kNbSliderStyles);
    freeTable(t.knobs, QuorGuiInterface::kNbKnobStyles);
    freeTable(t.switches, QuorGuiInterface::kNbSwitchStyles);
    freeTable(t.buttons, QuorGuiInterface::kNbButtonStyles);
    freeTable(t.choices, QuorGuiInterface::kNbChoiceStyles);
}

// The first request of a kind builds its whole table, even when the index turns out to be invalid.
// A negative or too large index then gives null instead of reading outside the table.
template <class Style> Style* entry(Style**& table, int count, Style** (*create)(), int index)
{
    if (table == nullptr)
        table = create();
    return index >= 0 && index < count ? table[index] : nullptr;
}
} // namespace

// The style stays owned by the table and is shared by everyone who asks for the same number. The
// lock covers the lookup only, so the pointer is good just until the tables are freed; a
// registered bridge keeps unregisterBridge() from doing that.
ASliderStyle* QuorGuiInterface::getSliderStyle(int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return entry(t.sliders, kNbSliderStyles, createSliderStyles, index);
}

AKnobStyle* QuorGuiInterface::getKnobStyle(int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return entry(t.knobs, kNbKnobStyles, createKnobStyles, index);
}

ASwitchStyle* QuorGuiInterface::getSwitchStyle(int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return entry(t.switches, kNbSwitchStyles, createSwitchStyles, index);
}

AButtonStyle* QuorGuiInterface::getButtonStyle(int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return entry(t.buttons, kNbButtonStyles, createButtonStyles, index);
}

AChoiceStyle* QuorGuiInterface::getChoiceStyle(int index)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return entry(t.choices, kNbChoiceStyles, createChoiceStyles, index);
}

// Frees the tables whatever the bridge count is, so no widget may still hold a style pointer. The
// count is left alone, and the next request builds afresh.
void QuorGuiInterface::deleteStyles()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    deleteStylesLocked(t);
}

int QuorGuiInterface::getRegisterCount()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.registerCount;
}

// Each comparison adds 0 or 1, giving 0 to 5. It looks at the pointers directly and so never
// triggers a build.
int QuorGuiInterface::getBuiltStyleTables()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    return (t.sliders != nullptr) + (t.knobs != nullptr) + (t.switches != nullptr) + (t.buttons != nullptr) +
           (t.choices != nullptr);
}

// Only counts; the tables still wait for their first request.
void QuorGuiInterface::registerBridge()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    ++t.registerCount;
}

void QuorGuiInterface::unregisterBridge()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Decrement and test happen under one lock, so a bridge opening on another thread cannot slip
    // in between. With two bridges, the first to go takes the count from 2 to 1 and keeps the
    // tables; the second reaches 0 and frees them. Each call must match one registerBridge().
    if (--t.registerCount == 0)
        deleteStylesLocked(t);
}
