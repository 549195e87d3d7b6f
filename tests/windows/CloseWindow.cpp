// Closes a top-level window by its title the way its close button does
// (WM_SYSCOMMAND SC_CLOSE), and only that window: taskkill also closes a
// program's hidden windows, JUCE's message window among them.
// usage: qrv_close_window.exe <title>; status 0 when the window was found.
#include <windows.h>

#include <string>

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;

    const auto window = ::FindWindowW (nullptr, argv[1]);
    if (window == nullptr)
        return 1;

    ::PostMessageW (window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}
