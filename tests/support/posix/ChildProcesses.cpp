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
        if (! std::isdigit ((unsigned char) entry->d_name[0]))
            continue;

        // "pid (name) state ppid ...": the name may hold spaces and ")".
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (! std::getline (stat, line))
            continue; // gone meanwhile
        const auto nameEnd = line.rfind (')');
        if (nameEnd == std::string::npos)
            continue;

        std::istringstream rest (line.substr (nameEnd + 1));
        char state = '?';
        int parent = 0;
        if (rest >> state >> parent && parent == self)
            children.push_back ({ std::stoi (entry->d_name), state });
    }
    ::closedir (proc);
    return children;
}

std::vector<int> unreapedChildren()
{
    std::vector<int> unreaped;
    for (const auto& child : childProcesses())
        if (child.state == 'Z')
            unreaped.push_back (child.pid);
    return unreaped;
}
} // namespace QrvTest
