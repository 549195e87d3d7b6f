/*
 * Listens to a ValueTree and records, in order, each change of the chosen root properties with the
 * value it took; valuesOf filters that record down to one property.
 */
#include "support/PropertyHistory.h"

#include <algorithm>

namespace QrvTest
{
PropertyHistory::PropertyHistory (juce::ValueTree& treeToWatch, std::vector<juce::Identifier> properties)
    : tree (treeToWatch), watched (std::move (properties))
{
    tree.addListener (this);
}

PropertyHistory::~PropertyHistory() { tree.removeListener (this); }

std::vector<juce::var> PropertyHistory::valuesOf (const juce::Identifier& property) const
{
    std::vector<juce::var> values;
    for (const auto& [name, value] : changes)
        if (name == property)
            values.push_back (value);
    return values;
}

void PropertyHistory::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // `changed == tree` compares the shared tree objects, so changes in child trees are dropped,
    // as are changes to unwatched properties.
    if (changed == tree && std::find (watched.begin(), watched.end(), property) != watched.end())
        changes.emplace_back (property, changed[property]);
}
} // namespace QrvTest
