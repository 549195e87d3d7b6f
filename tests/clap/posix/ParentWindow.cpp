/*
 * The X11 side of ParentWindow. It keeps its own display connection as a void pointer that x11()
 * casts back, creates a mapped black window of the given size, and hands it to CLAP as an X11
 * window id. It also reports the window's direct children, whether they are viewable and how large
 * they are.
 */
#include "ParentWindow.h"

#include <X11/Xlib.h>

namespace QrvClapTest
{
namespace
{
    // A child that the plug-in has just destroyed is no error for the test.
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    Display* x11 (void* display) { return static_cast<Display*> (display); }
}

ParentWindow::ParentWindow (int width, int height)
{
    auto* connection = XOpenDisplay (nullptr);
    display = connection;
    // The handler is process-wide and is installed even when the display fails to open.
    XSetErrorHandler (ignoreErrors);
    if (connection == nullptr)
        return;

    const auto screen = DefaultScreen (connection);
    window = XCreateSimpleWindow (connection, RootWindow (connection, screen), 0, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, BlackPixel (connection, screen),
                                  BlackPixel (connection, screen));
    XMapWindow (connection, window);
    // XSync waits until the server has created and mapped the window before the plug-in is given
    // its id.
    XSync (connection, False);
}

ParentWindow::~ParentWindow()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (x11 (display), window);

    XCloseDisplay (x11 (display));
}

clap_window ParentWindow::clapWindow() const
{
    clap_window embedded {};
    embedded.api = CLAP_WINDOW_API_X11;
    // The x11 member of the CLAP window union carries the bare window id.
    embedded.x11 = window;
    return embedded;
}

const char* ParentWindow::api() { return CLAP_WINDOW_API_X11; }

std::vector<unsigned long> ParentWindow::children() const
{
    std::vector<unsigned long> found;
    if (display == nullptr)
        return found;

    XSync (x11 (display), False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    // XQueryTree lists only direct children, bottom-most first; the list Xlib allocates is freed
    // once it has been copied.
    if (XQueryTree (x11 (display), window, &root, &parent, &list, &count) != 0)
    {
        found.assign (list, list + count);
        XFree (list);
    }
    return found;
}

bool ParentWindow::isViewable (unsigned long child) const
{
    XWindowAttributes attributes {};
    // IsViewable needs the child and all of its ancestors to be mapped.
    return XGetWindowAttributes (x11 (display), child, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::pair<int, int> ParentWindow::sizeOf (unsigned long child) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (x11 (display), child, &attributes) == 0)
        return { 0, 0 };
    return { attributes.width, attributes.height };
}
} // namespace QrvClapTest
