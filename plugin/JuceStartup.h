// Start and shut-down of JUCE's GUI side inside the plug-in (first and last instance).
#pragma once

// Starts the toolkit on the calling thread, which becomes its message thread; creates the tooltip
// window and installs the sound map's look-and-feel as the default.
void juceInit();
// Deletes the tooltip window and the remaining top-level windows, then shuts the toolkit down.
void juceTerminate();
// Lets the message loop run three times for up to 2 ms, so a window just deleted is cleaned up.
void jucePostDeletePeerHandling();
// Mouse pointer of the widgets.
void showCursor();
void hideCursor();
