#pragma once

// Windows of this and other programs on a shared test display come and go;
// an X request on one that just went away fails, and Xlib's default handler
// ends the program for that. A host installs its own handler, as JUCE does
// in a standalone program (only there): the test and benchmark programs do
// too, and report each error on stderr.
class XErrorReporting
{
public:
    static void install();
};
