/*
 * Rewrites values under the "User Shell Folders" registry key, for the current user or for the
 * whole machine. Before writing, it records each value's old type and bytes, or the fact that it
 * was absent. The destructor walks those records in reverse, writing old values back and deleting
 * values that didn't exist before.
 */
#include "common/windows/ShellFolderRedirect.h"

#include <windows.h>
#include <shlobj.h>

namespace
{
const wchar_t* const shellFoldersKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

HKEY openKey (ShellFolderRedirect::Scope scope)
{
    HKEY key = nullptr;
    const auto root = scope == ShellFolderRedirect::Scope::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // RegCreateKeyExW also creates the key when it is missing, so a bare prefix still works.
    // Failure yields null, and each caller checks for it.
    if (::RegCreateKeyExW (root, shellFoldersKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}
} // namespace

bool ShellFolderRedirect::redirect (Scope scope, const std::wstring& valueName, const std::wstring& folder)
{
    // The shell only hands out a folder that exists, as on a set-up machine.
    ::SHCreateDirectoryExW (nullptr, folder.c_str(), nullptr);

    const auto key = openKey (scope);
    if (key == nullptr)
        return false;

    Saved before;
    before.scope = scope;
    before.valueName = valueName;
    DWORD size = 0;
    DWORD type = 0;
    // The first query passes no buffer and only learns the size and type. A missing value skips
    // this block, and existed stays false.
    if (::RegQueryValueExW (key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
    {
        before.data.resize (size);
        // existed is true only if the second read also succeeds. If it fails, the destructor
        // deletes the value instead of restoring it.
        before.existed = ::RegQueryValueExW (key, valueName.c_str(), nullptr, &type, before.data.data(), &size) == ERROR_SUCCESS;
        before.type = type;
    }

    // The byte count includes the terminating null. For example, a 10-character path gives (10 +
    // 1) * 2 = 22 bytes.
    const auto bytes = static_cast<DWORD> ((folder.size() + 1) * sizeof (wchar_t));
    const bool written = ::RegSetValueExW (key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*> (folder.c_str()), bytes)
                         == ERROR_SUCCESS;
    ::RegCloseKey (key);
    // A value is recorded only when it was actually written, so the destructor never touches
    // values this object didn't change.
    if (written)
        saved.push_back (std::move (before));
    return written;
}

ShellFolderRedirect::~ShellFolderRedirect()
{
    // Reverse order means a value redirected twice gets back its oldest contents last. Keys that
    // can't be opened are skipped silently.
    for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry)
    {
        const auto key = openKey (entry->scope);
        if (key == nullptr)
            continue;
        if (entry->existed)
            ::RegSetValueExW (key, entry->valueName.c_str(), 0, entry->type, entry->data.data(), static_cast<DWORD> (entry->data.size()));
        else
            ::RegDeleteValueW (key, entry->valueName.c_str());
        ::RegCloseKey (key);
    }
}
