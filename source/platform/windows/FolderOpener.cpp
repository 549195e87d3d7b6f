#include "platform/FolderOpener.h"

#include "platform/windows/WindowsHeaders.h"

#include <shellapi.h>

namespace QRV::Platform
{
void FolderOpener::open (const juce::File& folder)
{
    // The shell opens the folder itself in Explorer; no command line is parsed.
    ::ShellExecuteW (nullptr, L"open", folder.getFullPathName().toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
}
} // namespace QRV::Platform
