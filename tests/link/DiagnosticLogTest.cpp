// The diagnostic log's line format, subfolder rule and file handling. Every
// test that writes points the local application-data folder at a temporary
// folder first. The file is text: its line ends are the platform's.
#include "base/DiagnosticLog.h"
#include "support/ScopedDataHome.h"
#include "support/TextLineEnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
using QRV::DiagnosticLog;

// One row of the line-format table: the arguments given to `formatLine` and the exact text it must
// return.
struct LineCase
{
    int level;
    juce::String message;
    const char* sourcePath;
    int line;
    std::string expected;
};

// Prints only the message, so a failing row is named by its text in the test output.
void PrintTo (const LineCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString (c.message.toStdString());
}

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P (LogLineFormat, WritesLevelMessageSourceAndLineEachFollowedByTheSeparator)
{
    const auto& c = GetParam();
    EXPECT_EQ (DiagnosticLog::formatLine (c.level, c.message, c.sourcePath, c.line), c.expected);
}

// A line is the level, the message, the source file's name and the line number, each followed by
// ":::", then "\n". The file name is what follows the last '/' or '\\'. For example,
// "C:\\src/module\\Broadcast.cpp" gives "Broadcast.cpp", and both "folder/" and nullptr give an
// empty field. Control characters, including CR, LF, ESC, DEL, U+0085 and U+2028, are written as
// escapes, so a message can't start a new line. Other non-ASCII text stays as UTF-8.
INSTANTIATE_TEST_SUITE_P (Table, LogLineFormat,
    ::testing::Values (
        LineCase { 202, "No webpage specified", "C:\\build\\modules\\TcpIp.cpp", 135,
                   "202:::No webpage specified:::TcpIp.cpp:::135:::\n" },
        LineCase { 35, "Device gefunden ", "/work/main/modules/qrv_device_finder/DeviceFinder.cpp", 88,
                   "35:::Device gefunden :::DeviceFinder.cpp:::88:::\n" },
        LineCase { 1, "x", "C:\\src/module\\Broadcast.cpp", 7, "1:::x:::Broadcast.cpp:::7:::\n" },
        LineCase { 1, "x", "src\\module/Broadcast.cpp", 7, "1:::x:::Broadcast.cpp:::7:::\n" },
        LineCase { 1, "x", "Broadcast.cpp", 7, "1:::x:::Broadcast.cpp:::7:::\n" },
        LineCase { 1, "x", "folder/", 7, "1:::x::::::7:::\n" },
        LineCase { 1, "x", nullptr, 7, "1:::x::::::7:::\n" },
        LineCase { -5, "", "a.cpp", -1, "-5::::::a.cpp:::-1:::\n" },
        // A separator in the message stays as it is.
        LineCase { 101, "a:::b", "a.cpp", 2, "101:::a:::b:::a.cpp:::2:::\n" },
        // A unit's text can't end the line and forge the next one.
        LineCase { 101, "serial\r\n35:::forged:::x:::1:::", "a.cpp", 2,
                   "101:::serial\\r\\n35:::forged:::x:::1::::::a.cpp:::2:::\n" },
        LineCase { 101, juce::String ("tab\there\x1b[31m\x7f"), "a.cpp", 2,
                   "101:::tab\\there\\x1B[31m\\x7F:::a.cpp:::2:::\n" },
        LineCase { 101, juce::String (juce::CharPointer_UTF8 ("next\xc2\x85line\xe2\x80\xa8sep")), "a.cpp", 2,
                   "101:::next\\u0085line\\u2028sep:::a.cpp:::2:::\n" },
        LineCase { 121, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), "a.cpp", 2,
                   "121:::Gr\xc3\xbc\xc3\x9f" "e:::a.cpp:::2:::\n" }));

//==============================================================================
struct SubfolderCase
{
    // The subfolder name passed to `cleanSubfolder`.
    std::string given;
    // The folder name it must return: the given text unchanged, or the fallback product name.
    std::string used;
};

void PrintTo (const SubfolderCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString (c.given);
}

class LogSubfolder : public ::testing::TestWithParam<SubfolderCase> {};

