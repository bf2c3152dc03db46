/*
 * Shows the snapshot slots around a compass picture and connects them to the morphing helpers. A
 * preset enters through updatePreset, which hands it to its slot together with the current chunk
 * and then reveals the slot's label text and button. Clicks leave as action messages naming the
 * slot, while mouse presses, drags and releases are forwarded to the helpers. Layout, labels,
 * buttons, names and commands all share one slot index, so their tables must stay in the same
 * order.
 */
#include "CMorpherComponent.h"

#include "CMapLookAndFeel.h"
#include "PicturesSoundMap.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
struct SlotLayout
{
    juce::Point<float> point;
    juce::Rectangle<int> label;
    const char* button;
    juce::Rectangle<int> buttonBounds;
    const char* caption;
    juce::Point<int> captionAt;
};

// Rows run top, right, bottom, left, to match kSlotNames and kSlotCommands; each point lies 224
// from (256, 256). The numbers in the button names and captions follow another order: index 1,
// East, is "Snap #4".
const SlotLayout kLayout[CMorpherUtil::kNbSlots] = {
    {{256, 32}, {272, 72, 104, 16}, "Preset Map btn2", {240, 33, 32, 32}, "Snap #2", {295, 55}},
    {{480, 256}, {360, 296, 104, 16}, "Preset Map btn4", {447, 240, 32, 32}, "Snap #4", {403, 276}},
    {{256, 480}, {128, 440, 104, 16}, "Preset Map btn3", {240, 447, 32, 32}, "Snap #3", {151, 424}},
    {{32, 256}, {40, 224, 104, 16}, "Preset Map btn1", {34, 240, 32, 32}, "Snap #1", {59, 204}},
};
constexpr int kCaptionWidth = 57, kCaptionHeight = 14;
} // namespace

const char* const CMorpherComponent::kSlotNames[kNbSlots] = {"North", "East", "South", "West"};
const char* const CMorpherComponent::kSlotCommands[kNbSlots] = {"FN", "FE", "FS", "FW"};

// A zero argument leaves that stream setting at its default. Replacing the flags does not disturb
// width, precision or fill, which the stream keeps separately. With all defaults a value prints
// with six significant digits, so 316.7838 becomes 316.784.
juce::String stringify(const double& v, int width, int precision, std::ios_base::fmtflags format, char fill)
{
    std::ostringstream out;
    if (width != 0)
        out << std::setw(width);
    if (precision != 0)
        out << std::setprecision(precision);
    if (format != std::ios_base::fmtflags())
        out.flags(format);
    if (fill != 0)
        out << std::setfill(fill);
    out << v;
    return juce::String(out.str());
}

// --- CSnapshotButton ----------------------------------------------------------------------------

CSnapshotButton::CSnapshotButton(const juce::String& name) : juce::Button(name) {}

void CSnapshotButton::setInstrument(int instrument)
{
    // An instrument outside the picture's frames shows the first or last frame instead of asking
    // for one that does not exist.
    mInstrument = juce::jlimit(0, Artwork::SoundMap::kSnapshotFrames - 1, instrument);
    repaint();
}

void CSnapshotButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto picture = Artwork::SoundMap::cachedInMemory(Artwork::SoundMap::kSnapshotButtonId, mInstrument);
    // Dims only the picture: the setColour below resets the opacity, so the ring stays solid.
    g.setOpacity(down ? 0.7f : 1.0f);
    g.drawImage(picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    if (highlighted || getToggleState())
    {
        // The toggled state wins over hover, so a toggled button keeps its red ring under the
        // mouse. Reducing by 1 keeps the 1.5-wide stroke inside the bounds.
        g.setColour(getToggleState() ? juce::Colours::red : CMapLookAndFeel::kForeColor);
        g.drawEllipse(getLocalBounds().toFloat().reduced(1.0f), 1.5f);
    }
}

// --- CMorpherComponent --------------------------------------------------------------------------

juce::Image CMorpherComponent::compassImage()
{
    return Artwork::SoundMap::cachedInMemory(Artwork::SoundMap::kCompassId, 0);
}

