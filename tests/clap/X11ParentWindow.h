#pragma once

#include <utility>
#include <vector>

struct _XDisplay;

namespace QrvClapTest
{
// A host's window for the plug-in's editor to live in, on its own connection
// to the X display, and what the X server says about its child windows.
class X11ParentWindow
{
public:
    X11ParentWindow (int width, int height);
    ~X11ParentWindow();

    bool isOpen() const { return window != 0; }
    unsigned long id() const { return window; }

    std::vector<unsigned long> children() const;
    bool isViewable (unsigned long child) const;
    std::pair<int, int> sizeOf (unsigned long child) const;

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;

    X11ParentWindow (const X11ParentWindow&) = delete;
    X11ParentWindow& operator= (const X11ParentWindow&) = delete;
};
} // namespace QrvClapTest
