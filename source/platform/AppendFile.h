#pragma once

#include <string>

namespace QRV::Platform
{
// Appends to a file that several writers share. The file is opened with
// O_APPEND and the bytes go out in one write, so lines from concurrent
// writers (threads or processes) land whole, one after another, and none
// overwrites another. On Windows the writers take turns through a lock on the file.
class AppendFile
{
public:
    // Creates the file (mode 0644 before the umask) when it is missing.
    // False when it can't be opened or the write didn't take all bytes.
    static bool append (const std::string& path, const std::string& bytes);

    // Appends text as this platform's text files hold it: each LF in `text`
    // reaches the file as the platform's line end (CR LF on Windows, LF
    // elsewhere), in the one write `append` makes.
    static bool appendText (const std::string& path, const std::string& text);
};
} // namespace QRV::Platform
