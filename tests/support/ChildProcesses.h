#pragma once

#include <string>
#include <vector>

namespace QrvTest
{
// A process whose parent is this process, as the system's process table has
// it now; state as Linux's /proc shows it ('Z': ended and never waited for,
// shown as <defunct>). Windows keeps no such entries: its children are 'R'.
struct ChildProcess
{
    int pid = 0;
    char state = '?';
    std::string name;
};

std::vector<ChildProcess> childProcesses();

// The children that ended and that this process never reaped, as
// "pid name" for a readable failure.
std::vector<std::string> unreapedChildren();
} // namespace QrvTest
