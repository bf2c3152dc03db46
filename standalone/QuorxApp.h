// The product binding: the instrument's description, its processor factory (the bundle through
// JUCE's VST hosting), its toolbar with the knob-mode selector, and the application.
#pragma once

#include "Application.h"
#include "Toolbar.h"

namespace quorxapp
{
// Binds the application framework to one instrument. QUORXApp owns the processor factory, the
// description and the toolbar factory and hands out plain pointers to them, which stay valid only
// as long as the application lives. The toolbar keeps the selected knob mode, and the application
// forwards it to the plug-in under the opcode and index below.
constexpr const char* kBundleName = "QUORX2.vst";
// A static_assert in setKnobMode checks this against the SDK's constant, so a mismatch stops the
// build.
constexpr int kKnobModeOpcode = 61;           // effSetEditKnobMode
constexpr int kKnobModeIndex = 0x56656C58;    // 'VelX', first character in the high byte

class QUORXProductDescription : public standalone::ProductDescription
{
  public:
    juce::String getName() const override { return "QUORX2"; }
    juce::String getVersionString() const override { return "2.5.4"; }
    // One byte for each part of the version string: 0x02, 0x05, 0x04 for 2.5.4. Change both
    // together.
    int getVersionNumber() const override { return 0x20504; }
    juce::String getShortName() const override { return "Quorx2"; }
};

class QUORXAudioProcessorFactory : public standalone::AudioProcessorFactory
{
  public:
    juce::AudioPluginInstance* createAudioProcessor() override;

  private:
    juce::VSTPluginFormat format;
};

class QUORXToolbar : public standalone::Toolbar
{
  public:
    ~QUORXToolbar() override;

    void addExtraComponents(juce::Component& parent) override;
    void attachApplication(standalone::Application& app) override;
    juce::Colour getButtonColour() const override { return juce::Colour(120, 120, 120); }
    void comboBoxChanged(juce::ComboBox*) override;
    void resized() override;

    int getKnobMode() const { return knobMode; }
    juce::Label& getLabel() { return label; }
    juce::ComboBox& getCombo() { return combo; }

  private:
    juce::Label label{"KnobModeLbl", "Knob Mode:"};
    juce::ComboBox combo{"KnobModeCb"};
    // Zero-based, 0 to 2; the combo box id is one higher.
    int knobMode = 0;
    // Not owned, and null until attachApplication runs; the destructor then skips saving.
    standalone::Application* application = nullptr;
};

class QUORXToolbarFactory : public standalone::ToolbarFactory
{
  public:
    standalone::Toolbar* createToolbar() override { return new QUORXToolbar(); }
};

class QUORXApp : public standalone::Application
{
  public:
    QUORXApp();
    ~QUORXApp() override;

    standalone::AudioProcessorFactory* getAudioProcessorFactory() override { return &factory; }
    standalone::ProductDescription* getProductDescription() override { return &description; }
    standalone::ToolbarFactory* getToolbarFactory() override { return toolbarFactory.get(); }
    void onEvent(const standalone::CommandEvent& event) override;

    // Does not check the range itself: the toolbar limits the mode to 0 to 2 before passing it on.
    void setKnobMode(int mode);

  private:
    QUORXAudioProcessorFactory factory;
    QUORXProductDescription description;
    std::unique_ptr<QUORXToolbarFactory> toolbarFactory;
};

juce::JUCEApplicationBase* createQUORXApp();
} // namespace quorxapp
