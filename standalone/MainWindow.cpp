// The main window, its container and the audio settings dialog.
#include "MainWindow.h"

#include "Application.h"
#include "StandaloneLookAndFeel.h"
#include "XAtoms.h"

#include "pluginterfaces/vst2.x/aeffect.h"

namespace standalone
{
// Shows the toolbar and the plug-in's editor in one window that takes its size from the editor. A
// size change runs upwards: the editor tells the container, the container fits itself around it,
// and the window follows the container. The editor normally sits in a native child window, whose
// scale is watched so that its size can be corrected to what the plug-in reports. Content must be
// in a window on the desktop before embedEditor is called, and detachEditor must run before the
// processor is deleted. The audio settings open in a separate dialog that deletes itself.
MainContainer::~MainContainer()
{
    stopWatchingScale();
    if (editor != nullptr)
    {
        // Removed first, so that deleting the editor cannot call back into this half-destroyed
        // container.
        editor->removeComponentListener(this);
        if (editor->getParentComponent() != this)
            delete editor; // on its own child window, not among the children
    }
    deleteAllChildren();
}

void MainContainer::embedEditor()
{
    if (editor == nullptr)
        return;
    // The editor gets a child window of its own under the toolbar: the plug-in places its window at
    // that window's origin, whatever it does with the top-level window.
    if (juce::ComponentPeer* peer = getPeer())
    {
        // Adding the editor to the desktop gives it a new peer, so the listener on an earlier one
        // is dropped first.
        stopWatchingScale();
        editor->addToDesktop(0, peer->getNativeHandle());
        // Positions are now relative to the parent window, so the editor is placed below the
        // toolbar again before it is shown.
        resized();
        editor->setVisible(true);
        // The host sized the editor before its window had a scale, and only moves the plug-in's
        // window when the scale arrives: at a scale of 2 it would get twice the plug-in's size.
        editorPeer = editor->getPeer();
        if (editorPeer != nullptr)
            editorPeer->addScaleFactorListener(this);
        fitEditor();
    }
    else
    {
        // Without a native window to attach to, the editor becomes an ordinary child and no scale
        // is watched.
        addAndMakeVisible(editor);
    }
}

void MainContainer::setContent(juce::Component* ed, Application* app)
{
    if (app != nullptr && app->getToolbarFactory() != nullptr)
    {
        toolbar = app->getToolbarFactory()->createToolbar();
        addAndMakeVisible(toolbar);
        toolbar->initialise();
        toolbar->attachApplication(*app);
    }
    if (ed != nullptr)
    {
        // Placed by embedEditor: each change of its window closes and reopens the plug-in's.
        editor = ed;
        editor->addComponentListener(this);
    }
    // An 800 by 600 editor makes the container 800 wide and 600 plus the toolbar's height tall.
    // Without an editor only the toolbar strip remains.
    setSize(editor != nullptr ? editor->getWidth() : kWidthWithoutEditor,
            Toolbar::kHeight + (editor != nullptr ? editor->getHeight() : 0));
    // setSize lays out only when the size changes, so the layout is also done explicitly.
    resized();
}

void MainContainer::resized()
{
    // The editor's own size decides; it is moved into place but never stretched to the container.
    const int w = editor != nullptr ? editor->getWidth() : kWidthWithoutEditor;
    if (toolbar != nullptr)
        toolbar->setBounds(0, 0, w, Toolbar::kHeight);
    if (editor != nullptr)
        editor->setBounds(0, Toolbar::kHeight, w, editor->getHeight());
}

void MainContainer::componentMovedOrResized(juce::Component& c, bool, bool wasResized)
{
    // Pure moves are ignored, since resized itself moves the editor.
    if (&c != editor || !wasResized)
        return;
    // A size the host derived at a scale it had not caught up with yet is put right first.
    fitEditor();
    // If fitEditor changed the size, a nested call has already done this, and repeating it with
    // the same size has no effect.
    setSize(editor->getWidth(), editor->getHeight() + Toolbar::kHeight);
}

void MainContainer::nativeScaleFactorChanged(double)
{
    fitEditor();
}

void MainContainer::fitEditor()
{
    // fitting stops the recursion through componentMovedOrResized. Comparing the peers makes sure
    // the watched one is still the editor's before it is used.
    if (fitting || editor == nullptr || editorPeer == nullptr || editor->getPeer() != editorPeer)
        return;
    auto* processorEditor = dynamic_cast<juce::AudioProcessorEditor*>(editor);
    // Only an editor whose processor is a hosted plug-in instance can lead to an effect. Any other
    // leaves the visitor empty and the size alone.
    auto* instance = processorEditor != nullptr
                         ? dynamic_cast<juce::AudioPluginInstance*>(processorEditor->getAudioProcessor())
                         : nullptr;
    struct EffectOf : juce::ExtensionsVisitor
    {
        void visitVSTClient(const VSTClient& client) override { effect = client.getAEffectPtr(); }
        AEffect* effect = nullptr;
    } visitor;
    if (instance != nullptr)
        instance->getExtensions(visitor);
    AEffect* effect = visitor.effect;
    if (effect == nullptr || effect->dispatcher == nullptr)
        return;
    ERect* rect = nullptr;
    // The plug-in points rect at a rectangle of its own, so it is only read here and not freed.
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect == nullptr)
        return;
    // As the host converts the plug-in's pixels into the editor's units.
    const double scale = editorPeer->getPlatformScaleFactor() * editor->getDesktopScaleFactor();
    // The rectangle is in pixels: 800 pixels at a scale of 2 make 400 units.
    const int w = juce::roundToInt((rect->right - rect->left) / scale);
    const int h = juce::roundToInt((rect->bottom - rect->top) / scale);
    // An empty rectangle is not applied, and an unchanged size ends the matter without another
    // resize.
    if (scale <= 0.0 || w <= 0 || h <= 0 || (w == editor->getWidth() && h == editor->getHeight()))
        return;
    // setSize notifies this container at once; the guard holds during that call and resets itself
    // on return.
    const juce::ScopedValueSetter<bool> guard(fitting, true);
    editor->setSize(w, h);
}

