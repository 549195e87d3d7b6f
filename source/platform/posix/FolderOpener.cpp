#include "platform/FolderOpener.h"

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace QRV::Platform
{
void FolderOpener::open (const juce::File& folder)
{
    // xdg-open with the folder as an argument of its own. The middle process
    // exits at once, so the opener is nobody's child and leaves no zombie.
    std::string program ("xdg-open");
    std::string path (folder.getFullPathName().toStdString());
    char* const arguments[] { program.data(), path.data(), nullptr };

    const auto child = ::fork();
    if (child == 0)
    {
        ::setsid();
        if (::fork() == 0)
        {
            ::execvp (arguments[0], arguments);
            ::_exit (127);
        }
        ::_exit (0);
    }
    if (child > 0)
        ::waitpid (child, nullptr, 0);
}
} // namespace QRV::Platform
