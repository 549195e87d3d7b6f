#pragma once

#include "gui/LinkOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A hyperlink that opens its address the editor's one way (LinkOpener), not
// through JUCE's browser launch, and tells the user when nothing opened it.
class WebLinkButton : public juce::HyperlinkButton
{
public:
    WebLinkButton() = default;

    const LinkOpener& getOpener() const noexcept { return opener; }

protected:
    void clicked() override;

private:
    // The other overload of clicked, so that neither hides the other.
    void clicked (const juce::ModifierKeys&) override { clicked(); }

    LinkOpener opener;

    JUCE_DECLARE_NON_COPYABLE (WebLinkButton)
};
} // namespace Gui
