#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QrvTest
{
// The first button named `name` anywhere below `parent`; null when none.
juce::Button* buttonNamed (juce::Component* parent, const juce::String& name);
} // namespace QrvTest
