/*
 * Builds the controls of the preset browser and turns their clicks into messages for listeners. In
 * the bar, buttonClicked asks commandFor for a short string chosen by button and Shift key, then
 * broadcasts it; the outside answers through setPresetName, toggleAction and enableAction, as a
 * click changes none of that here. In the instrument filter, a click edits the mask first and then
 * notifies listeners, who can read it with getMask. Tables indexed by slot or instrument tie
 * names, pictures, places and commands together, so their row order matters.
 */
#include "CPresetBrowserBar.h"

#include "PicturesBrowser.h"

namespace
{
using namespace Artwork::Browser;

// The top byte is alpha: 0x6c is 108 of 255, about 42 %, so the picture still shows through the
// tint.
const juce::Colour kHoverOverlay{0x6c49dbab};

juce::Image barImage(int frame)
{
    return image(kBarButtonsId, frame);
}

// The bar's image settings: normal at opacity 1, hover dimmed with a green-blue overlay, the
// pressed picture with its own overlay.
void setImages(juce::ImageButton& b, const juce::Image& normal, const juce::Image& down,
               juce::Colour downOverlay, bool keepProportions = true)
{
    // The first flag keeps the button at the bounds given in resized, the second scales the
    // picture to them. An invalid down picture falls back to the normal one, so a button with a
    // single picture can still show a press through downOverlay alone.
    b.setImages(false, true, keepProportions, normal, 1.0f, juce::Colours::transparentBlack, normal, 0.8428f,
                kHoverOverlay, down.isValid() ? down : normal, 1.0f, downOverlay);
}

struct SnapRow
{
    const char* name;
    const char* tip;
    const char* litTip;
    int x;
};
// The row order is shared with mSnap, mLit, kLoadCommands and kStoreCommands, so a row moved here
// must move in all of them. The x values step by 37 while the buttons are 38 wide, so neighbours
// overlap by one pixel.
const SnapRow kSnaps[CPresetBrowserBar::kNbSnaps] = {
    {"snap W", "Save current preset to snapshot memory #1",
     "Load preset from snapshot memory #1 (press \"Shift\" key to save)", 262},
    {"snap N", "Save current preset to snapshot memory #2",
     "Load preset from snapshot memory #2 (press \"Shift\" key to save)", 299},
    {"snap S", "Save current preset to snapshot memory #3",
     "Load preset from snapshot memory #3 (press \"Shift\" key to save)", 336},
    {"snap E", "Save current preset to snapshot memory #4",
     "Load preset from snapshot memory #4 (press \"Shift\" key to save)", 373},
};
} // namespace

const juce::String CPresetBrowserBar::kCmdPrev("<");
const juce::String CPresetBrowserBar::kCmdNext(">");
const juce::String CPresetBrowserBar::kCmdZoomIn("ZI");
const juce::String CPresetBrowserBar::kCmdZoomOut("ZO");
const juce::String CPresetBrowserBar::kCmdZoomActual("ZA");
const juce::String CPresetBrowserBar::kCmdZoomFill("ZF");
const juce::String CPresetBrowserBar::kCmdShowMap("SM");
const juce::String CPresetBrowserBar::kCmdShowList("SL");
const juce::String CPresetBrowserBar::kCmdShowMorpher("SMo");
// Upper case loads and lower case stores: "FW" and "fw" differ in case alone, so listeners must
// compare with case, as the == of juce::String does.
const juce::String CPresetBrowserBar::kCmdSnapWest("FW");
const juce::String CPresetBrowserBar::kCmdSnapNorth("FN");
const juce::String CPresetBrowserBar::kCmdSnapSouth("FS");
const juce::String CPresetBrowserBar::kCmdSnapEast("FE");
const juce::String CPresetBrowserBar::kCmdSnapWestAlt("fw");
const juce::String CPresetBrowserBar::kCmdSnapNorthAlt("fn");
const juce::String CPresetBrowserBar::kCmdSnapSouthAlt("fs");
const juce::String CPresetBrowserBar::kCmdSnapEastAlt("fe");
const juce::String CPresetBrowserBar::kCmdTools("T");

namespace
{
// Holds addresses, not copies, so the table does not depend on the strings having been constructed
// before it.
const juce::String* const kLoadCommands[CPresetBrowserBar::kNbSnaps] = {
    &CPresetBrowserBar::kCmdSnapWest, &CPresetBrowserBar::kCmdSnapNorth, &CPresetBrowserBar::kCmdSnapSouth,
    &CPresetBrowserBar::kCmdSnapEast};
const juce::String* const kStoreCommands[CPresetBrowserBar::kNbSnaps] = {
    &CPresetBrowserBar::kCmdSnapWestAlt, &CPresetBrowserBar::kCmdSnapNorthAlt,
    &CPresetBrowserBar::kCmdSnapSouthAlt, &CPresetBrowserBar::kCmdSnapEastAlt};
} // namespace

