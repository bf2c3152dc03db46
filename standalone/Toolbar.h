// The 24-pixel strip above the plug-in's editor: settings and panic buttons and the CPU meter.
// Its commands reach the application only as CommandEvents.
#pragma once

#include "Events.h"
#include "Listener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace standalone
{
// Declares the toolbar strip with its buttons and CPU meter. Commands go out through the toolbar's
// Subject side, and usage figures come in through the meter's Listener side. Subclasses add
// controls in addExtraComponents and receive the application in attachApplication. The getters for
// the buttons and the meter return null until initialise has run.
class Application;

class ToolbarButton : public juce::TextButton
{
  public:
    ToolbarButton(const juce::String& name, const juce::String& tooltip, juce::Colour colour);
    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

  private:
    // Fill while pressed; the released button has a fixed dark grey.
    juce::Colour colour;
};

class CpuMeter : public juce::Label, public utilities::listener::Listener<CpuUsageEvent>
{
  public:
    CpuMeter();
    void paint(juce::Graphics&) override;
    void onEvent(const CpuUsageEvent& event) override;

    double getUsage() const { return usage; }
    static juce::String usageText(double usage);
    // Truncates to whole pixels: a width of 50 at 0.37 gives 18.
    static int barWidth(int width, double usage) { return (int)((double)width * usage); }

  private:
    // A fraction of full load, so 0.5 is shown as 50%.
    double usage = 0.0;
};

class Toolbar : public juce::Component,
                public utilities::listener::Subject<CommandEvent>,
                public juce::Button::Listener,
                public juce::ComboBox::Listener
{
  public:
    static constexpr int kHeight = 24;
    static constexpr int kMeterWidth = 50;

    Toolbar() = default;
    ~Toolbar() override;

    void initialise();
    virtual void addExtraComponents(juce::Component& parent) {}
    virtual void attachApplication(Application& app) {}
    virtual juce::Colour getButtonColour() const { return juce::Colour(128, 128, 128); }

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;
    // Empty here because the base toolbar has no combo box; a subclass that adds one overrides it.
    void comboBoxChanged(juce::ComboBox*) override {}

    ToolbarButton* getSettingsButton() const { return settingsButton; }
    ToolbarButton* getPanicButton() const { return panicButton; }
    CpuMeter* getCpuMeter() const { return meter; }

  private:
    ToolbarButton* settingsButton = nullptr; // children, owned through the component
    ToolbarButton* panicButton = nullptr;
    CpuMeter* meter = nullptr;
    // Spans kHeight from top to bottom; while it is null, paint draws nothing.
    std::unique_ptr<juce::ColourGradient> gradient;
};
} // namespace standalone
