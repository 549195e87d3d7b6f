#pragma once

#include <memory>

#include "ClapAbi.h"
#include "HostExtensions.h"

namespace juce
{
class AudioProcessor;
class Component;
}

namespace QRV::Clap
{
class ClapEditorView;
class HostEventLoop;

// The gui extension: the processor's editor embedded in the host's X11 (on
// Windows, Win32) window. Creating it hands JUCE's message loop to the host
// when the host can drive it; destroying it hands the loop back. Every call
// comes on the host's main thread and runs as JUCE's message thread (see
// callOnMessageThread).
//
// Sizes towards the host are physical pixels: the view's size times the
// scale JUCE's window uses on this display.
class ClapGui
{
public:
    ClapGui (juce::AudioProcessor& processor, const HostExtensions& host, HostEventLoop& eventLoop);
    ~ClapGui();

    static bool isApiSupported (const char* api, bool isFloating);

    bool create (const char* api, bool isFloating);
    void destroy();
    bool isCreated() const { return view != nullptr; }

    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window& window);
    bool show();
    bool hide();

    juce::Component* getView() const;

private:
    double physicalScale() const;
    void editorResized (int width, int height);

    juce::AudioProcessor& processor;
    HostExtensions host;
    HostEventLoop& eventLoop;
    std::unique_ptr<ClapEditorView> view;
    float hostScale = 1.0f;
    bool attachedToLoop = false;

    ClapGui (const ClapGui&) = delete;
    ClapGui& operator= (const ClapGui&) = delete;
};
} // namespace QRV::Clap