CPresetBrowserBar::CPresetBrowserBar()
{
    // A null tip leaves the button without a tooltip. Children added later lie in front of earlier
    // ones, which the lit buttons below depend on.
    auto add = [this](std::unique_ptr<juce::ImageButton>& b, const char* name, const char* tip)
    {
        b = std::make_unique<juce::ImageButton>(name);
        if (tip != nullptr)
            b->setTooltip(tip);
        b->addListener(this);
        addAndMakeVisible(*b);
    };
    // The pictures come in three groups of four: 0 to 3 unlit, 4 to 7 pressed, 8 to 11 lit. Slot
    // 2, South, thus uses 2, 6 and 10, and both of its buttons share the pressed picture 6.
    for (int i = 0; i < kNbSnaps; ++i)
    {
        add(mSnap[i], kSnaps[i].name, kSnaps[i].tip);
        setImages(*mSnap[i], image(kSnapButtonsId, i), image(kSnapButtonsId, 4 + i), juce::Colour(0));
    }
    // Added after all the mSnap buttons and given the same bounds, so a lit button, once visible,
    // covers its unlit twin and takes its clicks.
    for (int i = 0; i < kNbSnaps; ++i)
    {
        add(mLit[i], kSnaps[i].name, kSnaps[i].litTip);
        setImages(*mLit[i], image(kSnapButtonsId, 8 + i), image(kSnapButtonsId, 4 + i), juce::Colour(0));
    }
    // The alpha byte is 0, so this overlay adds no tint and the pressed pictures appear as drawn.
    const juce::Colour viewOverlay(0x00df3e25);
    add(mPrev, "prev", "Load previous preset from navigation history");
    setImages(*mPrev, barImage(kPrev), barImage(kPrevDown), viewOverlay);
    add(mNext, "next", "Load next preset in navigation history");
    setImages(*mNext, barImage(kNext), barImage(kNextDown), viewOverlay);

    mName = std::make_unique<juce::TextEditor>("preset");
    mName->setTooltip("Current preset name");
    mName->setMultiLine(false);
    mName->setReturnKeyStartsNewLine(false);
    // The field is for display: the user can neither type in it nor open its menu, so new text has
    // to come through setPresetName.
    mName->setReadOnly(true);
    mName->setScrollbarsShown(false);
    mName->setCaretVisible(false);
    mName->setPopupMenuEnabled(false);
    mName->setColour(juce::TextEditor::textColourId, juce::Colours::lime);
    mName->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00ffffff));
    mName->setColour(juce::TextEditor::shadowColourId, juce::Colour(0));
    mName->setColour(juce::TextEditor::outlineColourId, juce::Colour(0));
    mName->setText("<preset>");
    addAndMakeVisible(*mName);

    add(mMap, "show map", "Show presets using a map");
    setImages(*mMap, barImage(kMap), barImage(kMapDown), viewOverlay);
    add(mList, "show list", "Show presets using a traditional list");
    // With keepProportions false the picture is stretched to fill the button.
    setImages(*mList, barImage(kColumns), barImage(kColumnsDown), viewOverlay, false);
    add(mTools, "tool", nullptr);
    // There is no pressed picture, so the normal one is reused and this half-transparent overlay
    // marks the press.
    setImages(*mTools, image(kToolsId), {}, juce::Colour(0x8fdf3e25));
    add(mMorpher, "show morpher", "Show preset morpher view");
    setImages(*mMorpher, barImage(kCompass), barImage(kCompassDown), viewOverlay);

    mBackground = image(kBarBackgroundId);

    // The history buttons stay disabled until enableAction is called for them, and the lit buttons
    // stay hidden until toggleAction shows them.
    mPrev->setEnabled(false);
    mNext->setEnabled(false);
    mTools->setVisible(false);
    for (auto& lit : mLit)
        lit->setVisible(false);
    // Runs resized at once, which dereferences every child, so it must come after all of them are
    // made.
    setSize(kWidth, kHeight);
}

CPresetBrowserBar::~CPresetBrowserBar() = default;

void CPresetBrowserBar::setPresetName(const juce::String& name)
{
    mName->setText(name, true);
}

juce::String CPresetBrowserBar::getPresetName() const
{
    return mName->getText();
}

