// The processor as a host and the device link see it right after construction,
// its audio callbacks and its lifetime.
#include <gtest/gtest.h>

#include "core/InstanceRegistry.h"
#include "processor/PluginProcessor.h"
#include "support/Environment.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/MessageLoop.h"

#include <cstdlib>

using QRV::PluginProcessor;

namespace
{
// One row of the table below; minimum, maximum and defaultValue are plain values, as
// convertFrom0to1 gives them, not normalised ones.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
    bool automatable;
    bool isBool;
};

// The host's parameter order.
const ParameterRow expectedParameters[] {
    { "0", "Attack", 0, 255, 0, true, false },      { "1", "Release", 0, 255, 0, true, false },
    { "2", "Input", 0, 255, 0, true, false },       { "3", "Output", 0, 255, 0, true, false },
    { "8", "Threshold", 0, 255, 0, true, false },   { "10", "Mode", 0, 10, 0, true, false },
    { "11", "ScFilter", 0, 255, 0, true, false },   { "12", "Mix", 0, 255, 0, true, false },
    { "17", "Input2", 0, 255, 0, true, false },     { "15", "Attack2", 0, 255, 0, true, false },
    { "18", "Output2", 0, 255, 0, true, false },    { "19", "Threshold2", 0, 255, 0, true, false },
    { "16", "Release2", 0, 255, 0, true, false },   { "20", "ScFilter2", 0, 255, 0, true, false },
    { "21", "Mix2", 0, 255, 0, true, false },       { "14", "Bypass", 0, 1, 0, true, true },
    { "5", "Autogain", 0, 1, 0, true, true },       { "22", "Dual Mono", 0, 1, 0, true, true },
    { "6", "Meter Image", 0, 20, 0, false, false }, { "7", "Display Brightness", 0, 15, 8, false, false },
    { "vlm_style_green", "Device Style (Green)", 0, 1, 1, false, true },
};

// Fills every sample with noise in [-1, 1) from a fixed seed, so a failing run sees the same data
// again; a denormal then replaces channel 0, sample 0.
juce::AudioBuffer<float> noiseBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            buffer.setSample (c, s, random.nextFloat() * 2.0f - 1.0f);
    // A denormal must pass untouched too: the flush applies to arithmetic only.
    buffer.setSample (0, 0, 1.0e-40f);
    return buffer;
}

// Compares the first `channels` channels byte for byte with memcmp rather than by float value, so
// a denormal flushed to zero or a -0 turned into +0 counts as a change; the sample count comes
// from a, so b must be at least as long.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int c = 0; c < channels; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

// Walks the parameters in the order the host gets them and checks each one against the row at the
// same index; the size check stops the test before the loop could index past the table.
TEST (Processor, ParametersInHostOrderWithTheirAttributes)
{
    PluginProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        // Every parameter must be a RangedAudioParameter; a failed cast stops here instead of
        // being dereferenced below.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // The name is asked for with a 100-character limit, so no expected name is cut short.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->isAutomatable(), expected.automatable);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().start, expected.minimum);
        EXPECT_FLOAT_EQ (parameter->getNormalisableRange().end, expected.maximum);
        // The default is compared in plain units: the normalised default is mapped back through
        // the range, so "Display Brightness" must come back as 8 on 0..15.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, expected.isBool);
        // Only float parameters carry a step to check; the bool parameters skip this.
        if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            // A step of 0.01 is what turns a restored 12.344 into 12.34 in the restore tests.
            EXPECT_FLOAT_EQ (floatParameter->range.interval, 0.01f);
        }
    }
}

