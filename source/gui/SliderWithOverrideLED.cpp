/*
 * Keeps a slider and its override lamp in step with a parameter ValueTree. The component listens
 * to the node; a change to the MANUAL_OVERRIDE property shows or hides the lamp, locks or unlocks
 * the slider, and lays the pieces out again. The listener moves with every new node and is removed
 * in the destructor.
 */
#include "gui/SliderWithOverrideLED.h"

#include "base/Identifiers.h"

namespace QRV
{
SliderWithOverrideLED::SliderWithOverrideLED (juce::ValueTree parameterNode)
    : paramNode (std::move (parameterNode))
{
    addAndMakeVisible (slider);
    addAndMakeVisible (led);
    // The lamp stays hidden until the node reports an override.
    led.setVisible (false);
    paramNode.addListener (this);
}

SliderWithOverrideLED::~SliderWithOverrideLED()
{
    paramNode.removeListener (this);
}

void SliderWithOverrideLED::setParamNode (juce::ValueTree newParameterNode)
{
    paramNode.removeListener (this);
    paramNode = std::move (newParameterNode);
    paramNode.addListener (this);
}

void SliderWithOverrideLED::resized()
{
    // Tree callbacks may arrive off the message thread, so layout takes the message lock and is
    // skipped if the lock can't be gained.
    const juce::MessageManagerLock lock;
    if (! lock.lockWasGained())
        return;

    slider.setBounds (getLocalBounds());

    // A hidden lamp keeps its old bounds until it is shown again.
    if (led.isVisible())
        led.setBounds (getWidth() - OverrideLED::size - ledInset, getHeight() - OverrideLED::size - ledInset,
                       OverrideLED::size, OverrideLED::size);
}

void SliderWithOverrideLED::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != MANUAL_OVERRIDE)
        return;

    // The property is read from the tree that fired and converted to bool.
    showOverride ((bool) tree.getProperty (MANUAL_OVERRIDE));
    // Laying out again gives a lamp that has just been shown its bounds in the bottom-right
    // corner.
    resized();
}

void SliderWithOverrideLED::showOverride (bool overridden)
{
    {
        const juce::MessageManagerLock lock;
        if (! lock.lockWasGained())
            return;
        led.setVisible (overridden);
        led.repaint();
    }
    {
        const juce::MessageManagerLock lock;
        if (! lock.lockWasGained())
            return;
        slider.setEnabled (! overridden);
    }
}
} // namespace QRV
