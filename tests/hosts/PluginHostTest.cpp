// Loads the built VST3 and VST2 plug-ins through JUCE's hosting code, as a
// host would, and checks what the host sees of them.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "HostedFormats.h"
#include "support/MessageLoop.h"

namespace
{
using Format = QrvTest::HostedFormat;
using QrvTest::makeFormat;
const auto& formats = QrvTest::hostedFormats;

struct ExpectedParameter
{
    const char* name;
    float defaultValue; // normalised
    bool automatable;
};

// The host's order. Defaults are normalised: Display Brightness 8 of 15.
const ExpectedParameter expectedParameters[] {
    { "Attack", 0, true },      { "Release", 0, true },     { "Input", 0, true },      { "Output", 0, true },
    { "Threshold", 0, true },   { "Mode", 0, true },        { "ScFilter", 0, true },   { "Mix", 0, true },
    { "Input2", 0, true },      { "Attack2", 0, true },     { "Output2", 0, true },    { "Threshold2", 0, true },
    { "Release2", 0, true },    { "ScFilter2", 0, true },   { "Mix2", 0, true },       { "Bypass", 0, true },
    { "Autogain", 0, true },    { "Dual Mono", 0, true },   { "Meter Image", 0, false },
    { "Display Brightness", 8.0f / 15.0f, false },          { "Device Style (Green)", 1, false },
};

class PluginHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam().name);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().path);
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << GetParam().path;
        description = *found[0];

        instance = create();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto plugin = format->createInstanceFromDescription (description, 44100.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return plugin;
    }

    static bool isVst3() { return juce::String (GetParam().name) == "VST3"; }

    juce::AudioProcessorParameter* bypassOf (juce::AudioPluginInstance& plugin)
    {
        return plugin.getBypassParameter();
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            buffer.setSample (c, s, random.nextFloat() - 0.5f);
    return buffer;
}
} // namespace

TEST_P (PluginHost, DescriptionAndPrograms)
{
    EXPECT_EQ (description.name, "Velmorav2");
    EXPECT_EQ (description.manufacturerName, "Quorvane");
    EXPECT_TRUE (description.version.startsWith ("2.7.2")) << description.version;
    EXPECT_FALSE (description.isInstrument);
    // JUCE's VST3 wrapper offers a program list only for more than one program.
    if (isVst3())
    {
        EXPECT_LE (instance->getNumPrograms(), 1);
    }
    else
    {
        EXPECT_EQ (instance->getNumPrograms(), 1);
        EXPECT_EQ (instance->getProgramName (0), "VELMOR");
        EXPECT_EQ (instance->getCurrentProgram(), 0);
    }
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_FALSE (instance->acceptsMidi());
}

TEST_P (PluginHost, ParametersInOrder)
{
    const auto& parameters = instance->getParameters();
    // The VST3 wrapper adds a bypass parameter of its own at the end.
    const int own = (int) std::size (expectedParameters);
    ASSERT_GE (parameters.size(), own);
    ASSERT_LE (parameters.size(), own + 1);

    for (int i = 0; i < own; ++i)
    {
        SCOPED_TRACE (expectedParameters[i].name);
        EXPECT_EQ (parameters[i]->getName (100), expectedParameters[i].name);
        EXPECT_NEAR (parameters[i]->getValue(), expectedParameters[i].defaultValue, 1.0e-4);
        // VST2 has no notion of defaults or of automatable flags.
        if (isVst3())
        {
            EXPECT_NEAR (parameters[i]->getDefaultValue(), expectedParameters[i].defaultValue, 1.0e-4);
            EXPECT_EQ (parameters[i]->isAutomatable(), expectedParameters[i].automatable);
        }
    }

    // A VST3 host keys automation by an ID derived from each parameter's ID
    // text, so these must never change between versions.
    if (isVst3())
    {
        const char* ids[] { "0", "1", "2", "3", "8", "10", "11", "12", "17", "15", "18",
                            "19", "16", "20", "21", "14", "5", "22", "6", "7", "vlm_style_green" };
        for (int i = 0; i < own; ++i)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
            ASSERT_NE (hosted, nullptr);
            const auto expected = (juce::uint32) juce::String (ids[i]).hashCode() & 0x7fffffffu;
            EXPECT_EQ (hosted->getParameterID(), juce::String (expected)) << ids[i];
        }
    }
}

TEST_P (PluginHost, AudioPassesThroughBitExactAndBypassReachesThePlugin)
{
    instance->enableAllBuses();
    instance->prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;

    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    ASSERT_GE (instance->getTotalNumInputChannels(), 2);
    for (int round = 0; round < 4; ++round)
    {
        auto buffer = noise (channels, 512);
        const auto original = buffer;
        instance->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), original.getReadPointer (c), 512 * sizeof (float)), 0)
                << "channel " << c;
    }

    // Host bypass on and off: audio still passes, and the plug-in keeps working.
    auto* bypass = bypassOf (*instance);
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    auto buffer = noise (channels, 512);
    const auto original = buffer;
    instance->processBlock (buffer, midi);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), original.getReadPointer (0), 512 * sizeof (float)), 0);
    bypass->setValueNotifyingHost (0.0f);
    instance->processBlock (buffer, midi);
    instance->releaseResources();
}