TEST_P (LogSubfolder, IsOneHarmlessPathComponentOrTheProductName)
{
    // In this table, letters, digits, space, '_', '-' and '.' are kept in names of up to 64
    // characters. A name is replaced by the fallback when it is empty, longer than 64, or contains
    // a separator, "..", a control or NUL byte, or non-ASCII. It is also replaced when it starts
    // with '.', '~' or a space, ends with '.' or a space, or contains ':'.
    EXPECT_EQ (DiagnosticLog::cleanSubfolder (GetParam().given), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P (Table, LogSubfolder,
    ::testing::Values (
        SubfolderCase { "VELMOR", "VELMOR" },
        SubfolderCase { "Velmora", "Velmora" },
        SubfolderCase { "Unit 2_b-c.d", "Unit 2_b-c.d" },
        SubfolderCase { std::string (64, 'a'), std::string (64, 'a') },
        SubfolderCase { std::string (65, 'a'), "Velmora" },
        SubfolderCase { "", "Velmora" },
        SubfolderCase { ".", "Velmora" },
        SubfolderCase { "..", "Velmora" },
        SubfolderCase { "../../etc", "Velmora" },
        SubfolderCase { "a/b", "Velmora" },
        SubfolderCase { "a\\b", "Velmora" },
        SubfolderCase { "/tmp", "Velmora" },
        SubfolderCase { "~", "Velmora" },
        SubfolderCase { "~root", "Velmora" },
        SubfolderCase { ".hidden", "Velmora" },
        SubfolderCase { "a..b", "Velmora" },
        SubfolderCase { "name.", "Velmora" },
        SubfolderCase { " name", "Velmora" },
        SubfolderCase { "name ", "Velmora" },
        SubfolderCase { "C:", "Velmora" },
        SubfolderCase { "a\nb", "Velmora" },
        SubfolderCase { std::string ("a\0b", 3), "Velmora" },
        SubfolderCase { "Gr\xc3\xbc\xc3\x9f" "e", "Velmora" }));

//==============================================================================
TEST (LogFileName, IsTheLocalDateWithLeadingZeros)
{
    // `tm_year` counts from 1900 and `tm_mon` from zero, so month 2 must appear as "03" in the
    // file name.
    std::tm march {};
    march.tm_year = 2025 - 1900;
    march.tm_mon = 2;
    march.tm_mday = 7;
    march.tm_hour = 12;
    // A value of -1 lets `mktime` decide daylight saving itself. Noon keeps the local date away
    // from midnight, so any shift stays on the same day.
    march.tm_isdst = -1;
    EXPECT_EQ (DiagnosticLog::fileNameFor (std::mktime (&march)), "07-03-2025.txt");

    // The last minute of the last day checks two-digit day and month fields with no roll-over into
    // the next day.
    std::tm december = march;
    december.tm_mon = 11;
    december.tm_mday = 31;
    december.tm_hour = 23;
    december.tm_min = 59;
    EXPECT_EQ (DiagnosticLog::fileNameFor (std::mktime (&december)), "31-12-2025.txt");
}

//==============================================================================
juce::Array<juce::File> logFilesUnder (const juce::File& folder)
{
    // Searches recursively without following symlinks, so a log file written anywhere under the
    // folder is counted.
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}

TEST (WriteLogLine, AppendsLinesToOneDatedFileInTheMakersAndCallersFolders)
{
    // Every write below lands under this temporary folder, which is restored when it goes out of
    // scope.
    const QrvTest::ScopedDataHome dataHome;

    // Two writes on the same day must append to one file, not create two.
    QRV::writeLogLine (202, "No webpage specified", "C:\\x\\TcpIp.cpp", 135, "VELMOR");
    QRV::writeLogLine (35, "Device gefunden ", "/a/DeviceFinder.cpp", 9, "VELMOR");

    const auto files = logFilesUnder (dataHome.folder());
    ASSERT_EQ (files.size(), 1);
    // The file goes under the data folder, in the maker's folder, then the caller's cleaned
    // subfolder.
    EXPECT_EQ (files[0].getParentDirectory(), dataHome.folder().getChildFile ("Quorvane").getChildFile ("VELMOR"));
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("\?\?-\?\?-\?\?\?\?.txt", false));
    const std::string lineEnd = QrvTest::textLineEnd();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (files[0].loadFileAsData (bytes));
    // Compares raw bytes, so a missing, doubled or wrong line end fails the test.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()),
               "202:::No webpage specified:::TcpIp.cpp:::135:::" + lineEnd + "35:::Device gefunden :::DeviceFinder.cpp:::9:::" + lineEnd);
}

