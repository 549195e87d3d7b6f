#pragma once

#include <juce_core/juce_core.h>

namespace QrvTest
{
// Points XDG_DATA_HOME (where the log files go) at a fresh temporary folder
// for the life of this object, so tests never write into the real home.
class ScopedDataHome
{
public:
    ScopedDataHome();
    ~ScopedDataHome();

    ScopedDataHome (const ScopedDataHome&) = delete;
    ScopedDataHome& operator= (const ScopedDataHome&) = delete;

    const juce::File& folder() const { return root; }

private:
    juce::File root;
    bool hadPrevious = false;
    juce::String previous;
};
} // namespace QrvTest
