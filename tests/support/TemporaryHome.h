#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

namespace QrvTest
{
// Points HOME (on Windows, the documents and roaming shell folders) at a
// fresh folder for as long as it lives, so what the code keeps under the
// home folder (the preset store's documents folder) is a temporary one; then
// restores HOME and removes the folder.
class TemporaryHome
{
public:
    explicit TemporaryHome (const juce::String& name = "qrv-home");
    ~TemporaryHome();

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    juce::File folder;

private:
    std::optional<std::string> savedHome;
    std::shared_ptr<void> redirect; // Windows: the shell folders pointed here
};
} // namespace QrvTest
