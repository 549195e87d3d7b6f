// The main of every JUCE test program: JUCE's message manager lives on the
// main thread, as it does in a host. The program gets a home folder of its
// own, so nothing a test saves (settings, presets, logs) lands in the user's
// or the machine's folders.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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
} // namespace

int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
