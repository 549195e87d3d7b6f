/* Interns the window-manager atoms that JUCE only looks up when they already
 * exist. On a bare Xvfb with no window manager they don't, and JUCE's first
 * top-level window then fails with BadAtom. Run once per display before any
 * JUCE window opens; the atoms live as long as the server (Xvfb -noreset). */
#include <X11/Xlib.h>
#include <stdio.h>

static const char* const atomNames[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
    "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON", "XdndAware",
};

int main (void)
{
    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "qrv_x11_prepare: cannot open display\n");
        return 1;
    }

    const int count = (int) (sizeof (atomNames) / sizeof (atomNames[0]));
    Atom atoms[sizeof (atomNames) / sizeof (atomNames[0])];
    XInternAtoms (display, (char**) atomNames, count, False, atoms);
    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
