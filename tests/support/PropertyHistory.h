#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace QrvTest
{
// Records every change of the watched root properties, in order. Follows the
// tree object it is given, also after that object is assigned another tree.
class PropertyHistory : private juce::ValueTree::Listener
{
public:
    PropertyHistory (juce::ValueTree& tree, std::vector<juce::Identifier> watched);
    ~PropertyHistory() override;

    std::vector<juce::var> valuesOf (const juce::Identifier& property) const;

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    juce::ValueTree& tree;
    const std::vector<juce::Identifier> watched;
    std::vector<std::pair<juce::Identifier, juce::var>> changes;
};
} // namespace QrvTest
