// MapBuilderSettings: the "Generation settings" dialog content with one slider per feature
// weight of the map builder ("Inst", "Att", "Par", "Matx").
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MapBuilderSettings : public juce::Component,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
  public:
    static const juce::String kWeightInst;
    static const juce::String kWeightAttribs;
    static const juce::String kWeightParams;
    static const juce::String kWeightMatrix;
    static constexpr int kNbWeights = 4;
    // The modal result of the OK button.
    static constexpr int kResultOK = 1234;

    MapBuilderSettings();
    ~MapBuilderSettings() override;

    // Sets the slider of key to v (change message sent asynchronously); another key does nothing.
    void setWeight(juce::String key, float v);
    // The slider's value; 0 for another key.
    float getWeight(juce::String key) const;

    // The four weights in key order, to and from a table such as the preset cache's.
    void setWeights(const float* weights);
    // Copies the sliders into weights only when the dialog ended with OK; answers whether it did.
    bool takeWeights(int modalResult, float* weights) const;

    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    juce::Slider* getSlider(int row) const;
    juce::Label* getLabel(int row) const;
    juce::TextButton* getOKButton() const { return mOK.get(); }

  private:
    juce::Slider* sliderOf(const juce::String& key) const;

    std::unique_ptr<juce::Label> mLabels[kNbWeights];
    std::unique_ptr<juce::Slider> mSliders[kNbWeights];
    std::unique_ptr<juce::TextButton> mOK;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MapBuilderSettings)
};
