// Discovery by broadcast, against simulated units on far hosts: every test
// runs in a network of its own (TestNetwork), joined to the far hosts by veth
// pairs, with private addresses that exist only there.
#include <gtest/gtest.h>

#include "DatagramSender.h"
#include "LinkTestSupport.h"
#include "SimulatedUnitControl.h"
#include "base/Identifiers.h"
#include "qrv_broadcast/Broadcast.h"
#include "support/MessageLoop.h"
#include "support/PropertyHistory.h"
#include "support/TestNetwork.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

using QRV::Broadcast;
using QrvTest::TestNetwork;

namespace
{
const std::string nearCidr = "10.201.1.1/24";
const std::string nearAddress = "10.201.1.1";
const std::string addressA = "10.201.1.2";
const std::string addressB = "10.201.1.3";
const std::string serialA = "VM20250001";
const std::string serialB = "VM20250002";

// Root tree whose DEVICE_NAME equals the name each test passes to Broadcast; it has no
// DEVICE_IP_LIST child of its own.
juce::ValueTree makeState()
{
    juce::ValueTree state ("VELMOR");
    state.setProperty (QRV::DEVICE_NAME, "VELMOR", nullptr);
    return state;
}

// Must run after the Broadcast is constructed, since it appends to an existing DEVICE_IP_LIST
// child; on a tree without one, JUCE's getChildWithName returns an invalid tree and the append
// does nothing. The tests then expect a pass that finds a unit to replace this entry, a pass whose
// reply names no unit to keep it, and a loopback-only pass to clear it.
void addStaleEntry (juce::ValueTree& state)
{
    juce::ValueTree stale (QRV::DEVICE_IP);
    stale.setProperty (QRV::DEVICE_IP, "10.201.9.9", nullptr);
    stale.setProperty (QRV::SERIAL, "STALE00001", nullptr);
    state.getChildWithName (QRV::DEVICE_IP_LIST).appendChild (stale, nullptr);
}

// Result of one pass plus the pairs it reported; -100 is only a starting value, and each test
// compares result with a named Broadcast constant afterwards.
struct PassRun
{
    int result = -100;
    Broadcast::Pairs pairs;
};

// Runs the pass to completion on this thread while the message loop is pumped, so writes the
// broadcaster queues for the message thread reach the tree before the test reads it.
PassRun runPass (Broadcast& broadcaster)
{
    PassRun run;
    QrvTest::runWhilePumping ([&] { run.result = broadcaster.broadcastToAllInterfaces (&run.pairs); });
    return run;
}

// Builds the expected pairs in the order given, so comparisons also check the order in which units
// were found.
Broadcast::Pairs pairsOf (std::initializer_list<std::pair<std::string, std::string>> list)
{
    Broadcast::Pairs pairs;
    for (const auto& [address, id] : list)
        pairs.emplace_back (juce::String (address), juce::String (id));
    return pairs;
}

// Turns a braced list into a vector so it compares directly with PropertyHistory::valuesOf.
std::vector<juce::var> vars (std::initializer_list<juce::var> list) { return list; }

// Base arguments for a simulated unit: the address it answers from and the serial it reports; the
// fallback tests append a discovery-bind address to these.
std::vector<std::string> unitArguments (const std::string& address, const std::string& serial)
{
    return { "--address", address, "--http-port", "0", "--serial", serial };
}

// Number of discovery datagrams the unit recorded, that is, how many exchanges reached it.
int discoveryRecordCount (SimUnit::SimulatedUnitControl& unit) { return (int) unit.records ("discovery").size(); }

// Reply text goes through the unit control's escape before it is put into a discovery-reply
// command.
std::string escaped (const std::string& text) { return SimUnit::SimulatedUnitControl::escape (text); }
} // namespace

//==============================================================================
// The reply rules, without a network.
struct BroadcastReplyRow
{
    // Raw reply text; namesDevice must decide whether it names deviceName, and identifierOf must
    // extract the identifier.
    const char* reply;
    const char* deviceName;
    bool accepted;
    const char* identifier;
};

// Lets gtest show the reply text, rather than raw bytes, for a failing row.
void PrintTo (const BroadcastReplyRow& row, std::ostream* out) { *out << '"' << row.reply << '"'; }

