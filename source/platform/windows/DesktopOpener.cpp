#include "platform/DesktopOpener.h"

#include "platform/windows/WindowsHeaders.h"

#include <shellapi.h>

namespace QRV::Platform
{
DesktopOpener::DesktopOpener (const juce::String& target)
{
    // The shell opens it itself (Explorer, the default browser); no command
    // line is parsed. Values above 32 mean it was handed to a program.
    const auto result = reinterpret_cast<INT_PTR> (
        ::ShellExecuteW (nullptr, L"open", target.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL));
    outcome = result > 32 ? Outcome::opened : Outcome::failed;
}

DesktopOpener::~DesktopOpener() = default;

DesktopOpener::Outcome DesktopOpener::poll()
{
    return outcome;
}
} // namespace QRV::Platform
