#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace QrvTest
{
// Runs `test` in a child process in which `folder` is a small file system
// of its own (a tmpfs of a few pages in a mount namespace of the child's),
// so that it can be filled to the last byte without touching the machine's
// disks. `test` gets the folder, empty, and returns whether all held; the
// file system goes with the child. Empty where no such file system can be
// had (not root, no mount namespaces, Windows).
std::optional<bool> runOnSmallDisk (const juce::File& folder, const std::function<bool (const juce::File&)>& test);

// Fills the file system that holds `folder` until not one more byte fits.
void fillUp (const juce::File& folder);
} // namespace QrvTest
