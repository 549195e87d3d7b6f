// Loads the built Velmorav2.clap as a host would (dlopen, clap_entry, the
// plug-in factory) and checks what a host sees of it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "ClapInstance.h"
#include "ClapModule.h"
#include "TestHost.h"

using namespace QrvClapTest;

namespace
{
// Two channels of values drawn from -1 to 1 by a generator seeded with `seed`, so each block can
// be made again.
std::vector<std::vector<float>> noise (uint32_t frames, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels (2, std::vector<float> (frames));
    for (auto& channel : channels)
        for (auto& value : channel)
            value = sample (random);

    // Denormals and extremes must pass untouched too.
    channels[0][0] = 1.0e-40f;
    // Together with the denormal set above, each block holds both edge cases at fixed places.
    channels[1][1] = -1.0f;
    return channels;
}

std::vector<std::vector<float>> silence (uint32_t frames)
{
    return std::vector<std::vector<float>> (2, std::vector<float> (frames, 0.0f));
}

bool sameSamples (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    // Differing channel counts are already a difference.
    if (a.size() != b.size())
        return false;
    for (size_t channel = 0; channel < a.size(); ++channel)
        if (a[channel].size() != b[channel].size()
            || std::memcmp (a[channel].data(), b[channel].data(), a[channel].size() * sizeof (float)) != 0)
            return false;
    return true;
}

// What the host should see of one parameter; the table below is in the order get_info gives them.
struct ExpectedParameter
{
    const char* name;
    clap_id id;
    double minimum, maximum, defaultValue;
    // `bypass` is the flag that marks the one parameter a host may use as its bypass.
    bool stepped, automatable, bypass;
};

// The host's order; the ids are pinned, as saved sessions refer to them.
const ExpectedParameter expectedParameters[] {
    { "Attack", 48, 0, 255, 0, false, true, false },
    { "Release", 49, 0, 255, 0, false, true, false },
    { "Input", 50, 0, 255, 0, false, true, false },
    { "Output", 51, 0, 255, 0, false, true, false },
    { "Threshold", 56, 0, 255, 0, false, true, false },
    { "Mode", 1567, 0, 10, 0, false, true, false },
    { "ScFilter", 1568, 0, 255, 0, false, true, false },
    { "Mix", 1569, 0, 255, 0, false, true, false },
    { "Input2", 1574, 0, 255, 0, false, true, false },
    { "Attack2", 1572, 0, 255, 0, false, true, false },
    { "Output2", 1575, 0, 255, 0, false, true, false },
    { "Threshold2", 1576, 0, 255, 0, false, true, false },
    { "Release2", 1573, 0, 255, 0, false, true, false },
    { "ScFilter2", 1598, 0, 255, 0, false, true, false },
    { "Mix2", 1599, 0, 255, 0, false, true, false },
    { "Bypass", 1571, 0, 1, 0, true, true, false },
    { "Autogain", 53, 0, 1, 0, true, true, false },
    { "Dual Mono", 1600, 0, 1, 0, true, true, false },
    { "Meter Image", 54, 0, 20, 0, true, false, false },
    { "Display Brightness", 55, 0, 15, 8, true, false, false },
    { "Device Style (Green)", 530035501, 0, 1, 1, true, false, false },
    { "Host Bypass", 1862161557, 0, 1, 0, true, true, true },
};

// The same ids as in the table, for the tests that set single values.
constexpr clap_id attackId = 48;
constexpr clap_id modeId = 1567;
constexpr clap_id autogainId = 53;
constexpr clap_id meterImageId = 54;
constexpr clap_id hostBypassId = 1862161557;
} // namespace

//==============================================================================
TEST (ClapEntry, ExportsNothingButTheEntry)
{
    // Loaded from the built file by path, as a host loads it.
    ClapModule module (QRV_CLAP_BINARY);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    // The entry is exported.
    EXPECT_NE (module.symbol ("clap_entry"), nullptr);
    // Two of the program's C++ symbols, one of its own code and one of JUCE, must not be found.
    for (const char* hidden : { "_Z18createPluginFilterv", "_ZN4juce14MessageManager11getInstanceEv" })
        EXPECT_EQ (module.symbol (hidden), nullptr) << hidden;
}

