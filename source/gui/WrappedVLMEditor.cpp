#include "gui/WrappedVLMEditor.h"

#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
const juce::String scaleFactorKey ("scaleFactor");

// The scale is stored in single precision, as width times 1 / 1678.
float scaleOfWidth (int width)
{
    return (float) width * (1.0f / (float) WrappedVLMEditor::designWidth);
}

// A damaged or edited file must not give a window that is unusable or too
// large to create.
double usableScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return 1.0;
    constexpr double largest = 8.0;
    const double smallest = (double) WrappedVLMEditor::minimumWidth / WrappedVLMEditor::designWidth;
    return juce::jlimit (smallest, largest, scale);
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

    apvts.state.addListener (this);
    showFileNotices();
}

WrappedVLMEditor::~WrappedVLMEditor()
{
    // A message window must not outlive the plug-in's code.
    for (auto& window : noticeWindows)
        delete window.getComponent();
    apvts.state.removeListener (this);
    appProperties.closeFiles();
}

void WrappedVLMEditor::showFileNotices()
{
    fileNotices = appProperties.takeNotices();
    for (const auto& notice : fileNotices)
        noticeWindows.add (new InfoWindow (notice.title, notice.message, "OK", {}, {}));

    // A later save that fails is told the same way.
    appProperties.onSaveFailed = [this] (const Service::SettingsFileCheck::Notice& notice) {
        noticeWindows.add (new InfoWindow (notice.title, notice.message, "OK", {}, {}));
    };
}

double WrappedVLMEditor::storedScale()
{
    return usableScale (appProperties.getSettings().getDoubleValue (scaleFactorKey, 1.0));
}

void WrappedVLMEditor::constrainAspect()
{
    if (auto* bounds = getConstrainer())
        bounds->setFixedAspectRatio ((double) designWidth / (double) designHeight());
}

void WrappedVLMEditor::resized()
{
    const auto scale = scaleOfWidth (getWidth());
    appProperties.getSettings().setValue (scaleFactorKey, (double) scale);
    editor.setTransform (juce::AffineTransform::scale (scale));
    editor.setBounds (0, 0, designWidth, designHeight());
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
