// MapBuilderSettings: four weight sliders and OK; values are read when the dialog ends.
#include "MapBuilderSettings.h"

#include "CMapLookAndFeel.h"

// Keys are compared by exact, case-sensitive text in sliderOf, which ties each one to a row:
// "Inst" is row 0 and "Matx" row 3.
const juce::String MapBuilderSettings::kWeightInst("Inst");
const juce::String MapBuilderSettings::kWeightAttribs("Att");
const juce::String MapBuilderSettings::kWeightParams("Par");
const juce::String MapBuilderSettings::kWeightMatrix("Matx");

namespace
{
// The row index is the only link between a caption, its slider, its key in sliderOf and its place
// in a weights array, so a change of order here has to be made in sliderOf and in the callers'
// arrays too.
const struct
{
    const char* label;
    const char* slider;
} kRows[MapBuilderSettings::kNbWeights] = {
    {"Instrument Weight:", "slider inst"},
    {"Attributes Weight:", "slider attribs"},
    {"Parameters Weight:", "slider params"},
    {"Matrix Weight:", "slider matrix"},
};
} // namespace

MapBuilderSettings::MapBuilderSettings()
{
    for (int i = 0; i < kNbWeights; ++i)
    {
        auto label = std::make_unique<juce::Label>("new label", kRows[i].label);
        label->setFont(juce::Font(15.0f, juce::Font::plain));
        label->setJustificationType(juce::Justification::centredLeft);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, CMapLookAndFeel::kForeColor);
        label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
        addAndMakeVisible(*label);
        // Moving the pointer leaves the label itself where it is, so the parent's link to it from
        // addAndMakeVisible stays valid.
        mLabels[i] = std::move(label);

        auto slider = std::make_unique<juce::Slider>(kRows[i].slider);
        // An interval of 0 makes the slider continuous instead of snapping to steps.
        slider->setRange(0.0, 10.0, 0.0);
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 20);
        slider->addListener(this);
        addAndMakeVisible(*slider);
        mSliders[i] = std::move(slider);
    }
    mOK = std::make_unique<juce::TextButton>("new button");
    mOK->setButtonText("OK");
    mOK->addListener(this);
    mOK->setColour(juce::TextButton::buttonColourId, juce::Colour(41, 43, 42));
    mOK->setColour(juce::TextButton::textColourOnId, juce::Colour(220, 224, 223));
    addAndMakeVisible(*mOK);

    // Must stay last: setSize calls resized(), which dereferences every label, every slider and
    // the button.
    setSize(500, 220);
}

MapBuilderSettings::~MapBuilderSettings()
{
    for (auto& slider : mSliders)
        slider->removeListener(this);
    mOK->removeListener(this);
}

juce::Slider* MapBuilderSettings::sliderOf(const juce::String& key) const
{
    const juce::String* keys[kNbWeights] = {&kWeightInst, &kWeightAttribs, &kWeightParams, &kWeightMatrix};
    for (int i = 0; i < kNbWeights; ++i)
        if (key == *keys[i])
            return mSliders[i].get();
    return nullptr;
}

void MapBuilderSettings::setWeight(juce::String key, float v)
{
    // An unknown key is ignored. The slider clamps to its range, so 12 is stored as 10.
    if (auto* slider = sliderOf(key))
        slider->setValue(v, juce::sendNotificationAsync);
}

float MapBuilderSettings::getWeight(juce::String key) const
{
    const auto* slider = sliderOf(key);
    // An unknown key gives 0, which a caller can't tell from a slider set to 0.
    return slider != nullptr ? (float)slider->getValue() : 0.0f;
}

void MapBuilderSettings::setWeights(const float* weights)
{
    // Reads kNbWeights floats in row order, so the array must hold at least that many.
    for (int i = 0; i < kNbWeights; ++i)
        mSliders[i]->setValue(weights[i], juce::sendNotificationAsync);
}

bool MapBuilderSettings::takeWeights(int modalResult, float* weights) const
{
    // Any result but OK leaves the caller's array untouched, so its earlier weights survive a
    // cancel.
    if (modalResult != kResultOK)
        return false;
    for (int i = 0; i < kNbWeights; ++i)
        weights[i] = (float)mSliders[i]->getValue();
    return true;
}

void MapBuilderSettings::buttonClicked(juce::Button* button)
{
    if (button != mOK.get())
        return;
    // Ends the modal state of the enclosing dialog with the code takeWeights checks for; outside a
    // DialogWindow the click does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(kResultOK);
}

void MapBuilderSettings::sliderValueChanged(juce::Slider*) {}

void MapBuilderSettings::resized()
{
    for (int i = 0; i < kNbWeights; ++i)
    {
        // Rows are 24 pixels apart: row 3 starts at 8 + 72 = 80 and ends at 104, above the button
        // at 144.
        mLabels[i]->setBounds(8, 8 + 24 * i, 150, 24);
        mSliders[i]->setBounds(184, 8 + 24 * i, 280, 24);
    }
    mOK->setBounds(209, 144, 150, 24);
}

void MapBuilderSettings::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(41, 43, 42));
}

juce::Slider* MapBuilderSettings::getSlider(int row) const
{
    // The pointer stays owned by this component; a row out of range gives null.
    return row >= 0 && row < kNbWeights ? mSliders[row].get() : nullptr;
}

juce::Label* MapBuilderSettings::getLabel(int row) const
{
    return row >= 0 && row < kNbWeights ? mLabels[row].get() : nullptr;
}