// The load commands give the unlit button of their slot. Store and zoom commands, like unknown
// strings, give nullptr, which enableAction takes as nothing to do.
juce::ImageButton* CPresetBrowserBar::buttonOf(const juce::String& command) const
{
    if (command == kCmdPrev)
        return mPrev.get();
    if (command == kCmdNext)
        return mNext.get();
    if (command == kCmdShowMap)
        return mMap.get();
    if (command == kCmdShowList)
        return mList.get();
    if (command == kCmdShowMorpher)
        return mMorpher.get();
    if (command == kCmdTools)
        return mTools.get();
    for (int i = 0; i < kNbSnaps; ++i)
        if (command == *kLoadCommands[i])
            return mSnap[i].get();
    return nullptr;
}

void CPresetBrowserBar::toggleAction(const juce::String& command, bool on)
{
    // The unlit button stays visible underneath, so hiding the lit one is enough to bring it back.
    // A string that is not a load command changes nothing.
    for (int i = 0; i < kNbSnaps; ++i)
        if (command == *kLoadCommands[i])
            mLit[i]->setVisible(on);
}

void CPresetBrowserBar::enableAction(const juce::String& command, bool enabled)
{
    if (auto* b = buttonOf(command))
        b->setEnabled(enabled);
}

void CPresetBrowserBar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff8c8c8c));
    // The whole picture is scaled to the bar's fixed size; without a valid picture the grey fill
    // remains.
    if (mBackground.isValid())
        g.drawImage(mBackground, 0, 0, kWidth, kHeight, 0, 0, mBackground.getWidth(),
                    mBackground.getHeight());
}

void CPresetBrowserBar::resized()
{
    // Both buttons of a slot get identical bounds, so that the lit one hides the other completely.
    // The places are fixed pixels and do not follow the component's size.
    for (int i = 0; i < kNbSnaps; ++i)
    {
        mSnap[i]->setBounds(kSnaps[i].x, 5, 38, 23);
        mLit[i]->setBounds(kSnaps[i].x, 5, 38, 23);
    }
    mPrev->setBounds(7, 5, 38, 23);
    mNext->setBounds(44, 5, 38, 23);
    mName->setBounds(87, 7, 137, 19);
    mTools->setBounds(446, 2, 24, 24);
    mMap->setBounds(521, 5, 38, 23);
    mList->setBounds(558, 5, 38, 23);
    mMorpher->setBounds(595, 5, 38, 23);
}

juce::String CPresetBrowserBar::commandFor(juce::Button* button, const juce::ModifierKeys& mods) const
{
    // The lit and the unlit button of a slot send the same string; Shift alone decides between
    // storing and loading. A click on slot 0 sends "FW", or "fw" with Shift held.
    for (int i = 0; i < kNbSnaps; ++i)
        if (button == mSnap[i].get() || button == mLit[i].get())
            return mods.isShiftDown() ? *kStoreCommands[i] : *kLoadCommands[i];
    if (button == mPrev.get())
        return kCmdPrev;
    if (button == mNext.get())
        return kCmdNext;
    if (button == mTools.get())
        return kCmdTools;
    if (button == mMap.get())
        return kCmdShowMap;
    if (button == mList.get())
        return kCmdShowList;
    if (button == mMorpher.get())
        return kCmdShowMorpher;
    return {};
}

void CPresetBrowserBar::buttonClicked(juce::Button* button)
{
    // The modifiers are read while the click is handled, so Shift counts as it is at that moment.
    // The message is posted to listeners asynchronously, so they run after this method has
    // returned.
    const auto command = commandFor(button, juce::ModifierKeys::getCurrentModifiers());
    if (command.isNotEmpty())
        sendActionMessage(command);
}

// --- CInstSelectorComponent ---------------------------------------------------------------------
namespace
{
struct ToggleRow
{
    const char* name;
    const char* text;
    const char* tip;
    const char* legend;
};
// The row number is the instrument number, the bit in the mask and the row in
// CPresetCache::sInstColors. Row 0, "Other", also receives the presets whose instrument buildCache
// finds out of range.
const ToggleRow kToggles[CInstSelectorComponent::kNbInstruments] = {
    {"none button", "Other", "Hide/Show Other Presets", "icn non"},
    {"pad button", "Pad", "Hide/Show Pad Presets", "icn pad"},
    {"bass button", "Bass", "Hide/Show Bass Presets", "icn bass"},
    {"lead button", "Lead", "Hide/Show Lead Presets", "icn lead"},
    {"EFX button", "EFX", "Hide/Show EFX Presets", "icn efx"},
    {"FM button", "FM", "Hide/Show FM Presets", "icn fm"},
    {"brass button", "Brass", "Hide/Show Brass Presets", "icn brass"},
    {"percussive button", "Percussive", "Hide/Show Percussive Presets", "icn perc"},
    {"sequence button", "Sequence", "Hide/Show Sequence/Arp Presets", "icn seq"},
    {"strings button", "Strings", "Hide/Show Strings Presets", "icn strings"},
    {"guitar button", "Guitar", "Hide/Show Guitar Presets", "icn guitar"},
    {"kbd button", "Keyboard", "Hide/Show Keyboard Presets", "icn kbd"},
};

void setFilterImages(juce::ImageButton& b, const juce::Image& normal, const juce::Image& down)
{
    b.setImages(false, true, true, normal, 1.0f, juce::Colour(0), normal, 1.0f, juce::Colour(0), down, 1.0f,
                juce::Colour(0));
}
} // namespace

