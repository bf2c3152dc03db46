// The sound-map browser: the map, the list and the morph pad in one place, the minimap, the zoom,
// the instrument filter and the bar; the current preset, its history and four snapshot memories.
// CPresetBrowserWindow: the "Sound MAP" top-level window around it.
#pragma once

#include "CMorpherComponent.h"
#include "CPresetBrowserBar.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "SliderExt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ISoundMapSupport;

class CPresetBrowser : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ActionListener,
                       public IPresetSelector,
                       public juce::Slider::Listener,
                       public juce::Button::Listener
{
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 542;
    static constexpr int kViewSize = 512;
    static constexpr int kNbSnapshots = 4; // 0 North, 1 East, 2 South, 3 West
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 5.0;
    static constexpr int kSettingsAccepted = 1234;

    enum ToolItem
    {
        kToolCompare = 1,
        kToolBuildData,
        kToolInsertCoordinates,
        kToolBackground,
        kToolMDS,
        kToolInfos
    };

    explicit CPresetBrowser(ISoundMapSupport* support);
    ~CPresetBrowser() override;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void actionListenerCallback(const juce::String& command) override;
    // Asks the instrument to close the sound map, after the event being handled has returned.
    void forceReloading() override;
    virtual void loadPreset(const CPresetCacheEntry* entry, bool alreadyLoaded);
    void selectPreset(const CPresetCacheEntry* entry) override;
    virtual void externalSelectPreset(const CPresetCacheEntry* entry);
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    // An id not in the cache does nothing.
    void externalLoadPreset(int presetId);
    // The generation settings dialog, asynchronous; onDone gets whether it was accepted.
    void editMapSettings(std::function<void(bool accepted)> onDone = {});
    void showToolsMenu();
    void runToolsItem(int item);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const CPresetCacheEntry* getCurrentEntry() const { return mCurrent; }
    const juce::Array<const CPresetCacheEntry*>& getBackHistory() const { return mBack; }
    const juce::Array<const CPresetCacheEntry*>& getForwardHistory() const { return mForward; }
    const CPresetCacheEntry* getSnapshot(int slot) const { return mSnapshots[slot]; }
    int countSnapshots() const;

    CPresetListComponent& getList() { return *mList; }
    CMorpherComponent& getMorpher() { return *mMorpher; }
    CMapViewport& getViewport() { return *mViewport; }
    CPresetMapComponent& getMap() { return *mMap; }
    CInstSelectorComponent& getFilter() { return *mFilter; }
    CMapNavigator& getNavigator() { return *mNavigator; }
    SliderExt& getZoomSlider() { return *mZoom; }
    CPresetBrowserBar& getBar() { return *mBar; }
    juce::ImageButton& getZoomButton(int i) { return *mZoomButtons[i]; }

    static const char* const kNotEnoughTitle;
    static const char* const kNotEnoughMorphMessage;
    static const char* const kNotEnoughCompareMessage;

  private:
    void setView(juce::Component* shown);
    void storeSnapshot(int slot);
    void updateHistoryButtons();

    ISoundMapSupport* mSupport;
    juce::Array<const CPresetCacheEntry*> mBack, mForward;
    const CPresetCacheEntry* mCurrent = nullptr;
    const CPresetCacheEntry* mSnapshots[kNbSnapshots] = {};
    int mLoadCounter = 0;
    float mLastZoom = 1.0f;

    std::unique_ptr<CPresetListComponent> mList;
    std::unique_ptr<CMorpherComponent> mMorpher;
    std::unique_ptr<CMapViewport> mViewport;
    CPresetMapComponent* mMap = nullptr; // owned by the viewport
    std::unique_ptr<CInstSelectorComponent> mFilter;
    std::unique_ptr<CMapNavigator> mNavigator;
    std::unique_ptr<SliderExt> mZoom;
    std::unique_ptr<CPresetBrowserBar> mBar;
    std::unique_ptr<juce::ImageButton> mZoomButtons[4]; // out, in, actual, fill
    std::unique_ptr<juce::Component> mSettings;

    JUCE_DECLARE_WEAK_REFERENCEABLE(CPresetBrowser)
    JUCE_DECLARE_NON_COPYABLE(CPresetBrowser)
};

class CPresetBrowserWindow : public juce::DocumentWindow
{
  public:
    static constexpr int kLeft = 20;
    static constexpr int kTop = 50;

    explicit CPresetBrowserWindow(ISoundMapSupport* support);
    ~CPresetBrowserWindow() override;

    // Only hides the window: history, snapshots and zoom stay for the next showing.
    void closeButtonPressed() override;

    CPresetBrowser* getBrowser() const { return mBrowser; }

  private:
    CPresetBrowser* mBrowser = nullptr; // the content, owned by the window
};
