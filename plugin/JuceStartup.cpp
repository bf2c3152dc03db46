// Start and shut-down of JUCE's GUI side inside the plug-in.
#include "JuceStartup.h"

#include "CMapLookAndFeel.h"
#include "viewkitthreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::TooltipWindow* gTooltipWindow = nullptr;
// One per process and kept as the default look for the process's life (never deleted: windows of a
// later toolkit start use it again).
CMapLookAndFeel* gLookAndFeel = nullptr;

constexpr int kTooltipDelayMs = 300;
} // namespace

void juceInit()
{
    viewkit::startGui();
    // Components are made on the message thread: here, this thread while the scope holds it.
    viewkit::HostGuiScope scope;
    gTooltipWindow = new juce::TooltipWindow(nullptr, kTooltipDelayMs);
    juce::Font::setFallbackFontName("Verdana");
    if (gLookAndFeel == nullptr)
        gLookAndFeel = new CMapLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel(gLookAndFeel);
}

void juceTerminate()
{
    {
        viewkit::HostGuiScope scope;
        if (gTooltipWindow != nullptr)
        {
            gTooltipWindow->removeFromDesktop();
            delete gTooltipWindow;
            gTooltipWindow = nullptr;
        }
        const int windows = juce::TopLevelWindow::getNumTopLevelWindows();
        for (int i = 0; i < windows; ++i)
        {
            if (juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(0))
            {
                window->removeFromDesktop();
                delete window;
            }
            scope.processPendingEvents();
        }
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    viewkit::stopGui();
}

void jucePostDeletePeerHandling()
{
    viewkit::processPendingEvents();
}

void showCursor()
{
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor(juce::MouseCursor::NormalCursor);
}

void hideCursor()
{
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}
