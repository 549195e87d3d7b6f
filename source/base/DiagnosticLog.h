#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <string>

namespace QRV
{
// Appends one line to the device link's diagnostic log, in the folder
// "Quorvane" of the user's local application data, then `subfolder`, then a
// file named by the local date of the process's first log call. Callable
// from any thread; a line that can't be written is dropped silently. The
// file is a text file: its line ends are the platform's.
void writeLogLine (int level, const juce::String& message, const char* sourcePath, int line,
                   const std::string& subfolder);

// The rules writeLogLine follows, apart from the file system.
class DiagnosticLog
{
public:
    static constexpr const char* makerFolder = "Quorvane";
    static constexpr const char* fallbackSubfolder = "Velmora";
    static constexpr std::size_t maxSubfolderLength = 64;

    // level ":::" message ":::" source file ":::" line ":::" LF, in UTF-8
    // (the LF reaches the file as the platform's line end).
    static std::string formatLine (int level, const juce::String& message, const char* sourcePath, int line);

    // The message with CR, LF and every other control character written as
    // an escape (\r, \n, \t, \xHH, \uHHHH), so that a unit's text can't end
    // the line early and forge the next one.
    static std::string escapeControlCharacters (const juce::String& message);

    // The part of a compiler's source path after its last "/" or "\".
    static std::string sourceFileName (const char* sourcePath);

    // `subfolder` when it is one harmless path component (letters, digits,
    // space, ".", "_" and "-"; no leading "." or space, no "..", no trailing
    // "." or space, at most 64 bytes), else "Velmora".
    static std::string cleanSubfolder (const std::string& subfolder);

    // The log file's name for a moment: its local date as "dd-mm-YYYY.txt".
    static std::string fileNameFor (std::time_t moment);

    // The folder a subfolder's lines go to; an empty File when the local
    // application-data folder is unknown.
    static juce::File folderFor (const std::string& subfolder);
};
} // namespace QRV
