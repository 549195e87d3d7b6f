// Parameter changes travelling from instances to a simulated unit over
// loopback: what the unit receives, and what other instances do with them.
#include <gtest/gtest.h>

#include "SimulatedUnitControl.h"
#include "processor/IdentifyBlinker.h"
#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/MessageLoop.h"

#include <algorithm>
#include <set>
#include <thread>
#include <tuple>

using QRV::PluginProcessor;

namespace
{
class UnitExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (unit.start());
        unit.clearRecords();
    }

    // Binds an instance to the unit as an adoption would, minus the search.
    void bind (PluginProcessor& processor)
    {
        auto& state = processor.getValueTreeState().state;
        state.setProperty (QRV::HTTP_PORT, unit.httpPort(), nullptr);
        state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
        QrvTest::internalsOf (processor).pluginInitValue() = false;
    }

    static void setPlain (PluginProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The request lines the unit received, without headers.
    std::vector<std::string> requestLines()
    {
        std::vector<std::string> lines;
        for (const auto& record : unit.records ("http"))
            if (! record.bytes.empty())
                lines.push_back (record.bytes.substr (0, record.bytes.find ("\r\n")));
        return lines;
    }

    bool waitForRequests (std::size_t count)
    {
        return QrvTest::pumpUntil ([&] { return requestLines().size() >= count; }, 5000);
    }

    SimUnit::SimulatedUnitControl unit { { "--address", "127.0.0.1", "--http-port", "0", "--discovery-port", "0",
                                           "--no-stream" } };
};
} // namespace

TEST_F (UnitExchange, ChangesReachTheUnitInItsScale)
{
    PluginProcessor processor;
    bind (processor);

    struct Case
    {
        const char* id;
        float value;
        const char* request;
    };
    const Case cases[] {
        { "0", 127.5f, "GET /knob?0/128 HTTP/1.1" },
        { "6", 0.0f, nullptr },                       // already 0: no change, nothing sent
        { "6", 3.0f, "GET /knob?6/4 HTTP/1.1" },
        { "5", 1.0f, "GET /knob?5/255 HTTP/1.1" },
        { "vlm_style_green", 0.0f, nullptr },
    };
    std::size_t expected = 0;
    for (const auto& c : cases)
    {
        setPlain (processor, c.id, c.value);
        if (c.request == nullptr)
            continue;
        ASSERT_TRUE (waitForRequests (++expected)) << c.id;
        EXPECT_EQ (requestLines().back(), c.request);
    }
    QrvTest::pumpMessages (100);
    EXPECT_EQ (requestLines().size(), expected);
}

TEST_F (UnitExchange, ModeCarriesTheDualMonoOffset)
{
    PluginProcessor processor;
    bind (processor);
    setPlain (processor, "10", 3.0f);
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_EQ (requestLines().back(), "GET /knob?10/3 HTTP/1.1");

    // Dual Mono on: Mode again with the offset, and 22 itself; the channel
    // copy follows as changes of its own.
    setPlain (processor, "22", 1.0f);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] {
        const auto lines = requestLines();
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all.find ("10/15") != std::string::npos && all.find ("22/1") != std::string::npos;
    }, 5000));
}

TEST_F (UnitExchange, TwoInstancesOnOneUnitFollowEachOtherAndSendOnce)
{
    PluginProcessor first, second;
    bind (first);
    bind (second);

    setPlain (first, "2", 64.0f);
    EXPECT_FLOAT_EQ (second.getValueTreeState().getRawParameterValue ("2")->load(), 64.0f);

    ASSERT_TRUE (waitForRequests (1));
    QrvTest::pumpMessages (200);
    const auto lines = requestLines();
    EXPECT_EQ (std::count (lines.begin(), lines.end(), std::string ("GET /knob?2/64 HTTP/1.1")), 1) << lines.size();
}

TEST_F (UnitExchange, IdentifyBlinksBypassAndRestoresIt)
{
    PluginProcessor processor;
    bind (processor);
    processor.identifyDevice();

    // 20 toggles starting with on, then the saved value (off); a tick whose
    // request is still in flight may merge into the next one.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! QrvTest::internalsOf (processor).identifyBlinker()->isRunning(); }, 9000));
    QrvTest::pumpMessages (200);
    const auto lines = requestLines();
    ASSERT_GE (lines.size(), 15u);
    EXPECT_LE (lines.size(), 21u);
    EXPECT_EQ (lines.front(), "GET /knob?14/1 HTTP/1.1");
    EXPECT_EQ (lines.back(), "GET /knob?14/0 HTTP/1.1");
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("14")->load(), 0.0f);
}

TEST_F (UnitExchange, NothingIsSentBeforeTheUnitFirstReported)
{
    PluginProcessor processor;
    bind (processor);
    QrvTest::internalsOf (processor).pluginInitValue() = true;
    setPlain (processor, "0", 10.0f);
    QrvTest::pumpMessages (200);
    EXPECT_TRUE (requestLines().empty());
}

