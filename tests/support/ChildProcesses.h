#pragma once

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
};

std::vector<ChildProcess> childProcesses();

// The children that ended and that this process never reaped.
std::vector<int> unreapedChildren();
} // namespace QrvTest