TEST (ClapEntry, FactoryAndDescriptor)
{
    ClapModule module (QRV_CLAP_BINARY);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    // Both the entry and the descriptor declare a compatible CLAP version.
    EXPECT_TRUE (clap_version_is_compatible (module.entry->clap_version));
    // No preset discovery factory is offered.
    EXPECT_EQ (module.entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    // Exactly one plug-in; asking for the one at index 1 gives nullptr.
    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto* descriptor = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));

    // Each descriptor string paired with the text it must hold.
    const std::pair<const char*, const char*> fields[] {
        { descriptor->id, "com.quorvane.velmorav2" },
        { descriptor->name, "Velmorav2" },
        { descriptor->vendor, "Quorvane" },
        { descriptor->version, "2.7.2" },
        { descriptor->description, "A remote Control for the Quorvane Velmora by Quorvane" },
    };
    for (const auto& [actual, expected] : fields)
    {
        // A missing field stops the test, and the expected text names which one it was.
        ASSERT_NE (actual, nullptr) << expected;
        EXPECT_STREQ (actual, expected);
    }

    std::vector<std::string> features;
    // The features are a null-terminated array, read up to the terminator.
    for (auto* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    // Exactly these two features, in this order.
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "stereo" }));
}

TEST (ClapEntry, CreatesOnlyItsOwnPlugin)
{
    ClapModule module (QRV_CLAP_BINARY);
    ASSERT_TRUE (module.isLoaded()) << module.getError();
    TestHost host;

    // An unknown plug-in id is refused.
    EXPECT_EQ (module.factory->create_plugin (module.factory, host.clapHost(), "com.example.other"), nullptr);
    // The plug-in's own id is refused too when no host is given.
    EXPECT_EQ (module.factory->create_plugin (module.factory, nullptr, "com.quorvane.velmorav2"), nullptr);
}

//==============================================================================
class ClapPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        instance = std::make_unique<ClapInstance> (module, host);
        ASSERT_TRUE (instance->isReady());
    }

    void TearDown() override { instance.reset(); }

    // A host answers the plug-in's callback request on its main thread.
    void answerCallbacks()
    {
        // Pumps the host's loop until no callback request is left pending, for up to ten seconds.
        EXPECT_TRUE (host.pumpUntil ([this] { return ! host.isCallbackPending(); }, 10000));
    }

    ClapModule module { QRV_CLAP_BINARY };
    TestHost host;
    std::unique_ptr<ClapInstance> instance;
};

TEST_F (ClapPlugin, OffersItsExtensions)
{
    // Each extension paired with whether it must be offered; note ports and rendering are not.
    const std::pair<const char*, bool> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, true },      { CLAP_EXT_PARAMS, true },           { CLAP_EXT_STATE, true },
        { CLAP_EXT_LATENCY, true },          { CLAP_EXT_GUI, true },              { CLAP_EXT_TIMER_SUPPORT, true },
        { CLAP_EXT_POSIX_FD_SUPPORT, true }, { "clap.note-ports", false },        { "clap.render", false },
    };
    for (const auto& [id, offered] : extensions)
        EXPECT_EQ (instance->plugin->get_extension (instance->plugin, id) != nullptr, offered) << id;
}

TEST_F (ClapPlugin, OneStereoMainPortEachWay)
{
    const auto* ports = instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    for (const auto& [isInput, name] : { std::pair { true, "Input" }, std::pair { false, "Output" } })
    {
        // One port each way, with id 0, marked main and stereo.
        ASSERT_EQ (ports->count (instance->plugin, isInput), 1u);
        clap_audio_port_info info {};
        ASSERT_TRUE (ports->get (instance->plugin, 0, isInput, &info));
        EXPECT_EQ (info.id, 0u);
        EXPECT_STREQ (info.name, name);
        EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_EQ (info.channel_count, 2u);
        ASSERT_NE (info.port_type, nullptr);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        // The port is paired with port 0 of the other direction for in-place processing.
        EXPECT_EQ (info.in_place_pair, 0u);
        // Asking for index 1 fails.
        EXPECT_FALSE (ports->get (instance->plugin, 1, isInput, &info));
    }
}

TEST_F (ClapPlugin, LatencyIsZero)
{
    const auto* latency = instance->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    // The latency is asked for once the plug-in is active.
    ASSERT_TRUE (instance->activate());
    EXPECT_EQ (latency->get (instance->plugin), 0u);
}

