/*
 * Opens a private connection to the X display, creates a mapped black top-level window of the
 * given size on the default screen, and answers questions about that window's direct children. The
 * destructor destroys the window and closes the connection, and children returns an empty list
 * when the display could not be opened.
 */
#include "X11ParentWindow.h"

#include <X11/Xlib.h>

namespace QrvClapTest
{
namespace
{
    // A child that the plug-in has just destroyed is no error for the test.
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }
}

X11ParentWindow::X11ParentWindow (int width, int height)
{
    display = XOpenDisplay (nullptr);
    // The handler is process-wide, so X errors on any connection, such as queries about a child
    // already destroyed, are swallowed.
    XSetErrorHandler (ignoreErrors);
    if (display == nullptr)
        return;

    const auto screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, BlackPixel (display, screen),
                                  BlackPixel (display, screen));
    XMapWindow (display, window);
    // XSync waits until the server has created and mapped the window, so another connection can
    // use its id right away.
    XSync (display, False);
}

X11ParentWindow::~X11ParentWindow()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (display, window);

    XCloseDisplay (display);
}

std::vector<unsigned long> X11ParentWindow::children() const
{
    std::vector<unsigned long> found;
    if (display == nullptr)
        return found;

    // Syncing first makes the tree reflect every request already sent on this connection.
    XSync (display, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &list, &count) != 0)
    {
        // XQueryTree lists only direct children, and Xlib allocates the list, so it is freed after
        // copying.
        found.assign (list, list + count);
        XFree (list);
    }
    return found;
}

bool X11ParentWindow::isViewable (unsigned long child) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::pair<int, int> X11ParentWindow::sizeOf (unsigned long child) const
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, child, &attributes) == 0)
        return { 0, 0 };
    return { attributes.width, attributes.height };
}
} // namespace QrvClapTest
