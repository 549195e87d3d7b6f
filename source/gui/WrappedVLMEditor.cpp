#include "gui/WrappedVLMEditor.h"

#include "base/Identifiers.h"
#include "base/NumberText.h"
#include "gui/DisplayArea.h"
#include "processor/PluginProcessor.h"

#include <optional>

namespace
{
const juce::String scaleFactorKey ("scaleFactor");

// The scale is stored in single precision, as width times 1 / 1678.
float scaleOfWidth (int width)
{
    return (float) width * (1.0f / (float) WrappedVLMEditor::designWidth);
}

// A damaged or edited file must not give a window that is unusable or too
// large to create: a value that isn't a plain decimal number, or that no
// window of ours could have had, opens the default size. A value just under
// the smallest window (single precision) is that window.
double usableScale (std::optional<double> stored)
{
    constexpr double largest = 8.0;
    if (! stored.has_value() || *stored <= 0.0 || *stored > largest)
        return 1.0;
    const double smallest = (double) WrappedVLMEditor::minimumWidth / WrappedVLMEditor::designWidth;
    return juce::jmax (smallest, *stored);
}
} // namespace

WrappedVLMEditor::WrappedVLMEditor (QRV::PluginProcessor& owner)
    : juce::AudioProcessorEditor (owner), editor (owner, owner.getValueTreeState()), apvts (owner.getValueTreeState())
{
    // The first safe pointer must be made here: the size update is posted
    // from whatever thread writes DUAL_MONO.
    const juce::Component::SafePointer<WrappedVLMEditor> firstReference (this);

    addAndMakeVisible (editor);
    dualMono = (bool) apvts.state[QRV::DUAL_MONO];

    constrainAspect();
    if (auto* bounds = getConstrainer())
        bounds->setMinimumSize (minimumWidth, minimumHeight);

    const auto scale = storedScale();
    setResizable (true, true);
    // Rounding gives back the width the stored scale was taken from.
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight() * scale));
    fitWindowToDisplay();
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        startWidth = getWidth();

    apvts.state.addListener (this);
    showFileNotices();
    // A host puts the editor in its window after making it.
    fitOnceOnTheScreen (showTries);
}

WrappedVLMEditor::~WrappedVLMEditor()
{
    apvts.state.removeListener (this);
    appProperties.closeFiles();
}

// They wait until the editor's window is on the screen with its size: a
// notice that opens (and takes the focus) while the window is still being
// made and placed must not get in the way of its size.
void WrappedVLMEditor::showFileNotices()
{
    fileNotices = appProperties.takeNotices();
    notices.hold (true);
    for (const auto& notice : fileNotices)
        notices.add (notice);

    // A later save that fails is told the same way.
    appProperties.onSaveFailed = [this] (const Service::SettingsFileCheck::Notice& notice) {
        notices.add (notice);
    };
}

int WrappedVLMEditor::heightForWidth (int width) const
{
    // Truncated, as the size update after a Dual Mono change has it: never
    // taller than the aspect ratio allows.
    return (int) ((double) designHeight() * width / designWidth);
}

void WrappedVLMEditor::fitWindowToDisplay()
{
    // The whole window as the user sees it; what it adds around the editor
    // (a title bar, a frame, a host's bars) stays.
    auto* window = getTopLevelComponent();
    auto whole = window->getScreenBounds();
    if (auto* peer = window->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            whole = frame->addedTo (whole);
    // Not yet in a window: the editor alone must fit the main display.
    const auto area = window->isOnDesktop() ? DisplayArea::workAreaFor (whole) : DisplayArea::mainWorkArea();
    if (area.isEmpty())
        return;

    const int widthAround = whole.getWidth() - getWidth();
    const int heightAround = whole.getHeight() - getHeight();
    const int widest = juce::jmin (area.getWidth() - widthAround,
                                   (int) ((double) (area.getHeight() - heightAround) * designWidth / designHeight()));
    if (getWidth() <= widest)
        return;

    // A screen smaller than the smallest window still gets the smallest.
    const int width = juce::jmax (minimumWidth, widest);
    widthCutToFit = width;
    if (startWidth > 0)
        startWidth = width;
    setSize (width, heightForWidth (width));
}

void WrappedVLMEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    fitOnceOnTheScreen (showTries);
}