CMorpherComponent::CMorpherComponent(ISoundMapSupport* s) : mSupport(s)
{
    for (int i = 0; i < kNbSlots; ++i)
    {
        auto label = std::make_unique<juce::Label>("new label", "<no preset loaded>");
        label->setFont(juce::Font(15.0f, juce::Font::plain));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, CMapLookAndFeel::kForeColor);
        addAndMakeVisible(*label);
        mLabels[i] = std::move(label);

        auto button = std::make_unique<CSnapshotButton>(kLayout[i].button);
        button->setButtonText("new button");
        button->addListener(this);
        // Added hidden: an empty slot has no button to click until updatePreset shows it.
        addChildComponent(*button);
        mButtons[i] = std::move(button);

        mPoints[i] = kLayout[i].point;
    }
    mCompass = compassImage();
    morphingInit(this, s);
    // Has to follow the loop, because the size change calls resized, which uses every label and
    // button.
    setSize(kSize, kSize);
}

CMorpherComponent::~CMorpherComponent()
{
    for (auto& button : mButtons)
        button->removeListener(this);
}

void CMorpherComponent::updatePreset(const CPresetCacheEntry* entry, int slot)
{
    if (slot < 0 || slot >= kNbSlots || entry == nullptr || mSupport == nullptr)
        return;
    setSlot(slot, entry, kLayout[slot].point, mSupport->getCurrentChunk());
    // The name's bytes are read as UTF-8, so accented letters survive. The label's listeners are
    // not told of the change.
    mLabels[slot]->setText(juce::String::fromUTF8(entry->name), juce::dontSendNotification);
    mButtons[slot]->setInstrument(entry->instrument);
    mButtons[slot]->setVisible(true);
}

void CMorpherComponent::buttonClicked(juce::Button* button)
{
    // The button is recognised by its address, not its name, and the index selects the command:
    // the button of slot 1 sends "FE".
    for (int i = 0; i < kNbSlots; ++i)
        if (button == mButtons[i].get())
            sendActionMessage(kSlotCommands[i]);
}

void CMorpherComponent::mouseDown(const juce::MouseEvent& e)
{
    juce::Component::mouseDown(e);
    morphingMouseDown(e);
}

void CMorpherComponent::mouseDrag(const juce::MouseEvent& e)
{
    juce::Component::mouseDrag(e);
    morphingMouseDrag(e);
}

void CMorpherComponent::mouseUp(const juce::MouseEvent& e)
{
    juce::Component::mouseUp(e);
    morphingMouseUp(e);
}

void CMorpherComponent::resized()
{
    // Positions are absolute and do not scale with the component, which is why they fit only the
    // fixed size set in the constructor.
    for (int i = 0; i < kNbSlots; ++i)
    {
        mLabels[i]->setBounds(kLayout[i].label);
        mButtons[i]->setBounds(kLayout[i].buttonBounds);
    }
}

void CMorpherComponent::paint(juce::Graphics& g)
{
    // Painting goes from back to front: compass, captions, then the morph drawing over both.
    // Labels and buttons are child components, so they appear above all of it.
    g.fillAll(juce::Colours::white);
    g.drawImage(mCompass, juce::Rectangle<float>(0, 0, (float)kSize, (float)kSize),
                juce::RectanglePlacement::stretchToFit);
    g.setColour(CMapLookAndFeel::kForeColor);
    g.setFont(juce::Font(15.0f, juce::Font::plain));
    for (const auto& slot : kLayout)
        g.drawText(slot.caption, slot.captionAt.x, slot.captionAt.y, kCaptionWidth, kCaptionHeight,
                   juce::Justification::centred, false);
    drawMorphBackground(g);
}

void CMorpherComponent::debugShowInfos() {}

juce::String CMorpherComponent::snapshotsDump() const
{
    juce::String text("\n\n\nCouple, Dist. carte\n");
    // Starting b after a visits each pair once and never pairs a slot with itself, which makes six
    // pairs for four slots. A pair with an empty slot is left out, so fewer than two presets give
    // only the heading.
    for (int a = 0; a < kNbSlots; ++a)
        for (int b = a + 1; b < kNbSlots; ++b)
        {
            const auto* ea = mEntries[a];
            const auto* eb = mEntries[b];
            if (ea == nullptr || eb == nullptr)
                continue;
            // Converting before subtracting keeps the differences signed and in double precision.
            // Differences of 224 on both axes give a distance printed as 316.784.
            const double dx = (double)ea->x - (double)eb->x, dy = (double)ea->y - (double)eb->y;
            const double distance = std::sqrt(dx * dx + dy * dy);
            text << kSlotNames[a] << "-" << kSlotNames[b] << ", "
                 << stringify(distance, 0, 0, std::ios_base::dec, 0) << "\n";
        }
    return text;
}

void CMorpherComponent::debugDumpSnapshots()
{
    // Replaces whatever the clipboard held, even when no pair is listed.
    juce::SystemClipboard::copyTextToClipboard(snapshotsDump());
}