TEST (Processor, StartingStateOfTheTree)
{
    PluginProcessor processor;
    const auto& state = processor.getValueTreeState().state;

    EXPECT_EQ (state.getType().toString(), "VELMOR");
    EXPECT_EQ ((int) state[QRV::PORT], 21);
    EXPECT_EQ (state[QRV::DEVICE_NAME].toString(), "VELMOR");
    EXPECT_EQ (state[QRV::DEVICE_QRV_TYPE].toString(), "VELMOR");
    EXPECT_TRUE ((bool) state[QRV::PLUGIN_INIT]);
    EXPECT_FALSE ((bool) state[QRV::MOUSE_DRAG]);
    EXPECT_TRUE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);
    EXPECT_TRUE (state.hasProperty (QRV::DEVICE_IP));
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "");
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], 0);
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);
    EXPECT_TRUE (state.hasProperty (QRV::HTTP_PORT));
    // Only the last two folder names and that the path is absolute are checked; the part above
    // them depends on the machine's application data location.
    const juce::File appData (state[QRV::APPDATA_PATH].toString());
    EXPECT_EQ (appData.getFileName(), "Velmora");
    EXPECT_EQ (appData.getParentDirectory().getFileName(), "Quorvane");
    EXPECT_TRUE (juce::File::isAbsolutePath (state[QRV::APPDATA_PATH].toString()));
    EXPECT_EQ (state.getNumProperties(), 12); // with SLAVE_CONNECTED_IP, mirrored by the HTTP client

    // The parameters' children first (in the parameter state's own order), then
    // the device list, then DNAME_ARRAY.
    ASSERT_EQ (state.getNumChildren(), 23);
    // The order of the parameter children is not pinned here, so the test only checks that each
    // expected id appears exactly once among the first 21 children.
    juce::StringArray childIds;
    for (int i = 0; i < 21; ++i)
    {
        EXPECT_EQ (state.getChild (i).getType(), QRV::PARAM);
        childIds.add (state.getChild (i)[QRV::PARAM_ID].toString());
    }
    for (const auto& expected : expectedParameters)
        EXPECT_EQ (std::count (childIds.begin(), childIds.end(), juce::String (expected.id)), 1) << expected.id;
    // Child 21 is the device list, empty before any search has found a unit, and child 22 is
    // DNAME_ARRAY.
    EXPECT_EQ (state.getChild (21).getType(), QRV::DEVICE_IP_LIST);
    EXPECT_EQ (state.getChild (21).getNumChildren(), 0);
    EXPECT_EQ (state.getChild (22).getType(), QRV::DNAME_ARRAY);
}

// An Identifier built from the text "DEVICE_IP" equals the shared QRV::DEVICE_IP because
// identifiers compare by text; the vocabulary holds 64 entries and entry 55 is the parameter id
// "22".
TEST (Processor, VocabularyComparesByText)
{
    EXPECT_EQ (std::size (QRV::vocabulary), 64u);
    EXPECT_EQ (QRV::vocabulary[55]->toString(), "22");
    EXPECT_EQ (juce::Identifier ("DEVICE_IP"), QRV::DEVICE_IP);

    juce::ValueTree tree ("VELMOR");
    tree.setProperty (QRV::CONNECTION, 1, nullptr);
    EXPECT_TRUE ((bool) tree[QRV::CONNECTION]);
    // A property that was never set yields the default passed to getProperty, so this bare tree
    // answers 80.
    EXPECT_EQ ((int) tree.getProperty (QRV::HTTP_PORT, 80), 80);
}

TEST (Processor, LayoutTables)
{
    // One control of the editor: its parameter id, pixel bounds and the top of its range.
    struct Row
    {
        const char* id;
        int x, y, w, h;
        float maximum;
    };
    const Row knobs[] {
        { "0", 424, 83, 139, 140, 255 },    { "1", 424, 322, 139, 140, 255 },  { "2", 183, 116, 139, 140, 255 },
        { "3", 1276, 116, 139, 140, 255 },  { "8", 183, 290, 139, 140, 255 },  { "10", 1036, 81, 139, 140, 10 },
        { "11", 1036, 322, 139, 140, 255 }, { "12", 1276, 289, 139, 140, 255 }, { "17", 183, 553, 139, 140, 255 },
        { "15", 424, 520, 139, 140, 255 },  { "18", 1276, 553, 139, 140, 255 }, { "19", 183, 727, 139, 140, 255 },
        { "16", 424, 759, 139, 140, 255 },  { "20", 1036, 759, 139, 140, 255 }, { "21", 1276, 726, 139, 140, 255 },
    };
    // The three switches are Bypass, Autogain and Dual Mono (ids 14, 5 and 22), each with a
    // maximum of 1.
    const Row switches[] { { "14", 643, 385, 60, 60, 1 }, { "5", 1510, 223, 80, 80, 1 }, { "22", 9, 223, 80, 80, 1 } };

    PluginProcessor processor;
    ASSERT_EQ (processor.getKnobLayout().size(), 15);
    ASSERT_EQ (processor.getSwitchLayout().size(), 3);

    // Knob rows follow the host order of the first 15 parameters, and each row's name must equal
    // the name of the parameter it drives, so the two cannot drift apart.
    for (int i = 0; i < 15; ++i)
    {
        const auto* row = processor.getKnobLayout()[i];
        SCOPED_TRACE (knobs[i].id);
        EXPECT_EQ (row->parameterId.getParamID(), knobs[i].id);
        EXPECT_EQ (row->parameterId.getVersionHint(), 1);
        EXPECT_EQ (row->bounds, juce::Rectangle<int> (knobs[i].x, knobs[i].y, knobs[i].w, knobs[i].h));
        EXPECT_FLOAT_EQ (row->maximum, knobs[i].maximum);
        EXPECT_EQ (row->name, processor.getValueTreeState().getParameter (knobs[i].id)->getName (100));
    }
    for (int i = 0; i < 3; ++i)
    {
        const auto* row = processor.getSwitchLayout()[i];
        EXPECT_EQ (row->parameterId.getParamID(), switches[i].id);
        EXPECT_EQ (row->bounds, juce::Rectangle<int> (switches[i].x, switches[i].y, switches[i].w, switches[i].h));
        // Every switch row starts in the off position.
        EXPECT_FALSE (row->defaultValue);
    }
}

