/*
 * Builds the sound-map window and keeps its parts in step around one current preset. Selections go
 * through selectPreset or externalSelectPreset, which update the history, and then loadPreset,
 * which informs the instrument and brings map, minimap, list and bar into line. Bar commands and
 * the zoom buttons meet in actionListenerCallback; zoom steps then pass through the slider, whose
 * callback resizes the map. History, snapshots and current preset are plain pointers to cache
 * entries, owned elsewhere, so they are good only while those entries live.
 */
#include "CPresetBrowser.h"

#include "CScalerEngine.h"
#include "ISoundMapSupport.h"
#include "MapBuilderSettings.h"
#include "PicturesBrowser.h"

namespace
{
const juce::Colour kHoverOverlay{0x6c49dbab};

struct ZoomButtonRow
{
    const char* name;
    const juce::String* command;
    int x;
};
} // namespace

const char* const CPresetBrowser::kNotEnoughTitle = "Not Enough Snapshots";
const char* const CPresetBrowser::kNotEnoughMorphMessage =
    "You have to take at least two snapshots before entering the morphing view";
const char* const CPresetBrowser::kNotEnoughCompareMessage =
    "You have to take at least two snapshots before comparing presets";

// Creates all children first and connects them afterwards, because the links cross: the list needs
// the map's cache, and the minimap needs the viewport with the map already in it.
CPresetBrowser::CPresetBrowser(ISoundMapSupport* support) : mSupport(support)
{
    setName("Preset Browser");

    mList = std::make_unique<CPresetListComponent>(support);
    addAndMakeVisible(*mList);
    mMorpher = std::make_unique<CMorpherComponent>(support);
    addAndMakeVisible(*mMorpher);
    mViewport = std::make_unique<CMapViewport>("map viewport");
    addAndMakeVisible(*mViewport);
    mMap = new CPresetMapComponent(support);
    // true hands the map to the viewport, which deletes it; mMap stays a plain pointer.
    mViewport->setViewedComponent(mMap, true);
    mFilter = std::make_unique<CInstSelectorComponent>();
    addAndMakeVisible(*mFilter);
    mNavigator = std::make_unique<CMapNavigator>(nullptr);
    addAndMakeVisible(*mNavigator);
    mZoom = std::make_unique<SliderExt>("zoom");
    addAndMakeVisible(*mZoom);
    mBar = std::make_unique<CPresetBrowserBar>();
    addAndMakeVisible(*mBar);

    mZoom->setRange(kMinZoom, kMaxZoom);
    mZoom->setSliderStyle(juce::Slider::LinearHorizontal);
    // true makes the text box read-only, so the zoom changes by the slider or the buttons.
    mZoom->setTextBoxStyle(juce::Slider::TextBoxRight, true, 32, 20);
    mZoom->setColour(juce::Slider::backgroundColourId, juce::Colour(0xff292b2a));
    mZoom->setColour(juce::Slider::textBoxTextColourId, juce::Colour(0xffdce0df));
    mZoom->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff292b2a));
    mZoom->setTooltip("Map Zoom Factor");
    mZoom->addListener(this);

    static const char* const kNames[4] = {"zoom out", "zoom in", "zoom actual", "zoom fill"};
    for (int i = 0; i < 4; ++i)
    {
        auto& b = mZoomButtons[i];
        b = std::make_unique<juce::ImageButton>(kNames[i]);
        // The picture holds pairs, normal then pressed: button 2 takes images 4 and 5. The hover
        // state reuses the normal image under a tint.
        const auto normal = Artwork::Browser::image(Artwork::Browser::kZoomButtonsId, 2 * i);
        const auto down = Artwork::Browser::image(Artwork::Browser::kZoomButtonsId, 2 * i + 1);
        b->setImages(false, true, true, normal, 1.0f, juce::Colour(0), normal, 0.8428f, kHoverOverlay, down,
                     1.0f, juce::Colour(0));
        b->addListener(this);
        addAndMakeVisible(*b);
    }

    mNavigator->setViewedViewport(mViewport.get());
    mFilter->addChangeListener(this);
    mBar->addActionListener(this);
    mMorpher->addActionListener(this);

    // The list borrows the map's cache, so it has to be destroyed before the map.
    mList->setPresetCache(&mMap->getPresetCache());
    mMap->setPresetSelector(this);
    mList->setPresetSelector(this);
    mList->setSnapshots(mSnapshots);

    // Asynchronous, so sliderValueChanged runs from the message loop, once the constructor has
    // finished and the viewport has its size.
    mZoom->setValue(1.0, juce::sendNotificationAsync);

    setView(mViewport.get());
    // Last, because it calls resized(), which uses every child without a null check.
    setSize(kWidth, kHeight);
}