TEST (WriteLogLine, AnUnusableSubfolderWritesIntoTheProductFolderOnly)
{
    // Not const, because `pointAt` re-points the data folder.
    QrvTest::ScopedDataHome dataHome;
    const auto inside = dataHome.folder().getChildFile ("inside");
    inside.createDirectory();
    // With the data folder one level down, a "../.." that escaped would still write inside
    // `dataHome.folder()`, where the recursive search would count it.
    dataHome.pointAt (inside);

    // Both unusable names fall back to the same product folder, so they must give one file with
    // two lines.
    QRV::writeLogLine (1, "Start Broadcast To All Interfaces", "b.cpp", 1, "../..");
    QRV::writeLogLine (1, "Start Broadcast To All Interfaces", "b.cpp", 1, "~");

    const auto files = logFilesUnder (dataHome.folder());
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getParentDirectory(), inside.getChildFile ("Quorvane").getChildFile ("Velmora"));
    // `trimEnd` drops the final line end, so `fromLines` counts two lines rather than an empty
    // third.
    EXPECT_EQ (juce::StringArray::fromLines (files[0].loadFileAsString().trimEnd()).size(), 2);
}

TEST (WriteLogLine, ConcurrentWritersNeverInterleaveOrOverwrite)
{
    const QrvTest::ScopedDataHome dataHome;
    // 6 threads of 150 lines give 900 lines in all.
    constexpr int threads = 6;
    constexpr int linesEach = 150;

    // Long lines, so that a split write or an overwrite would show.
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t] {
            // Each thread's message is its own digit repeated 3000 times, so a torn line or a
            // mixed-in digit breaks the prefix check.
            const auto message = juce::String::repeatedString (juce::String (t), 3000);
            for (int i = 0; i < linesEach; ++i)
                QRV::writeLogLine (t, message, "w.cpp", i, "VELMOR");
        });
    for (auto& writer : writers)
        writer.join();

    const auto files = logFilesUnder (dataHome.folder());
    ASSERT_EQ (files.size(), 1);
    juce::StringArray lines;
    lines.addLines (files[0].loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), threads * linesEach);

    std::vector<int> perThread (threads, 0);
    for (const auto& line : lines)
    {
        // The level is the writer's thread number, and it picks which counter a line adds to.
        const auto level = line.upToFirstOccurrenceOf (":::", false, false).getIntValue();
        ASSERT_TRUE (level >= 0 && level < threads) << line.substring (0, 40);
        const auto expectedStart = juce::String (level) + ":::" + juce::String::repeatedString (juce::String (level), 3000)
                                   + ":::w.cpp:::";
        // The whole message and the source field must follow the level, so no other thread's bytes
        // are inside it.
        ASSERT_TRUE (line.startsWith (expectedStart)) << line.substring (0, 40);
        ++perThread[(size_t) level];
    }
    for (const auto count : perThread)
        EXPECT_EQ (count, linesEach);

    // Every line whole, with one line end of the platform's and nothing else.
    juce::int64 expectedSize = 0;
    // The size check catches bytes the line split would hide, such as an extra line end or a
    // partial line. For example, 900 lines of about 3016 bytes, each plus the platform's line end,
    // must add up exactly to the file size.
    for (const auto& line : lines)
        expectedSize += static_cast<juce::int64> (line.getNumBytesAsUTF8() + std::strlen (QrvTest::textLineEnd()));
    EXPECT_EQ (files[0].getSize(), expectedSize);
}
} // namespace
