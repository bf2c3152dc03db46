// QuorBarSoundMapWindow: the hidden window handed to the bar.
#include "QuorBarSoundMapWindow.h"

#include "CPresetBrowser.h"

void QuorBarSoundMapWindow::processWindowVisibilityChanged(juce::DocumentWindow* window)
{
    if (window != nullptr && window == getPresetBrowserWindow())
        bar.soundMapWindowHidden();
}