CPresetBrowser::~CPresetBrowser()
{
    mSettings.reset();
    mNavigator.reset(); // unregisters from the viewport and the plane, which must still be there
    // Goes before the viewport, whose map holds the cache lent to the list.
    mList.reset();
    mMorpher.reset();
    mViewport.reset();
    // Already deleted along with the viewport; this only clears the pointer.
    mMap = nullptr;
    mFilter.reset();
    mZoom.reset();
    mBar.reset();
    for (auto& b : mZoomButtons)
        b.reset();
}

int CPresetBrowser::countSnapshots() const
{
    int n = 0;
    for (const auto* s : mSnapshots)
        n += s != nullptr ? 1 : 0;
    return n;
}

void CPresetBrowser::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != mFilter.get())
        return;
    mMap->updateInstVisibility(mFilter->getMask());
    mList->updateInstVisibility(mFilter->getMask());
}

void CPresetBrowser::forceReloading()
{
    // Closing deletes this window: never from inside the event being handled.
    juce::WeakReference<CPresetBrowser> self(this);
    // Copied so that the lambda needs no member access. If the browser is deleted before the call
    // runs, the weak reference is null and nothing is closed.
    auto* support = mSupport;
    juce::MessageManager::callAsync(
        [self, support]
        {
            if (self != nullptr && support != nullptr)
                support->closeSoundMap();
        });
}

// Choosing the current preset again adds no history step. Any other choice ends the forward path:
// with back [A], current B and forward [C], choosing D gives back [A, B] and an empty forward
// list.
void CPresetBrowser::selectPreset(const CPresetCacheEntry* entry)
{
    if (entry == mCurrent)
        return;
    if (mCurrent != nullptr)
        mBack.add(mCurrent);
    mForward.clearQuick();
    updateHistoryButtons();
    loadPreset(entry, false);
}

// Takes the same history steps as selectPreset, but for a preset the instrument has loaded by
// itself: true keeps loadPreset from loading it a second time.
void CPresetBrowser::externalSelectPreset(const CPresetCacheEntry* entry)
{
    if (entry == mCurrent)
        return;
    if (mCurrent != nullptr)
        mBack.add(mCurrent);
    mForward.clearQuick();
    updateHistoryButtons();
    loadPreset(entry, true);
}

void CPresetBrowser::externalLoadPreset(int presetId)
{
    if (const auto* entry = mMap->getPresetCache().lookupEntry(presetId))
        externalSelectPreset(entry);
}

// Makes entry current without touching the history, which is the caller's task; that lets Prev,
// Next and the snapshots use it too.
void CPresetBrowser::loadPreset(const CPresetCacheEntry* entry, bool alreadyLoaded)
{
    // The counter blocks re-entry: a call that comes back while the instrument or a view is being
    // updated is dropped.
    if (mLoadCounter != 0 || entry == nullptr)
        return;
    mLoadCounter = 1;
    if (!alreadyLoaded && mSupport != nullptr)
        mSupport->loadPreset(entry->id);
    // Set before programChanged, so code that asks for the current entry during that call gets the
    // new one.
    mCurrent = entry;
    if (mSupport != nullptr)
        mSupport->programChanged();
    const CPresetCacheEntry* one[1] = {entry};
    mMap->highlightPresets(one, 1, true);
    // The last morph's arrow describes a sound that has just been replaced, so it is taken off the
    // map.
    if (mMap->isArrowShown())
    {
        mMap->setArrowShown(false);
        mMap->repaint();
    }
    mNavigator->highlightPreset(entry);
    mList->highlightPreset(entry);
    mBar->setPresetName(juce::String::fromUTF8(entry->name));
    --mLoadCounter;
}

