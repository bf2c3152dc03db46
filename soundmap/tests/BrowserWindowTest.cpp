// The "Sound MAP" window on an Xvfb of the test's own, opened, fed and closed through the
// toolbar's side as the editor's toolbar does it: its place and size, the pending preset, the
// close message a window manager would send, the dialogs and the rebuild that closes it. A PNG of
// the window is left in the test's working folder to look at.
#include "BrowserTestKit.h"
#include "CPresetBrowser.h"
#include "MapBuilderSettings.h"
#include "SMToolbarSupport.h"
#include "vstcontrols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "XvfbSuite.h"

using soundmap_test::MapLibrary;

namespace
{
// The editor toolbar's part: it keeps the hidden window, and closes the sound map when asked.
struct Toolbar : SMToolbarSupport
{
    int hiddenCalls = 0;
    void processWindowVisibilityChanged(juce::DocumentWindow*) override { ++hiddenCalls; }
};

// The base class ignores closeSoundMap(). Here the request goes on to onClose, which may stay
// empty, so a test can let the map close its own window.
struct ClosingSupport : soundmap_test::FakeSoundMapSupport
{
    std::function<void()> onClose;
    void closeSoundMap() override
    {
        if (onClose)
            onClose();
    }
};

// Index 0 is the modal component in front. The result is null both when nothing is modal and when
// the modal component is no AlertWindow, so the waits below can test for a box appearing and for
// it going away.
juce::AlertWindow* modalAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    return dynamic_cast<juce::AlertWindow*>(modal);
}

class BrowserWindow : public soundmap_test::XvfbSuite
{
  protected:
    // Runs the message loop for 100 ms on the test's thread, so that posted messages and repaints
    // get handled.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(100); }
};

// The position in this list becomes the preset's place in its id and in the cache: entries[1] is
// Bravo, and idOf(2) means Charlie. The tests below rely on this order and on the count of four.
std::vector<soundmap_test::MapPreset> somePresets()
{
    return {{"Alpha", 1, 100, 100}, {"Bravo", 2, 300, 200}, {"Charlie", 7, 600, 600}, {"Delta", 3, 900, 100}};
}
} // namespace