CInstSelectorComponent::CInstSelectorComponent()
{
    for (int i = 0; i < kNbInstruments; ++i)
    {
        auto& t = mToggles[i];
        t = std::make_unique<juce::ToggleButton>(kToggles[i].text);
        t->setName(kToggles[i].name);
        t->setTooltip(kToggles[i].tip);
        // JUCE reads a focus order of 0 as none set, so the first toggle is left without one.
        if (i > 0)
            t->setExplicitFocusOrder(i);
        t->setColour(juce::ToggleButton::textColourId, juce::Colour(0xffdce0df));
        // All toggles start on, to agree with mMask, which starts as kAllMask.
        t->setToggleState(true, juce::dontSendNotification);
        t->addListener(this);
        addAndMakeVisible(*t);

        mLegends[i] = std::make_unique<PresetMapButton>(juce::String(kToggles[i].legend));
        mLegends[i]->setInstrument(i);
        addAndMakeVisible(*mLegends[i]);
    }
    mAll = std::make_unique<juce::ImageButton>("all");
    mAll->setTooltip("Select all instrument types");
    setFilterImages(*mAll, image(kBarButtonsId, kAll), image(kBarButtonsId, kAllDown));
    mAll->addListener(this);
    addAndMakeVisible(*mAll);
    // Added after mAll and given the same bounds, so it covers mAll while visible. It starts
    // visible because everything is selected at first.
    mNone = std::make_unique<juce::ImageButton>("none");
    mNone->setTooltip("Unselect all instrument types");
    setFilterImages(*mNone, image(kBarButtonsId, kNone), image(kBarButtonsId, kNoneDown));
    mNone->addListener(this);
    addAndMakeVisible(*mNone);
    setSize(600, 400);
}

CInstSelectorComponent::~CInstSelectorComponent() = default;

void CInstSelectorComponent::updateInstButtons(int mask)
{
    // Shows the mask without storing it: mask 5 turns on toggles 0 and 2 and the rest off. No
    // notification is sent, so this does not lead back into buttonClicked.
    for (int i = 0; i < kNbInstruments; ++i)
        mToggles[i]->setToggleState((mask & (1 << i)) != 0, juce::dontSendNotification);
}

void CInstSelectorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff292b2a));
}

void CInstSelectorComponent::resized()
{
    // The legend sits over the right end of its toggle, 12 pixels high and centred in the 24-pixel
    // row. The last row ends at 8 + 24 * 12 = 296, above the two buttons at 307.
    for (int i = 0; i < kNbInstruments; ++i)
    {
        mToggles[i]->setBounds(8, 8 + 24 * i, 112, 24);
        mLegends[i]->setBounds(107, 14 + 24 * i, 12, 12);
    }
    mAll->setBounds(42, 307, 38, 23);
    mNone->setBounds(42, 307, 38, 23);
}

void CInstSelectorComponent::buttonClicked(juce::Button* button)
{
    if (button == mAll.get())
    {
        // Only mNone is shown or hidden; mAll stays visible beneath it and can be reached once
        // mNone is gone.
        mMask = kAllMask;
        updateInstButtons(mMask);
        mNone->setVisible(true);
    }
    else if (button == mNone.get())
    {
        mMask = 0;
        updateInstButtons(mMask);
        mNone->setVisible(false);
    }
    else
    {
        int i = 0;
        while (i < kNbInstruments && button != mToggles[i].get())
            ++i;
        // An unknown button leaves the mask alone and sends no message.
        if (i == kNbInstruments)
            return;
        if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        {
            // Shift selects this instrument alone: toggle 3 gives mask 8. The click has already
            // flipped the toggle, perhaps to off, so the toggles are set again from the mask.
            mMask = 1 << i;
            updateInstButtons(mMask);
        }
        else
        {
            // The toggle has flipped before this call, so its new state is copied into its bit.
            // Switching off toggle 2 turns 0xfff into 0xffb.
            mMask &= ~(1 << i);
            if (mToggles[i]->getToggleState())
                mMask |= 1 << i;
        }
    }
    // Listeners run before this returns, so the mask has to be final by now.
    sendSynchronousChangeMessage();
}