void MainContainer::stopWatchingScale()
{
    // The peer may have been destroyed along with the editor's window. isValidPeer looks the
    // pointer up among the live peers without dereferencing it.
    if (editorPeer != nullptr && juce::ComponentPeer::isValidPeer(editorPeer))
        editorPeer->removeScaleFactorListener(this);
    editorPeer = nullptr;
}

TempDialogWindow::TempDialogWindow(const juce::String& title, juce::Colour background, bool escapeCloses)
    : juce::DialogWindow(title, background, escapeCloses, true)
{
}

void TempDialogWindow::closeButtonPressed()
{
    setVisible(false);
    // Ends the modal state, which runs the onClose callback with 0 and then deletes the dialog.
    exitModalState(0);
}

TempDialogWindow* TempDialogWindow::showModalDialog(const juce::String& title, juce::Component* content,
                                                    juce::Component* centreAround, juce::Colour background,
                                                    bool escapeCloses, bool resizable, bool cornerResizer,
                                                    std::function<void(int)> onClose)
{
    auto* dialog = new TempDialogWindow(title, background, escapeCloses);
    // The dialog takes ownership of the content and sizes itself to it. This comes before
    // centring, which needs the final size.
    dialog->setContentOwned(content, true);
    dialog->setUsingNativeTitleBar(true);
    dialog->centreAroundComponent(centreAround, dialog->getWidth(), dialog->getHeight());
    dialog->setResizable(resizable, cornerResizer);
    dialog->setVisible(true);
    // Asynchronous modal state: the message loop goes on, and the dialog deletes itself at the end.
    dialog->enterModalState(true, juce::ModalCallbackFunction::create([onClose](int result) {
                                if (onClose)
                                    onClose(result);
                            }),
                            true);
    // The pointer is valid only until the dialog is dismissed, so a caller that keeps it must
    // notice the deletion.
    return dialog;
}

MainWindow::MainWindow(Application* a, const juce::String& title, juce::Colour background)
    : juce::DocumentWindow(title, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           true),
      app(a)
{
}

MainWindow::~MainWindow()
{
    // The waker asks this window for its handle, so it must not fire during destruction.
    waker.stopTimer();
    if (container != nullptr)
        container->removeComponentListener(this);
    commandManager.reset();
}

void MainWindow::setEditor(juce::Component* editor)
{
    // Changing the title bar style rebuilds the native window, so it is done before embedEditor
    // uses that window's handle.
    setUsingNativeTitleBar(true);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    setResizable(false, false);

    // On a repeated call the old mappings must leave the listener list before their manager is
    // deleted.
    if (commandManager != nullptr)
        removeKeyListener(commandManager->getKeyMappings());
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget(juce::JUCEApplication::getInstance());
    addKeyListener(commandManager->getKeyMappings());

    if (app != nullptr && app->getUserSettings() != nullptr)
    {
        try
        {
            restoreWindowPosition(*app->getUserSettings());
        }
        catch (...)
        {
        }
    }

    auto* c = new MainContainer();
    c->setContent(editor, app);
    // The window now owns the container and adopts its size, and a pending centring happens in the
    // resized call this causes.
    setContentOwned(c, true);
    container = c;
    // Listening starts before embedEditor, so a size corrected at the window's scale still reaches
    // the window.
    container->addComponentListener(this);
    container->embedEditor();
    // Once on the desktop the editor may take another size at its window's scale.
    if (centred)
        centreWithSize(getWidth(), getHeight());
    waker.startTimer(100);

    if (Toolbar* toolbar = container->getToolbar(); toolbar != nullptr && app != nullptr)
    {
        // Two links are made: commands go from the toolbar to the application, CPU load from the
        // application to the meter. detachEditor undoes both.
        toolbar->attach(app);
        if (CpuMeter* meter = toolbar->getCpuMeter())
            app->attach(meter);
        else
            juce::Logger::outputDebugString("internal error: could not get Cpu Meter component");
    }
}