TEST_F(BrowserWindow, OpensHidesOnCloseAndKeepsItsState)
{
    // Declared before the toolbar, so it is destroyed after it: the toolbar's browser is given a
    // pointer to this library's support.
    MapLibrary library(somePresets());
    Toolbar toolbar;
    CControl button(CRect(0, 0, 20, 20), nullptr, 2144);
    toolbar.setSoundMapButton(&button);

    toolbar.showPresetBrowser(nullptr); // no support: no window
    EXPECT_EQ(toolbar.getPresetBrowserWindow(), nullptr);

    toolbar.showPresetBrowser(&library.support);
    auto* window = toolbar.getPresetBrowserWindow();
    ASSERT_NE(window, nullptr);
    pump();
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(toolbar.isPresetBrowserVisible());
    EXPECT_EQ(window->getName(), "Sound MAP");
    // The browser takes the same 640 by 542 as the whole window and starts at (0, 0), so no title
    // bar or border is drawn inside the window.
    EXPECT_EQ(window->getScreenBounds(), juce::Rectangle<int>(20, 50, 640, 542));
    EXPECT_EQ(window->getBrowser()->getBounds(), juce::Rectangle<int>(0, 0, 640, 542));
    EXPECT_FLOAT_EQ(button.getValue(), 1.0f);

    // What the server shows, saved as a picture: the filter column is drawn.
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    // On X11 the native handle is the window's id carried in a pointer, so it goes through an
    // integer type of pointer size.
    const auto xwindow = (::Window)(uintptr_t)peer->getNativeHandle();
    // Drawing reaches the server some time after the window opens, so one pixel is polled: x 600,
    // y 400, at index 400 * 640 + 600 = 256600. The empty check comes first because a failed read
    // has no such index.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            const auto px = viewkit_test::readWindow(atomHolder, xwindow, 640, 542);
            return !px.empty() && px[(size_t)(400 * 640 + 600)] == 0x292b2a;
        },
        200));
    {
        const auto px = viewkit_test::readWindow(atomHolder, xwindow, 640, 542);
        juce::Image shot(juce::Image::RGB, 640, 542, false);
        // The pixels come without alpha, as the comparison with 0x292b2a above shows. Setting the
        // top byte makes each colour opaque.
        for (int y = 0; y < 542; ++y)
            for (int x = 0; x < 640; ++x)
                shot.setPixelAt(x, y, juce::Colour(0xff000000 | px[(size_t)(y * 640 + x)]));
        juce::FileOutputStream out(
            juce::File::getCurrentWorkingDirectory().getChildFile("sound-map-window.png"));
        // A FileOutputStream opens an existing file at its end. Going back to the start and
        // truncating makes a second run replace the picture instead of appending to it.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(shot, out);
    }

    // Some state to keep: a preset with history, a zoom.
    auto* browser = window->getBrowser();
    const auto& entries = browser->getMap().getPresetCache().getEntries();
    // Selecting Alpha and then Bravo loads two presets and puts one step in the back history. The
    // checks after reopening count on both numbers, and on the zoom slider standing at 2.0 after
    // "ZI".
    browser->selectPreset(&entries[0]);
    browser->selectPreset(&entries[1]);
    browser->actionListenerCallback("ZI");

    // The close message a window manager sends: the window only hides.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = XInternAtom(atomHolder, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs: l[0] names the protocol and l[1] holds the time
    // stamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(atomHolder, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. XSync then flushes the request and waits until the server has processed it.
    XSendEvent(atomHolder, xwindow, False, NoEventMask, &event);
    XSync(atomHolder, False);
    ASSERT_TRUE(pumpUntil([&] { return !window->isVisible(); }, 200));
    // The same pointer shows that the window was kept. The toolbar hears of the hiding once, and
    // the button goes back to off.
    EXPECT_EQ(toolbar.getPresetBrowserWindow(), window);
    EXPECT_EQ(toolbar.hiddenCalls, 1);
    EXPECT_FLOAT_EQ(button.getValue(), 0.0f);

    // A preset reported while hidden waits; an id not in the cache is dropped.
    toolbar.presetChangedSoundMap(MapLibrary::idOf(2));
    toolbar.idleSoundMap();
    EXPECT_TRUE(toolbar.hasPendingPreset());
    EXPECT_EQ(browser->getCurrentEntry(), &entries[1]);

    // The same call shows a hidden window and hides a visible one, so the order of these calls
    // matters.
    toolbar.showPresetBrowser(&library.support); // shown again: the same browser
    EXPECT_TRUE(window->isVisible());
    EXPECT_FLOAT_EQ(button.getValue(), 1.0f);
    EXPECT_EQ(window->getBrowser(), browser);
    EXPECT_DOUBLE_EQ(browser->getZoomSlider().getValue(), 2.0);
    EXPECT_EQ(browser->getBackHistory().size(), 1);
    // With the window visible, the idle call takes the waiting preset. Charlie becomes current,
    // but the support's load count stays at the two from the selections above.
    toolbar.idleSoundMap();
    EXPECT_FALSE(toolbar.hasPendingPreset());
    EXPECT_EQ(browser->getCurrentEntry(), &entries[2]);
    EXPECT_EQ(library.support.loaded.size(), 2u); // the instrument had it already

    // The cache holds places 0 to 3, so 99 matches no entry: the pending mark is cleared and
    // Charlie stays current.
    toolbar.presetChangedSoundMap(MapLibrary::idOf(99));
    toolbar.idleSoundMap();
    EXPECT_FALSE(toolbar.hasPendingPreset());
    EXPECT_EQ(browser->getCurrentEntry(), &entries[2]);

    toolbar.showPresetBrowser(&library.support); // the button toggles
    EXPECT_FALSE(window->isVisible());
    // One call came from the close message and one from this toggle.
    EXPECT_EQ(toolbar.hiddenCalls, 2);

    toolbar.deleteSoundMapComponents();
    EXPECT_EQ(toolbar.getPresetBrowserWindow(), nullptr);
    EXPECT_FLOAT_EQ(button.getValue(), 0.0f);
    toolbar.deleteSoundMapComponents(); // nothing left: nothing happens
}

