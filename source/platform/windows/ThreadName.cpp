#include "platform/ThreadName.h"

#include "platform/windows/WindowsHeaders.h"

namespace QRV::Platform
{
void nameCurrentThread (const juce::String& name)
{
    // SetThreadDescription came with Windows 10 (1607): looked up, so the
    // program still starts on older systems, where threads stay unnamed.
    using Describe = HRESULT (WINAPI*) (HANDLE, PCWSTR);
    static const auto describe = reinterpret_cast<Describe> (
        reinterpret_cast<void*> (::GetProcAddress (::GetModuleHandleW (L"kernel32.dll"), "SetThreadDescription")));
    if (describe != nullptr)
        describe (::GetCurrentThread(), name.toWideCharPointer());
}
} // namespace QRV::Platform