// Once the window the editor is in is shown, with its decorations known;
// after that the window's size is the user's. Then the notices may open. An
// editor that is never shown tells its notices all the same, a little later.
void WrappedVLMEditor::fitOnceOnTheScreen (int triesLeft)
{
    if (fittedOnTheScreen)
        return;
    juce::Timer::callAfterDelay (triesLeft == showTries ? 0 : showTryIntervalMs,
                                 [safeThis = juce::Component::SafePointer<WrappedVLMEditor> (this), triesLeft] {
                                     if (safeThis == nullptr || safeThis->fittedOnTheScreen)
                                         return;
                                     const bool shown = safeThis->getTopLevelComponent()->isOnDesktop()
                                                        && safeThis->isShowing();
                                     if (! shown && triesLeft > 0)
                                     {
                                         safeThis->fitOnceOnTheScreen (triesLeft - 1);
                                         return;
                                     }
                                     safeThis->fittedOnTheScreen = true;
                                     if (! shown)
                                     {
                                         safeThis->releaseNotices();
                                         return;
                                     }
                                     safeThis->fitWindowToDisplay();
                                     const auto now = juce::Time::getMillisecondCounter();
                                     safeThis->releaseNoticesOnceSettled (
                                         safeThis->getTopLevelComponent()->getScreenBounds(), now, now);
                                 });
}

// A notice that opens (and takes the focus) while a window manager is still
// framing and placing the window gets in the way of its size: the notices
// wait until the window's bounds have stayed put for a while.
void WrappedVLMEditor::releaseNoticesOnceSettled (juce::Rectangle<int> lastBounds, juce::uint32 stillSince,
                                                  juce::uint32 shownAt)
{
    juce::Timer::callAfterDelay (showTryIntervalMs, [safeThis = juce::Component::SafePointer<WrappedVLMEditor> (this),
                                                     lastBounds, stillSince, shownAt] {
        if (safeThis == nullptr)
            return;
        const auto now = juce::Time::getMillisecondCounter();
        const auto bounds = safeThis->getTopLevelComponent()->getScreenBounds();
        const auto since = bounds == lastBounds ? stillSince : now;
        if (now - since >= settledMs || now - shownAt >= longestSettleMs)
            safeThis->releaseNotices();
        else
            safeThis->releaseNoticesOnceSettled (bounds, since, shownAt);
    });
}

// With no notice to open, the start is over: the size is the user's.
void WrappedVLMEditor::releaseNotices()
{
    noticesReleased = true;
    notices.hold (false);
    startSizeHeldUntil = juce::Time::getMillisecondCounter() + (notices.getOpenWindow() != nullptr ? startSizeHoldMs : 0);
}

bool WrappedVLMEditor::holdingStartSize() const
{
    if (startWidth <= 0 || startSizeRestores >= mostStartSizeRestores)
        return false;
    return ! noticesReleased || juce::Time::getMillisecondCounter() < startSizeHeldUntil;
}

// Later, from the message loop: the resize being handled is the window
// system's, and a size set inside it would be overtaken by it.
void WrappedVLMEditor::restoreStartSize()
{
    ++startSizeRestores;
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<WrappedVLMEditor> (this)] {
        if (safeThis != nullptr && safeThis->startWidth > 0 && safeThis->getWidth() != safeThis->startWidth)
            safeThis->setSize (safeThis->startWidth, safeThis->heightForWidth (safeThis->startWidth));
    });
}

double WrappedVLMEditor::storedScale()
{
    // Absent (no file yet) reads as empty: the default too.
    return usableScale (QRV::NumberText::finite (appProperties.getSettings().getValue (scaleFactorKey)));
}

void WrappedVLMEditor::constrainAspect()
{
    if (auto* bounds = getConstrainer())
        bounds->setFixedAspectRatio ((double) designWidth / (double) designHeight());
}

void WrappedVLMEditor::resized()
{
    const auto scale = scaleOfWidth (getWidth());
    editor.setTransform (juce::AffineTransform::scale (scale));
    editor.setBounds (0, 0, designWidth, designHeight());

    // While the program's window starts, a window manager's resize is put
    // back and never stored as the user's scale.
    if (holdingStartSize() && getWidth() != startWidth)
    {
        restoreStartSize();
        return;
    }
    // A window cut to fit the display keeps the user's scale in the file
    // until the user gives it another width.
    if (widthCutToFit != getWidth())
    {
        widthCutToFit = 0;
        appProperties.getSettings().setValue (scaleFactorKey, (double) scale);
    }
}

void WrappedVLMEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != QRV::DUAL_MONO)
        return;

    // May run on a host thread: only the flag and a post happen here.
    dualMono = (bool) apvts.state[QRV::DUAL_MONO];
    updateWindowSize();
}

void WrappedVLMEditor::updateWindowSize()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<WrappedVLMEditor> (this)] {
        if (safeThis == nullptr)
            return;
        safeThis->constrainAspect();
        const int width = safeThis->getWidth();
        const auto height = (int) ((float) (safeThis->designHeight() * width) * (1.0f / (float) designWidth));
        safeThis->setSize (width, height);
        safeThis->resized();
    });
}