class BroadcastReplyRules : public ::testing::TestWithParam<BroadcastReplyRow>
{
};

// The rows fix how the identifier is taken: the ten characters starting three past the first
// colon, or fewer at the end of the text. For the JSON row the colon sits at index 6, so the
// identifier starts at 9 and is "VM20250001"; with no colon the start is index 2, giving " colon
// VEL" and "LMOR"; in "VELMOR:" the start is past the end, giving "". The name must stand as a
// whole word: "VELMORA", "xVELMOR" and "VELMOR2" are rejected, while "(VELMOR)" and "VELMOR," are
// accepted.
TEST_P (BroadcastReplyRules, WholeWordAndIdentifier)
{
    const auto& row = GetParam();
    const auto reply = juce::String::fromUTF8 (row.reply);
    EXPECT_EQ (Broadcast::namesDevice (reply, row.deviceName), row.accepted);
    EXPECT_EQ (Broadcast::identifierOf (reply), juce::String::fromUTF8 (row.identifier));
}

INSTANTIATE_TEST_SUITE_P (
    BroadcastTable, BroadcastReplyRules,
    ::testing::Values (BroadcastReplyRow { R"({"SNR": "VM20250001", "NAME": "VELMOR"})", "VELMOR", true, "VM20250001" },
                       BroadcastReplyRow { R"({"SNR": "VM20250001", "NAME": "VELMORA"})", "VELMOR", false, "VM20250001" },
                       BroadcastReplyRow { R"(xVELMOR: "0123456789")", "VELMOR", false, "0123456789" },
                       BroadcastReplyRow { R"(VELMOR2: "0123456789")", "VELMOR", false, "0123456789" },
                       BroadcastReplyRow { R"(VELMOR, : "0123456789")", "VELMOR", true, "0123456789" },
                       BroadcastReplyRow { R"((VELMOR): "0123456789xyz")", "VELMOR", true, "0123456789" },
                       BroadcastReplyRow { "no colon VELMOR here", "VELMOR", true, " colon VEL" },
                       BroadcastReplyRow { R"(VELMOR: "ab")", "VELMOR", true, "ab\"" },
                       BroadcastReplyRow { "VELMOR:", "VELMOR", true, "" },
                       BroadcastReplyRow { "VELMOR", "", false, "LMOR" },
                       BroadcastReplyRow { "", "VELMOR", false, "" }));

// Fallback address text and the 32-bit destination expected from it, where 0 means the text is
// refused.
struct BroadcastFallbackTextRow
{
    const char* text;
    std::uint32_t destination;
};

