// The main of every JUCE test program: JUCE's message manager lives on the
// main thread, as it does in a host. The program gets a home folder of its
// own, so nothing a test saves (settings, presets, logs) lands in the user's
// or the machine's folders.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "common/ScratchHome.h"
#include "common/XErrorReporting.h"

int main (int argc, char** argv)
{
    const ScratchHome home ("qrv-test-home");
    ::testing::InitGoogleTest (&argc, argv);
    XErrorReporting::install();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    return result;
}
