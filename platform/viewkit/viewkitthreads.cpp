// GUI threads of the plug-in, with JUCE's own Linux plug-in classes: the plug-in's message thread
// (MessageThread) and the host-driven event loop (HostDrivenEventLoop).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Header-only part of JUCE's plug-in client: the same message thread and host-driven loop JUCE's
// VST wrapper uses on Linux.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "viewkitthreads.h"

#include "x11atoms.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
std::recursive_mutex gLock;
int gStarts = 0;
int gScopes = 0;              // live HostGuiScopes
bool gShutdownPending = false; // stopGui came while scopes were alive
std::atomic<bool> gRunning{false};
juce::SharedResourcePointer<juce::MessageThread>* gMessageThread = nullptr;

void shutDown()
{
    gRunning = false;
    gShutdownPending = false;
    // Stops the message thread; the caller's thread shuts JUCE down as its message thread.
    delete gMessageThread;
    gMessageThread = nullptr;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::shutdownJuce_GUI();
}

// A connection of its own, closed again: the host's connections keep the server, and so the atoms,
// alive.
void internAtomsOnDefaultDisplay()
{
    const char* env = std::getenv("DISPLAY");
    const char* name = env != nullptr && *env != 0 ? env : ":0.0"; // JUCE's own fallback
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return;
    viewkit::internWindowManagerAtoms(display);
    XCloseDisplay(display);
}
} // namespace

namespace viewkit
{
void startGui()
{
    const std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gStarts++ > 0)
        return;
    if (gShutdownPending)
    {
        // Still up: the last stop waits for a frame that outlived its instance.
        gShutdownPending = false;
        return;
    }
    juce::initialiseJuce_GUI();
    internAtomsOnDefaultDisplay();
    gMessageThread = new juce::SharedResourcePointer<juce::MessageThread>();
    gRunning = true;
}

void stopGui()
{
    const std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gStarts == 0 || --gStarts > 0)
        return;
    // A frame still holding the GUI (an editor deleted open) shuts JUCE down when it goes.
    if (gScopes > 0)
        gShutdownPending = true;
    else
        shutDown();
}

bool isGuiRunning()
{
    return gRunning.load();
}

struct HostGuiScope::Loop
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostGuiScope::HostGuiScope()
{
    // On the plug-in's message thread itself (a message handler) there is nothing to take over:
    // stopping the thread from inside would wait for itself.
    if (dynamic_cast<juce::MessageThread*>(juce::Thread::getCurrentThread()) != nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!isGuiRunning())
        return;
    ++gScopes;
    loop = std::make_unique<Loop>();
}

HostGuiScope::~HostGuiScope()
{
    if (loop == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> guard(gLock);
    loop.reset();
    if (--gScopes == 0 && gShutdownPending)
        shutDown();
}

void HostGuiScope::processPendingEvents()
{
    if (loop == nullptr)
        return;
    const juce::MessageManagerLock lock; // immediate: this thread is the message thread now
    loop->loop->processPendingEvents();
    // The loop only looks at the X socket. Events that Xlib already read into its queue (any
    // round trip on the connection does that) leave the socket quiet, and would wait for the
    // next input to arrive: a click or release would hang until the mouse moved again.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (::Display* display = windowSystem->getDisplay(); display != nullptr && XPending(display) > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
}

void processPendingEvents()
{
    HostGuiScope scope;
    scope.processPendingEvents();
}
} // namespace viewkit
