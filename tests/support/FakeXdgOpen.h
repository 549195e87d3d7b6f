#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace QrvTest
{
// Linux's desktop opener as a test wants it, for as long as this object
// lives: a folder put first on PATH that holds an xdg-open writing down each
// argument it gets (one a line) and ending as told, or, for `missing`, PATH
// naming only a folder with no xdg-open at all. PATH is restored after.
class FakeXdgOpen
{
public:
    enum class Kind
    {
        opens,   // exits 0
        fails,   // exits 3, as xdg-open does when no program is there for it
        lingers, // stays 2 s (a browser it runs in front), then exits 0
        missing  // no xdg-open on PATH
    };

    FakeXdgOpen (const juce::File& scratch, Kind kind);
    ~FakeXdgOpen();

    FakeXdgOpen (const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator= (const FakeXdgOpen&) = delete;

    // The arguments xdg-open got so far, in order.
    juce::StringArray calls() const;

    static const char* nameOf (Kind kind);

private:
    juce::File folder;
    juce::File record;
    std::string savedPath;
};
} // namespace QrvTest
