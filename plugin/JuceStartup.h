// Start and shut-down of JUCE's GUI side inside the plug-in (first and last instance).
#pragma once

// Starts the toolkit with the plug-in's own message thread (viewkit::startGui); creates the tooltip
// window and installs the sound map's look-and-feel as the default.
void juceInit();
// Deletes the tooltip window and the remaining top-level windows, then shuts the toolkit down.
void juceTerminate();
// Dispatches the pending messages on the calling thread, so a window just deleted is cleaned up.
void jucePostDeletePeerHandling();
// Mouse pointer of the widgets.
void showCursor();
void hideCursor();
