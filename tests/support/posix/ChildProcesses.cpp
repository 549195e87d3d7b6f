/*
 * Lists this process's direct children by scanning /proc and reading each numeric entry's stat
 * line for its parent, state and name. unreapedChildren picks out those in state 'Z' (exited but
 * not yet waited for) as "pid name" strings. If /proc cannot be opened, both lists come back
 * empty.
 */
#include "support/ChildProcesses.h"

#include <cctype>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace QrvTest
{
std::vector<ChildProcess> childProcesses()
{
    std::vector<ChildProcess> children;
    const auto self = ::getpid();
    auto* proc = ::opendir ("/proc");
    if (proc == nullptr)
        return children;

    while (auto* entry = ::readdir (proc))
    {
        // Only process directories have numeric names.
        if (! std::isdigit ((unsigned char) entry->d_name[0]))
            continue;

        // "pid (name) state ppid ...": the name may hold spaces and ")".
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (! std::getline (stat, line))
            continue; // gone meanwhile
        const auto nameStart = line.find ('(');
        // For example, "12 (a) b) S 7 ..." gives name "a) b", state 'S' and parent 7.
        const auto nameEnd = line.rfind (')');
        if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart)
            continue;

        std::istringstream rest (line.substr (nameEnd + 1));
        char state = '?';
        int parent = 0;
        if (rest >> state >> parent && parent == self)
            children.push_back ({ std::stoi (entry->d_name), state, line.substr (nameStart + 1, nameEnd - nameStart - 1) });
    }
    ::closedir (proc);
    return children;
}

std::vector<std::string> unreapedChildren()
{
    std::vector<std::string> unreaped;
    for (const auto& child : childProcesses())
        if (child.state == 'Z')
            unreaped.push_back (std::to_string (child.pid) + " " + child.name);
    return unreaped;
}
} // namespace QrvTest