void CPresetBrowser::updateHistoryButtons()
{
    mBar->enableAction(CPresetBrowserBar::kCmdPrev, !mBack.isEmpty());
    mBar->enableAction(CPresetBrowserBar::kCmdNext, !mForward.isEmpty());
}

// Expects one of the three views, which share the same rectangle; any other component would hide
// them all.
void CPresetBrowser::setView(juce::Component* shown)
{
    mViewport->setVisible(shown == mViewport.get());
    mList->setVisible(shown == mList.get());
    mMorpher->setVisible(shown == mMorpher.get());
}

// Overwrites what the slot held, and does nothing while no preset is current. The browser keeps
// just the entry, while the morph pad also copies the instrument's current record: edits made
// since loading enter the blend, but a recall loads the preset by its id.
void CPresetBrowser::storeSnapshot(int slot)
{
    static const juce::String* const kLoad[kNbSnapshots] = {
        &CPresetBrowserBar::kCmdSnapNorth, &CPresetBrowserBar::kCmdSnapEast,
        &CPresetBrowserBar::kCmdSnapSouth, &CPresetBrowserBar::kCmdSnapWest};
    if (mCurrent == nullptr)
        return;
    mSnapshots[slot] = mCurrent;
    mBar->toggleAction(*kLoad[slot], true);
    mMorpher->updatePreset(mCurrent, slot);
    mList->repaint();
}

void CPresetBrowser::actionListenerCallback(const juce::String& command)
{
    using Bar = CPresetBrowserBar;
    static const juce::String* const kLoad[kNbSnapshots] = {&Bar::kCmdSnapNorth, &Bar::kCmdSnapEast,
                                                            &Bar::kCmdSnapSouth, &Bar::kCmdSnapWest};
    static const juce::String* const kStore[kNbSnapshots] = {&Bar::kCmdSnapNorthAlt, &Bar::kCmdSnapEastAlt,
                                                             &Bar::kCmdSnapSouthAlt, &Bar::kCmdSnapWestAlt};
    // With back [A, B] and current C, Prev moves C to the forward list and loads B, leaving back
    // [A]. It uses loadPreset because selectPreset would clear the forward list. Next mirrors
    // this.
    if (command == Bar::kCmdPrev)
    {
        if (!mBack.isEmpty())
        {
            if (mCurrent != nullptr)
                mForward.add(mCurrent);
            loadPreset(mBack.removeAndReturn(mBack.size() - 1), false);
        }
    }
    else if (command == Bar::kCmdNext)
    {
        if (!mForward.isEmpty())
        {
            if (mCurrent != nullptr)
                mBack.add(mCurrent);
            loadPreset(mForward.removeAndReturn(mForward.size() - 1), false);
        }
    }
    else if (command == Bar::kCmdZoomIn)
        mZoom->setValue(mZoom->getValue() + 1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomOut)
        mZoom->setValue(mZoom->getValue() - 1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomActual)
        mZoom->setValue(1.0, juce::sendNotificationSync);
    else if (command == Bar::kCmdZoomFill)
        mZoom->setValue(0.5, juce::sendNotificationSync);
    else if (command == Bar::kCmdShowMap)
        setView(mViewport.get());
    else if (command == Bar::kCmdShowList)
        setView(mList.get());
    else if (command == Bar::kCmdShowMorpher)
    {
        if (countSnapshots() >= 2)
            setView(mMorpher.get());
        else
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, kNotEnoughTitle,
                                                   kNotEnoughMorphMessage, "OK");
    }
    else if (command == Bar::kCmdTools)
        showToolsMenu();
    else
    {
        // A plain snapshot command recalls a filled slot and fills an empty one; the Alt command
        // stores even over a filled slot. A recall leaves the history as it is.
        for (int slot = 0; slot < kNbSnapshots; ++slot)
        {
            if (command == *kLoad[slot])
            {
                if (mSnapshots[slot] != nullptr)
                    loadPreset(mSnapshots[slot], false);
                else
                    storeSnapshot(slot);
            }
            else if (command == *kStore[slot])
                storeSnapshot(slot);
        }
    }
    // Run after every command, since Prev and Next have changed the lists after any earlier button
    // update.
    updateHistoryButtons();
}

