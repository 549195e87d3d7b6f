// The built VST3 and VST2, loaded as a host loads them, keeping a simulated
// unit on a far host joined by a veth pair: what the host sees is only the
// plug-in's parameters, and what the unit sees is its requests.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

#include "HostedFormats.h"
#include "SimulatedUnitControl.h"
#include "support/TestNetwork.h"
#include "support/MessageLoop.h"

namespace
{
const std::string unitAddress = "10.202.1.2";

// A search takes a broadcast exchange plus HTTP probes; the timer starts one
// at most every 5 s.
constexpr int adoptionTimeoutMs = 20000;
constexpr int followTimeoutMs = 5000;

// Host order: Attack (control 0) first, Input (control 2) third; both 0..255.
constexpr int attackIndex = 0, inputIndex = 2;
constexpr float knobMaximum = 255.0f;

class PluginKeepsTheUnit : public ::testing::TestWithParam<QrvTest::HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (network.isReady());
        ASSERT_TRUE (network.addHost ("far", "10.202.1.1/24", { unitAddress + "/24" }));
        unit = network.startUnit ("far", { "--address", unitAddress, "--serial", "VM20250007" });
        ASSERT_NE (unit, nullptr);
        ASSERT_TRUE (unit->ok ("stream on"));

        ASSERT_NO_FATAL_FAILURE (loadPlugin());
    }

    void loadPlugin()
    {
        plugin = QrvTest::createHostedInstance (*format, GetParam().path);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (44100.0, 512);
    }

    // A fresh instance searches only once its editor has been opened.
    void openEditorOnce()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // JUCE's VST2 host opens the plug-in's editor only once its window is
        // on screen; the VST3 one creates it at once.
        if (juce::String (GetParam().name) == "VST")
        {
            editor->setVisible (true);
            editor->addToDesktop (0);
            QrvTest::pumpMessages (300);
            editor->removeFromDesktop();
        }
        QrvTest::pumpMessages (100);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    float plainValue (int index) { return plugin->getParameters()[index]->getValue() * knobMaximum; }

    // Process calls let the wrapper hand the plug-in's own changes to the host side.
    bool pumpWithAudioUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        return QrvTest::pumpUntil ([&] {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            return condition();
        }, timeoutMs);
    }

    QrvTest::TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    std::unique_ptr<juce::AudioPluginFormat> format = QrvTest::makeFormat (GetParam().name);
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (PluginKeepsTheUnit, EditorOpenedOnceThenTheUnitAndTheHostStayInStep)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());

    // Adopted and streaming: the unit's own knob reaches the host's parameter.
    ASSERT_TRUE (unit->ok ("set 0 77"));
    ASSERT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (attackIndex) - 77.0f) < 0.5f; },
                                     adoptionTimeoutMs))
        << plainValue (attackIndex);
    EXPECT_FALSE (unit->records ("http").empty());

    // Once the start-up report is behind, a host change reaches the unit.
    QrvTest::pumpMessages (1000);
    auto* input = plugin->getParameters()[inputIndex];
    input->setValueNotifyingHost (64.0f / knobMaximum);
    EXPECT_TRUE (pumpWithAudioUntil ([&] { return unit->knob (2) == 64; }, followTimeoutMs)) << unit->knob (2);

    // And the unit turning back moves it again.
    ASSERT_TRUE (unit->ok ("set 2 20"));
    EXPECT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (inputIndex) - 20.0f) < 0.5f; }, followTimeoutMs))
        << plainValue (inputIndex);
}

TEST_P (PluginKeepsTheUnit, SessionSavedWithTheUnitIsPushedToItAfterARestore)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());
    ASSERT_TRUE (unit->ok ("set 0 40"));
    ASSERT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (attackIndex) - 40.0f) < 0.5f; },
                                     adoptionTimeoutMs));
    QrvTest::pumpMessages (1000);
    plugin->getParameters()[inputIndex]->setValueNotifyingHost (100.0f / knobMaximum);
    ASSERT_TRUE (pumpWithAudioUntil ([&] { return unit->knob (2) == 100; }, followTimeoutMs));

    juce::MemoryBlock session;
    plugin->getStateInformation (session);
    plugin->releaseResources();
    plugin.reset();

    // Between the sessions the unit is turned elsewhere.
    ASSERT_TRUE (unit->ok ("set 2 10"));

    ASSERT_NO_FATAL_FAILURE (loadPlugin());
    plugin->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (inputIndex) - 100.0f) < 0.5f; }, followTimeoutMs))
        << plainValue (inputIndex);
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());

    // The restored values win over the unit's: they are pushed once it is found.
    EXPECT_TRUE (pumpWithAudioUntil ([&] { return unit->knob (2) == 100; }, adoptionTimeoutMs)) << unit->knob (2);
    QrvTest::pumpMessages (500);
    EXPECT_NEAR (plainValue (inputIndex), 100.0f, 0.5f);
}

