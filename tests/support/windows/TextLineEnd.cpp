/*
 * Windows text files end each line with a carriage return and line feed.
 */
#include "support/TextLineEnd.h"

namespace QrvTest
{
const char* textLineEnd() { return "\r\n"; }
} // namespace QrvTest
