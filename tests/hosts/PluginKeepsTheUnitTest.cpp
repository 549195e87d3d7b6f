// The built VST3, loaded as a host loads it, keeping a simulated unit on a
// far host joined by a veth pair: what the host sees is only the plug-in's
// parameters, and what the unit sees is its requests.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "SimulatedUnitControl.h"
#include "modules/TestNetwork.h"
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

class Vst3KeepsTheUnit : public ::testing::Test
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
        const auto bundle = juce::File (QRV_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        plugin = format.createInstanceFromDescription (*found[0], 44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (44100.0, 512);
    }

    // A fresh instance searches only once its editor has been opened.
    void openEditorOnce()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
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
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (Vst3KeepsTheUnit, EditorOpenedOnceThenTheUnitAndTheHostStayInStep)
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

TEST_F (Vst3KeepsTheUnit, SessionSavedWithTheUnitIsPushedToItAfterARestore)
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
