#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace QRV::Clap
{
// The component embedded in the host's window: it holds the processor's
// editor, scaled by the host's scale, and is always the editor's scaled size.
// Sizes here are in the component's own (logical) pixels.
class ClapEditorView : public juce::Component, private juce::ComponentListener
{
public:
    // Called when the editor changed its own size, with the new size.
    using ResizeCallback = std::function<void (int width, int height)>;

    ClapEditorView (std::unique_ptr<juce::AudioProcessorEditor> editor, ResizeCallback onEditorResized);
    ~ClapEditorView() override;

    void setEditorScale (float scale);
    float getEditorScale() const { return scale; }

    bool isResizable() const;
    // The size nearest to the one asked for that the editor accepts.
    juce::Rectangle<int> constrainSize (int width, int height) const;
    void setSizeFromHost (int width, int height);

    bool hasFixedAspectRatio() const;
    juce::AudioProcessorEditor& getEditor() { return *editor; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void fitToEditor();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ResizeCallback onEditorResized;
    float scale = 1.0f;
    bool resizingFromHost = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorView)
};
} // namespace QRV::Clap