void CPresetBrowser::showToolsMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kToolCompare, "Compare presets");
    menu.addItem(kToolBuildData, "Build preset data for MDS");
    menu.addItem(kToolInsertCoordinates, "Insert coordinates and save");
    menu.addItem(kToolBackground, "Build background image");
    menu.addItem(kToolMDS, "MDS");
    menu.addItem(kToolInfos, "Show infos");
    // The menu returns at once and answers later, when the browser may be gone. Dismissing it
    // gives item 0, which runToolsItem ignores.
    juce::WeakReference<CPresetBrowser> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                       [self](int item)
                       {
                           if (self != nullptr)
                               self->runToolsItem(item);
                       });
}

void CPresetBrowser::runToolsItem(int item)
{
    switch (item)
    {
    case kToolCompare:
        if (countSnapshots() >= 2)
            mMorpher->debugDumpSnapshots();
        else
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, kNotEnoughTitle,
                                                   kNotEnoughCompareMessage, "OK");
        break;
    case kToolBackground:
        if (mSupport != nullptr)
        {
            // A separate cache, read from the file, so the entries that the map, history and
            // snapshots point to stay untouched.
            CPresetCache cache;
            cache.loadCache(mSupport->getDefPresetCacheFName().toRawUTF8(), mSupport->getPluginSpecific());
            cache.computeBackImage(mSupport);
        }
        break;
    case kToolMDS:
    {
        // The work waits in a callback, as the dialog returns at once; a cancelled dialog changes
        // nothing.
        juce::WeakReference<CPresetBrowser> self(this);
        editMapSettings(
            [self](bool accepted)
            {
                if (self == nullptr || !accepted || self->mSupport == nullptr)
                    return;
                // The order matters: buildCache fills the features, scale turns them into points,
                // and updateCache takes those points. The map on show still uses its own cache,
                // hence the request to close it at the end.
                CPresetCache cache;
                CPresetCache::FeatureList features;
                cache.buildCache(self->mSupport, features);
                CMDSScalerEngine engine;
                std::vector<MapPoint> points;
                engine.scale(points, features);
                cache.updateCache(self->mSupport, points);
                self->forceReloading();
            });
        break;
    }
    case kToolInfos:
        mMorpher->debugShowInfos();
        break;
    default:
        break;
    }
}

// The browser owns the settings component and the dialog only shows it, so its values can still be
// read once the dialog has been dismissed.
void CPresetBrowser::editMapSettings(std::function<void(bool)> onDone)
{
    auto* settings = new MapBuilderSettings();
    mSettings.reset(settings);
    // The weights are static, shared by all caches: the dialog starts from the values in force,
    // and accepted ones reach the cache built later in onDone.
    settings->setWeights(CPresetCache::sWeights);
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned(settings);
    options.dialogTitle = "Generation settings";
    options.dialogBackgroundColour = juce::Colours::white;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    options.useNativeTitleBar = true;
    auto* dialog = options.launchAsync();
    juce::WeakReference<CPresetBrowser> self(this);
    juce::ModalComponentManager::getInstance()->attachCallback(
        dialog, juce::ModalCallbackFunction::create(
                    [self, onDone](int result)
                    {
                        // Stays false when the browser has gone meanwhile; onDone is still called,
                        // so the caller gets an answer either way.
                        bool accepted = false;
                        if (self != nullptr && self->mSettings != nullptr)
                        {
                            auto* s = static_cast<MapBuilderSettings*>(self->mSettings.get());
                            // Comes before onDone, which may start a build that depends on the new
                            // weights.
                            accepted = s->takeWeights(result, CPresetCache::sWeights);
                            // The dialog still shows it until it goes itself.
                            juce::MessageManager::callAsync(
                                [self]
                                {
                                    if (self != nullptr)
                                        self->mSettings.reset();
                                });
                        }
                        if (onDone)
                            onDone(accepted);
                    }));
}

