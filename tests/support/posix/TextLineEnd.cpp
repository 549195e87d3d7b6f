/*
 * Gives the line ending of text files on POSIX: a single newline.
 */
#include "support/TextLineEnd.h"

namespace QrvTest
{
const char* textLineEnd() { return "\n"; }
} // namespace QrvTest
