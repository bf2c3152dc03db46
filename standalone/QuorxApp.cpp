// The instrument's application, processor factory and toolbar.
#include "QuorxApp.h"

#include "Log.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

namespace quorxapp
{
// Loads the instrument from its bundle through JUCE's VST hosting and carries the knob mode from a
// combo box to the plug-in's dispatcher. A selection becomes a zero-based mode in the toolbar,
// travels as a kSetKnobMode event, and QUORXApp::onEvent passes it to setKnobMode.
// attachApplication reads the stored mode from the user settings and the toolbar's destructor
// writes it back, so the application must still be alive when the toolbar goes.
juce::AudioPluginInstance* QUORXAudioProcessorFactory::createAudioProcessor()
{
    const juce::File bundle = standalone::getPluginFile(kBundleName);
    juce::PluginDescription description;
    description.fileOrIdentifier = standalone::getBundleModule(bundle).getFullPathName();
    juce::String error;
    // 44100 Hz and 512 samples are the initial rate and block size; a failure comes back as null
    // with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> instance =
        format.createInstanceFromDescription(description, 44100.0, 512, error);
    if (instance == nullptr)
        standalone::logMessage(standalone::kLogError, "initialisation",
                               "Could not load the plug-in " + bundle.getFullPathName()
                                   + (error.isNotEmpty() ? ": " + error : juce::String()));
    return instance.release();
}

QUORXToolbar::~QUORXToolbar()
{
    if (application != nullptr)
        if (juce::PropertiesFile* settings = application->getUserSettings())
            settings->setValue("knobmode", knobMode);
    // The label and the combo box are members: take them out before the base deletes children.
    removeChildComponent(&label);
    removeChildComponent(&combo);
}

void QUORXToolbar::addExtraComponents(juce::Component& parent)
{
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setSize(80, 16);
    parent.addAndMakeVisible(label);

    combo.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    combo.setColour(juce::ComboBox::backgroundColourId, juce::Colour(40, 40, 40));
    combo.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    combo.setSize(120, 20);
    combo.addItem("Circular", 1);
    combo.addItem("Relative Circular", 2);
    combo.addItem("Linear", 3);
    // Item ids are the mode plus one, because JUCE reserves id 0 for no selection: mode 2 selects
    // id 3, "Linear". Set before the listener is added, so building the toolbar sends no event.
    combo.setSelectedId(knobMode + 1, juce::dontSendNotification);
    combo.addListener(this);
    parent.addAndMakeVisible(combo);
}

void QUORXToolbar::attachApplication(standalone::Application& app)
{
    application = &app;
    if (juce::PropertiesFile* settings = app.getUserSettings())
    {
        int mode = settings->getIntValue("knobmode", 0);
        // A stored value outside 0 to 2 falls back to 0; 7, for example, selects "Circular".
        if (mode < 0 || mode > 2)
            mode = 0;
        knobMode = mode;
        // The direct call covers a stored mode of 0: the combo box already shows id 1 then and
        // would report no change.
        if (auto* quorx = dynamic_cast<QUORXApp*>(&app))
            quorx->setKnobMode(mode);
        combo.setSelectedId(knobMode + 1, juce::sendNotificationSync);
        return;
    }
    combo.setSelectedId(knobMode + 1, juce::dontSendNotification);
}

void QUORXToolbar::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &combo)
        return;
    // The id is 0 when nothing is selected, which the range check drops.
    const int id = combo.getSelectedId();
    if (id < 1 || id > 3)
        return;
    knobMode = id - 1;
    notify({standalone::CommandEvent::kSetKnobMode, knobMode});
}

void QUORXToolbar::resized()
{
    // The base class places the settings button first, since its right edge is the starting point
    // here. In a strip 24 high the label lands at y 4 and the combo box at y 2.
    standalone::Toolbar::resized();
    const int h = getHeight();
    const int x = getSettingsButton() != nullptr ? getSettingsButton()->getRight() + 6 : 6;
    label.setTopLeftPosition(x, (h - label.getHeight()) / 2);
    combo.setTopLeftPosition(x + label.getWidth(), (h - combo.getHeight()) / 2);
}

QUORXApp::QUORXApp() : toolbarFactory(std::make_unique<QUORXToolbarFactory>())
{
}

QUORXApp::~QUORXApp() = default;

void QUORXApp::onEvent(const standalone::CommandEvent& event)
{
    standalone::Application::onEvent(event);
    if (event.id == standalone::CommandEvent::kSetKnobMode)
        setKnobMode(event.value);
}

void QUORXApp::setKnobMode(int mode)
{
    // Without a loaded effect the mode is only logged as failed; the toolbar keeps its own value.
    AEffect* effect = getPluginEffect();
    if (effect == nullptr || effect->dispatcher == nullptr)
    {
        standalone::logMessage(standalone::kLogError, "set_knob_mode", "Could not set knob mode");
        return;
    }
    static_assert(kKnobModeOpcode == effSetEditKnobMode, "the edit knob mode request");
    effect->dispatcher(effect, effSetEditKnobMode, kKnobModeIndex, mode, nullptr, 0.0f);
}

juce::JUCEApplicationBase* createQUORXApp()
{
    return new QUORXApp();
}
} // namespace quorxapp