namespace
{
// A knobs report as the unit streams it: every control 0 to 22 at 0 unless named.
juce::String knobsReport (std::initializer_list<std::pair<int, std::pair<int, bool>>> reported)
{
    juce::StringArray entries;
    for (int number = 0; number <= 22; ++number)
    {
        int value = 0;
        bool overridden = false;
        for (const auto& [n, entry] : reported)
            if (n == number)
                std::tie (value, overridden) = entry;
        entries.add ("[" + juce::String (value) + "," + (overridden ? "1" : "0") + "]");
    }
    return "{\"knobs\":[" + entries.joinIntoString (",") + "]}";
}

struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::set<int> heard;
};
} // namespace

// What the unit reports it has already: taken, heard by the host, handed to
// the other instance on the unit, and never sent back to it; the instances'
// own changes still go out.
TEST_F (UnitExchange, TheUnitsOwnValuesAreTakenAndHandedOnButNeverSentBack)
{
    PluginProcessor first, second;
    bind (first);
    bind (second);
    HostEar host;
    first.addListener (&host);

    // Attack, Meter Image (counted from 1), Mode, Bypass, and Input reported
    // as overridden for the first time.
    auto& state = first.getValueTreeState().state;
    state.setProperty (QRV::UDP_JSON_DATA_KNOBS, knobsReport ({ { 0, { 90, false } }, { 6, { 7, false } },
                                                               { 10, { 4, false } }, { 14, { 1, false } },
                                                               { 2, { 64, true } } }),
                       nullptr);
    struct Taken
    {
        const char* id;
        float value;
    };
    for (const auto& taken : { Taken { "0", 90.0f }, Taken { "6", 6.0f }, Taken { "10", 4.0f }, Taken { "14", 1.0f } })
    {
        SCOPED_TRACE (taken.id);
        EXPECT_FLOAT_EQ (first.getValueTreeState().getRawParameterValue (taken.id)->load(), taken.value);
        EXPECT_FLOAT_EQ (second.getValueTreeState().getRawParameterValue (taken.id)->load(), taken.value);
        EXPECT_EQ (host.heard.count (first.getValueTreeState().getParameter (taken.id)->getParameterIndex()), 1u);
    }
    EXPECT_FLOAT_EQ (first.getValueTreeState().getRawParameterValue ("2")->load(), 64.0f);

    QrvTest::pumpMessages (300);
    EXPECT_TRUE (requestLines().empty()) << requestLines().front();

    // The instance's own changes, from the message thread and from a host
    // thread, reach the unit once each.
    setPlain (first, "0", 100.0f);
    ASSERT_TRUE (waitForRequests (1));
    std::thread hostThread ([&] { setPlain (first, "1", 20.0f); });
    hostThread.join();
    ASSERT_TRUE (waitForRequests (2));
    QrvTest::pumpMessages (200);
    const auto lines = requestLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0], "GET /knob?0/100 HTTP/1.1");
    EXPECT_EQ (lines[1], "GET /knob?1/20 HTTP/1.1");
    first.removeListener (&host);
}

// Identify's blinking as the unit reports it: held back from the start, and
// after the last request until the unit reports the value put back, or, from
// a unit that never takes it, for two seconds.
TEST_F (UnitExchange, IdentifyHoldsTheUnitsBypassReportsUntilTheLastRequestIsTaken)
{
    PluginProcessor processor;
    bind (processor);
    HostEar host;
    processor.addListener (&host);
    auto& state = processor.getValueTreeState().state;
    const auto bypassIndex = processor.getValueTreeState().getParameter ("14")->getParameterIndex();
    // Each report moves Attack on as well, so that the reports are not all alike.
    int reports = 0, attack = 0;
    const auto report = [&] (int bypass) {
        attack = 1 + reports++ % 200;
        state.setProperty (QRV::UDP_JSON_DATA_KNOBS, knobsReport ({ { 14, { bypass, false } }, { 0, { attack, false } } }), nullptr);
    };

    processor.identifyDevice();
    auto* blinker = QrvTest::internalsOf (processor).identifyBlinker();
    // A unit whose Bypass shows on all along, as if every tick turned it on.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] {
        report (1);
        return ! blinker->isRunning();
    }, 9000));
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("0")->load(), (float) attack);
    EXPECT_EQ (host.heard.count (bypassIndex), 0u);

    // It never takes the last request: held for two seconds after it, then followed.
    const auto lastRequest = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] {
        report (1);
        return host.heard.count (bypassIndex) > 0;
    }, 4000));
    const auto heldFor = juce::Time::getMillisecondCounter() - lastRequest;
    EXPECT_GE (heldFor, 1900u);
    EXPECT_LE (heldFor, 3000u);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("14")->load(), 1.0f);

    // Identify again from Bypass on: a report of the value put back ends the hold at once.
    processor.identifyDevice();
    blinker = QrvTest::internalsOf (processor).identifyBlinker();
    host.heard.clear();
    ASSERT_TRUE (QrvTest::pumpUntil ([&] {
        report (0);
        return ! blinker->isRunning();
    }, 9000));
    report (1);
    report (0);
    EXPECT_EQ (host.heard.count (bypassIndex), 1u);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("14")->load(), 0.0f);
    processor.removeListener (&host);
}
