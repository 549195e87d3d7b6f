#pragma once

namespace QrvTest
{
// The line end this platform's text files have, as a test expects to find
// it in a file the program writes as text ("\r\n" on Windows, "\n" elsewhere).
const char* textLineEnd();
} // namespace QrvTest
