// GUI threads of the plug-in, with JUCE's own Linux plug-in classes: the plug-in's message thread
// (MessageThread) and the host-driven event loop (HostDrivenEventLoop).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Header-only part of JUCE's plug-in client: the same message thread and host-driven loop JUCE's
// VST wrapper uses on Linux.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "viewkitthreads.h"

#include <X11/Xlib.h>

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

// JUCE looks these up "if they exist" and then uses them unchecked (WM_PROTOCOLS on every new
// window); on a server without a window manager they don't exist yet, and an X error with no
// handler installed ends the process. Interning them first makes them exist for JUCE.
void internWindowManagerAtoms()
{
    const char* env = std::getenv("DISPLAY");
    const char* name = env != nullptr && *env != 0 ? env : ":0.0"; // JUCE's own fallback
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        return;
    const char* names[] = {"WM_PROTOCOLS",   "WM_TAKE_FOCUS",        "WM_DELETE_WINDOW",
                           "_NET_WM_PING",   "WM_CHANGE_STATE",      "WM_STATE",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",   "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE_NORMAL"};
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
    XSync(display, False);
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
    internWindowManagerAtoms();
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
}

void processPendingEvents()
{
    HostGuiScope scope;
    scope.processPendingEvents();
}
} // namespace viewkit