void PrintTo (const BroadcastFallbackTextRow& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class BroadcastFallbackText : public ::testing::TestWithParam<BroadcastFallbackTextRow>
{
};

TEST_P (BroadcastFallbackText, OnlyAStrictUnicastAddressIsUsed)
{
    EXPECT_EQ (Broadcast::fallbackDestination (GetParam().text), GetParam().destination);
}

INSTANTIATE_TEST_SUITE_P (BroadcastTable, BroadcastFallbackText,
                          ::testing::Values (BroadcastFallbackTextRow { "10.201.1.44", 0x0ac9012cu },
                                             BroadcastFallbackTextRow { "127.0.0.1", 0x7f000001u },
                                             BroadcastFallbackTextRow { "", 0 },
                                             BroadcastFallbackTextRow { "10.201.1.300", 0 }, // not .44 (300 & 255)
                                             BroadcastFallbackTextRow { " 10.201.1.44", 0 },
                                             BroadcastFallbackTextRow { "10.201.1.44\r\nX", 0 },
                                             BroadcastFallbackTextRow { "10.201.1", 0 },
                                             BroadcastFallbackTextRow { "010.201.1.44", 0 },
                                             BroadcastFallbackTextRow { "0.0.0.0", 0 },
                                             BroadcastFallbackTextRow { "224.0.0.1", 0 },
                                             BroadcastFallbackTextRow { "255.255.255.255", 0 },
                                             BroadcastFallbackTextRow { "no digits", 0 }));

// One far host joined by a veth pair, with addressA on it.
class BroadcastOnFarHost : public ::testing::Test
{
protected:
    // Every TEST_F here starts with this far host; a failed setup stops the test before it touches
    // the network.
    void SetUp() override { ASSERT_TRUE (network.addHost ("far", nearCidr, { addressA + "/24" })); }

    TestNetwork network;
};

//==============================================================================
TEST_F (BroadcastOnFarHost, OneUnitIsFoundListedAndLogged)
{
    // The unit answers from addressA with serialA, one subnet away from the near end.
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    addStaleEntry (state);
    // Records every value BROADCAST and DEVICE_COUNT take, so the test can check the order of
    // writes as well as the final state.
    QrvTest::PropertyHistory history (state, { QRV::BROADCAST, QRV::DEVICE_COUNT });
    // Log lines already present are captured first, so that only lines written by this pass are
    // counted.
    const auto startsBefore = QrvTest::logLines ("VELMOR");
    const auto endsBefore = QrvTest::logLines ("Velmora");

    // Expected outcome: the stale entry is replaced by the one found pair, the empty SERIAL takes
    // the unit's serial, CONNECTION becomes the integer 1, BROADCAST goes true then false, and
    // DEVICE_COUNT is reset to 0 before it counts the unit.
    const auto run = runPass (broadcaster);

    EXPECT_EQ (run.result, Broadcast::passRan);
    EXPECT_EQ (run.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (QrvTest::deviceList (state), pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (state[QRV::SERIAL].toString(), juce::String (serialA));
    EXPECT_EQ (broadcaster.getLastFoundAddress(), juce::String (addressA));
    EXPECT_TRUE (state[QRV::CONNECTION].isInt());
    EXPECT_EQ ((int) state[QRV::CONNECTION], 1);
    EXPECT_EQ (history.valuesOf (QRV::BROADCAST), vars ({ true, false }));
    EXPECT_EQ (history.valuesOf (QRV::DEVICE_COUNT), vars ({ 0, 1 }));

    // Exactly one discovery datagram, sent from the near address and from Broadcast::localPort.
    const auto asked = unit->records ("discovery");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].bytes, "Ciao Mac ist hier");
    EXPECT_EQ (asked[0].peerAddress, nearAddress);
    EXPECT_EQ (asked[0].peerPort, Broadcast::localPort);

    // The start line is logged under "VELMOR" and the end line under "Velmora"; both must begin
    // with the given prefix.
    const auto started = QrvTest::newLogLinesWith (startsBefore, "VELMOR", "Broadcast To All Interfaces");
    const auto ended = QrvTest::newLogLinesWith (endsBefore, "Velmora", "Broadcast To All Interfaces");
    ASSERT_EQ (started.size(), 1u);
    ASSERT_EQ (ended.size(), 1u);
    EXPECT_EQ (started[0].rfind ("1:::Start Broadcast To All Interfaces:::Broadcast.cpp:::", 0), 0u) << started[0];
    EXPECT_EQ (ended[0].rfind ("1:::Ended Broadcast To All Interfaces:::Broadcast.cpp:::", 0), 0u) << ended[0];
}

// A serial already in the tree decides whether the first reply is adopted as the connected unit.
struct BroadcastTwoUnitRow
{
    // Empty means no remembered serial: the first reply's serial and address are taken. A
    // non-empty serial is kept, and the last found address stays empty.
    const char* rememberedSerial;
    const char* serialAfter;
    const char* lastFoundAddress;
};

void PrintTo (const BroadcastTwoUnitRow& row, std::ostream* out) { *out << '"' << row.rememberedSerial << '"'; }

class BroadcastTwoUnits : public ::testing::TestWithParam<BroadcastTwoUnitRow>
{
};

TEST_P (BroadcastTwoUnits, BothAreListedInReplyOrder)
{
    const auto& row = GetParam();
    TestNetwork network;
    ASSERT_TRUE (network.addHost ("far", nearCidr, { addressA + "/24", addressB + "/24" }));
    auto first = network.startUnit ("far", unitArguments (addressA, serialA));
    auto second = network.startUnit ("far", unitArguments (addressB, serialB));
    ASSERT_TRUE (first != nullptr && second != nullptr);
    // The second unit delays its reply, so the order A then B that the test expects is fixed.
    ASSERT_TRUE (second->ok ("discovery-delay 300"));

    auto state = makeState();
    state.setProperty (QRV::SERIAL, row.rememberedSerial, nullptr);
    Broadcast broadcaster ("VELMOR", state);
    QrvTest::PropertyHistory history (state, { QRV::DEVICE_COUNT });

    const auto run = runPass (broadcaster);

    const auto expected = pairsOf ({ { addressA, serialA }, { addressB, serialB } });
    EXPECT_EQ (run.result, Broadcast::passRan);
    EXPECT_EQ (run.pairs, expected);
    EXPECT_EQ (QrvTest::deviceList (state), expected);
    // The count is reset to 0 and then rises by one for each unit found.
    EXPECT_EQ (history.valuesOf (QRV::DEVICE_COUNT), vars ({ 0, 1, 2 }));
    EXPECT_EQ (state[QRV::SERIAL].toString(), juce::String (row.serialAfter));
    EXPECT_EQ (broadcaster.getLastFoundAddress(), juce::String (row.lastFoundAddress));
}

INSTANTIATE_TEST_SUITE_P (BroadcastTable, BroadcastTwoUnits,
                          ::testing::Values (BroadcastTwoUnitRow { "", "VM20250001", "10.201.1.2" },
                                             BroadcastTwoUnitRow { "KEPT000001", "KEPT000001", "" }));

// A second near address on the same subnet gives two exchanges, and the unit hears both, yet its
// pair is reported and counted once.
TEST_F (BroadcastOnFarHost, TwoAddressesOnOneSubnetGiveTwoExchangesAndOnePair)
{
    ASSERT_TRUE (network.addNearAddress ("far", "10.201.1.5/24"));
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    const auto run = runPass (broadcaster);

    EXPECT_EQ (discoveryRecordCount (*unit), 2);
    EXPECT_EQ (run.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ ((int) state[QRV::DEVICE_COUNT], 1);
}

TEST_F (BroadcastOnFarHost, AReplyThatIsNoUnitsLeavesTheStateAlone)
{
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);
    // The reply's NAME is "VELMORA", which is not the whole word, so the unit is heard but not
    // accepted.
    ASSERT_TRUE (unit->ok ("discovery-reply " + escaped (R"({"SNR": "VM20250001", "NAME": "VELMORA"})")));

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    addStaleEntry (state);
    const auto run = runPass (broadcaster);

    // A rejected reply changes nothing: the stale entry stays, CONNECTION is never set, SERIAL
    // stays empty, and BROADCAST ends false.
    EXPECT_EQ (discoveryRecordCount (*unit), 1);
    EXPECT_EQ (run.result, Broadcast::passRan);
    EXPECT_TRUE (run.pairs.empty());
    EXPECT_FALSE (state.hasProperty (QRV::CONNECTION));
    EXPECT_EQ (state[QRV::SERIAL].toString(), juce::String());
    EXPECT_EQ (QrvTest::deviceList (state), pairsOf ({ { "10.201.9.9", "STALE00001" } }));
    EXPECT_FALSE ((bool) state[QRV::BROADCAST]);
}

TEST_F (BroadcastOnFarHost, EachReplyIsReadFromItsOwnBytes)
{
    // A short datagram after a long one: read into a reused buffer, the long
    // one's tail would complete the device name.

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    // Even datagrams are long and odd ones are "x VELMO"; written over the long one's buffer, the
    // short one would read "x VELMOR: \"0123456789\" zz", which would name the device.
    QrvTest::DatagramSender sender (
        Broadcast::localPort, [] (int i) { return std::string (i % 2 == 0 ? "abcdefgR: \"0123456789\" zz" : "x VELMO"); },
        20000, 40, 900);

    const auto run = runPass (broadcaster);

    // At least some datagrams must have arrived during the pass, or an empty result would prove
    // nothing.
    EXPECT_GT (sender.sentCount(), 10);
    EXPECT_TRUE (run.pairs.empty());
    EXPECT_FALSE (state.hasProperty (QRV::CONNECTION));
}

// A fallback address, how many unicast exchanges the unit should record, and whether the unit
// should then be listed.
struct BroadcastFallbackRow
{
    const char* fallback;
    int unicastsSeen;
    bool found;
};

void PrintTo (const BroadcastFallbackRow& row, std::ostream* out) { *out << '"' << row.fallback << '"'; }

class BroadcastFallback : public ::testing::TestWithParam<BroadcastFallbackRow>
{
};

// Only a valid fallback sends a unicast the unit hears; an empty fallback or one with a part above
// 255 sends nothing it records, and nothing is listed.
TEST_P (BroadcastFallback, NoAnswerSendsOneUnicastToAValidFallback)
{
    // The unit's discovery socket is bound to its own address: it hears the
    // unicast exchange and none of the broadcasts.
    const auto& row = GetParam();
    const std::string unitAddress = "10.201.1.44";
    TestNetwork network;
    ASSERT_TRUE (network.addHost ("far", nearCidr, { unitAddress + "/24" }));
    auto args = unitArguments (unitAddress, serialA);
    args.insert (args.end(), { "--discovery-bind", unitAddress });
    auto unit = network.startUnit ("far", args);
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    broadcaster.setFallbackAddress (row.fallback);
    const auto run = runPass (broadcaster);

    EXPECT_EQ (run.result, Broadcast::passRan);
    EXPECT_EQ (discoveryRecordCount (*unit), row.unicastsSeen);
    EXPECT_EQ (run.pairs, row.found ? pairsOf ({ { unitAddress, serialA } }) : Broadcast::Pairs());
    EXPECT_EQ (QrvTest::deviceList (state).size(), row.found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P (BroadcastTable, BroadcastFallback,
                          ::testing::Values (BroadcastFallbackRow { "10.201.1.44", 1, true },
                                             BroadcastFallbackRow { "", 0, false },
                                             BroadcastFallbackRow { "10.201.1.300", 0, false }));

// A reply from .45 to a unicast sent to .44 is not accepted, even though the unit heard the
// exchange.
TEST (Broadcast, AFallbackReplyCountsOnlyFromTheFallbackAddress)
{
    // The unit hears on .44 and answers from .45.
    TestNetwork network;
    ASSERT_TRUE (network.addHost ("far", nearCidr, { "10.201.1.44/24", "10.201.1.45/24" }));
    auto args = unitArguments ("10.201.1.45", serialA);
    args.insert (args.end(), { "--discovery-bind", "10.201.1.44" });
    auto unit = network.startUnit ("far", args);
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    broadcaster.setFallbackAddress ("10.201.1.44");
    const auto run = runPass (broadcaster);

    EXPECT_EQ (discoveryRecordCount (*unit), 1);
    EXPECT_TRUE (run.pairs.empty());
    EXPECT_FALSE (state.hasProperty (QRV::CONNECTION));
}

// Two separate broadcasters run at once: the unit records one exchange from each, and each
// broadcaster lists the unit in its own tree.
TEST_F (BroadcastOnFarHost, TwoBroadcastersAtOnceBothGetTheirReplies)
{
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);

    auto firstState = makeState();
    auto secondState = makeState();
    Broadcast first ("VELMOR", firstState);
    Broadcast second ("VELMOR", secondState);

    PassRun firstRun, secondRun;
    QrvTest::runWhilePumping ([&] {
        std::thread other ([&] { secondRun.result = second.broadcastToAllInterfaces (&secondRun.pairs); });
        firstRun.result = first.broadcastToAllInterfaces (&firstRun.pairs);
        other.join();
    });

    EXPECT_EQ (discoveryRecordCount (*unit), 2);
    EXPECT_EQ (firstRun.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (secondRun.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (QrvTest::deviceList (firstState).size(), 1u);
    EXPECT_EQ (QrvTest::deviceList (secondState).size(), 1u);
}

// Both passes run on one broadcaster from two threads; the count history 0, 1, 0, 1 shows that the
// second pass resets the count only after the first has finished, and each pass still reports the
// unit.
TEST_F (BroadcastOnFarHost, TwoPassesOfOneBroadcasterTakeTurns)
{
    // The sweep and a reconnect search may start passes at once; sharing the
    // found list, the second would reset it under the first.
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    QrvTest::PropertyHistory history (state, { QRV::DEVICE_COUNT });

    PassRun firstRun, secondRun;
    QrvTest::runWhilePumping ([&] {
        std::thread other ([&] { secondRun.result = broadcaster.broadcastToAllInterfaces (&secondRun.pairs); });
        firstRun.result = broadcaster.broadcastToAllInterfaces (&firstRun.pairs);
        other.join();
    });

    EXPECT_EQ (firstRun.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (secondRun.pairs, pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ (history.valuesOf (QRV::DEVICE_COUNT), vars ({ 0, 1, 0, 1 }));
}

TEST (Broadcast, AStopEndsThePassItsExchangeAndEveryLaterPass)
{
    // Three subnets make three exchanges; the unit hears them but answers
    // none, while replies from this host keep the first one going to its
    // longest time.
    TestNetwork network;
    // Three far addresses on three subnets, each with a near address, give three exchanges.
    ASSERT_TRUE (network.addHost ("far", nearCidr, { addressA + "/24", "10.201.2.2/24", "10.201.3.2/24" }));
    ASSERT_TRUE (network.addNearAddress ("far", "10.201.2.1/24"));
    ASSERT_TRUE (network.addNearAddress ("far", "10.201.3.1/24"));
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);
    ASSERT_TRUE (unit->ok ("silent all"));

    auto state = makeState();
    // Held by unique_ptr so it can be destroyed before stopMs is measured; the stop time includes
    // destruction.
    auto broadcaster = std::make_unique<Broadcast> ("VELMOR", state);
    // Valid-looking replies from this host keep the first exchange receiving until it is stopped.
    QrvTest::DatagramSender replies (
        Broadcast::localPort, [] (int) { return std::string (R"({"SNR": "VM20259999", "NAME": "VELMOR"})"); }, 100000,
        100, 10000);

    std::atomic<bool> returned { false };
    std::atomic<int> result { -100 };
    std::thread pass ([&] {
        result = broadcaster->broadcastToAllInterfaces();
        returned = true;
    });
    // Waits until one reply has been counted, so the stop is known to land in the middle of an
    // exchange.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return (int) state[QRV::DEVICE_COUNT] == 1; }, 10000));

    const auto stoppedAt = std::chrono::steady_clock::now();
    // Expected effect: the running pass still returns passRan, only one exchange reaches the unit,
    // and any later call returns passStopped without logging.
    broadcaster->requestStop();
    // The wait's result is not checked; join blocks regardless.
    QrvTest::pumpUntil ([&] { return returned.load(); }, 10000);
    pass.join();
    const auto logBefore = QrvTest::logLines ("VELMOR");
    const auto later = broadcaster->broadcastToAllInterfaces();
    broadcaster.reset();
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - stoppedAt).count();

    EXPECT_EQ (result.load(), Broadcast::passRan);
    EXPECT_LT (stopMs, 1500) << "the exchange alone would have gone on to " << Broadcast::longestExchangeMs << " ms";
    EXPECT_EQ (later, Broadcast::passStopped);
    EXPECT_TRUE (QrvTest::newLogLinesWith (logBefore, "VELMOR", "Broadcast").empty());
    EXPECT_EQ (discoveryRecordCount (*unit), 1);
    // The replies are still being sent, so the pass ended because of the stop, not because the
    // replies ran out.
    EXPECT_FALSE (replies.hasFinished());
}

TEST_F (BroadcastOnFarHost, AFloodDoesNotKeepTheExchangeRunning)
{

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    // Every datagram names the device with a distinct ten-digit identifier, so each one could be
    // counted as a unit.
    QrvTest::DatagramSender flood (
        Broadcast::localPort, [] (int i) { return "VELMOR: \"" + std::to_string (1000000000 + i) + "\""; }, 500, 40000,
        15000);

    bool floodWasRunning = false;
    QrvTest::runWhilePumping ([&] {
        broadcaster.broadcastToAllInterfaces();
        floodWasRunning = ! flood.hasFinished();
    });

    // The pass must return while the flood is still running, and must not have counted more than
    // maxDatagramsPerExchange units.
    EXPECT_TRUE (floodWasRunning);
    EXPECT_GT (broadcaster.getFoundCount(), 0);
    EXPECT_LE (broadcaster.getFoundCount(), Broadcast::maxDatagramsPerExchange);
}

TEST_F (BroadcastOnFarHost, DestroyedMidFloodItLeavesNothingBehind)
{

    auto state = makeState();
    auto broadcaster = std::make_unique<Broadcast> ("VELMOR", state);
    QrvTest::DatagramSender flood (
        Broadcast::localPort, [] (int i) { return "VELMOR: \"" + std::to_string (1000000000 + i) + "\""; }, 2000, 5000,
        10000);

    std::thread pass ([&] { broadcaster->broadcastToAllInterfaces(); });
    // Waits until at least 20 units are counted, so writes are still queued when the broadcaster
    // is destroyed.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return (int) state[QRV::DEVICE_COUNT] >= 20; }, 10000));
    broadcaster->requestStop();
    pass.join();
    broadcaster.reset();

    // Writes still queued for the gone broadcaster are dropped.
    const auto countAtEnd = state[QRV::DEVICE_COUNT];
    // After the broadcaster is destroyed, delivering the remaining messages must not change
    // DEVICE_COUNT.
    QrvTest::drainMessages();
    QrvTest::pumpMessages (100);
    EXPECT_EQ (state[QRV::DEVICE_COUNT], countAtEnd);
    EXPECT_FALSE (flood.hasFinished());
}

// Only loopback is available, so the pass finds no usable address: it clears the list, still
// toggles BROADCAST, and logs a start line but no end line.
TEST (Broadcast, LoopbackOnlyGivesNoUsableAddress)
{
    TestNetwork network;
    ASSERT_TRUE (network.isReady());

    auto state = makeState();
    Broadcast broadcaster ("VELMOR", state);
    addStaleEntry (state);
    QrvTest::PropertyHistory history (state, { QRV::BROADCAST });
    const auto startsBefore = QrvTest::logLines ("VELMOR");
    const auto endsBefore = QrvTest::logLines ("Velmora");

    const auto run = runPass (broadcaster);

    EXPECT_EQ (run.result, Broadcast::passNoUsableAddress);
    EXPECT_TRUE (QrvTest::deviceList (state).empty());
    EXPECT_EQ (history.valuesOf (QRV::BROADCAST), vars ({ true, false }));
    EXPECT_EQ (QrvTest::newLogLinesWith (startsBefore, "VELMOR", "Start Broadcast To All Interfaces").size(), 1u);
    EXPECT_TRUE (QrvTest::newLogLinesWith (endsBefore, "Velmora", "Ended Broadcast To All Interfaces").empty());
}

TEST_F (BroadcastOnFarHost, WritesReachTheTreeThatReplacedTheFirst)
{
    auto unit = network.startUnit ("far", unitArguments (addressA, serialA));
    ASSERT_NE (unit, nullptr);

    auto state = makeState();
    // Keeps a handle on the original tree, so the test can show it receives none of the writes.
    const auto firstTree = state;
    Broadcast broadcaster ("VELMOR", state);

    // As a preset load does: the same tree object now holds another tree,
    // with a serial number of its own.
    auto loaded = makeState();
    loaded.setProperty (QRV::SERIAL, "NEWTREE001", nullptr);
    // Assigning a ValueTree makes the variable refer to another shared tree; firstTree still
    // refers to the first one.
    state = loaded;

    // The pass's writes are still queued when the next load replaces the tree.
    std::thread pass ([&] { broadcaster.broadcastToAllInterfaces(); });
    // Joined without pumping, so the pass's writes are queued but not delivered before the tree is
    // replaced again.
    pass.join();
    auto loadedAgain = makeState();
    loadedAgain.setProperty (QRV::SERIAL, "NEWTREE001", nullptr);
    state = loadedAgain;
    QrvTest::drainMessages();

    // The writes must land in the tree that state holds when they are delivered: it gets the pair
    // and CONNECTION but keeps its own SERIAL, while loaded and firstTree stay untouched.
    EXPECT_EQ (QrvTest::deviceList (loadedAgain), pairsOf ({ { addressA, serialA } }));
    EXPECT_EQ ((int) loadedAgain[QRV::CONNECTION], 1);
    EXPECT_EQ (loadedAgain[QRV::SERIAL].toString(), juce::String ("NEWTREE001"));
    EXPECT_FALSE (loaded.hasProperty (QRV::CONNECTION));
    EXPECT_FALSE (firstTree.hasProperty (QRV::CONNECTION));
    EXPECT_TRUE (QrvTest::deviceList (firstTree).empty());
}
