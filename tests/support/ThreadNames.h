#pragma once

#include <string>

namespace QrvTest
{
// How many threads of this process carry the given name (the name JUCE
// gives a thread where the platform keeps thread names).
int threadsNamed (const std::string& name);
} // namespace QrvTest
