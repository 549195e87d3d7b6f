/*
 * Sets and removes process environment variables with POSIX setenv and unsetenv, always
 * overwriting an existing value.
 */
#include "support/Environment.h"

#include <cstdlib>

namespace QrvTest
{
void setEnvironmentVariable (const char* name, const char* value) { ::setenv (name, value, 1); }

void unsetEnvironmentVariable (const char* name) { ::unsetenv (name); }
} // namespace QrvTest