// The table pins how environment text becomes a port. Unset, empty, zero, negative, above 65535,
// overflowing or non-numeric text gives 80. Leading whitespace and a plus sign are skipped, and
// reading stops at the first non-digit, so "81abc" gives 81 and "80 81" gives 80.
TEST (Processor, HttpPortFromEnvironmentText)
{
    struct Case
    {
        const char* text;
        int port;
    };
    const Case cases[] {
        { nullptr, 80 }, { "", 80 },         { "8080", 8080 },  { "65535", 65535 }, { "65536", 80 },
        { "0", 80 },     { "-5", 80 },       { "-8080", 80 },   { "letters", 80 },  { "81abc", 81 },
        { " \t 81", 81 }, { "+82", 82 },     { "1", 1 },        { "99999999999999999999", 80 },
        { "000000000000000000000443", 443 }, { "80 81", 80 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PluginProcessor::parseHttpPort (c.text), c.port) << (c.text ? c.text : "(unset)");
}

// The variable is set before the first processor is built and removed before the second, so the
// first one still holding 18080 after the removal shows that the port is read once at
// construction.
TEST (Processor, HttpPortIsReadFromTheEnvironmentAtConstruction)
{
    QrvTest::setEnvironmentVariable ("QRV_DEVICE_HTTP_PORT", "18080");
    PluginProcessor withOverride;
    QrvTest::unsetEnvironmentVariable ("QRV_DEVICE_HTTP_PORT");
    PluginProcessor without;

    EXPECT_EQ ((int) withOverride.getValueTreeState().state[QRV::HTTP_PORT], 18080);
    EXPECT_EQ ((int) without.getValueTreeState().state[QRV::HTTP_PORT], 80);
}

// There is one program: every index, -1 and out-of-range ones included, names it "VELMOR", and
// setCurrentProgram and changeProgramName leave everything as it was.
TEST (Processor, AnswersToTheHost)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "VELMOR");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    for (int index : { 0, 1, 7, -1 })
        EXPECT_EQ (processor.getProgramName (index), "VELMOR");

    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Other");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "VELMOR");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

// Prepared at 44.1 kHz with 512-sample blocks, the processor must hand back both the normal and
// the bypassed block unchanged bit for bit; the second call reuses the buffer the first one
// returned.
TEST (Processor, AudioPassesThroughBitExact)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;

    auto buffer = noiseBuffer (2, 512);
    const auto original = buffer;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, original, 2));

    processor.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, original, 2));
}

// With a mono input and a stereo output the buffer still has two channels: channel 0 must come
// back unchanged, and channel 1, which has no input behind it, must come back silent.
TEST (Processor, SurplusOutputChannelsAreCleared)
{
    PluginProcessor processor;
    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    // setBusesLayout returns false for a layout the processor refuses, which would make the rest
    // of the test meaningless.
    ASSERT_TRUE (processor.setBusesLayout (monoIn));
    processor.prepareToPlay (44100.0, 256);

    auto buffer = noiseBuffer (2, 256);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (sameSamples (buffer, original, 1));
    // A magnitude of exactly 0 over all 256 samples means every sample of channel 1 was cleared.
    EXPECT_EQ (buffer.getMagnitude (1, 0, 256), 0.0f);
}

// The bypass state is seen on the audio path and applied later on the message thread; pumping the
// message loop lets that step run.
TEST (Processor, HostBypassReachesTheMessageThreadOnce)
{
    PluginProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;

    processor.processBlockBypassed (buffer, midi);
    QrvTest::pumpMessages (50);
    // lastAppliedBypass is the state the message thread last applied, not the one the audio path
    // saw.
    EXPECT_TRUE (QrvTest::internalsOf (processor).lastAppliedBypass());

    // Off and on again before the message thread runs: one update, current state.
    processor.processBlock (buffer, midi);
    processor.processBlockBypassed (buffer, midi);
    // After this call the audio path holds "not bypassed", so once messages have run, both the
    // applied state and hostBypassed must read false.
    processor.processBlock (buffer, midi);
    QrvTest::pumpMessages (50);
    EXPECT_FALSE (QrvTest::internalsOf (processor).lastAppliedBypass());
    EXPECT_FALSE (QrvTest::internalsOf (processor).hostBypassed().load());
}

