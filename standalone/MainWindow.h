// The application's one window: a container stacking the toolbar above the plug-in's editor.
#pragma once

#include "Toolbar.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace standalone
{
class Application;

class MainContainer : public juce::Component,
                      public juce::ComponentListener,
                      private juce::ComponentPeer::ScaleFactorListener
{
  public:
    static constexpr int kWidthWithoutEditor = 1000;

    ~MainContainer() override;
    void setContent(juce::Component* editor, Application* app);
    // Once on the desktop: moves the editor into a child window of its own at the same place.
    void embedEditor();
    void resized() override;
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    Toolbar* getToolbar() const { return toolbar; }
    juce::Component* getEditor() const { return editor; }

  private:
    void nativeScaleFactorChanged(double newScaleFactor) override;
    // Sizes the editor so that its window has the plug-in's size in pixels at that window's scale.
    void fitEditor();
    void stopWatchingScale();

    Toolbar* toolbar = nullptr; // children, deleted with the container
    juce::Component* editor = nullptr;
    juce::ComponentPeer* editorPeer = nullptr;
    bool fitting = false;
};

// A dialog whose close button only hides it, which ends its modal state.
class TempDialogWindow : public juce::DialogWindow
{
  public:
    TempDialogWindow(const juce::String& title, juce::Colour background, bool escapeCloses);
    void closeButtonPressed() override;

    // Shows content (owned by the dialog) modally without a nested loop; onClose runs when it ends.
    static TempDialogWindow* showModalDialog(const juce::String& title, juce::Component* content,
                                             juce::Component* centreAround, juce::Colour background,
                                             bool escapeCloses, bool resizable, bool cornerResizer,
                                             std::function<void(int)> onClose = {});
};

class MainWindow : public juce::DocumentWindow, public juce::ComponentListener
{
  public:
    MainWindow(Application* app, const juce::String& title, juce::Colour background);
    ~MainWindow() override;

    virtual void showAudioSettings();
    void closeButtonPressed() override;
    void resized() override;
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    void setEditor(juce::Component* editor);
    void detachEditor();
    void saveWindowPosition(juce::PropertiesFile& settings);
    void restoreWindowPosition(juce::PropertiesFile& settings);

    MainContainer* getContainer() const { return container; }
    juce::Component* getSettingsDialog() const { return settingsDialog.getComponent(); }

  private:
    Application* app;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    MainContainer* container = nullptr;
    juce::Component::SafePointer<juce::Component> settingsDialog;
    struct Waker : juce::Timer
    {
        explicit Waker(MainWindow& w) : window(w) {}
        void timerCallback() override;
        MainWindow& window;
    } waker{*this};
    bool centringPending = false;
    bool centred = false; // no stored position: the window stays centred on the screen
    bool inResize = false;
};
} // namespace standalone