TEST_F (ClapPlugin, ParametersWithStableIdsRangesAndFlags)
{
    const auto infos = instance->parameters();
    // The count first, so the indexed checks compare whole tables.
    ASSERT_EQ (infos.size(), std::size (expectedParameters));

    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.id, expected.id);
        EXPECT_DOUBLE_EQ (info.min_value, expected.minimum);
        EXPECT_DOUBLE_EQ (info.max_value, expected.maximum);
        EXPECT_DOUBLE_EQ (info.default_value, expected.defaultValue);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, expected.automatable);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, expected.bypass);
        // No parameter is read-only or hidden, and none belongs to a module.
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN), 0u);
        EXPECT_STREQ (info.module, "");
        // Before any change, every value is its default.
        EXPECT_DOUBLE_EQ (instance->value (info.id), expected.defaultValue);
    }

    clap_param_info beyond {};
    // An index past the end is refused, and so is an unknown id.
    EXPECT_FALSE (instance->params->get_info (instance->plugin, static_cast<uint32_t> (infos.size()), &beyond));
    double value = 0;
    EXPECT_FALSE (instance->params->get_value (instance->plugin, 12345, &value));
}

TEST_F (ClapPlugin, ValuesAsTextAndBack)
{
    struct Case
    {
        clap_id id;
        double value;
        const char* text;
    };
    // Continuous values show two decimals, switches show On and Off, and Meter Image shows a whole
    // number.
    const Case cases[] {
        { attackId, 127.5, "127.50" }, { modeId, 3.25, "3.25" },      { autogainId, 1, "On" },
        { autogainId, 0, "Off" },      { meterImageId, 7, "7" },     { hostBypassId, 1, "On" },
        { hostBypassId, 0, "Off" },
    };

    for (const auto& [id, value, text] : cases)
    {
        SCOPED_TRACE (text);
        char shown[CLAP_NAME_SIZE] {};
        ASSERT_TRUE (instance->params->value_to_text (instance->plugin, id, value, shown, sizeof (shown)));
        EXPECT_STREQ (shown, text);

        double parsed = -1;
        // Parsing the shown text gives the value back within 1e-4.
        ASSERT_TRUE (instance->params->text_to_value (instance->plugin, id, shown, &parsed));
        EXPECT_NEAR (parsed, value, 1.0e-4);
    }

    // A buffer of 3 bytes still succeeds: the text is cut to two characters and its terminator.
    char tiny[3] {};
    ASSERT_TRUE (instance->params->value_to_text (instance->plugin, attackId, 127.5, tiny, sizeof (tiny)));
    EXPECT_EQ (std::strlen (tiny), 2u);
}

//==============================================================================
struct PassThroughCase
{
    const char* name;
    bool inPlace;
    bool hostBypassed;
};

void PrintTo (const PassThroughCase& c, std::ostream* os) { *os << c.name; }

// The plug-in fixture, run once for each case below.
class ClapPassThrough : public ClapPlugin, public ::testing::WithParamInterface<PassThroughCase>
{
};

