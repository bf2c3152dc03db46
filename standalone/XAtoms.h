// The application's own X connection: window-manager atoms made to exist before JUCE's first
// window, and wake-ups of JUCE's event loop.
#pragma once

namespace standalone
{
// JUCE looks these atoms up only "if they exist": on a server without a window manager they do
// not yet, and its windows then take no close request and no focus protocol.
void internWindowManagerAtoms();

// JUCE's VST host queries the X server on JUCE's own connection, which can leave events read
// into Xlib's queue with nothing left on the socket, so JUCE's loop does not see them until more
// arrive. An empty client message to the window gives the loop something to wake for.
void wakeEventLoop(void* nativeWindow);
} // namespace standalone
