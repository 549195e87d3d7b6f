/*
 * Inspects and drives this process's X11 windows for tests through a separate Xlib connection. It
 * reads a window's existence, mapping, root-relative position, size and title into a WindowView.
 * It finds the viewable windows whose _NET_WM_PID is this process's pid, and it sends pointer
 * moves, clicks and key presses. A JUCE peer's native handle is used directly as the X window id.
 * The calls that act on the server end with XSync, so the server has handled them before they
 * return.
 */
#include "support/WindowView.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

#include <unistd.h>

namespace QrvTest
{
namespace
{
    // A connection of our own, kept for the program's life: it sees the
    // server's state, whatever JUCE's connection has buffered. JUCE flushes
    // its requests while the message loop runs, so tests pump before they
    // look.
    Display* connection()
    {
        // Opened once on first use and never closed. It is null when no display is reachable, and
        // the public functions check for that.
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }

    // JUCE names its windows in UTF-8 (_NET_WM_NAME), WM_NAME as a fallback.
    juce::String titleOf (Display* display, Window window)
    {
        // With only_if_exists set to True, a missing atom gives None instead of being created.
        const Atom netName = XInternAtom (display, "_NET_WM_NAME", True);
        const Atom utf8 = XInternAtom (display, "UTF8_STRING", True);
        if (netName != None && utf8 != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            // Asks for up to 1024 32-bit units of the property as UTF8_STRING. The type check
            // below rejects a property stored under another type.
            if (XGetWindowProperty (display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                                    &data)
                    == Success
                && data != nullptr)
            {
                // count is in items of the property's format, which are bytes for UTF8_STRING.
                const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
                XFree (data);
                if (type == utf8 && title.isNotEmpty())
                    return title;
            }
        }

        XTextProperty property {};
        // Falls back to WM_NAME, which is read as UTF-8 whatever its encoding.
        if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
            return {};
        const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
        XFree (property.value);
        return title;
    }

    // Returns the pid in _NET_WM_PID, or -1 if it is absent or malformed. Xlib hands 32-bit format
    // data back as longs, hence the unsigned long read.
    long pidOf (Display* display, Window window)
    {
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
        if (pidAtom == None)
            return -1;

        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                                &data)
                == Success
            && data != nullptr)
        {
            if (type == XA_CARDINAL && format == 32 && count == 1)
                pid = (long) *reinterpret_cast<unsigned long*> (data);
            XFree (data);
        }
        return pid;
    }

    // A view with only id set means the window is unknown or gone. The position is the window's
    // own origin translated to root coordinates, not that of any frame around it.
    WindowView viewOf (Display* display, Window window)
    {
        WindowView view;
        view.id = window;
        XWindowAttributes attributes {};
        if (display == nullptr || window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
            return view;

        view.exists = true;
        view.viewable = attributes.map_state == IsViewable;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, attributes.root, 0, 0, &x, &y, &child);
        view.bounds = { x, y, attributes.width, attributes.height };
        view.title = titleOf (display, window);
        return view;
    }
} // namespace

// A component with no peer has no native window, so the view is empty.
WindowView windowViewOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};

    // The peer's native handle is the X window id, converted through an integer of pointer size.
    return viewOf (connection(), (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
}

namespace
{
    // A window manager puts each top-level window into a frame of its own
    // (a frame may hold a further one): below the root, a window of ours is
    // taken, and a window of another program is looked into.
    void collectViewableWindowsOf (Display* display, Window parentWindow, long pid, int levelsLeft,
                                   std::vector<WindowView>& views)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, parentWindow, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            // A window with this pid is taken only if viewable, and is never searched further.
            if (pidOf (display, children[i]) == pid)
            {
                auto view = viewOf (display, children[i]);
                if (view.viewable)
                    views.push_back (view);
            }
            else if (levelsLeft > 0)
            {
                // Starting from 2 at the root, this reaches windows up to three levels below the
                // root.
                collectViewableWindowsOf (display, children[i], pid, levelsLeft - 1, views);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
} // namespace

std::vector<WindowView> viewableWindowsOfThisProcess()
{
    std::vector<WindowView> views;
    auto* display = connection();
    if (display != nullptr)
        collectViewableWindowsOf (display, DefaultRootWindow (display), (long) ::getpid(), 2, views);
    return views;
}

void movePointerTo (juce::Point<int> screenPosition)
{
    auto* display = connection();
    if (display == nullptr)
        return;
    // Moves the pointer to absolute root coordinates. XSync makes sure the move has happened
    // before returning.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.x, screenPosition.y);
    XSync (display, False);
}

// Sends a synthetic left press and release at point, relative to the window, with root coordinates
// taken from its bounds. XSendEvent marks them as sent events, unlike XTest input.
void clickWindowAt (const juce::Component& window, juce::Point<int> point)
{
    auto* display = connection();
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return;
    const auto target = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto view = viewOf (display, target);
    for (const bool press : { true, false })
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = press ? ButtonPress : ButtonRelease;
        button.display = display;
        button.window = target;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = point.x;
        button.y = point.y;
        button.x_root = view.bounds.getX() + point.x;
        button.y_root = view.bounds.getY() + point.y;
        // The release carries Button1Mask, since the button is down just before it is released.
        button.state = press ? 0 : Button1Mask;
        button.button = Button1;
        button.same_screen = True;
        // With propagate set to True, the event goes up to an ancestor that selects it when the
        // target does not.
        XSendEvent (display, target, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync (display, False);
}

// Compares the window X reports as focused with ours, so focus on a child window counts as false.
bool hasInputFocus (const juce::Component& window)
{
    auto* display = connection();
    auto* peer = window.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus == (Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
}

void pressKey (juce::juce_wchar key, bool down)
{
    auto* display = connection();
    if (display == nullptr)
        return;
    KeySym symbol = NoSymbol;
    // XStringToKeysym takes keysym names, not characters, so newline and '.' get their keysyms
    // explicitly. Letters and digits serve as their own names.
    if (key == '\n')
        symbol = XK_Return;
    else if (key == '.')
        symbol = XK_period;
    else
        symbol = XStringToKeysym (juce::String::charToString (key).toRawUTF8());
    const auto code = XKeysymToKeycode (display, symbol);
    // A keysym with no key in the current keyboard map gives keycode 0 and is skipped.
    if (code == 0)
        return;
    // XTest injects input as if from the keyboard, and it goes to the focused window.
    XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    XSync (display, False);
}

// Presses and releases each character in turn. Characters with no key are skipped without notice.
void typeKeys (const juce::String& keys)
{
    for (auto key : keys)
    {
        pressKey (key, true);
        pressKey (key, false);
    }
}
} // namespace QrvTest
