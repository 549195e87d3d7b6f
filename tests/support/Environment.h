#pragma once

namespace QrvTest
{
// Sets or removes a variable of this process's environment, as std::getenv
// reads it.
void setEnvironmentVariable (const char* name, const char* value);
void unsetEnvironmentVariable (const char* name);
} // namespace QrvTest
