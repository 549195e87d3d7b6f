/*
 * Lays out and paints an InfoWindow's body: the message at the top, an optional read-only text
 * field above the buttons, and one or two buttons along the bottom. Clicks reach buttonClicked
 * through the button listener and become calls to the answer function given at construction: true
 * for OK, false for abort. That call ends this component's life, so nothing may follow it.
 */
#include "gui/InfoWindowContent.h"

#include "gui/InfoWindow.h"

InfoWindowContent::InfoWindowContent (const juce::String& text, const juce::String& okText,
                                      const juce::String& abortText, std::function<void (bool)> answerFunction)
    : okButton (std::make_unique<juce::TextButton> ("ok")), message (text), answer (std::move (answerFunction))
{
    addButton (*okButton, okText);
    // An empty abort text means no abort button at all. resized and buttonClicked then see a null
    // abortButton, and the OK button is centred alone.
    if (abortText.isNotEmpty())
    {
        abortButton = std::make_unique<juce::TextButton> ("abort");
        addButton (*abortButton, abortText);
    }
}

InfoWindowContent::~InfoWindowContent() = default;

void InfoWindowContent::addButton (juce::TextButton& button, const juce::String& text)
{
    // Button texts go through juce::translate, so a loaded translation can change them; the
    // message itself is drawn exactly as given.
    button.setButtonText (juce::translate (text));
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    button.addListener (this);
    addAndMakeVisible (button);
}

namespace
{
constexpr int selectableTextHeight = 26;
constexpr int selectableTextGap = 8;
} // namespace

void InfoWindowContent::setSelectableText (const juce::String& text)
{
    // The field is made on the first call only; later calls just replace its text.
    if (selectableText == nullptr)
    {
        selectableText = std::make_unique<juce::TextEditor> ("selectable");
        selectableText->setReadOnly (true);
        selectableText->setCaretVisible (true);
        selectableText->setScrollbarsShown (false);
        selectableText->setPopupMenuEnabled (true);
        addAndMakeVisible (*selectableText);
    }
    selectableText->setText (text, false);
    // The caret goes to the top so a long address shows its beginning rather than its end.
    selectableText->moveCaretToTop (false);
    // resized places a newly made field, and repaint is needed because the message area shrinks by
    // the field's height and gap.
    resized();
    repaint();
}

// Above the buttons, and above the selectable text when there is one.
juce::Rectangle<int> InfoWindowContent::messageArea() const
{
    // For content 340 by 200, the message area is 292 by 104 at (24, 28), or 292 by 70 once a
    // field reserves 26 + 8.
    const int reserved = selectableText != nullptr ? selectableTextHeight + selectableTextGap : 0;
    return { 24, 28, getWidth() - 48, getHeight() - 96 - reserved };
}

void InfoWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (InfoWindow::backgroundColour));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f));

    // JUCE lays out text with line breaks whatever the line limit: the clip
    // keeps a long message off the buttons.
    const auto area = messageArea();
    g.reduceClipRegion (area);
    // At most 6 lines, with a minimum horizontal scale of 1.0, so the text wraps but is never
    // squeezed.
    g.drawFittedText (message, area, juce::Justification::centredTop, 6, 1.0f);
}

void InfoWindowContent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The field's bottom edge sits at h - 68, which leaves 24 pixels above the buttons' top at h -
    // 44.
    if (selectableText != nullptr)
        selectableText->setBounds (24, h - 68 - selectableTextHeight, w - 48, selectableTextHeight);

    if (abortButton != nullptr)
    {
        // Two 78-wide buttons 8 apart, centred as a pair. For w = 340, abort spans 88 to 166 and
        // OK spans 174 to 252.
        abortButton->setBounds (w / 2 - 82, h - 44, 78, 24);
        okButton->setBounds (w / 2 + 4, h - 44, 78, 24);
    }
    else
    {
        okButton->setBounds (w / 2 - 39, h - 44, 78, 24);
    }
}

void InfoWindowContent::buttonClicked (juce::Button* button)
{
    // The answer deletes the window and with it this content: nothing may
    // touch members afterwards.
    if (button == okButton.get())
        answer (true);
    else if (button == abortButton.get())
        answer (false);
}
