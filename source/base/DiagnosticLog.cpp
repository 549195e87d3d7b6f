/*
 * Writes one diagnostic line to a text file named by date. writeLogLine builds the folder from the
 * local application-data folder, the maker folder and a checked subfolder, creates that folder
 * when needed, then appends a line built by formatLine. formatLine joins the level, the escaped
 * message, the bare source file name and the line number with ":::" separators, and the escaping
 * stops a message from adding fields or lines. The file name is fixed by the first call of the
 * process. The line is dropped when the base folder is unknown, the folder can't be made or the
 * date is empty.
 */
#include "base/DiagnosticLog.h"

#include "platform/AppendFile.h"
#include "platform/Folders.h"
#include "platform/LocalDate.h"

#include <algorithm>
#include <cstdio>

namespace QRV
{
namespace
{
    // Written between the four fields and after the last one.
    constexpr const char* separator = ":::";

    bool isControlCharacter (juce::juce_wchar c)
    {
        // C0 controls, DEL, C1 controls, and the Unicode line and paragraph separators, which can
        // also end a line.
        return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029;
    }

    std::string escapeOf (juce::juce_wchar c)
    {
        switch (c)
        {
            case '\r': return "\\r";
            case '\n': return "\\n";
            case '\t': return "\\t";
            default:   break;
        }

        char text[8];
        std::snprintf (text, sizeof (text), c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned> (c));
        return text;
    }

    bool isSubfolderCharacter (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == ' ' || c == '.' || c == '_' || c == '-';
    }

    // Creates the folder and its parents. Two first callers may race for one
    // of them: the loser's mkdir fails with EEXIST and stops JUCE's walk, and
    // the next attempt finds that part made.
    bool ensureFolder (const juce::File& folder)
    {
        constexpr int attempts = 4;
        // A caller that lost a race tries again on the next pass. The count of four bounds the
        // loop when the folder can't be made at all.
        for (int i = 0; i < attempts && ! folder.isDirectory(); ++i)
            folder.createDirectory();

        return folder.isDirectory();
    }

    // The name is fixed by the first call of the process and kept, so a
    // process running past midnight stays with the file it started in.
    const std::string& processFileName()
    {
        static const std::string name = DiagnosticLog::fileNameFor (std::time (nullptr));
        return name;
    }
}

void writeLogLine (int level, const juce::String& message, const char* sourcePath, int line,
                   const std::string& subfolder)
{
    const auto folder = DiagnosticLog::folderFor (subfolder);
    // An empty File means folderFor found no absolute base folder.
    if (folder == juce::File() || ! ensureFolder (folder))
        return;

    const auto& fileName = processFileName();
    // An empty name means the date couldn't be formatted. The name is kept for the whole process,
    // so every later call drops its line too.
    if (fileName.empty())
        return;

    const auto path = folder.getChildFile (fileName).getFullPathName().toStdString();
    // A text file: the line end is the platform's own.
    Platform::AppendFile::appendText (path, DiagnosticLog::formatLine (level, message, sourcePath, line));
}

std::string DiagnosticLog::formatLine (int level, const juce::String& message, const char* sourcePath, int line)
{
    return std::to_string (level) + separator + escapeControlCharacters (message) + separator
           + sourceFileName (sourcePath) + separator + std::to_string (line) + separator + "\n";
}

std::string DiagnosticLog::escapeControlCharacters (const juce::String& message)
{
    juce::String escaped;
    // Each escape is longer than the character it replaces, so the message's UTF-8 size is a
    // starting size, not the final one.
    escaped.preallocateBytes (static_cast<size_t> (message.getNumBytesAsUTF8()));

    // Walks code points, not bytes, so a multi-byte character passes through whole and only
    // control characters are replaced.
    for (auto p = message.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isControlCharacter (c))
            escaped += juce::String (escapeOf (c));
        else
            escaped += c;
    }
    return escaped.toStdString();
}

std::string DiagnosticLog::sourceFileName (const char* sourcePath)
{
    if (sourcePath == nullptr)
        return {};

    const std::string path (sourcePath);
    const auto lastSeparator = path.find_last_of ("/\\");
    // "C:\src\Log.cpp" and "src/Log.cpp" both give "Log.cpp". A path with no separator is kept
    // whole.
    const auto name = lastSeparator == std::string::npos ? path : path.substr (lastSeparator + 1);

    std::string escaped;
    for (const auto c : name)
    {
        const auto byte = static_cast<unsigned char> (c);
        // Escapes byte by byte, and only C0 controls and DEL. Bytes at 0x80 and above pass
        // through, so a UTF-8 file name keeps its characters.
        escaped += byte < 0x20 || byte == 0x7f ? escapeOf (byte) : std::string (1, c);
    }
    return escaped;
}

std::string DiagnosticLog::cleanSubfolder (const std::string& subfolder)
{
    // The character set admits no path separator, and the end rules and the ".." rule keep out a
    // dot or space at either end and any parent reference. "my.app" passes, while "..", "a/b" and
    // "" give the fallback.
    const auto usable = ! subfolder.empty()
                        && subfolder.size() <= maxSubfolderLength
                        && std::all_of (subfolder.begin(), subfolder.end(), isSubfolderCharacter)
                        && subfolder.front() != '.' && subfolder.front() != ' '
                        && subfolder.back() != '.' && subfolder.back() != ' '
                        && subfolder.find ("..") == std::string::npos;

    return usable ? subfolder : fallbackSubfolder;
}

std::string DiagnosticLog::fileNameFor (std::time_t moment)
{
    const auto date = Platform::LocalDate::format (moment, "%d-%m-%Y");
    // An empty date gives an empty name, which writeLogLine takes as no file.
    return date.empty() ? std::string() : date + ".txt";
}

juce::File DiagnosticLog::folderFor (const std::string& subfolder)
{
    const auto base = Platform::Folders::localAppData();
    // A relative base would resolve against the working directory, so it counts as unknown and no
    // line is written.
    if (! juce::File::isAbsolutePath (base.getFullPathName()))
        return {};

    return base.getChildFile (makerFolder).getChildFile (juce::String (cleanSubfolder (subfolder)));
}
} // namespace QRV
