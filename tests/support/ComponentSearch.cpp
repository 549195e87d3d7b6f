/*
 * Searches the component tree depth first, in child order, and returns the first button whose name
 * matches; a child's whole subtree is searched before its next sibling.
 */
#include "support/ComponentSearch.h"

namespace QrvTest
{
juce::Button* buttonNamed (juce::Component* parent, const juce::String& name)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;
        if (auto* found = buttonNamed (child, name))
            return found;
    }
    return nullptr;
}
} // namespace QrvTest
