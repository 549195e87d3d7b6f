// The Windows build's link to a unit on the network: the simulated unit runs
// (as a Linux program) on a far namespace joined by a veth pair
// (scripts/with-unit.sh), and this program reaches it through wine's
// Winsock, discovery broadcast included.
#include <gtest/gtest.h>

#include "base/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "link/UDPReceiver.h"
#include "modules/LinkTestSupport.h"
#include "qrv_broadcast/Broadcast.h"
#include "support/MessageLoop.h"

#include <cstdlib>

namespace
{
using QrvTest::pumpUntil;

// A search takes a broadcast exchange (1.5 s) plus HTTP probes; the
// processor's timer starts one at most every 5 s.
constexpr int adoptionTimeoutMs = 20000;
constexpr int streamTimeoutMs = 8000;

juce::String unitAddress()
{
    const char* given = std::getenv ("QRV_TEST_UNIT_ADDRESS");
    return given != nullptr ? juce::String (given) : juce::String ("10.77.0.2");
}

TEST (WindowsUnitLink, ABroadcastFindsTheUnit)
{
    juce::ValueTree state ("VELMOR");
    state.setProperty (QRV::DEVICE_NAME, "VELMOR", nullptr);
    QRV::Broadcast broadcaster ("VELMOR", state);

    int result = 0;
    QRV::Broadcast::Pairs pairs;
    QrvTest::runWhilePumping ([&] { result = broadcaster.broadcastToAllInterfaces (&pairs); });

    EXPECT_EQ (result, QRV::Broadcast::passRan);
    ASSERT_EQ (pairs.size(), 1u);
    EXPECT_EQ (pairs[0].first, unitAddress());
    EXPECT_EQ (pairs[0].second.length(), 10);
}

TEST (WindowsUnitLink, AProcessorFindsConnectsAndFollowsTheUnit)
{
    const auto settings = juce::File::createTempFile ("qrv-settings");
    ASSERT_TRUE (settings.createDirectory());
    {
        QRV::PluginProcessor processor;
        auto& state = processor.getValueTreeState().state;
        state.setProperty (QRV::APPDATA_PATH, settings.getFullPathName(), nullptr);
        {
            // The first search waits for the editor to have been opened once.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            ASSERT_NE (editor, nullptr);
        }

        EXPECT_TRUE (pumpUntil (
            [&] {
                return (bool) state[QRV::CONNECTION] && state[QRV::DEVICE_IP].toString() == unitAddress()
                       && (int) state[QRV::DEVICE_PORT] >= 1 && ! (bool) state[QRV::DEVICE_FINDER_SEARCHING];
            },
            adoptionTimeoutMs))
            << "DEVICE_IP " << state[QRV::DEVICE_IP].toString() << ", CONNECTION " << (bool) state[QRV::CONNECTION];

        // The unit streams its knobs and meters to this host, through the hub.
        EXPECT_TRUE (pumpUntil (
            [&] {
                return (bool) state[QRV::UDP_CONNECTED]
                       && state[QRV::UDP_CONNECTION_REASON].toString() == QRV::UDPReceiver::reasonReceiving;
            },
            streamTimeoutMs));
        EXPECT_EQ (state[QRV::SERIAL].toString().length(), 10);
    }
    settings.deleteRecursively();
}
} // namespace
