// The application's own X connection.
#include "XAtoms.h"

#include "x11atoms.h"

#include <cstdint>
#include <cstdlib>

namespace standalone
{
namespace
{
Display* gDisplay = nullptr; // open for the whole process
Atom gWake = 0;
} // namespace

void internWindowManagerAtoms()
{
    const char* env = std::getenv("DISPLAY");
    if (gDisplay != nullptr || env == nullptr || *env == '\0')
        return;
    gDisplay = XOpenDisplay(env);
    if (gDisplay == nullptr)
        return;
    viewkit::internWindowManagerAtoms(gDisplay);
    gWake = XInternAtom(gDisplay, "_QUORX_WAKE", False);
    // Left open: a server whose last client leaves resets and forgets its atoms before JUCE connects.
    XSync(gDisplay, False);
}

void wakeEventLoop(void* nativeWindow)
{
    if (gDisplay == nullptr || nativeWindow == nullptr)
        return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<::Window>(reinterpret_cast<uintptr_t>(nativeWindow));
    e.xclient.message_type = gWake;
    e.xclient.format = 32;
    XSendEvent(gDisplay, e.xclient.window, False, NoEventMask, &e);
    XFlush(gDisplay);
}
} // namespace standalone
