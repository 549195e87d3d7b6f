#pragma once

#include <string>
#include <vector>

// Points shell folders (the "User Shell Folders" values the shell reads on
// every look-up) at other folders for as long as it lives, then puts the old
// values back. The test programs run in a wine prefix of their own, so this
// changes nothing outside them.
class ShellFolderRedirect
{
public:
    enum class Scope
    {
        user,    // this user's folders: "AppData", "Local AppData", "Personal"
        machine  // the all-users folders: "Common AppData"
    };

    ShellFolderRedirect() = default;
    ~ShellFolderRedirect();

    ShellFolderRedirect (const ShellFolderRedirect&) = delete;
    ShellFolderRedirect& operator= (const ShellFolderRedirect&) = delete;

    // Makes the folder when it is missing. False when the value can't be written.
    bool redirect (Scope scope, const std::wstring& valueName, const std::wstring& folder);

private:
    struct Saved
    {
        Scope scope = Scope::user;
        std::wstring valueName;
        bool existed = false;
        unsigned long type = 0;
        std::vector<unsigned char> data;
    };

    std::vector<Saved> saved;
};
