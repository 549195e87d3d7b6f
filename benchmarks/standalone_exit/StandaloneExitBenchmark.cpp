// Prints how long the standalone program takes to end after its window is
// closed the way a window manager closes it (WM_DELETE_WINDOW), over a few
// runs closed at different moments of its device search. Figures only;
// nothing is asserted. The program searches on a test network of its own
// with a far host where no unit answers (searches then wait out their
// exchanges); it needs root, a private network namespace and a private X
// display: run it through scripts/bench.sh.
#include "common/ScratchHome.h"
#include "common/XErrorReporting.h"
#include "support/TestNetwork.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int runs = 5;
constexpr const char* programName = "Velmorav2";
constexpr int windowTimeoutMs = 20000;
// Closed this long after the window appeared, run by run.
constexpr int settleMs[] = { 500, 1200, 1900, 2600, 3300 };
constexpr int exitTimeoutMs = 15000;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The process id a window carries in _NET_WM_PID, or 0.
long windowPid (Display* display, Window window)
{
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr && count == 1 && format == 32)
        pid = (long) *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return pid;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// WM_NAME as JUCE sets it (UTF8_STRING, which XFetchName doesn't read).
bool isNamed (Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool same = XGetWindowProperty (display, window, XA_WM_NAME, 0, 64, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data)
                          == Success
                      && data != nullptr && format == 8
                      && std::string (reinterpret_cast<const char*> (data), count) == name;
    if (data != nullptr)
        XFree (data);
    return same;
}

// The program's mapped main window (named as the program), or None.
Window findWindowOf (Display* display, pid_t pid)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count && found == None; ++i)
            if (windowPid (display, children[i]) == pid && isViewable (display, children[i])
                && isNamed (display, children[i], programName))
                found = children[i];
    if (children != nullptr)
        XFree (children);
    return found;
}

void sendClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

pid_t startStandalone()
{
    std::fflush (stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Its talk stays out of the figures.
        if (auto* devNull = std::freopen ("/dev/null", "w", stdout))
            (void) devNull;
        if (auto* devNull = std::freopen ("/dev/null", "w", stderr))
            (void) devNull;
        execl (QRV_STANDALONE_EXECUTABLE, QRV_STANDALONE_EXECUTABLE, static_cast<char*> (nullptr));
        _exit (127);
    }
    return pid;
}

// Milliseconds from the close request to the process's end; -1 when it
// didn't end in time (it is killed then) or never showed its window.
double closeAndTime (Display* display, int settle)
{
    const auto pid = startStandalone();
    if (pid <= 0)
        return -1.0;

    const auto launched = Clock::now();
    Window window = None;
    while (window == None && millisecondsSince (launched) < windowTimeoutMs)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        window = findWindowOf (display, pid);
    }
    if (window == None)
    {
        std::printf (" (no window)");
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        return -1.0;
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (settle));
    const auto closed = Clock::now();
    sendClose (display, window);
    while (millisecondsSince (closed) < exitTimeoutMs)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return millisecondsSince (closed);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    std::printf (" (still running after %d ms)", exitTimeoutMs);
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    return -1.0;
}
} // namespace

int main()
{
    // What the standalone saves must not land in the user's folders.
    const ScratchHome home ("qrv-exit-bench-home");
    // Windows of the program go away while they are looked at.
    XErrorReporting::install();
    QrvTest::TestNetwork network;
    if (! network.isReady() || ! network.addHost ("far", "10.201.1.1/24", { "10.201.1.2/24" }))
    {
        std::printf ("no test network (root and a private network namespace are needed)\n");
        return 1;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::printf ("no X display\n");
        return 1;
    }

    std::vector<double> times;
    std::printf ("standalone, window closed to process ended (%d runs):", runs);
    for (int i = 0; i < runs; ++i)
    {
        const auto ms = closeAndTime (display, settleMs[i]);
        if (ms < 0.0)
            std::printf (" failed");
        else
        {
            std::printf (" %.0f", ms);
            times.push_back (ms);
        }
        std::fflush (stdout);
    }
    std::printf (" ms\n");
    if (! times.empty())
    {
        std::sort (times.begin(), times.end());
        std::printf ("  median %.1f ms, worst %.1f ms   (goal <= 300 ms)\n", times[times.size() / 2], times.back());
    }
    XCloseDisplay (display);
    return 0;
}
