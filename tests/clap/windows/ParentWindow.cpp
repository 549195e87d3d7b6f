/*
 * The Win32 side of ParentWindow: a visible top-level window of a once-registered class, whose
 * client area has the given size, handed to CLAP as an HWND. Window handles travel as unsigned
 * long and hwnd() turns them back. children, isViewable and sizeOf ask the window manager about
 * what the plug-in placed inside.
 */
#include "ParentWindow.h"

#include <windows.h>

#include <cstdint>

namespace QrvClapTest
{
namespace
{
    HWND hwnd (unsigned long window) { return reinterpret_cast<HWND> (static_cast<std::uintptr_t> (window)); }

    const wchar_t* registeredClass()
    {
        // The static initialiser registers the class once per process, on the first call; later
        // calls only return the name.
        static const wchar_t* const name = []
        {
            WNDCLASSW windowClass {};
            // DefWindowProcW gives the window default handling only.
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW (nullptr);
            windowClass.lpszClassName = L"QrvClapTestHostWindow";
            windowClass.hbrBackground = static_cast<HBRUSH> (::GetStockObject (BLACK_BRUSH));
            ::RegisterClassW (&windowClass);
            return L"QrvClapTestHostWindow";
        }();
        return name;
    }

    BOOL CALLBACK collectDirectChildren (HWND child, LPARAM param)
    {
        auto* found = reinterpret_cast<std::pair<HWND, std::vector<unsigned long>*>*> (param);
        // EnumChildWindows walks all descendants; keeping those whose parent is this window leaves
        // the direct children, as XQueryTree reports them.
        if (::GetParent (child) == found->first)
            found->second->push_back (static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (child)));
        return TRUE;
    }
}

// A plain top-level window, shown, its client area the given size, as a
// host's plug-in window is.
ParentWindow::ParentWindow (int width, int height)
{
    // AdjustWindowRect grows the rectangle by the frame and caption, so the client area rather
    // than the outer window ends up width by height.
    RECT frame { 0, 0, width, height };
    ::AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps the parent from painting over the plug-in's child windows.
    const HWND created = ::CreateWindowExW (0, registeredClass(), L"CLAP test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                            0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                            ::GetModuleHandleW (nullptr), nullptr);
    if (created == nullptr)
        return;
    // window is only set once creation succeeded, so isOpen is false after a failure.
    window = static_cast<unsigned long> (reinterpret_cast<std::uintptr_t> (created));
    ::ShowWindow (created, SW_SHOWNOACTIVATE);
    ::UpdateWindow (created);
}

ParentWindow::~ParentWindow()
{
    // DestroyWindow also destroys any child windows still inside.
    if (window != 0)
        ::DestroyWindow (hwnd (window));
}

clap_window ParentWindow::clapWindow() const
{
    clap_window embedded {};
    embedded.api = CLAP_WINDOW_API_WIN32;
    embedded.win32 = hwnd (window);
    return embedded;
}

const char* ParentWindow::api() { return CLAP_WINDOW_API_WIN32; }

std::vector<unsigned long> ParentWindow::children() const
{
    std::vector<unsigned long> found;
    if (window == 0)
        return found;
    std::pair<HWND, std::vector<unsigned long>*> search { hwnd (window), &found };
    ::EnumChildWindows (hwnd (window), collectDirectChildren, reinterpret_cast<LPARAM> (&search));
    return found;
}

bool ParentWindow::isViewable (unsigned long child) const
{
    // IsWindowVisible is true only when the child and every ancestor carry the visible style.
    return ::IsWindow (hwnd (child)) && ::IsWindowVisible (hwnd (child));
}

std::pair<int, int> ParentWindow::sizeOf (unsigned long child) const
{
    RECT client {};
    // A child that cannot be queried, for example one already destroyed, reads as 0 by 0.
    if (! ::GetClientRect (hwnd (child), &client))
        return { 0, 0 };
    return { client.right - client.left, client.bottom - client.top };
}
} // namespace QrvClapTest
