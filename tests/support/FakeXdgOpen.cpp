/*
 * Writes a throwaway xdg-open shell script into a scratch folder and puts that folder on PATH for
 * the object's life. The script appends its first argument to a record file, which calls() reads
 * back line by line. The constructor saves PATH and the destructor puts it back.
 */
#include "support/FakeXdgOpen.h"

#include "support/Environment.h"

#include <cstdlib>

namespace QrvTest
{
namespace
{
    // Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped
    // quote, reopen), so a path with spaces or quotes reaches the shell as one word.
    juce::String shellQuoted (const juce::String& text) { return "'" + text.replace ("'", "'\\''") + "'"; }

    juce::String scriptFor (FakeXdgOpen::Kind kind, const juce::File& record)
    {
        const auto ending = kind == FakeXdgOpen::Kind::fails     ? "exit 3\n"
                            : kind == FakeXdgOpen::Kind::lingers ? "sleep 2\nexit 0\n"
                                                                 : "exit 0\n";
        // Only $1 is recorded, and printf '%s\n' writes it as it is, with no backslash or percent
        // handling.
        return "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + shellQuoted (record.getFullPathName()) + "\n" + ending;
    }
} // namespace

FakeXdgOpen::FakeXdgOpen (const juce::File& scratch, Kind kind)
    : folder (scratch.getChildFile ("desktop-opener")), record (scratch.getChildFile ("xdg-open-calls.txt"))
{
    folder.createDirectory();
    // Clearing the record first makes calls() report only this object's invocations, not leftovers
    // in the same scratch folder.
    record.deleteFile();
    const auto opener = folder.getChildFile ("xdg-open");
    // Removed for every kind, so for missing no earlier script can still be found there.
    opener.deleteFile();
    if (kind != Kind::missing)
    {
        opener.replaceWithText (scriptFor (kind, record), false, false, "\n");
        opener.setExecutePermission (true);
    }

    const char* path = std::getenv ("PATH");
    savedPath = path != nullptr ? path : "";
    const auto ours = folder.getFullPathName().toStdString();
    // For missing, PATH names only the empty folder, so no system xdg-open is found either;
    // otherwise ours comes first and shadows it.
    setEnvironmentVariable ("PATH", (kind == Kind::missing ? ours : ours + ":" + savedPath).c_str());
}

FakeXdgOpen::~FakeXdgOpen()
{
    setEnvironmentVariable ("PATH", savedPath.c_str());
}

juce::StringArray FakeXdgOpen::calls() const
{
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    // Drops the blank entry that an empty record or a trailing newline would leave.
    lines.removeEmptyStrings (false);
    return lines;
}

const char* FakeXdgOpen::nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::opens: return "opens";
        case Kind::fails: return "fails";
        case Kind::lingers: return "lingers";
        case Kind::missing: return "missing";
    }
    return "?";
}
} // namespace QrvTest