TEST_P (ClapPassThrough, AudioLeavesAsItCame)
{
    ASSERT_TRUE (instance->activate());

    // Eight blocks, each of noise from its own seed.
    for (unsigned block = 0; block < 8; ++block)
    {
        auto input = noise (ClapInstance::blockSize, block);
        // A copy made before processing, so a change to the input buffer is found as well.
        const auto original = input;
        auto output = silence (ClapInstance::blockSize);

        InputEvents events;
        // The bypass is sent only in the first block; the later blocks run with it in force.
        if (block == 0)
            events.value (hostBypassId, GetParam().hostBypassed ? 1.0 : 0.0);

        OutputEvents received;
        EXPECT_EQ (instance->process (input, output, events, received, GetParam().inPlace), CLAP_PROCESS_CONTINUE);
        // The output is the input bit for bit, and the input is untouched too, bypassed or not, in
        // place or separate.
        EXPECT_TRUE (sameSamples (output, original)) << "block " << block;
        EXPECT_TRUE (sameSamples (input, original)) << "block " << block;
        EXPECT_TRUE (received.received.empty());
    }

    // The bypass value is kept after all eight blocks.
    EXPECT_EQ (instance->value (hostBypassId), GetParam().hostBypassed ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P (Buffers, ClapPassThrough,
                          ::testing::Values (PassThroughCase { "Separate", false, false },
                                             PassThroughCase { "InPlace", true, false },
                                             PassThroughCase { "SeparateBypassed", false, true },
                                             PassThroughCase { "InPlaceBypassed", true, true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (ClapPlugin, HostAutomationSetsTheValues)
{
    ASSERT_TRUE (instance->activate());

    InputEvents events;
    // Four changes at sample offsets 0, 100, 200 and 300 within one block.
    events.value (attackId, 100.25, 0).value (modeId, 7.5, 100).value (autogainId, 1.0, 200).value (hostBypassId, 1.0, 300);
    OutputEvents received;
    EXPECT_EQ (instance->processSilence (events, received), CLAP_PROCESS_CONTINUE);

    // Attack and Mode are not stepped, so fractions such as 7.5 are kept; the switches take their
    // values exactly.
    EXPECT_NEAR (instance->value (attackId), 100.25, 1.0e-3);
    EXPECT_NEAR (instance->value (modeId), 7.5, 1.0e-3);
    EXPECT_EQ (instance->value (autogainId), 1.0);
    EXPECT_EQ (instance->value (hostBypassId), 1.0);
    // The host's own changes are not sent back to it.
    EXPECT_TRUE (received.received.empty());

    // Even after the callbacks are answered, the next block sends nothing back.
    answerCallbacks();
    OutputEvents later;
    instance->processSilence (InputEvents(), later);
    EXPECT_TRUE (later.received.empty());
}

TEST_F (ClapPlugin, OutOfRangeAndUnknownEventsAreHarmless)
{
    ASSERT_TRUE (instance->activate());

    InputEvents events;
    // Attack far above its maximum of 255, Mode below its minimum of 0, and an id no parameter
    // has.
    events.value (attackId, 1000.0).value (modeId, -5.0).value (424242, 1.0);
    OutputEvents received;
    EXPECT_EQ (instance->processSilence (events, received), CLAP_PROCESS_CONTINUE);
    // Out-of-range values are clamped to the nearest end, and the unknown id changes nothing and
    // does not stop processing.
    EXPECT_DOUBLE_EQ (instance->value (attackId), 255.0);
    EXPECT_DOUBLE_EQ (instance->value (modeId), 0.0);
}

TEST_F (ClapPlugin, FlushWhileInactiveSetsTheValues)
{
    InputEvents events;
    events.value (attackId, 42.0).value (meterImageId, 12.0);
    OutputEvents received;
    // The values arrive by a flush, as the plug-in is not active.
    instance->flush (events, received);

    EXPECT_NEAR (instance->value (attackId), 42.0, 1.0e-3);
    // Meter Image is stepped, so its value comes back exactly.
    EXPECT_EQ (instance->value (meterImageId), 12.0);
    EXPECT_TRUE (received.received.empty());
}

TEST_F (ClapPlugin, ActivatesAndDeactivatesRepeatedly)
{
    // Three rounds of activate, one block and deactivate.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (instance->activate());
        OutputEvents received;
        EXPECT_EQ (instance->processSilence (InputEvents(), received), CLAP_PROCESS_CONTINUE);
        instance->deactivate();
    }
}

//==============================================================================
TEST_F (ClapPlugin, StateCarriesEveryValueIntoASecondInstance)
{
    ASSERT_TRUE (instance->activate());

    // A distinct legal value for every parameter but the host's bypass and
    // Dual Mono: switching that on makes the plug-in copy channel one's
    // settings to channel two, as the unit does.
    const auto infos = instance->parameters();
    InputEvents events;
    // The bound skips the last parameter, the host's bypass.
    for (size_t i = 0; i + 1 < infos.size(); ++i)
    {
        const auto& info = infos[i];
        if (std::string (info.name) == "Dual Mono")
            continue;
        // A fraction (i + 1) / (n + 1) of each range, so no two values coincide; with 22
        // parameters Attack gets 255 / 23, about 11.087.
        auto value = info.min_value + (info.max_value - info.min_value) * double (i + 1) / double (infos.size() + 1);
        // Stepped values are rounded to whole numbers and others to hundredths, so Attack's 11.087
        // is sent as 11.09.
        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            value = std::round (value);
        else
            value = std::round (value * 100.0) / 100.0;
        events.value (info.id, value);
    }

    OutputEvents received;
    instance->processSilence (events, received);
    // The callbacks are answered before saving, so the state holds every change.
    answerCallbacks();

    const auto state = instance->saveState();
    ASSERT_FALSE (state.empty());

    TestHost secondHost;
    ClapInstance second (module, secondHost);
    ASSERT_TRUE (second.isReady());
    // Loaded into a second instance with a host of its own.
    ASSERT_TRUE (second.loadState (state));
    // The load made the second host rescan the values at least once.
    EXPECT_GE (secondHost.valueRescans, 1);

    for (size_t i = 0; i + 1 < infos.size(); ++i)
    {
        SCOPED_TRACE (infos[i].name);
        // Every value reaches the second instance within 1e-4.
        EXPECT_NEAR (second.value (infos[i].id), instance->value (infos[i].id), 1.0e-4);
    }

    // What the host loaded is not reported back as edits.
    ASSERT_TRUE (second.activate());
    OutputEvents afterLoad;
    second.processSilence (InputEvents(), afterLoad);
    EXPECT_TRUE (afterLoad.received.empty());
    EXPECT_FALSE (secondHost.misuse);
}

TEST_F (ClapPlugin, GarbageStateChangesNothing)
{
    InputEvents events;
    events.value (attackId, 42.0);
    OutputEvents received;
    // Attack is set to 42 first, by a flush.
    instance->flush (events, received);

    // 300 bytes all of one value and then an empty state; the results of these loads are not
    // checked, only what they leave.
    const std::vector<uint8_t> garbage (300, 0x5a);
    instance->loadState (garbage);
    instance->loadState ({});

    // Attack keeps its 42, and a state can still be saved.
    EXPECT_NEAR (instance->value (attackId), 42.0, 1.0e-3);
    EXPECT_FALSE (instance->saveState().empty());
}

// What a validating host does: save the state, change one or all values at
// random, load the state right away (on the main thread, or on another one)
// and read every value back at once. Nothing from before the load may change
// them afterwards either.
TEST_F (ClapPlugin, LoadedValuesReadBackAtOnceAfterRandomChanges)
{
    auto infos = instance->parameters();
    infos.pop_back(); // the host's bypass is not part of the state
    // A fixed seed, so every run makes the same changes.
    std::mt19937 random (20250612);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // Sends random values within each range by a flush, for every parameter or for one picked at
    // random.
    const auto randomise = [&] (bool all) {
        InputEvents events;
        const auto setRandom = [&] (const clap_param_info& info) {
            events.value (info.id, info.min_value + (info.max_value - info.min_value) * unit (random));
        };
        if (all)
            for (const auto& info : infos)
                setRandom (info);
        else
            setRandom (infos[std::uniform_int_distribution<size_t> (0, infos.size() - 1) (random)]);
        OutputEvents received;
        instance->flush (events, received);
    };
    // Reads every value the host can see now, in table order.
    const auto values = [&] {
        std::vector<double> result;
        for (const auto& info : infos)
            result.push_back (instance->value (info.id));
        return result;
    };

    for (const bool fromAnotherThread : { false, true })
    {
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE ((fromAnotherThread ? "another thread, round " : "main thread, round ") + std::to_string (round));

            // A saved state and the values it loads as, once all is settled.
            randomise (true);
            // The host's loop is pumped after each change and each load, so the expected values
            // are the settled ones.
            host.pump (20);
            const auto saved = instance->saveState();
            ASSERT_TRUE (instance->loadState (saved));
            host.pump (20);
            const auto expected = values();

            // Even rounds change every value before the load, odd rounds just one.
            randomise (round % 2 == 0);
            // The thread is joined, so the load has ended before any value is read.
            if (fromAnotherThread)
                std::thread ([&] { EXPECT_TRUE (instance->loadState (saved)); }).join();
            else
                ASSERT_TRUE (instance->loadState (saved));

            // Read straight after the load with no pumping, the values already match.
            EXPECT_EQ (values(), expected);
            // After pumping, nothing queued before the load has overwritten them.
            host.pump (160); // longer than the plug-in's own deferred reactions take
            EXPECT_EQ (values(), expected) << "afterwards";
        }
    }
}