void MainWindow::Waker::timerCallback()
{
    wakeEventLoop(window.getWindowHandle());
}

void MainWindow::detachEditor()
{
    waker.stopTimer();
    setVisible(false);
    if (settingsDialog != nullptr)
        delete settingsDialog.getComponent();
    if (container != nullptr)
    {
        if (Toolbar* toolbar = container->getToolbar(); toolbar != nullptr && app != nullptr)
        {
            // Both links are cut while the toolbar and the meter still exist.
            toolbar->detach(app);
            if (CpuMeter* meter = toolbar->getCpuMeter())
                app->detach(meter);
        }
        container->removeComponentListener(this);
    }
    clearContentComponent(); // deletes the container, the toolbar and the editor
    // The window owned the container, so this plain pointer would dangle, and the destructor tests
    // it.
    container = nullptr;
    if (commandManager != nullptr)
    {
        removeKeyListener(commandManager->getKeyMappings());
        commandManager->clearCommands();
    }
}

void MainWindow::showAudioSettings()
{
    if (app == nullptr || app->getDeviceManager() == nullptr || app->getProcessor() == nullptr)
        return;
    // There is one settings dialog at a time; a second request brings the open one forward.
    if (settingsDialog != nullptr)
    {
        settingsDialog->toFront(true);
        return;
    }
    juce::AudioProcessor& processor = *app->getProcessor();
    const int ins = processor.getTotalNumInputChannels(), outs = processor.getTotalNumOutputChannels();
    // Minimum and maximum are equal, so the channel counts are fixed to the processor's. MIDI
    // inputs are offered, MIDI outputs are not.
    auto* selector = new juce::AudioDeviceSelectorComponent(*app->getDeviceManager(), ins, ins, outs, outs, true,
                                                            false, true, true);
    StandaloneLookAndFeel& look = StandaloneLookAndFeel::getInstance();
    selector->setLookAndFeel(&look);
    // The dialog takes its size from the selector, so this has to be set first.
    selector->setSize(500, 450);
    settingsDialog = TempDialogWindow::showModalDialog("Audio Settings", selector, this, look.accent, true, false,
                                                       false);
}

void MainWindow::saveWindowPosition(juce::PropertiesFile& settings)
{
    settings.setValue("windowX", getX());
    settings.setValue("windowY", getY());
}

void MainWindow::restoreWindowPosition(juce::PropertiesFile& settings)
{
    // -100 stands for a missing value; if either coordinate has it, the window is centred.
    const int x = settings.getIntValue("windowX", -100);
    const int y = settings.getIntValue("windowY", -100);
    if (x != -100 && y != -100)
    {
        setTopLeftPosition(x, y);
        return;
    }
    centreWithSize(getWidth(), getHeight());
    // The window may have no real size yet. centringPending repeats the centring at the first
    // usable size, and centred makes setEditor do it once more after embedding.
    centringPending = true;
    centred = true;
}

void MainWindow::closeButtonPressed()
{
    if (auto* content = getContentComponent())
        content->setVisible(false);
    if (app != nullptr)
        if (juce::PropertiesFile* settings = app->getUserSettings())
        {
            saveWindowPosition(*settings);
            // Written at once rather than after the delayed save.
            settings->saveIfNeeded();
        }
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    if (centringPending && getWidth() > 0 && getHeight() > 0)
    {
        // Cleared first, so that a resize caused by the centring does not centre again.
        centringPending = false;
        centreWithSize(getWidth(), getHeight());
    }
}

void MainWindow::componentMovedOrResized(juce::Component& c, bool, bool wasResized)
{
    // Setting the content size resizes the window, which lays out the container and can notify
    // this method again; inResize breaks that loop.
    if (inResize || &c != container || !wasResized)
        return;
    inResize = true;
    setContentComponentSize(container->getWidth(), container->getHeight());
    inResize = false;
}
} // namespace standalone