TEST_F(BrowserWindow, DialogsAndTheRebuildThatClosesTheWindow)
{
    MapLibrary library(somePresets());
    ClosingSupport support;
    // With the same PluginSpecific, this support names the cache file that the library has just
    // written. Its own list of loads starts empty, which the counts below need.
    support.specific = library.support.specific;
    support.presets = library.support.presets;
    Toolbar toolbar;
    // Closing goes the whole way round: the map asks its support, the support calls this, and the
    // toolbar removes the window.
    support.onClose = [&] { toolbar.removePresetBrowser(); };
    toolbar.showPresetBrowser(&support);
    auto* browser = toolbar.getPresetBrowserWindow()->getBrowser();
    pump();

    // The morph view wants two snapshots.
    browser->actionListenerCallback("SMo");
    ASSERT_TRUE(pumpUntil([] { return modalAlert() != nullptr; }, 200));
    EXPECT_EQ(modalAlert()->getName(), "Not Enough Snapshots");
    EXPECT_EQ(modalAlert()->getNumButtons(), 1);
    modalAlert()->triggerButtonClick("OK");
    // triggerButtonClick only posts the click, so the box is still modal when it returns and its
    // end has to be waited for.
    ASSERT_TRUE(pumpUntil([] { return modalAlert() == nullptr; }, 200));
    // No snapshot was taken, so the browser stays on the map view once the box is answered.
    EXPECT_TRUE(browser->getViewport().isVisible());
    EXPECT_FALSE(browser->getMorpher().isVisible());
    EXPECT_STREQ(CPresetBrowser::kNotEnoughMorphMessage,
                 "You have to take at least two snapshots before entering the morphing view");

    // The rebuild box: Cancel leaves everything.
    auto& map = browser->getMap();
    map.confirmRebuild();
    ASSERT_TRUE(pumpUntil([] { return modalAlert() != nullptr; }, 200));
    EXPECT_EQ(modalAlert()->getName(), "Rebuild Preset Map");
    EXPECT_EQ(modalAlert()->getNumButtons(), 2);
    EXPECT_STREQ(CPresetMapComponent::kRebuildMessage,
                 "This will recalculate the preset locations on the map, and is the only way to see recently "
                 "added preset.This operation may take a long time (10-30 min.), are you sure you want to "
                 "proceed now ?");
    modalAlert()->triggerButtonClick("Cancel");
    ASSERT_TRUE(pumpUntil([] { return modalAlert() == nullptr; }, 200));
    // After Cancel no preset has been loaded, so no analysis has begun.
    EXPECT_TRUE(support.loaded.empty());
    EXPECT_NE(toolbar.getPresetBrowserWindow(), nullptr);

    // OK: the map is rebuilt, the completion box shown, then the window goes.
    map.confirmRebuild();
    ASSERT_TRUE(pumpUntil([] { return modalAlert() != nullptr; }, 200));
    modalAlert()->triggerButtonClick("OK");
    // The null check guards the name, since for a while there may be no alert at all. The name
    // tells the completion box from any other alert shown on the way. This wait uses the default
    // limit instead of 200, as a whole build runs meanwhile.
    ASSERT_TRUE(
        pumpUntil([] { return modalAlert() != nullptr && modalAlert()->getName() == "Rebuild complete"; }));
    // The rebuild loads each of the four presets once.
    EXPECT_EQ(support.loaded.size(), 4u);
    EXPECT_STREQ(CPresetMapComponent::kCompleteMessage,
                 "The Preset Map window will close now, and the updated map will be available next time you "
                 "open the Preset Map.");
    // The window must outlive the completion box: only the OK below leads to closeSoundMap() and
    // so to its removal.
    EXPECT_NE(toolbar.getPresetBrowserWindow(), nullptr);
    modalAlert()->triggerButtonClick("OK");
    ASSERT_TRUE(pumpUntil([&] { return toolbar.getPresetBrowserWindow() == nullptr; }, 200));

    // The next window reads the new map.
    toolbar.showPresetBrowser(&support);
    auto* again = toolbar.getPresetBrowserWindow()->getBrowser();
    // One button for each preset in the rebuilt cache.
    EXPECT_EQ(again->getMap().getButtons().size(), 4u);
    toolbar.deleteSoundMapComponents();
}

TEST_F(BrowserWindow, GenerationSettingsDialogWritesTheWeightsOnlyWhenAccepted)
{
    MapLibrary library(somePresets());
    CPresetBrowser browser(&library.support);
    // The weights are static and shared by the whole process. The copy gives the expected value
    // for the refused round and lets the end of the test put them back.
    float saved[CPresetCache::kNbWeights];
    std::copy(std::begin(CPresetCache::sWeights), std::end(CPresetCache::sWeights), saved);
    // The refused round runs first, while the weights still equal the saved ones.
    for (bool accept : {false, true})
    {
        SCOPED_TRACE(accept);
        int calls = 0;
        // Starts as the opposite of the expected answer, so the check passes only if the callback
        // has really set it.
        bool accepted = !accept;
        browser.editMapSettings(
            [&](bool a)
            {
                ++calls;
                accepted = a;
            });
        juce::DialogWindow* dialog = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                dialog = dynamic_cast<juce::DialogWindow*>(
                    juce::ModalComponentManager::getInstance()->getModalComponent(0));
                return dialog != nullptr;
            },
            200));
        EXPECT_EQ(dialog->getName(), "Generation settings");
        auto* settings = dynamic_cast<MapBuilderSettings*>(dialog->getContentComponent());
        ASSERT_NE(settings, nullptr);
        EXPECT_FLOAT_EQ((float)settings->getSlider(2)->getValue(), CPresetCache::sWeights[2]);
        auto* slider = settings->getSlider(2);
        // The middle of the slider's range, for example 1 for a slider from 0 to 2, is a value the
        // slider can hold whatever its limits are.
        const double wanted = (slider->getMinimum() + slider->getMaximum()) * 0.5;
        slider->setValue(wanted);
        if (accept)
            settings->getOKButton()->triggerClick();
        else
            dialog->exitModalState(0); // the escape key's way out
        // The callback arrives through the message loop and writes to locals of this round, so it
        // has to come before the round ends.
        ASSERT_TRUE(pumpUntil([&] { return calls == 1; }, 200));
        EXPECT_EQ(accepted, accept);
        EXPECT_FLOAT_EQ(CPresetCache::sWeights[2], accept ? (float)wanted : saved[2]);
        // Gives messages left over from the closed dialog time to run before the next round looks
        // for a modal one.
        pump();
    }
    std::copy(std::begin(saved), std::end(saved), CPresetCache::sWeights);
}
