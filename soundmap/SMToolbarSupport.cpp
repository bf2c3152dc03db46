/*
 * Owns the one sound-map window and keeps the toolbar button in step with it. The window is built
 * on the first request and afterwards only shown or hidden; visibility changes come back through
 * the component listener, which updates the button. A preset change is parked in a pending slot,
 * which the idle call empties into the browser while the window is visible. Both ways of deleting
 * the window unregister the listener first.
 */
#include "SMToolbarSupport.h"

#include "CPresetBrowser.h"
#include "viewkitthreads.h"
#include "vstcontrols.h"

SMToolbarSupport::SMToolbarSupport() = default;

SMToolbarSupport::~SMToolbarSupport()
{
    deleteSoundMapComponents();
}

bool SMToolbarSupport::isPresetBrowserVisible() const
{
    return mWindow != nullptr && mWindow->isVisible();
}

void SMToolbarSupport::setButtonValue(bool on)
{
    if (mButton == nullptr)
        return;
    mButton->setValue(on ? 1.0f : 0.0f);
    mButton->setDirty(true);
}

void SMToolbarSupport::showPresetBrowser(ISoundMapSupport* support)
{
    if (mWindow != nullptr)
    {
        mWindow->setVisible(!mWindow->isVisible());
        return;
    }
    if (support == nullptr)
        return;
    mWindow = std::make_unique<CPresetBrowserWindow>(support);
    mWindow->addToDesktop(mWindow->getDesktopWindowStyleFlags());
    mWindow->setTopLeftPosition(CPresetBrowserWindow::kLeft, CPresetBrowserWindow::kTop);
    // Registered before setVisible(true), so that this first showing is already reported to
    // componentVisibilityChanged.
    mWindow->addComponentListener(this);
    mWindow->setVisible(true);
}

void SMToolbarSupport::componentVisibilityChanged(juce::Component& component)
{
    if (mWindow == nullptr || &component != mWindow.get())
        return;
    setButtonValue(mWindow->isVisible());
    // The override may delete the window through removePresetBrowser, so mWindow must not be used
    // after this call.
    if (!mWindow->isVisible())
        processWindowVisibilityChanged(mWindow.get());
}

void SMToolbarSupport::presetChangedSoundMap(int presetId)
{
    // Only the latest id is kept: 3 and then 7 before an idle loads just 7.
    mPendingId = presetId;
    mPending = true;
}

void SMToolbarSupport::idleSoundMap()
{
    if (mWindow == nullptr || !mWindow->isVisible() || !mPending)
        return;
    // Cleared before the load, so a preset change reported during it stays pending for the next
    // idle.
    mPending = false;
    if (auto* browser = mWindow->getBrowser())
        browser->externalLoadPreset(mPendingId);
}

void SMToolbarSupport::deleteSoundMapComponents()
{
    if (mWindow == nullptr)
        return;
    mWindow->removeComponentListener(this);
    mWindow->removeFromDesktop();
    // Messages already posted to the window's peer arrive before it goes (no modal loop).
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        viewkit::processPendingEvents();
    mWindow.reset();
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        viewkit::processPendingEvents();
    setButtonValue(false);
}

void SMToolbarSupport::removePresetBrowser()
{
    if (mWindow == nullptr)
        return;
    mWindow->removeComponentListener(this);
    mWindow.reset();
    setButtonValue(false);
}
