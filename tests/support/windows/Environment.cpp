#include "support/Environment.h"

#include <cstdlib>

namespace QrvTest
{
void setEnvironmentVariable (const char* name, const char* value) { ::_putenv_s (name, value); }

// An empty value removes the variable.
void unsetEnvironmentVariable (const char* name) { ::_putenv_s (name, ""); }
} // namespace QrvTest