// Keeps the point at the centre of the view in place while the map changes size. The centre is
// stored as a fraction of the old size and turned back into pixels at the new one. With a 512
// pixel view at 256 on a map growing from 1024 to 2048, the fraction is (256 + 256) / 1024 = 0.5,
// and the new position 1024 - 256 = 768.
void CPresetBrowser::sliderValueChanged(juce::Slider* slider)
{
    if (slider != mZoom.get())
        return;
    // The old zoom and view position must be read before setZoomFactor changes the map.
    const float oldZoom = mMap->getZoomFactor();
    const int s0 = (int)(CPresetCache::kMapSize * oldZoom);
    const int viewX = mViewport->getViewPositionX(), viewY = mViewport->getViewPositionY();
    const int viewW = mViewport->getViewWidth(), viewH = mViewport->getViewHeight();
    const float cx = (viewX + viewW * 0.5f) / (float)s0;
    const float cy = (viewY + viewH * 0.5f) / (float)s0;
    const float zoom = (float)mZoom->getValue();
    mMap->setZoomFactor(zoom);
    const int s1 = (int)(CPresetCache::kMapSize * zoom);
    const int half = viewW / 2;
    // Limited to 0 up to the map size less the view. For a map smaller than the view the upper
    // limit is negative, and the outer max turns it into 0.
    const int x = std::max(0, std::min((int)(cx * s1) - half, s1 - kViewSize));
    const int y = std::max(0, std::min((int)(cy * s1) - half, s1 - kViewSize));
    // Set after the map has its new size, because the viewport limits the position to the size of
    // its content.
    mViewport->setViewPosition(x, y);
    mLastZoom = zoom;
}

void CPresetBrowser::buttonClicked(juce::Button* button)
{
    // In the order of mZoomButtons; the two arrays must stay in step, as the index links button
    // and command.
    static const juce::String* const kCommands[4] = {
        &CPresetBrowserBar::kCmdZoomOut, &CPresetBrowserBar::kCmdZoomIn, &CPresetBrowserBar::kCmdZoomActual,
        &CPresetBrowserBar::kCmdZoomFill};
    for (int i = 0; i < 4; ++i)
        if (button == mZoomButtons[i].get())
            actionListenerCallback(*kCommands[i]);
}

void CPresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
}

void CPresetBrowser::resized()
{
    // The sizes add up to the fixed window: 30 for the bar and 512 for the view make the height of
    // 542, and 512 plus a 128 column make the width of 640.
    mBar->setBounds(0, 0, 640, 30);
    mViewport->setBounds(0, 30, kViewSize, kViewSize);
    mList->setBounds(0, 30, kViewSize, kViewSize);
    mMorpher->setBounds(0, 30, kViewSize, kViewSize);
    mNavigator->setBounds(512, 30, 128, 128);
    mZoom->setBounds(512, 158, 128, 24);
    mZoomButtons[0]->setBounds(512, 182, 34, 23);
    mZoomButtons[1]->setBounds(544, 182, 34, 23);
    mZoomButtons[2]->setBounds(576, 182, 34, 23);
    mZoomButtons[3]->setBounds(608, 182, 34, 23);
    mFilter->setBounds(512, 205, 128, 336);
}

// --- CPresetBrowserWindow -----------------------------------------------------------------------
CPresetBrowserWindow::CPresetBrowserWindow(ISoundMapSupport* support)
    : juce::DocumentWindow("Sound MAP", juce::Colours::white, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar(true);
    mBrowser = new CPresetBrowser(support);
    // true fits the window to the browser, which has already set its own size in its constructor.
    setContentOwned(mBrowser, true);
    setResizable(false, false);
}

CPresetBrowserWindow::~CPresetBrowserWindow()
{
    // The browser goes before the window.
    clearContentComponent();
    // The browser has been deleted by the line above, so getBrowser must not return the old
    // address.
    mBrowser = nullptr;
}

void CPresetBrowserWindow::closeButtonPressed()
{
    setVisible(false);
}
