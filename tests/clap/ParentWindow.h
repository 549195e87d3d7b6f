#pragma once

#include "ClapAbi.h"

#include <utility>
#include <vector>

namespace QrvClapTest
{
// A host's window for the plug-in's editor to live in, and what the window
// system (the X server on its own connection, Windows' window manager) says
// about its child windows. Each platform's side is a source file of its own.
class ParentWindow
{
public:
    ParentWindow (int width, int height);
    ~ParentWindow();

    bool isOpen() const { return window != 0; }
    unsigned long id() const { return window; }

    // The window as a CLAP host hands it to set_parent, and its kind.
    clap_window clapWindow() const;
    static const char* api();

    std::vector<unsigned long> children() const;
    bool isViewable (unsigned long child) const;
    std::pair<int, int> sizeOf (unsigned long child) const;

private:
    void* display = nullptr; // the X display; unused on Windows
    unsigned long window = 0;

    ParentWindow (const ParentWindow&) = delete;
    ParentWindow& operator= (const ParentWindow&) = delete;
};
} // namespace QrvClapTest
