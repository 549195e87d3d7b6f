#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

namespace QrvTest
{
// Users other than the one the tests run as, for what the system lets each
// do with the others' files (a shared folder that anyone may write to, one
// user's file in it). The tests run as root, which no file rights stop, so
// these users exist only as numbers.
struct OtherUser
{
    int uid = 0;
    int gid = 0;

    // Runs `test` in a child process as this user (its group, no others and
    // none of root's powers), with HOME (and XDG_DATA_HOME under it) at
    // `home`, which it owns. `test` returns what it found wrong, empty when
    // all held. Empty where no other user can be had: not run as root, or
    // Windows (wine keeps no users of its own: every file there is the one
    // Unix user's it runs as).
    std::optional<std::string> run (const juce::File& home, const std::function<std::string()>& test) const;

    // Gives `file` (a file or a folder) to this user with the POSIX `mode`.
    bool give (const juce::File& file, int mode) const;
};
} // namespace QrvTest
