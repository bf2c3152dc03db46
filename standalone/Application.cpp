// Start-up, shut-down, settings, commands and the play head of the standalone application.
#include "Application.h"

#include "Log.h"
#include "MainWindow.h"
#include "StandaloneLookAndFeel.h"

#include <cstdlib>

namespace standalone
{
// Builds the hosted processor, connects it to the audio and MIDI devices, shows its editor in the
// main window and takes all of it down again. initialise works in dependency order: processor,
// settings, device manager, stored set-up and state, editor, window, timer. shutdown stops the
// timer and the devices first, then stores the processor's state, and frees the editor before the
// processor it belongs to. In between, the timer reports the CPU load and repeats a panic that
// came while no audio was running. The load and save methods share the settings file and do
// nothing while it is unavailable.
juce::File getVstFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("QUORX_VST_DIR"); dir != nullptr && *dir != '\0')
        return juce::File(juce::String::fromUTF8(dir));
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst");
}

juce::File getPluginFile(const juce::String& fileName)
{
    return getVstFolder().getChildFile(fileName);
}

juce::File getBundleModule(const juce::File& bundle)
{
    // A bundle "/a/Synth.vst3" gives "/a/Synth.vst3/Synth.so": only the last extension is dropped
    // for the module's name.
    return bundle.getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}

juce::File getSettingsFile(const juce::String& shortName)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile(shortName)
        .getChildFile("standalone.settings");
}

AudioFilterStreamingDeviceManager::AudioFilterStreamingDeviceManager()
    : player(std::make_unique<juce::AudioProcessorPlayer>())
{
    // The player is registered before it has a processor; setFilter supplies one later without
    // touching these registrations.
    addAudioCallback(player.get());
    addMidiInputDeviceCallback({}, player.get()); // every enabled MIDI input
}

AudioFilterStreamingDeviceManager::~AudioFilterStreamingDeviceManager()
{
    // The player is a member of this class and is destroyed before the base class, which holds
    // plain pointers to it. So it lets go of the processor and is unregistered here, while it
    // still exists.
    setFilter(nullptr);
    removeMidiInputDeviceCallback({}, player.get());
    removeAudioCallback(player.get());
    closeAudioDevice();
}

void AudioFilterStreamingDeviceManager::setFilter(juce::AudioProcessor* processor)
{
    // The player does not own the processor. Whoever deletes the processor must first pass null
    // here or destroy this manager.
    player->setProcessor(processor);
}

Application::Application() : toolbarFactory(std::make_unique<DefaultToolbarFactory>())
{
}

Application::~Application()
{
    // shutdown empties the window but leaves the object, which ends here.
    mainWindow.reset();
    toolbarFactory.reset();
}

const juce::String Application::getApplicationName()
{
    auto* d = getProductDescription();
    return d != nullptr ? d->getName() : juce::String();
}

const juce::String Application::getApplicationVersion()
{
    auto* d = getProductDescription();
    return d != nullptr ? d->getVersionString() : juce::String();
}

juce::PropertiesFile* Application::getUserSettings()
{
    // Null until initialise has set the storage parameters and again after shutdown, so callers
    // must test the result.
    return propertiesSet ? properties.getUserSettings() : nullptr;
}

bool Application::settingsWritable(const juce::File& file) const
{
    // Our own check of the user's file; the all-users file under /var is never used.
    const juce::File folder = file.getParentDirectory();
    // Creating a folder that already exists succeeds. A directory standing where the file should
    // be counts as not writable.
    if (!folder.createDirectory().wasOk() || !folder.isDirectory() || file.isDirectory())
        return false;
    // Opening an existing file this way positions at its end and does not truncate it, so the
    // check leaves the stored settings intact.
    if (file.existsAsFile())
        return file.hasWriteAccess() && juce::FileOutputStream(file).openedOk();
    // With no settings file yet, a scratch file is written and deleted. Its name is one not in
    // use, so nothing of the user's is overwritten.
    const juce::File probe = folder.getNonexistentChildFile(".write-check", ".tmp", false);
    const bool ok = probe.replaceWithText("ok");
    probe.deleteFile();
    return ok;
}

void Application::reportAudioDevice(const juce::String& error)
{
    const juce::String message = "No audio device could be opened"
                                 + (error.isNotEmpty() ? ": " + error : juce::String("."))
                                 + " Choose one under Settings.";
    logMessage(kLogWarning, "audio", message);
    // Without a display nobody could see or dismiss a box, so the log line has to do.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               getApplicationName() + " - No Audio Device", message);
}

