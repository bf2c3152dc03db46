// The application framework: start-up and shut-down, the hosted processor on the audio devices,
// the settings, the CPU timer and the play head the plug-in sees.
#pragma once

#include "Events.h"
#include "Listener.h"
#include "Product.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

// Ties the life of one hosted plug-in to the JUCE application object. The application owns the
// processor, the device manager, the window and the settings, and hands out plain pointers that
// are null before start-up and may become null again at shutdown. Commands come in through onEvent
// and the CPU load goes out to attached listeners, so the toolbar and the meter need no direct
// calls. As the play head it also answers the processor's questions about time.
struct AEffect;

namespace standalone
{
class MainWindow;

// The VST folder: $QUORX_VST_DIR when set, else ~/.vst.
juce::File getVstFolder();
// An absolute path is returned as it is, not placed under the folder.
juce::File getPluginFile(const juce::String& fileName);
// JUCE on Linux loads "<bundle>/<stem>.so".
juce::File getBundleModule(const juce::File& bundle);
// The user's settings file: <JUCE's user application data>/<short name>/standalone.settings.
juce::File getSettingsFile(const juce::String& shortName);

// Adds one player to JUCE's device manager, which passes device audio and MIDI to whichever
// processor setFilter names.
class AudioFilterStreamingDeviceManager : public juce::AudioDeviceManager
{
  public:
    AudioFilterStreamingDeviceManager();
    ~AudioFilterStreamingDeviceManager() override;

    void setFilter(juce::AudioProcessor* processor);
    juce::AudioProcessorPlayer& getPlayer() { return *player; }

  private:
    std::unique_ptr<juce::AudioProcessorPlayer> player;
};

class Application : public juce::JUCEApplication,
                    public juce::Timer,
                    public ProductBase,
                    public utilities::listener::Subject<CpuUsageEvent>,
                    public utilities::listener::Listener<CommandEvent>,
                    public juce::AudioPlayHead
{
  public:
    Application();
    ~Application() override;

    // A derived application can override this to supply its own toolbar. Null means a window
    // without one.
    virtual ToolbarFactory* getToolbarFactory() { return toolbarFactory.get(); }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

    void timerCallback() override;
    void onEvent(const CommandEvent& event) override;
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override;

    AudioFilterStreamingDeviceManager* getDeviceManager() const { return deviceManager.get(); }
    juce::AudioPluginInstance* getProcessor() const { return processor.get(); }
    AEffect* getPluginEffect() const;
    juce::PropertiesFile* getUserSettings();
    MainWindow* getMainWindow() const { return mainWindow.get(); }

    void panic();
    void saveFilterState();
    void loadFilterState();
    void saveAudioSetup();
    void loadAudioSetup();

  private:
    bool settingsWritable(const juce::File& file) const;
    void reportAudioDevice(const juce::String& error);
    void failStart();

    // Members are destroyed in reverse order, so the device manager below lets go of the processor
    // before it is deleted. Keep this one first.
    std::unique_ptr<juce::AudioPluginInstance> processor;
    std::unique_ptr<AudioFilterStreamingDeviceManager> deviceManager;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ToolbarFactory> toolbarFactory;
    juce::ApplicationProperties properties;
    // Guards properties: true only between initialise setting the storage parameters and shutdown
    // closing the files.
    bool propertiesSet = false;
    // Set by panic when no device is playing, cleared by timerCallback when it repeats the
    // message.
    bool panicPending = false;
};
} // namespace standalone