TEST_P (PluginHost, StateRoundTrip)
{
    auto& parameters = instance->getParameters();
    parameters[0]->setValueNotifyingHost (0.5f);   // Attack
    parameters[5]->setValueNotifyingHost (0.3f);   // Mode
    parameters[16]->setValueNotifyingHost (1.0f);  // Autogain
    QrvTest::pumpMessages (50);

    juce::MemoryBlock blob;
    instance->getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 8u);

    auto second = create();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (blob.getData(), (int) blob.getSize());
    QrvTest::pumpMessages (50);

    for (int i : { 0, 5, 16, 1 })
        EXPECT_NEAR (second->getParameters()[i]->getValue(), parameters[i]->getValue(), 1.0e-3) << i;
}

TEST_P (PluginHost, DualMonoCopyReachesTheHost)
{
    instance->prepareToPlay (44100.0, 512);
    auto& parameters = instance->getParameters();
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 512);
    buffer.clear();
    juce::MidiBuffer midi;

    parameters[0]->setValueNotifyingHost (0.6f);  // Attack
    parameters[13]->setValueNotifyingHost (0.3f); // ScFilter2, set apart from ScFilter
    instance->processBlock (buffer, midi);
    parameters[17]->setValueNotifyingHost (1.0f); // Dual Mono on: the plug-in copies channel one

    // The copy is the plug-in's own change: the host must see it, also after
    // the wrapper's next process calls.
    QrvTest::pumpUntil ([&] { return std::abs (parameters[9]->getValue() - 0.6f) < 1.0e-3f; }, 2000);
    for (int i = 0; i < 3; ++i)
    {
        instance->processBlock (buffer, midi);
        QrvTest::pumpMessages (20);
    }
    EXPECT_NEAR (parameters[9]->getValue(), 0.6f, 1.0e-3);  // Attack2
    EXPECT_NEAR (parameters[13]->getValue(), 0.0f, 1.0e-3); // ScFilter2 follows ScFilter
    instance->releaseResources();
}

namespace
{
std::vector<float> valuesOf (juce::AudioPluginInstance& plugin, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

// The names of the parameters whose values differ, for the failure message.
std::string differences (juce::AudioPluginInstance& plugin, const std::vector<float>& expected)
{
    std::string text;
    const auto actual = valuesOf (plugin, (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (actual[i] != expected[i])
            text += plugin.getParameters()[(int) i]->getName (100).toStdString() + " expected "
                    + std::to_string (expected[i]) + " actual " + std::to_string (actual[i]) + "; ";
    return text;
}
} // namespace

// What a validating host does: save the state, change one or all values at
// random, restore right away (on the message thread, or on another one) and
// read every value back at once. Nothing from before the restore may change
// them afterwards either.
TEST_P (PluginHost, RestoredValuesReadBackAtOnceAfterRandomChanges)
{
    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    const auto process = [&] {
        buffer.clear();
        instance->processBlock (buffer, midi);
    };

    auto& parameters = instance->getParameters();
    const int own = (int) std::size (expectedParameters);
    juce::Random random (20250612);
    const auto randomise = [&] (bool all) {
        if (! all)
            return parameters[random.nextInt (own)]->setValueNotifyingHost (random.nextFloat());
        for (int i = 0; i < own; ++i)
            parameters[i]->setValueNotifyingHost (random.nextFloat());
    };

    for (const bool fromAnotherThread : { false, true })
    {
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE ((fromAnotherThread ? "another thread, round " : "message thread, round ") + std::to_string (round));

            // A saved state and the values it restores to, once all is settled.
            randomise (true);
            QrvTest::pumpMessages (20);
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
            QrvTest::pumpMessages (20);
            process();
            const auto expected = valuesOf (*instance, own);

            randomise (round % 2 == 0);
            const auto changed = valuesOf (*instance, own);
            if (fromAnotherThread)
            {
                // A host's own state calls may lock its message thread: it keeps running.
                std::atomic<bool> done { false };
                std::thread host ([&] {
                    instance->setStateInformation (saved.getData(), (int) saved.getSize());
                    done = true;
                });
                while (! done)
                    QrvTest::pumpMessages (1);
                host.join();
            }
            else
            {
                instance->setStateInformation (saved.getData(), (int) saved.getSize());
            }

            EXPECT_EQ (valuesOf (*instance, own), expected) << differences (*instance, expected)
                                                            << "\nchanged before the restore: " << ::testing::PrintToString (changed);

            // Afterwards: longer than the plug-in's own deferred reactions take.
            QrvTest::pumpMessages (80);
            process();
            QrvTest::pumpMessages (80);
            EXPECT_EQ (valuesOf (*instance, own), expected) << "afterwards: " << differences (*instance, expected);
        }
    }
    instance->releaseResources();
}

TEST_P (PluginHost, EditorOpensInAHostWindowAndCloses)
{
    // As a host shows it: the plug-in's editor inside a window of the host's.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    juce::DocumentWindow window ("Host", juce::Colours::black, 0, false);
    window.setContentNonOwned (editor.get(), true);
    window.addToDesktop (0);
    window.setVisible (true);
    QrvTest::pumpMessages (300);
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_TRUE (editor->isShowing());

    window.clearContentComponent();
    window.removeFromDesktop();
    editor.reset();
    QrvTest::pumpMessages (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::ValuesIn (formats),
                          [] (const auto& paramInfo) { return std::string (paramInfo.param.name); });