void Application::failStart()
{
    // The process reports failure to its caller whichever way it ends below.
    setApplicationReturnValue(1);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        quit();
        return;
    }
    // The box is asynchronous, so this returns at once and the application quits only when the
    // user dismisses it.
    juce::AlertWindow::showMessageBoxAsync(
        juce::MessageBoxIconType::WarningIcon, getApplicationName() + " - Unable to load Plug-In",
        "An error occurred when trying to load the plug-in.\nPlease check installation.", {}, nullptr,
        juce::ModalCallbackFunction::create([](int) { juce::JUCEApplicationBase::quit(); }));
}

void Application::initialise(const juce::String&)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&StandaloneLookAndFeel::getInstance());
    ProductDescription* description = getProductDescription();
    const juce::String name = description != nullptr ? description->getName() : juce::String();
    const juce::String folder = juce::String() + (description != nullptr ? description->getShortName() : "");

    try
    {
        // A missing factory and one that returns null both leave processor empty, and failStart
        // handles them at the end.
        if (AudioProcessorFactory* factory = getAudioProcessorFactory())
            processor.reset(factory->createAudioProcessor());
        if (processor == nullptr)
            logMessage(kLogError, "initialisation", "Could not create audio processor.");
        if (processor != nullptr)
        {
            // The processor keeps a plain pointer to this object and asks getPosition for the
            // time; the application outlives it.
            processor->setPlayHead(this);

            const juce::File settingsFile = getSettingsFile(folder);
            juce::PropertiesFile::Options options;
            options.applicationName = "standalone";
            options.filenameSuffix = "settings";
            // A full path here replaces JUCE's default parent folder, so the properties open the
            // very file that settingsWritable checks.
            options.folderName = settingsFile.getParentDirectory().getFullPathName();
            options.millisecondsBeforeSaving = 1000;
            options.storageFormat = juce::PropertiesFile::storeAsXML;
            properties.setStorageParameters(options);
            // From here getUserSettings returns the file, which the load methods below depend on.
            propertiesSet = true;
            // A failed check only warns; the application still starts.
            if (!settingsWritable(settingsFile))
            {
                const juce::String message = "Cannot write the settings file " + settingsFile.getFullPathName()
                                             + "; settings will not be kept.";
                logMessage(kLogWarning, "settings", message);
                if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
                    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                                           name + " - Settings Not Saved", message);
            }

            // No device is open yet, so the rate and block size are provisional.
            processor->setPlayConfigDetails(processor->getTotalNumInputChannels(),
                                            processor->getTotalNumOutputChannels(), 44100.0, 512);
            deviceManager = std::make_unique<AudioFilterStreamingDeviceManager>();
            // The processor is connected before loadAudioSetup opens a device, so it is in place
            // when the first block arrives.
            deviceManager->setFilter(processor.get());

            if (getUserSettings() != nullptr && deviceManager != nullptr)
            {
                loadAudioSetup();
                // The state is restored before the editor exists, so the editor opens on the
                // restored sound.
                loadFilterState();
                // This may be null for a plug-in without an editor; the window then shows the
                // toolbar alone.
                juce::AudioProcessorEditor* editor = processor->createEditorIfNeeded();
                mainWindow = std::make_unique<MainWindow>(this, name, juce::Colours::white);
                mainWindow->setEditor(editor);
                // Shown last, when the window already has its content and size.
                mainWindow->setVisible(true);
                startTimer(500);
            }
        }
    }
    catch (...)
    {
    }

    // An exception thrown while creating the processor also ends up here, with processor still
    // null.
    if (processor == nullptr)
        failStart();
}

void Application::shutdown()
{
    stopTimer();
    juce::PropertiesFile* settings = getUserSettings();
    if (deviceManager != nullptr)
    {
        // The set-up has to be read while the manager still exists.
        if (settings != nullptr)
            saveAudioSetup();
        // Closing the devices ends the audio callbacks, so the state below is read from a
        // processor that is no longer playing.
        deviceManager.reset();
    }
    if (processor != nullptr && settings != nullptr)
        saveFilterState();
    if (mainWindow != nullptr)
    {
        // This deletes the editor, which must not outlive its processor.
        mainWindow->detachEditor();
        mainWindow->clearContentComponent();
    }
    if (processor != nullptr)
    {
        // An editor deleted above has already signed off in its own destructor. This covers one
        // the processor still lists as active.
        if (auto* editor = processor->getActiveEditor())
            processor->editorBeingDeleted(editor);
        processor.reset();
    }
    properties.closeFiles(); // writes what is pending
    propertiesSet = false;
}

void Application::timerCallback()
{
    if (deviceManager == nullptr)
        return;
    if (panicPending && deviceManager->getCurrentAudioDevice() != nullptr
        && deviceManager->getCurrentAudioDevice()->isPlaying())
    {
        // Cleared before the call, because panic sets it again if the device has stopped
        // meanwhile.
        panicPending = false;
        panic();
    }
    notify(CpuUsageEvent{deviceManager->getCpuUsage()});
}

