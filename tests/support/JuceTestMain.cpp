// The main of every JUCE test program: JUCE's message manager lives on the
// main thread, as it does in a host. The program gets a home folder of its
// own, so nothing a test saves (settings, presets, logs) lands in the user's
// or the machine's folders.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string useTemporaryHome()
{
    std::string folder = "/tmp/qrv-test-home-XXXXXX";
    if (::mkdtemp (folder.data()) == nullptr)
        return {};

    ::setenv ("HOME", folder.c_str(), 1);
    ::setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    ::setenv ("XDG_CONFIG_DIRS", (folder + "/xdg-common").c_str(), 1);
    return folder;
}
// Windows of this and other test programs on the shared test display come
// and go; an X request on one that just went away fails. Xlib's default
// handler ends the program for that. A host installs its own handler, as
// JUCE does in a standalone program: so do the tests, and report it.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (reportXError);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
