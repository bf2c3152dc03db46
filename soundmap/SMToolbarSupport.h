// SMToolbarSupport: the editor toolbar's side of the sound-map window. The toolbar mixes it in,
// opens and toggles the window with its sound-map button, tells it which preset the instrument
// shows and deletes it when the editor goes. Every call comes on the GUI thread (the toolbar's
// idle and its control callbacks); calls from other threads only reach the toolbar's flags.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CControl;
class CPresetBrowserWindow;
class ISoundMapSupport;

class SMToolbarSupport : public juce::ComponentListener
{
  public:
    SMToolbarSupport();
    // Deletes the window (deleteSoundMapComponents).
    ~SMToolbarSupport() override;

    // Sets the sound-map button's value to whether the window is visible; a hidden window is
    // then handed to processWindowVisibilityChanged.
    void componentVisibilityChanged(juce::Component& component) override;
    // Called after the window became hidden; the toolbar may delete it there (removePresetBrowser).
    virtual void processWindowVisibilityChanged(juce::DocumentWindow* window) = 0;
    // Deletes the window at once; the button goes off.
    virtual void removePresetBrowser();

    // Opens the window on first use (nothing without support), afterwards toggles its visibility.
    void showPresetBrowser(ISoundMapSupport* support);
    // Records the preset the toolbar now shows; passed on at the next idle of a visible window.
    void presetChangedSoundMap(int presetId);
    void idleSoundMap();
    // Takes the window off the desktop, lets its pending messages drain and deletes it.
    void deleteSoundMapComponents();

    // The toolbar's on/off button (tag 2144), not owned; may be null.
    void setSoundMapButton(CControl* button) { mButton = button; }
    CControl* getSoundMapButton() const { return mButton; }

    CPresetBrowserWindow* getPresetBrowserWindow() const { return mWindow.get(); }
    bool isPresetBrowserVisible() const;
    bool hasPendingPreset() const { return mPending; }
    int getPendingPresetId() const { return mPendingId; }

  private:
    void setButtonValue(bool on);

    std::unique_ptr<CPresetBrowserWindow> mWindow;
    CControl* mButton = nullptr;
    bool mPending = false;
    int mPendingId = 0;
};