namespace
{
// The Dual Mono link in host order and in the unit's numbers.
struct LinkedControl
{
    int hostOne, unitOne, hostTwo, unitTwo;
};

constexpr LinkedControl linkedControls[] {
    { 0, 0, 9, 15 }, { 1, 1, 12, 16 }, { 2, 2, 8, 17 },  { 3, 3, 10, 18 },
    { 4, 8, 11, 19 }, { 6, 11, 13, 20 }, { 7, 12, 14, 21 },
};
constexpr int dualMonoIndex = 17;
constexpr int dualMonoNumber = 22;
} // namespace

// The unit streams all the while and answers slowly: a report still carrying
// channel two's old values, arriving between the copy and the unit's taking
// it, must not undo the copy, on the unit or in the host.
TEST_P (PluginKeepsTheUnit, DualMonoOnCopiesChannelOneWhileTheUnitStreamsAndAnswersSlowly)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());
    ASSERT_TRUE (unit->ok ("set 0 1"));
    ASSERT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (attackIndex) - 1.0f) < 0.5f; },
                                     adoptionTimeoutMs));
    QrvTest::pumpMessages (1000);
    ASSERT_TRUE (unit->ok ("delay 150"));

    auto* dualMono = plugin->getParameters()[dualMonoIndex];
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE ("attempt " + std::to_string (attempt));

        // Channels one and two apart on the unit's own panel; the host follows.
        for (const auto& link : linkedControls)
        {
            ASSERT_TRUE (unit->ok ("set " + std::to_string (link.unitOne) + " " + std::to_string (200 - 7 * attempt - link.unitOne)));
            ASSERT_TRUE (unit->ok ("set " + std::to_string (link.unitTwo) + " " + std::to_string (10 + 3 * attempt + link.unitOne)));
        }
        ASSERT_TRUE (pumpWithAudioUntil ([&] {
            for (const auto& link : linkedControls)
                if (std::abs (plainValue (link.hostTwo) - float (10 + 3 * attempt + link.unitOne)) >= 0.5f
                    || std::abs (plainValue (link.hostOne) - float (200 - 7 * attempt - link.unitOne)) >= 0.5f)
                    return false;
            return true;
        }, followTimeoutMs));

        dualMono->setValueNotifyingHost (1.0f);
        const auto copied = [&] {
            const auto knobs = unit->knobs();
            if (knobs[dualMonoNumber] != 1)
                return false;
            for (const auto& link : linkedControls)
                if (knobs[(size_t) link.unitTwo] != knobs[(size_t) link.unitOne]
                    || std::abs (plainValue (link.hostTwo) - plainValue (link.hostOne)) >= 0.5f)
                    return false;
            return true;
        };
        EXPECT_TRUE (pumpWithAudioUntil (copied, followTimeoutMs));

        // And it stays so.
        pumpWithAudioUntil ([] { return false; }, 1000);
        EXPECT_TRUE (copied());
        EXPECT_GE (dualMono->getValue(), 0.5f);

        dualMono->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (pumpWithAudioUntil ([&] { return unit->knob (dualMonoNumber) == 0; }, followTimeoutMs));
        pumpWithAudioUntil ([] { return false; }, 500);
    }
}

// The host's own bypass, as a graph applies it to a node: the plug-in lets go
// of the unit (no requests, no following) and takes it back when it ends.
TEST_P (PluginKeepsTheUnit, HostBypassReleasesTheUnitAndItsEndReconnects)
{
    ASSERT_NO_FATAL_FAILURE (openEditorOnce());
    ASSERT_TRUE (unit->ok ("set 0 50"));
    ASSERT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (attackIndex) - 50.0f) < 0.5f; },
                                     adoptionTimeoutMs));

    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    const auto bypassedFor = [&] (int milliseconds) {
        QrvTest::pumpUntil ([&] {
            buffer.clear();
            plugin->processBlockBypassed (buffer, midi);
            return false;
        }, milliseconds);
    };

    bypassedFor (1000);
    ASSERT_TRUE (unit->clearRecords());
    ASSERT_TRUE (unit->ok ("set 0 120"));
    bypassedFor (6000);
    EXPECT_TRUE (unit->records ("http").empty()) << unit->records ("http").front().bytes;
    EXPECT_NEAR (plainValue (attackIndex), 50.0f, 0.5f);

    // Bypass over: found again, followed again.
    EXPECT_TRUE (pumpWithAudioUntil ([&] { return std::abs (plainValue (attackIndex) - 120.0f) < 0.5f; },
                                     adoptionTimeoutMs))
        << plainValue (attackIndex);
    EXPECT_FALSE (unit->records ("http").empty());
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginKeepsTheUnit, ::testing::ValuesIn (QrvTest::hostedFormats),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
