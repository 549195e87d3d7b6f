#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace QrvTest
{
// Points the all-users application-data folder (the first folder of
// XDG_CONFIG_DIRS; on Windows the all-users shell folder) at a folder of the
// test's own for the life of this object.
class ScopedCommonAppData
{
public:
    explicit ScopedCommonAppData (const juce::File& folder);
    ~ScopedCommonAppData();

    ScopedCommonAppData (const ScopedCommonAppData&) = delete;
    ScopedCommonAppData& operator= (const ScopedCommonAppData&) = delete;

private:
    std::shared_ptr<void> previous;
};
} // namespace QrvTest
