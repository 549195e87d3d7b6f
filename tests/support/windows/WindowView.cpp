/*
 * Reads a JUCE component's native window into a WindowView (its handle as id, whether it exists
 * and shows, its client area on screen and its title) and lists the shown windows of this process.
 * It also drives input: moving the cursor, posting a left click into a window, and typing keys
 * through SendInput. A component is reached through its peer's native handle; a component with no
 * peer gives an empty view, or the call does nothing.
 */
#include "support/WindowView.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace QrvTest
{
namespace
{
    juce::String titleOf (HWND window)
    {
        // A length of 0 covers both an empty title and a failed query. The buffer has one more
        // place for the terminating null: for "Qrv", length 3, a buffer of 4, and got 3.
        const int length = ::GetWindowTextLengthW (window);
        if (length <= 0)
            return {};
        std::wstring text (static_cast<std::size_t> (length) + 1, L'\0');
        const int got = ::GetWindowTextW (window, text.data(), length + 1);
        return juce::String (text.c_str(), static_cast<std::size_t> (juce::jmax (0, got)));
    }

    // Where the content (the client area, as JUCE's component bounds are)
    // sits on the screen: a title bar and frame are the window system's.
    juce::Rectangle<int> contentBoundsOf (HWND window)
    {
        RECT client {};
        if (! ::GetClientRect (window, &client))
            return {};
        POINT origin { 0, 0 };
        ::ClientToScreen (window, &origin);
        // With the client origin at (48, 71) on screen and a client area of 400 by 300, the bounds
        // are { 48, 71, 400, 300 }, without the frame.
        return { origin.x, origin.y, client.right - client.left, client.bottom - client.top };
    }

    WindowView viewOf (HWND window)
    {
        WindowView view;
        // The id is set even for a gone window, so a view of a closed window still carries its
        // handle.
        view.id = static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (window));
        if (window == nullptr || ! ::IsWindow (window))
            return view;

        view.exists = true;
        // A minimised window counts as not viewable even though it is visible.
        view.viewable = ::IsWindowVisible (window) && ! ::IsIconic (window);
        view.bounds = contentBoundsOf (window);
        view.title = titleOf (window);
        return view;
    }

    // EnumWindows passes each top-level window here, with param pointing at the caller's vector;
    // returning TRUE keeps the walk going to the last window.
    BOOL CALLBACK collectOwnVisible (HWND window, LPARAM param)
    {
        DWORD process = 0;
        ::GetWindowThreadProcessId (window, &process);
        if (process == ::GetCurrentProcessId() && ::IsWindowVisible (window))
        {
            auto view = viewOf (window);
            if (view.viewable)
                reinterpret_cast<std::vector<WindowView>*> (param)->push_back (view);
        }
        return TRUE;
    }
} // namespace

WindowView windowViewOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};

    return viewOf (static_cast<HWND> (peer->getNativeHandle()));
}

std::vector<WindowView> viewableWindowsOfThisProcess()
{
    std::vector<WindowView> views;
    ::EnumWindows (collectOwnVisible, reinterpret_cast<LPARAM> (&views));
    return views;
}

void movePointerTo (juce::Point<int> screenPosition) { ::SetCursorPos (screenPosition.x, screenPosition.y); }

void clickWindowAt (const juce::Component& window, juce::Point<int> point)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto target = static_cast<HWND> (peer->getNativeHandle());
    // MAKELPARAM puts x in the low word and y in the high word, in client coordinates. The
    // messages are posted, so the window handles them when its thread next reads its queue, and
    // the cursor does not move.
    const auto where = MAKELPARAM (point.x, point.y);
    ::PostMessageW (target, WM_LBUTTONDOWN, MK_LBUTTON, where);
    ::PostMessageW (target, WM_LBUTTONUP, 0, where);
}

bool hasInputFocus (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr && ::GetForegroundWindow() == static_cast<HWND> (peer->getNativeHandle());
}

void pressKey (juce::juce_wchar key, bool down)
{
    WORD code = 0;
    if (key == '\n')
        code = VK_RETURN;
    else if (key == '.')
        code = VK_OEM_PERIOD;
    else
        code = (WORD) juce::CharacterFunctions::toUpperCase (key); // digits and letters are their own codes
    // Letters and digits use their upper-case code: 'a' becomes 0x41, the code of 'A'.
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput (1, &input, sizeof (INPUT));
}

void typeKeys (const juce::String& keys)
{
    for (auto key : keys)
    {
        pressKey (key, true);
        // Each key is pressed and released before the next one goes down.
        pressKey (key, false);
    }
}
} // namespace QrvTest
