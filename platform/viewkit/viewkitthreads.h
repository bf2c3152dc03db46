// GUI threads of the plug-in: JUCE's message thread of our own, and the host-driven event loop
// while an editor is open (what JUCE's own VST wrapper does on Linux).
#pragma once

#include <memory>

namespace viewkit
{
// Starts JUCE's GUI side for the plug-in (counted: every call needs one stopGui). The first call
// initialises JUCE, makes sure the X atoms JUCE's windows need exist on the display (a server
// without window manager has none of them), and starts the plug-in's message thread, which
// dispatches JUCE's messages and X events while no editor is open.
void startGui();
// The last call stops the message thread and shuts JUCE's GUI side down (once the last
// HostGuiScope has ended, if a frame still holds one).
void stopGui();
bool isGuiRunning();

// Held by the host's GUI thread while it works on JUCE components (editor open, idle, close,
// frames with a window): while at least one scope exists the plug-in's message thread is stopped
// and the host's GUI thread is JUCE's message thread, so everything JUCE does happens on it; the
// message thread starts again when the last scope ends. Does nothing when the GUI is not running,
// nor on the plug-in's message thread itself.
class HostGuiScope
{
  public:
    HostGuiScope();
    ~HostGuiScope();
    HostGuiScope(const HostGuiScope&) = delete;
    HostGuiScope& operator=(const HostGuiScope&) = delete;

    bool isActive() const { return loop != nullptr; }
    // Dispatches every pending JUCE message and X event on the calling thread (the host's idle).
    void processPendingEvents();

  private:
    struct Loop;
    std::unique_ptr<Loop> loop;
};

// Dispatches pending JUCE messages on the calling thread under a temporary HostGuiScope.
void processPendingEvents();
} // namespace viewkit