void Application::onEvent(const CommandEvent& event)
{
    // Commands without a case here, such as kSetKnobMode, are ignored.
    switch (event.id)
    {
    case CommandEvent::kShowAudioSettings:
        if (mainWindow != nullptr)
            mainWindow->showAudioSettings();
        break;
    case CommandEvent::kPanic: panic(); break;
    default: break;
    }
}

void Application::panic()
{
    if (deviceManager == nullptr)
        return;
    // A stamp in the past puts the message at the first sample of the next block.
    const double past = 0.001 * juce::Time::getMillisecondCounterHiRes() - 1.0;
    // With the counter at 5,000 ms the stamp is 4.0 s, one second ago.
    deviceManager->getPlayer().getMidiMessageCollector().addMessageToQueue(
        juce::MidiMessage::allNotesOff(1).withTimeStamp(past));
    // Starting a device clears the player's queue: send it again once audio runs.
    juce::AudioIODevice* device = deviceManager->getCurrentAudioDevice();
    // The flag makes timerCallback repeat the message at the first tick that finds the device
    // playing.
    if (device == nullptr || !device->isPlaying())
        panicPending = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Application::getPosition() const
{
    // The host has no transport: 120 bpm in 4/4, standing at the start.
    PositionInfo info;
    // The answer is built from constants and reads no member, so it needs no lock when the
    // processor asks from the audio thread.
    info.setBpm(120.0);
    info.setTimeSignature(TimeSignature{4, 4});
    info.setTimeInSamples(0);
    info.setTimeInSeconds(0.0);
    info.setPpqPosition(0.0);
    info.setPpqPositionOfLastBarStart(0.0);
    info.setIsPlaying(false);
    info.setIsRecording(false);
    return info;
}

AEffect* Application::getPluginEffect() const
{
    // JUCE calls visitVSTClient only for a VST 2 plug-in. For other formats, or without a
    // processor, effect stays null. The pointer belongs to the plug-in instance and dies with it.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient(const VSTClient& client) override { effect = static_cast<AEffect*>(client.getAEffectPtr()); }
        AEffect* effect = nullptr;
    } visitor;
    if (processor != nullptr)
        processor->getExtensions(visitor);
    return visitor.effect;
}

void Application::saveFilterState()
{
    juce::PropertiesFile* settings = getUserSettings();
    if (processor == nullptr || settings == nullptr)
        return;
    juce::MemoryBlock block;
    processor->getCurrentProgramStateInformation(block);
    // This is JUCE's own text form, which begins with the byte count, so it must be read back with
    // fromBase64Encoding. The value reaches the disk later, by the delayed save or when the files
    // are closed.
    settings->setValue("filterState", block.toBase64Encoding());
}

void Application::loadFilterState()
{
    juce::PropertiesFile* settings = getUserSettings();
    if (processor == nullptr || settings == nullptr)
        return;
    const juce::String text = settings->getValue("filterState");
    juce::MemoryBlock block;
    // Missing, undecodable or empty data leaves the processor in its start-up state.
    if (text.isNotEmpty() && block.fromBase64Encoding(text) && block.getSize() > 0)
        processor->setCurrentProgramStateInformation(block.getData(), (int)block.getSize());
}

void Application::saveAudioSetup()
{
    juce::PropertiesFile* settings = getUserSettings();
    if (deviceManager == nullptr || settings == nullptr)
        return;
    // JUCE gives no state until a set-up was chosen or loaded; keep the stored one then.
    if (std::unique_ptr<juce::XmlElement> state = deviceManager->createStateXml())
        settings->setValue("audioSetup", state.get());
}

void Application::loadAudioSetup()
{
    juce::PropertiesFile* settings = getUserSettings();
    if (deviceManager == nullptr || settings == nullptr || processor == nullptr)
        return;
    std::unique_ptr<juce::XmlElement> state = settings->getXmlValue("audioSetup");
    // A null state, as on the first run, opens the default devices; the last argument allows the
    // same fallback when the stored device fails.
    const juce::String error = deviceManager->initialise(processor->getTotalNumInputChannels(),
                                                         processor->getTotalNumOutputChannels(), state.get(), true);
    juce::AudioIODevice* device = deviceManager->getCurrentAudioDevice();
    // Both are tested because there can be no device even when the error text is empty.
    if (device == nullptr || error.isNotEmpty())
        reportAudioDevice(error);
    else
        logMessage(kLogInfo, "audio",
                   "Playing on " + deviceManager->getCurrentAudioDeviceType() + " \"" + device->getName() + "\"");
}
} // namespace standalone
