/*
 * Counts this process's threads whose kernel name equals name, reading each task's comm file under
 * /proc. A thread that ends mid-scan is not counted.
 */
#include "support/ThreadNames.h"

#include <juce_core/juce_core.h>

#include <fstream>

namespace QrvTest
{
int threadsNamed (const std::string& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string line;
        if (std::getline (comm, line) && line == name)
            ++count;
    }
    return count;
}
} // namespace QrvTest
