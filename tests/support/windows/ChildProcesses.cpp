/*
 * Lists the processes whose parent is the current process, from one Toolhelp process snapshot,
 * each marked 'R' with its executable name; if the snapshot fails the list is empty.
 */
#include "support/ChildProcesses.h"

#include <juce_core/juce_core.h>

#include <windows.h>
#include <tlhelp32.h>

namespace QrvTest
{
std::vector<ChildProcess> childProcesses()
{
    std::vector<ChildProcess> children;
    const auto snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;

    const auto self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry {};
    // Process32FirstW needs dwSize set to the struct's size before the first call.
    entry.dwSize = sizeof (entry);
    for (auto found = ::Process32FirstW (snapshot, &entry); found; found = ::Process32NextW (snapshot, &entry))
        if (entry.th32ParentProcessID == self)
            children.push_back ({ (int) entry.th32ProcessID, 'R', juce::String (entry.szExeFile).toStdString() });
    ::CloseHandle (snapshot);
    return children;
}

// Always empty here.
std::vector<std::string> unreapedChildren()
{
    return {}; // Windows frees an ended process's entry by itself
}
} // namespace QrvTest
