// The X atoms JUCE's windows use, made to exist before JUCE's first window.
#pragma once

#include <X11/Xlib.h>

namespace viewkit
{
// JUCE looks these up "if they exist" and then uses them unchecked (WM_PROTOCOLS on every new
// window, the hints and actions on top-level ones); a server without a window manager has none of
// them, and an X error with no handler installed ends the process. The atoms live as long as the
// server keeps a client: the caller decides how long its connection stays open.
inline void internWindowManagerAtoms(Display* display)
{
    if (display == nullptr)
        return;
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_TAKE_FOCUS",
                           "WM_DELETE_WINDOW",
                           "WM_CHANGE_STATE",
                           "WM_STATE",
                           "_NET_WM_PING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_ALLOWED_ACTIONS",
                           "_NET_WM_ACTION_CLOSE",
                           "_NET_WM_ACTION_FULLSCREEN",
                           "_NET_WM_ACTION_MINIMIZE",
                           "_NET_WM_ACTION_RESIZE",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_FRAME_EXTENTS",
                           "_NET_WORKAREA",
                           "_MOTIF_WM_HINTS",
                           "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                           "KWM_WIN_DECORATION",
                           "_WIN_HINTS"};
    constexpr int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
    XSync(display, False);
}
} // namespace viewkit
