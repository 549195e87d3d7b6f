/*
 * Runs a test callback as another user and returns the string it produced. The process must be
 * root. A forked child drops to the given uid and gid, points HOME and XDG_DATA_HOME into a given
 * folder, and writes the callback's string into a pipe, which the parent reads to its end. nullopt
 * means the run could not happen: not root, target user is root, or the pipe, fork or user switch
 * failed. A child that ends abnormally yields its output with the wait status appended. give hands
 * a file to that user with a given mode.
 */
#include "support/OtherUser.h"

#include <cerrno>
#include <cstdlib>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QrvTest
{
namespace
{
    // Loops because write may take only part of the text. EINTR retries, and any other error or a
    // zero count gives false.
    bool writeAll (int descriptor, const std::string& text)
    {
        for (size_t done = 0; done < text.size();)
        {
            const auto count = ::write (descriptor, text.data() + done, text.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += (size_t) count;
        }
        return true;
    }

    // Reads until end of file or an error, retrying on EINTR.
    std::string readAll (int descriptor)
    {
        std::string text;
        char buffer[4096];
        for (;;)
        {
            const auto count = ::read (descriptor, buffer, sizeof (buffer));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return text;
            text.append (buffer, (size_t) count);
        }
    }

    // All three ids at once: from root to another user this drops every
    // capability too, so the system's rights apply as to that user.
    bool becomeUser (int uid, int gid)
    {
        return ::setgroups (0, nullptr) == 0 && ::setresgid ((gid_t) gid, (gid_t) gid, (gid_t) gid) == 0
               && ::setresuid ((uid_t) uid, (uid_t) uid, (uid_t) uid) == 0 && ::geteuid() == (uid_t) uid;
    }
} // namespace

std::optional<std::string> OtherUser::run (const juce::File& home, const std::function<std::string()>& test) const
{
    // Changing ids needs root, and uid 0 would not test another user's rights.
    if (::geteuid() != 0 || uid == 0)
        return std::nullopt;

    int output[2];
    if (::pipe (output) != 0)
        return std::nullopt;

    const auto child = ::fork();
    if (child < 0)
    {
        ::close (output[0]);
        ::close (output[1]);
        return std::nullopt;
    }

    if (child == 0)
    {
        ::close (output[0]);
        // 77: this user could not be had.
        if (! becomeUser (uid, gid))
            ::_exit (77);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        // The callback runs under the new identity, and its string is the whole result the parent
        // sees.
        writeAll (output[1], test());
        ::_exit (0);
    }

    ::close (output[1]);
    // End of file comes only once every write end is closed, which is why the parent closed its
    // copy just above.
    const auto found = readAll (output[0]);
    ::close (output[0]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    if (WIFEXITED (status) && WEXITSTATUS (status) == 77)
        return std::nullopt;
    // The raw waitpid status is appended, not the exit code.
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return found + " (the child ended with status " + std::to_string (status) + ")";
    return found;
}

// chown also needs root. The mode is applied only if the ownership change succeeded.
bool OtherUser::give (const juce::File& file, int mode) const
{
    const auto path = file.getFullPathName();
    return ::chown (path.toRawUTF8(), (uid_t) uid, (gid_t) gid) == 0 && ::chmod (path.toRawUTF8(), (mode_t) mode) == 0;
}
} // namespace QrvTest
