// Prints what an open editor costs while it sits there: CPU time per second
// of wall time for the whole process, with the editor on screen and the
// unit streaming its meters, and with the unit silent, each against a bare
// JUCE editor of the panel's size that repaints one picture on the needles'
// 110 ms timer. Figures only; nothing is asserted.
//
// The unit is a simulated one on a far host joined by a veth pair, found by
// broadcast as in the end-to-end tests; the program needs root, an X display
// and a network namespace of its own: run it through scripts/bench.sh.
#include <juce_audio_processors/juce_audio_processors.h>

#include "SimulatedUnitControl.h"
#include "common/ScratchHome.h"
#include "common/XErrorReporting.h"
#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "gui/MeterNeedle.h"
#include "link/UDPReceiver.h"
#include "support/TestNetwork.h"
#include "support/MessageLoop.h"

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace
{
using QrvTest::pumpMessages;
using QrvTest::pumpUntil;

constexpr int panelWidth = 1678;
constexpr int panelHeight = 527;
constexpr int settleMs = 1500;
constexpr int measureMs = 6000;
constexpr int adoptionTimeoutMs = 20000;
constexpr int streamTimeoutMs = 8000;

const std::string nearCidr = "10.201.1.1/24";
const std::string unitAddress = "10.201.1.2";

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// CPU seconds per wall second over the message loop's next measureMs.
double cpuPerWallSecond()
{
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = processCpuSeconds();
    pumpMessages (measureMs);
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return (processCpuSeconds() - cpuStart) / wallSeconds;
}

// The yardstick: one picture of the panel's size, repainted whole on the
// needles' timer.
class BareEditor : public juce::Component, private juce::Timer
{
public:
    BareEditor() : picture (juce::Image::RGB, panelWidth, panelHeight, true)
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0.0f, 0.0f, juce::Colours::black,
                                                 (float) panelWidth, (float) panelHeight, false));
        g.fillAll();
        setSize (panelWidth, panelHeight);
        startTimer (QRV::MeterNeedle::timerPeriodMs);
    }

    void paint (juce::Graphics& g) override { g.drawImageAt (picture, 0, 0); }

private:
    void timerCallback() override { repaint(); }

    juce::Image picture;
};

void showOnDesktop (juce::Component& component)
{
    component.setTopLeftPosition (40, 40);
    component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    component.setVisible (true);
}

double measureBare()
{
    BareEditor bare;
    showOnDesktop (bare);
    pumpMessages (settleMs);
    return cpuPerWallSecond();
}

bool isReceiving (const QRV::PluginProcessor& processor)
{
    const auto& state = processor.getValueTreeState().state;
    return (bool) state[QRV::CONNECTION] && (bool) state[QRV::UDP_CONNECTED]
           && state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
}

bool hasTimedOut (const QRV::PluginProcessor& processor)
{
    return processor.getValueTreeState().state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonTimeout;
}

struct EditorFigures
{
    double streaming = -1.0, silent = -1.0;
};

EditorFigures measureEditor (SimUnit::SimulatedUnitControl& unit, const std::string& settingsFolder)
{
    EditorFigures figures;
    QRV::PluginProcessor processor;
    processor.getValueTreeState().state.setProperty (QRV::APPDATA_PATH, juce::String (settingsFolder), nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    showOnDesktop (*editor);

    if (! pumpUntil ([&] { return isReceiving (processor); }, adoptionTimeoutMs))
    {
        std::printf ("  the editor's instance found no streaming unit within %d ms\n", adoptionTimeoutMs);
        return figures;
    }
    pumpMessages (settleMs);
    figures.streaming = cpuPerWallSecond();

    unit.ok ("stream off");
    if (! pumpUntil ([&] { return hasTimedOut (processor); }, streamTimeoutMs))
        std::printf ("  the stream's silence was not noticed within %d ms\n", streamTimeoutMs);
    pumpMessages (settleMs);
    figures.silent = cpuPerWallSecond();
    return figures;
}

void printFigure (const char* what, double cpu, double bare, double goal)
{
    if (cpu < 0.0)
    {
        std::printf ("  %-34s not measured\n", what);
        return;
    }
    std::printf ("  %-34s %6.2f %% of a core   ratio to bare %5.2f   (goal <= %.1f)\n", what, 100.0 * cpu,
                 cpu / std::max (bare, 1.0e-6), goal);
}
} // namespace

int main()
{
    const ScratchHome home ("qrv-idle-bench-home");
    XErrorReporting::install();

    QrvTest::TestNetwork network;
    if (! network.isReady() || ! network.addHost ("far", nearCidr, { unitAddress + "/24" }))
    {
        std::printf ("no test network (root and a private network namespace are needed)\n");
        return 1;
    }
    auto unit = network.startUnit ("far", { "--address", unitAddress, "--serial", "VM20250001" });
    if (unit == nullptr || ! unit->ok ("stream on"))
    {
        std::printf ("the simulated unit did not start\n");
        return 1;
    }

    const auto settings = juce::File (home.folder()).getChildFile ("settings");
    settings.createDirectory();

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto bare = measureBare();
    const auto ours = measureEditor (*unit, settings.getFullPathName().toStdString());

    std::printf ("open editor, CPU time per second of wall time (whole process, %d ms each):\n", measureMs);
    std::printf ("  %-34s %6.2f %% of a core\n", "bare editor, one 1678 x 527 picture", 100.0 * bare);
    printFigure ("editor, unit streaming", ours.streaming, bare, 3.0);
    printFigure ("editor, unit silent", ours.silent, bare, 1.5);
    return 0;
}
