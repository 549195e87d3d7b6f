/*
 * Embeds the processor's JUCE editor, wrapped in a ClapEditorView, in a window the host provides,
 * and answers the host's gui calls from that view. create builds the view and may hand JUCE's
 * message loop to the host, and destroy undoes both. Each call that touches the view runs through
 * callOnMessageThread. Sizes are converted between the view's logical pixels and the host's
 * physical pixels with one scale, and resizes that start in the editor go back to the host through
 * editorResized.
 */
#include "ClapGui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "ClapEditorView.h"
#include "ClapWindowApi.h"
#include "HostEventLoop.h"
#include "MessageThreadCall.h"

#include <cstring>

namespace QRV::Clap
{
namespace
{
    // Rounds to the nearest pixel both ways: at scale 1.25, 400 logical becomes 500 physical, and
    // 506 physical becomes 405 logical (404.8 rounded).
    uint32_t toPhysical (int logical, double scale) { return static_cast<uint32_t> (juce::roundToInt (logical * scale)); }
    int toLogical (uint32_t physical, double scale) { return juce::roundToInt (physical / scale); }
}

ClapGui::ClapGui (juce::AudioProcessor& processorToEdit, const HostExtensions& hostExtensions, HostEventLoop& loop)
    : processor (processorToEdit), host (hostExtensions), eventLoop (loop)
{
}

ClapGui::~ClapGui()
{
    // Releases the view and returns the event loop if the host still holds them, so a host that
    // skips destroy leaves nothing attached.
    destroy();
}

bool ClapGui::isApiSupported (const char* api, bool isFloating)
{
    // Only the one native window API is offered, and only embedded in a host window; floating
    // windows are always refused.
    return api != nullptr && std::strcmp (api, nativeWindowApi) == 0 && ! isFloating;
}

bool ClapGui::create (const char* api, bool isFloating)
{
    // A second create while a view exists fails rather than replacing the editor.
    if (! isApiSupported (api, isFloating) || view != nullptr)
        return false;

    // From here on the host's thread is JUCE's message thread, if the host
    // can drive the loop; otherwise JUCE's own thread stays and does the work.
    if (host.canDriveEventLoop())
    {
        eventLoop.attach (host);
        // Remembered so that destroy, or a failed create, detaches only a loop this object
        // attached.
        attachedToLoop = true;
    }

    callOnMessageThread ([this] {
        // The editor is owned here and then moved into the view; a processor that gives no editor
        // leaves view null.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        if (editor != nullptr)
        {
            // Editor resizes reach the host through editorResized, already converted to physical
            // pixels.
            view = std::make_unique<ClapEditorView> (std::move (editor), [this] (int width, int height) {
                editorResized (width, height);
            });
            // Applies any scale the host set before create; the default is 1.
            view->setEditorScale (hostScale);
        }
    });

    // A create that made no view gives the loop back, so the failure leaves things as they were
    // before the call.
    if (view == nullptr && attachedToLoop)
    {
        eventLoop.detach (host);
        attachedToLoop = false;
    }

    return view != nullptr;
}

void ClapGui::destroy()
{
    // The view goes first, on the message thread, and the loop is detached only after it.
    if (view != nullptr)
        callOnMessageThread ([this] { view.reset(); });

    if (attachedToLoop)
    {
        eventLoop.detach (host);
        attachedToLoop = false;
    }
}

double ClapGui::physicalScale() const
{
    // The peer exists only once the view is on a desktop window, so before setParent the primary
    // display's scale is used, and 1.0 if there is no display.
    if (auto* peer = view != nullptr ? view->getPeer() : nullptr)
        return peer->getPlatformScaleFactor();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

bool ClapGui::setScale (double scale)
{
    // Zero and negative scales are refused; an accepted scale is kept even without a view, for
    // create to apply.
    if (scale <= 0.0)
        return false;

    hostScale = static_cast<float> (scale);
    if (view != nullptr)
        callOnMessageThread ([this] { view->setEditorScale (hostScale); });
    return true;
}

bool ClapGui::getSize (uint32_t& width, uint32_t& height) const
{
    if (view == nullptr)
        return false;

    callOnMessageThread ([&] {
        const auto scale = physicalScale();
        width = toPhysical (view->getWidth(), scale);
        height = toPhysical (view->getHeight(), scale);
    });
    return true;
}

bool ClapGui::canResize() const
{
    if (view == nullptr)
        return false;

    bool resizable = false;
    callOnMessageThread ([&] { resizable = view->isResizable(); });
    return resizable;
}

bool ClapGui::getResizeHints (clap_gui_resize_hints& hints) const
{
    if (view == nullptr)
        return false;

    callOnMessageThread ([&] {
        const auto resizable = view->isResizable();
        hints.can_resize_horizontally = resizable;
        hints.can_resize_vertically = resizable;
        // The aspect ratio is the view's current size, kept at least 1 on each side so a
        // zero-sized view never gives a zero term.
        hints.preserve_aspect_ratio = resizable && view->hasFixedAspectRatio();
        hints.aspect_ratio_width = static_cast<uint32_t> (juce::jmax (1, view->getWidth()));
        hints.aspect_ratio_height = static_cast<uint32_t> (juce::jmax (1, view->getHeight()));
    });
    return true;
}

bool ClapGui::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (view == nullptr)
        return false;

    callOnMessageThread ([&] {
        const auto scale = physicalScale();
        // The host's physical request is turned into logical pixels, constrained by the view, and
        // turned back, so the host gets the nearest size the editor allows.
        const auto allowed = view->constrainSize (toLogical (width, scale), toLogical (height, scale));
        width = toPhysical (allowed.getWidth(), scale);
        height = toPhysical (allowed.getHeight(), scale);
    });
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (view == nullptr)
        return false;

    bool accepted = false;
    callOnMessageThread ([&] {
        const auto scale = physicalScale();
        if (! view->isResizable())
        {
            // A fixed-size view accepts only its own current physical size and refuses any other.
            accepted = width == toPhysical (view->getWidth(), scale) && height == toPhysical (view->getHeight(), scale);
            return;
        }

        view->setSizeFromHost (toLogical (width, scale), toLogical (height, scale));
        accepted = true;
    });
    return accepted;
}

bool ClapGui::setParent (const clap_window& window)
{
    // The parent is looked up only when the window names the native API; any other API yields null
    // and the call fails.
    auto* const parent = window.api != nullptr && std::strcmp (window.api, nativeWindowApi) == 0 ? nativeParentOf (window) : nullptr;
    if (view == nullptr || parent == nullptr)
        return false;

    bool embedded = false;
    callOnMessageThread ([&] {
        view->addToDesktop (0, parent);
        // Success means the view really ended up on a desktop window, not only that addToDesktop
        // was called.
        embedded = view->isOnDesktop();
    });
    return embedded;
}

bool ClapGui::show()
{
    if (view == nullptr)
        return false;

    bool shown = false;
    callOnMessageThread ([&] {
        // Before setParent the view is not on a desktop, so it stays hidden and show returns
        // false.
        if (view->isOnDesktop())
            view->setVisible (true);
        shown = view->isVisible();
    });
    return shown;
}

bool ClapGui::hide()
{
    if (view == nullptr)
        return false;

    callOnMessageThread ([this] { view->setVisible (false); });
    return true;
}

juce::Component* ClapGui::getView() const
{
    return view.get();
}

// Called from the view's resize callback, which runs on the message thread like the other view
// calls.
void ClapGui::editorResized (int width, int height)
{
    const auto scale = physicalScale();
    host.requestResize (toPhysical (width, scale), toPhysical (height, scale));
}
} // namespace QRV::Clap
