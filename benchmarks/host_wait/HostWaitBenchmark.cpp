// Prints the longest time the host's message thread stood still, measured by
// a host timer ticking every 20 ms beside an instance with its editor open
// in a window: while the unit goes away (its program ends, its address is
// gone), while the user types or picks an address nobody answers at, while
// the address entry retries with no unit on the network at all, and while
// the host restores the instance's state with the unit gone and its address
// still held (on its message thread, and from a thread of its own), with how
// long the restore's call took to return. Figures only; nothing is asserted.
//
// The unit is a simulated one on a far host joined by a veth pair; the
// program needs root, an X display and a network namespace of its own: run
// it through scripts/bench.sh.
#include <juce_audio_processors/juce_audio_processors.h>

#include "SimulatedUnitControl.h"
#include "base/Identifiers.h"
#include "common/ScratchHome.h"
#include "common/XErrorReporting.h"
#include "gui/WrappedVLMEditor.h"
#include "link/UDPReceiver.h"
#include "processor/PluginProcessor.h"
#include "support/DeviceMenuPick.h"
#include "support/MessageLoop.h"
#include "support/MessageThreadGap.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/TestNetwork.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace
{
using QrvTest::pumpMessages;
using QrvTest::pumpUntil;

const std::string nearCidr = "10.201.1.1/24";
const std::string unitAddress = "10.201.1.2";
const juce::String deadAddress = "10.201.1.9";
constexpr int adoptionTimeoutMs = 20000;
constexpr int caseTimeoutMs = 45000;
constexpr double goalMs = 500.0;

struct Figure
{
    double longestMs = -1.0;
    long long overMs = 0;
    bool reached = false;
    double callMs = -1.0; // the restore's call, until it returned
};

enum class Case
{
    unitGone,
    typedAddress,
    pickedAddress,
    retriesWithoutUnit,
    restoreOnMessageThread,
    restoreFromHostThread
};

class Instance
{
public:
    explicit Instance (const juce::File& settings)
    {
        processor.getValueTreeState().state.setProperty (QRV::APPDATA_PATH, settings.getFullPathName(), nullptr);
        editor.reset (processor.createEditor());
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    ~Instance()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::ValueTree& state() { return processor.getValueTreeState().state; }
    VLMEditor& panel() { return dynamic_cast<WrappedVLMEditor&> (*editor).getPanel(); }

    bool isStreaming()
    {
        return (bool) state()[QRV::CONNECTION] && (bool) state()[QRV::UDP_CONNECTED]
               && state()[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
    }

    bool saysNoDevice()
    {
        auto* window = panel().infoWindow.getComponent();
        return window != nullptr && window->getName() == "No device";
    }

    void pickDeadAddress()
    {
        QrvTest::pickFromDeviceMenu (state(), panel(), deadAddress, "VM20259999");
    }

    juce::MemoryBlock savedState()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    // Returns how long the call took.
    double restore (const juce::MemoryBlock& blob)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    // The restore's values are sent (or not) by the unit's answer.
    bool restoreEnded() { return QrvTest::internalsOf (processor).restoresPending().load() == 0; }

private:
    QRV::PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The user's action runs with the host's timer ticking already: a wait
// inside it counts.
Figure longestGapUntil (const std::function<void()>& action, const std::function<bool()>& condition)
{
    const QrvTest::MessageThreadGap gap;
    const auto start = std::chrono::steady_clock::now();
    action();
    Figure figure;
    figure.reached = pumpUntil (condition, caseTimeoutMs);
    figure.longestMs = gap.longestMs();
    figure.overMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    return figure;
}

bool unplug (QrvTest::TestNetwork& network, std::unique_ptr<SimUnit::SimulatedUnitControl>& unit)
{
    unit.reset();
    return network.runInHost ("far", [] {
        return QrvTest::TestNetwork::run ({ "ip", "addr", "del", unitAddress + "/24", "dev", "far0" });
    });
}

Figure measure (Case which, const juce::File& settings)
{
    QrvTest::TestNetwork network;
    if (! network.isReady() || ! network.addHost ("far", nearCidr, { unitAddress + "/24" }))
    {
        std::printf ("  no test network (root and a private network namespace are needed)\n");
        return {};
    }
    auto unit = network.startUnit ("far", { "--address", unitAddress, "--serial", "VM20250001" });
    if (unit == nullptr || ! unit->ok ("stream on"))
    {
        std::printf ("  the simulated unit did not start\n");
        return {};
    }
    if (which == Case::retriesWithoutUnit && ! unplug (network, unit))
        return {};

    Instance instance (settings);
    const auto saysNoDevice = [&] { return instance.saysNoDevice(); };
    if (which == Case::retriesWithoutUnit)
    {
        pumpMessages (1000);
        return longestGapUntil ([&] { instance.panel().applyManualIp (deadAddress); }, saysNoDevice);
    }

    if (! pumpUntil ([&] { return instance.isStreaming(); }, adoptionTimeoutMs))
    {
        std::printf ("  no streaming unit within %d ms\n", adoptionTimeoutMs);
        return {};
    }

    if (which == Case::restoreOnMessageThread || which == Case::restoreFromHostThread)
    {
        const auto blob = instance.savedState();
        unplug (network, unit);
        if (! pumpUntil ([&] { return ! (bool) instance.state()[QRV::CONNECTION]; }, caseTimeoutMs))
        {
            std::printf ("  the instance did not notice the unit had gone\n");
            return {};
        }

        std::atomic<double> callMs { -1.0 };
        std::thread host;
        auto figure = longestGapUntil (
            [&] {
                if (which == Case::restoreFromHostThread)
                    host = std::thread ([&] { callMs = instance.restore (blob); });
                else
                    callMs = instance.restore (blob);
            },
            [&] { return callMs.load() >= 0.0 && instance.restoreEnded(); });
        if (host.joinable())
            host.join();
        figure.callMs = callMs.load();
        return figure;
    }

    switch (which)
    {
        case Case::unitGone:
            return longestGapUntil ([&] { unplug (network, unit); }, [&] {
                return ! (bool) instance.state()[QRV::CONNECTION] && (bool) instance.state()[QRV::DEVICE_FINDER_SEARCHING];
            });
        case Case::typedAddress:
            return longestGapUntil ([&] { instance.panel().applyManualIp (deadAddress); }, saysNoDevice);
        case Case::pickedAddress:
            return longestGapUntil ([&] { instance.pickDeadAddress(); }, saysNoDevice);
        case Case::retriesWithoutUnit:
        case Case::restoreOnMessageThread:
        case Case::restoreFromHostThread:
            break;
    }
    return {};
}

void print (const char* what, const Figure& figure)
{
    if (figure.longestMs < 0.0)
    {
        std::printf ("  %-44s not measured\n", what);
        return;
    }
    std::printf ("  %-44s longest gap %6.0f ms over %6lld ms%s   (goal < %.0f ms)\n", what, figure.longestMs,
                 figure.overMs, figure.reached ? "" : " (did not end)", goalMs);
    if (figure.callMs >= 0.0)
        std::printf ("  %-44s the call returned after %.0f ms\n", "", figure.callMs);
}
} // namespace

int main()
{
    const ScratchHome home ("qrv-host-wait-bench-home");
    XErrorReporting::install();
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto settings = juce::File (home.folder()).getChildFile ("settings");
    settings.createDirectory();

    const struct
    {
        Case which;
        const char* what;
    } cases[] {
        { Case::unitGone, "unit gone (stopped, address gone)" },
        { Case::typedAddress, "typed address that doesn't answer" },
        { Case::pickedAddress, "picked address that doesn't answer" },
        { Case::retriesWithoutUnit, "address entry retries, no unit at all" },
        { Case::restoreOnMessageThread, "state restored, unit gone (message thread)" },
        { Case::restoreFromHostThread, "state restored, unit gone (host's thread)" },
    };

    std::printf ("the host's message thread, longest time between its 20 ms timer's ticks:\n");
    for (const auto& c : cases)
        print (c.what, measure (c.which, settings));
    return 0;
}
