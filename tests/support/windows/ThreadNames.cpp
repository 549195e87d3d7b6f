/*
 * Counts the threads of this process whose description equals name, by walking a thread snapshot
 * and reading each thread's description. It gives 0 when GetThreadDescription can't be found or no
 * snapshot is taken.
 */
#include "support/ThreadNames.h"

#include <juce_core/juce_core.h>

#include <windows.h>
#include <tlhelp32.h>

namespace QrvTest
{
int threadsNamed (const std::string& name)
{
    using Describe = HRESULT (WINAPI*) (HANDLE, PWSTR*);
    // The function is looked up once, at run time rather than linked, and is null when kernel32
    // doesn't export it.
    static const auto describe
        = reinterpret_cast<Describe> (reinterpret_cast<void*> (::GetProcAddress (::GetModuleHandleW (L"kernel32.dll"),
                                                                                 "GetThreadDescription")));
    const HANDLE snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    if (describe == nullptr || snapshot == INVALID_HANDLE_VALUE)
        return 0;

    int count = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof (entry);
    for (BOOL more = ::Thread32First (snapshot, &entry); more; more = ::Thread32Next (snapshot, &entry))
    {
        // The snapshot lists threads of every process, so those of other processes are skipped; a
        // thread that can't be opened is not counted.
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId())
            continue;
        const HANDLE thread = ::OpenThread (THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue;
        PWSTR description = nullptr;
        if (SUCCEEDED (describe (thread, &description)) && description != nullptr)
        {
            // The wide description is compared as a std::string from juce::String, and the
            // system's copy is freed after.
            count += juce::String (description).toStdString() == name ? 1 : 0;
            ::LocalFree (description);
        }
        ::CloseHandle (thread);
    }
    ::CloseHandle (snapshot);
    return count;
}
} // namespace QrvTest
