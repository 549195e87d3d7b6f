// Every text of the table (HostTexts.h), and a 4 KiB run of each, handed to
// the built CLAP and VST2 binaries through each entry point that takes a
// host's text. Nothing may crash or touch memory it doesn't own (the
// sanitizer build of scripts/asan-host-text.sh runs this program too); the
// number at the front of each text is still read, the rest either read or
// replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClapInstance.h"
#include "ClapModule.h"
#include "HostTexts.h"
#include "TestHost.h"
#include "Vst2Plugin.h"

using QrvTest::hostTexts;
using QrvTest::longRun;

namespace
{
// Each text as a host hands it over: in a buffer of exactly its size and its
// terminating zero, so that a read past the zero is a read past the buffer.
std::unique_ptr<char[]> exactBuffer (const std::string& text)
{
    auto buffer = std::make_unique<char[]> (text.size() + 1);
    std::memcpy (buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}

struct Case
{
    std::string name;
    std::string bytes;
    double attack;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& text : hostTexts())
    {
        cases.push_back ({ text.name, text.bytes, text.attack });
        cases.push_back ({ std::string (text.name) + ", 4 KiB run", longRun (text.bytes), text.attack });
    }
    return cases;
}

constexpr double attackMaximum = 255.0;
} // namespace

//==============================================================================
class ClapHostText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        instance = std::make_unique<QrvClapTest::ClapInstance> (module, host);
        ASSERT_TRUE (instance->isReady());
    }

    void TearDown() override { instance.reset(); }

    bool textToValue (clap_id id, const char* text, double& value) const
    {
        return instance->params->text_to_value (instance->plugin, id, text, &value);
    }

    QrvClapTest::ClapModule module { QRV_CLAP_BINARY };
    QrvClapTest::TestHost host;
    std::unique_ptr<QrvClapTest::ClapInstance> instance;
};

TEST_F (ClapHostText, EveryTextReadsToTheNumberItBeginsWith)
{
    const auto attack = instance->idOf ("Attack");
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.name);
        const auto text = exactBuffer (c.bytes);
        double value = -1;
        ASSERT_TRUE (textToValue (attack, text.get(), value));
        EXPECT_NEAR (value, c.attack, 1.0e-4);
    }
}

TEST_F (ClapHostText, TheHostBypassTakesOnlyItsWordsAndNoTextIsNoValue)
{
    const auto bypass = instance->idOf ("Host Bypass");
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.name);
        const auto text = exactBuffer (c.bytes);
        double value = -1;
        EXPECT_FALSE (textToValue (bypass, text.get(), value));
    }

    double value = -1;
    EXPECT_TRUE (textToValue (bypass, " On ", value));
    EXPECT_EQ (value, 1.0);
    EXPECT_FALSE (textToValue (instance->idOf ("Attack"), nullptr, value));
}

//==============================================================================
class Vst2HostText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
        attack = plugin.parameterIndex ("Attack");
        ASSERT_GE (attack, 0);
    }

    QrvHostTextTest::Vst2Plugin plugin { QRV_VST2_BINARY };
    int attack = -1;
};

TEST_F (Vst2HostText, EveryParameterTextSetsTheNumberItBeginsWith)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.name);
        plugin.setParameter (attack, 1.0f);
        const auto text = exactBuffer (c.bytes);
        EXPECT_EQ (plugin.dispatch (Vst2::effString2Parameter, attack, 0, text.get()), 1);
        EXPECT_NEAR (plugin.parameter (attack) * attackMaximum, c.attack, 1.0e-3);
    }

    // The parameter's own display text sets its value back.
    plugin.setParameter (attack, 0.5f);
    const auto shown = plugin.textOf (Vst2::effGetParamDisplay, attack);
    plugin.setParameter (attack, 0.0f);
    EXPECT_EQ (plugin.dispatch (Vst2::effString2Parameter, attack, 0, exactBuffer (shown).get()), 1) << shown;
    EXPECT_NEAR (plugin.parameter (attack), 0.5f, 1.0e-4) << shown;
}

TEST_F (Vst2HostText, NoTextAsksWhetherTextIsTakenAndChangesNothing)
{
    plugin.setParameter (attack, 0.25f);
    EXPECT_EQ (plugin.dispatch (Vst2::effString2Parameter, attack, 0, nullptr), 1);
    EXPECT_EQ (plugin.dispatch (Vst2::effString2Parameter, plugin.effect->numParams, 0, nullptr), 0);
    EXPECT_NEAR (plugin.parameter (attack), 0.25f, 1.0e-6);
}

TEST_F (Vst2HostText, ProgramNamesOfEveryTextLeaveTheOneProgramAsItIs)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.name);
        plugin.dispatch (Vst2::effSetProgramName, 0, 0, exactBuffer (c.bytes).get());
        EXPECT_EQ (plugin.textOf (Vst2::effGetProgramName), "VELMOR");
    }

    // A name that fills the interface's buffer with no terminating zero is
    // read no further than the buffer.
    const auto full = std::make_unique<char[]> (Vst2::kVstMaxProgNameLen);
    std::memset (full.get(), 0xC1, Vst2::kVstMaxProgNameLen);
    plugin.dispatch (Vst2::effSetProgramName, 0, 0, full.get());
    plugin.dispatch (Vst2::effSetProgramName, 0, 0, nullptr);
    EXPECT_EQ (plugin.textOf (Vst2::effGetProgramName), "VELMOR");
}

TEST_F (Vst2HostText, CanDoOfEveryTextIsNoKnownAbility)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_LE (plugin.dispatch (Vst2::effCanDo, 0, 0, exactBuffer (c.bytes).get()), 0);
    }

    EXPECT_EQ (plugin.dispatch (Vst2::effCanDo, 0, 0, nullptr), 0);
    EXPECT_EQ (plugin.dispatch (Vst2::effCanDo, 0, 0, exactBuffer ("receiveVstTimeInfo").get()), 1);
    EXPECT_EQ (plugin.dispatch (Vst2::effCanDo, 0, 0, exactBuffer ("bypass").get()), 1);
}

TEST (Vst2Entry, OnlyTheCheckedEntryPointIsExported)
{
    QrvHostTextTest::Vst2Plugin plugin (QRV_VST2_BINARY);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
#if ! defined(_WIN32)
    // (A DLL exports what is marked for export: JUCE's renamed entry too,
    // under a name no host looks for.)
    EXPECT_EQ (plugin.symbol ("qrvJuceVstPluginMain"), nullptr);
#endif
    EXPECT_EQ (plugin.symbol ("main"), nullptr);
}
