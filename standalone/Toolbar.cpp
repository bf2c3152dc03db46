// The toolbar, its buttons and the CPU meter.
#include "Toolbar.h"

#include "Product.h"

namespace standalone
{
// Builds the toolbar's children, lays them out, paints them and turns clicks into command events.
// A new Toolbar is empty: initialise creates the buttons, the meter and the gradient, and until
// then paint and resized skip whatever is null. Clicks arrive at buttonClicked and leave through
// notify, while CPU usage arrives at the meter's onEvent, which stores it for the next paint.
Toolbar* DefaultToolbarFactory::createToolbar()
{
    return new Toolbar();
}

ToolbarButton::ToolbarButton(const juce::String& name, const juce::String& tooltip, juce::Colour c)
    : juce::TextButton(name, tooltip), colour(c)
{
}

void ToolbarButton::paintButton(juce::Graphics& g, bool, bool down)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setColour(down ? colour : juce::Colour(40, 40, 40));
    // The size is reduced by 4 but the origin moved by 3, so the shape ends one pixel short of the
    // right and bottom edges.
    g.fillRoundedRectangle(3.0f, 3.0f, w - 4.0f, h - 4.0f, 3.0f);
    g.setColour(juce::Colour(110, 110, 110));
    g.drawRoundedRectangle(3.0f, 3.0f, w - 4.0f, h - 4.0f, 3.0f, 1.0f);
    g.setColour(juce::Colours::white);
    g.drawFittedText(getButtonText(), 3, 3, getWidth() - 4, getHeight() - 4, juce::Justification::centred, 1, 0.7f);
}

CpuMeter::CpuMeter() : juce::Label("StdaloneCpuMeter", juce::String())
{
}

juce::String CpuMeter::usageText(double u)
{
    // Rounds down: a usage of 0.379 reads "37%".
    return juce::String((int)std::floor(100.0 * u)) + "%";
}

void CpuMeter::paint(juce::Graphics& g)
{
    const juce::Colour back = getLookAndFeel().findColour(juce::PopupMenu::backgroundColourId);
    const juce::Colour high = getLookAndFeel().findColour(juce::PopupMenu::highlightedBackgroundColourId);
    // Averages one channel, adding as int so that the sum cannot wrap at 255: 27 and 127 give 77.
    const auto mean = [](juce::uint8 a, juce::uint8 b) { return (juce::uint8)(((int)a + (int)b) / 2); };
    const juce::Colour textColour(mean(back.getRed(), high.getRed()), mean(back.getGreen(), high.getGreen()),
                                  mean(back.getBlue(), high.getBlue()), mean(back.getAlpha(), high.getAlpha()));
    g.fillAll(back);
    g.setColour(textColour);
    g.drawText(usageText(usage), getLocalBounds(), juce::Justification::centred, false);
    g.setColour(high);
    g.drawRect(getLocalBounds(), 1);
    g.fillRect(0, 0, barWidth(getWidth(), usage), getHeight());
}

void CpuMeter::onEvent(const CpuUsageEvent& event)
{
    usage = event.usage;
    repaint();
}

Toolbar::~Toolbar()
{
    // Deletes each child still attached, so a child that is not on the heap must be removed
    // beforehand.
    deleteAllChildren();
}

// Kept apart from the constructor because it calls virtual methods, which would not reach a
// subclass's overrides during construction.
void Toolbar::initialise()
{
    settingsButton = new ToolbarButton("Settings", "Audio & MIDI Settings", getButtonColour());
    // Fixes the width from the text; resized later keeps that width and sets only position and
    // height.
    settingsButton->changeWidthToFitText(kHeight);
    settingsButton->addListener(this);
    addAndMakeVisible(settingsButton);

    panicButton = new ToolbarButton("Panic", "Panic", getButtonColour());
    panicButton->changeWidthToFitText(kHeight);
    panicButton->addListener(this);
    addAndMakeVisible(panicButton);

    meter = new CpuMeter();
    meter->setSize(kMeterWidth, kHeight);
    addAndMakeVisible(meter);

    gradient = std::make_unique<juce::ColourGradient>(juce::Colour(42, 42, 42), 0.0f, 0.0f, juce::Colour(14, 14, 14),
                                                      0.0f, (float)kHeight, false);
    // Comes last, so that a subclass finds the buttons and the meter already in place.
    addExtraComponents(*this);
}

void Toolbar::paint(juce::Graphics& g)
{
    if (gradient == nullptr)
        return;
    g.setGradientFill(*gradient);
    g.fillAll();
}

void Toolbar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = meter != nullptr ? meter->getWidth() : 0;
    if (settingsButton != nullptr)
        settingsButton->setBounds(3, -1, settingsButton->getWidth(), h - 1);
    // Laid out from the right edge: in a strip 1000 wide, with a meter of 50 and a button of 60,
    // the meter spans 947 to 997 and the button 881 to 941.
    if (panicButton != nullptr)
        panicButton->setBounds(w - m - 9 - panicButton->getWidth(), -1, panicButton->getWidth(), h - 1);
    if (meter != nullptr)
        meter->setBounds(w - 3 - m, 1, m, h - 2);
}

void Toolbar::buttonClicked(juce::Button* button)
{
    if (button == nullptr)
        return;
    // The name is the constructor's first argument, which is also the visible text, so changing a
    // caption there means changing it here.
    if (button->getName() == "Panic")
        notify({CommandEvent::kPanic, 0});
    else if (button->getName() == "Settings")
        notify({CommandEvent::kShowAudioSettings, 0});
}
} // namespace standalone