// A pool job that blocks must not hold up the processor's destruction, and work the job posts
// afterwards must not reach a destroyed processor.
TEST (Processor, DestructionStopsABlockedPoolJob)
{
    std::atomic<bool> jobSawStop { false };
    std::atomic<bool> continuationRan { false };
    std::atomic<bool> jobStarted { false };

    auto processor = std::make_unique<PluginProcessor>();
    // The job and its continuation copy this weak reference, so each can tell whether the
    // processor still exists.
    juce::WeakReference<PluginProcessor> weak (processor.get());

    processor->runPoolJob ([&, weak] (const QRV::Platform::StopSignal& stop) {
        jobStarted = true;
        // Stands for a network call blocked on an unreachable unit.
        jobSawStop = stop.waitFor (60000);
        // The continuation runs on the message thread and sets its flag only while the weak
        // reference still resolves.
        juce::MessageManager::callAsync ([&, weak] {
            if (weak.get() != nullptr)
                continuationRan = true;
        });
    });
    // Destruction starts only once the job is running, so there really is a blocked job to stop;
    // the 5-second bound ends a start that never comes.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return jobStarted.load(); }, 5000));

    const auto before = juce::Time::getMillisecondCounter();
    // reset() destroys the processor on this thread, and the time it takes is measured around it.
    processor.reset();
    const auto took = juce::Time::getMillisecondCounter() - before;

    // The job must have seen the stop, and the whole destruction must end before poolJobWaitMs,
    // long before its 60-second wait would run out.
    EXPECT_TRUE (jobSawStop);
    EXPECT_LT (took, (juce::uint32) PluginProcessor::poolJobWaitMs);
    QrvTest::pumpMessages (50);
    // The continuation ran after destruction, found the weak reference empty and did nothing.
    EXPECT_FALSE (continuationRan);
}

// All living processors share one registry, each adding one entry; the registry ends with the last
// of them, and a later processor gets a new one.
TEST (InstanceRegistryLifetime, EndsWithTheLastProcessor)
{
    std::weak_ptr<QRV::InstanceRegistry> first;
    {
        PluginProcessor a;
        PluginProcessor b;
        EXPECT_EQ (QrvTest::internalsOf (a).registry(), QrvTest::internalsOf (b).registry());
        EXPECT_EQ (QrvTest::internalsOf (a).registry()->getNumEntries(), 2);
        // Only a weak_ptr is kept, so the test itself does not hold the registry alive past the
        // scope.
        first = QrvTest::internalsOf (a).registry();
    }
    EXPECT_TRUE (first.expired());

    PluginProcessor c;
    EXPECT_EQ (QrvTest::internalsOf (c).registry()->getNumEntries(), 1);
}

TEST (InstanceRegistryBroadcast, CallsEveryOtherEntryOutsideTheLock)
{
    auto registry = QRV::InstanceRegistry::getInstance();
    // Two distinct owner pointers that tell the entries apart; the test never uses anything behind
    // them.
    const auto* one = reinterpret_cast<const QRV::CoreOwner*> (0x1);
    const auto* two = reinterpret_cast<const QRV::CoreOwner*> (0x2);
    juce::StringArray heard;

    registry->add (one, [&] (const juce::String& ip, int n, float v) { heard.add ("one " + ip + " " + juce::String (n) + " " + juce::String (v)); });
    registry->add (two, [&] (const juce::String& ip, int n, float) {
        // Re-entering the registry from a callback must not deadlock.
        heard.add ("two " + ip + " " + juce::String (n) + " " + juce::String (registry->getNumEntries()));
    });

    // From one, only two hears, and two's callback counts 2 entries while running. The second
    // broadcast, from two with an empty address, reaches no one, so heard holds just one line.
    registry->broadcast (one, "10.9.0.2", 3, 127.0f);
    registry->broadcast (two, "", 3, 127.0f);
    EXPECT_EQ (heard, juce::StringArray ("two 10.9.0.2 3 2"));

    // A null sender matches no entry, so both entries hear it: one's line is second in heard, and
    // the float 5 prints as "5".
    registry->broadcast (nullptr, "10.9.0.2", 1, 5.0f);
    EXPECT_EQ (heard.size(), 3);
    EXPECT_EQ (heard[1], "one 10.9.0.2 1 5");

    // Removing both entries leaves the process-wide registry empty for the tests that run after
    // this one.
    registry->remove (one);
    registry->remove (two);
    EXPECT_EQ (registry->getNumEntries(), 0);
}
