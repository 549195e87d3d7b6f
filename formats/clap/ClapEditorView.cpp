/*
 * Embeds a processor's editor in a host window and keeps this component exactly the editor's
 * scaled size. The constructor places the editor at the origin, listens for its resizes, and
 * fitToEditor copies its bounds in parent. Host-driven scale or size changes set resizingFromHost
 * for their duration, so the resize they trigger is not reported back through onEditorResized;
 * resizes the editor makes itself are reported.
 */
#include "ClapEditorView.h"

namespace QRV::Clap
{
ClapEditorView::ClapEditorView (std::unique_ptr<juce::AudioProcessorEditor> editorToShow, ResizeCallback onResized)
    : editor (std::move (editorToShow)), onEditorResized (std::move (onResized))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    editor->addComponentListener (this);
    fitToEditor();
}

ClapEditorView::~ClapEditorView()
{
    editor->removeComponentListener (this);
    // The processor is told before the editor is freed. Listening stops first so no resize notice
    // reaches this view during teardown.
    editor->processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void ClapEditorView::setEditorScale (float newScale)
{
    // A non-positive or unchanged scale is ignored.
    if (newScale <= 0.0f || newScale == scale)
        return;

    scale = newScale;
    // The flag stays set until return, so the resize caused by setScaleFactor is not echoed to the
    // host.
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    editor->setScaleFactor (scale);
    fitToEditor();
}

bool ClapEditorView::isResizable() const
{
    return editor->isResizable();
}

bool ClapEditorView::hasFixedAspectRatio() const
{
    const auto* constrainer = editor->getConstrainer();
    return constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0;
}

juce::Rectangle<int> ClapEditorView::constrainSize (int width, int height) const
{
    if (! isResizable())
        return getLocalBounds();

    // The editor's limits are in its own, unscaled pixels.
    juce::Rectangle<int> wanted (juce::roundToInt ((float) width / scale), juce::roundToInt ((float) height / scale));
    if (auto* constrainer = editor->getConstrainer())
    {
        const auto current = editor->getLocalBounds();
        const juce::Rectangle<int> limits (0, 0, 1 << 15, 1 << 15);
        // A 32768-pixel square bounds the check, and only the bottom and right edges are treated
        // as moving, so the top-left stays fixed.
        constrainer->checkBounds (wanted, current, limits, false, false, true, true);
    }

    // Rounding on the way down and back can shift the result by a pixel from the request.
    return { juce::roundToInt ((float) wanted.getWidth() * scale), juce::roundToInt ((float) wanted.getHeight() * scale) };
}

void ClapEditorView::setSizeFromHost (int width, int height)
{
    const auto allowed = constrainSize (width, height);
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    editor->setSize (juce::roundToInt ((float) allowed.getWidth() / scale),
                     juce::roundToInt ((float) allowed.getHeight() / scale));
    fitToEditor();
}

void ClapEditorView::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    fitToEditor();
    if (! resizingFromHost && onEditorResized != nullptr)
        onEditorResized (getWidth(), getHeight());
}

void ClapEditorView::fitToEditor()
{
    // Bounds in parent include the transform from setScaleFactor, which makes this component the
    // scaled size.
    const auto area = editor->getBoundsInParent();
    setSize (area.getWidth(), area.getHeight());
}
} // namespace QRV::Clap
