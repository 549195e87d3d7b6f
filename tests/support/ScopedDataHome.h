#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace QrvTest
{
// Points XDG_DATA_HOME (on Windows, the local application-data shell
// folder), where the log files go, at a fresh temporary folder for the life
// of this object, so tests never write into the real home.
class ScopedDataHome
{
public:
    ScopedDataHome();
    ~ScopedDataHome();

    ScopedDataHome (const ScopedDataHome&) = delete;
    ScopedDataHome& operator= (const ScopedDataHome&) = delete;

    const juce::File& folder() const { return root; }

    // Points the data home at another folder until this object ends.
    void pointAt (const juce::File& other);

private:
    juce::File root;
    bool hadPrevious = false;
    juce::String previous;
    std::shared_ptr<void> redirect; // Windows: the shell folder pointed here
};
} // namespace QrvTest
