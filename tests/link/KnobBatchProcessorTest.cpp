// The knob sender: path texts as tables, and its requests as a unit on
// loopback receives them. Runs inside the test namespace. The sender's timer
// runs on the message thread, so every wait here pumps the message loop.
#include "link/KnobBatchProcessor.h"

#include "support/LoopbackServer.h"
#include "support/MessageLoop.h"

#if defined(QRV_SIMULATED_UNIT_PATH)
 #include "SimulatedUnitControl.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace
{
using QrvTest::LoopbackServer;
using Clock = std::chrono::steady_clock;

// Waits use this bound only to fail instead of hanging. A passing test returns as soon as its
// condition holds.
constexpr int generousMs = 5000; // only a hang reaches this

long long msBetween (Clock::time_point from, Clock::time_point to)
{
    // Whole milliseconds between two steady-clock points, truncated toward zero.
    return std::chrono::duration_cast<std::chrono::milliseconds> (to - from).count();
}

std::string requestFor (const std::string& path)
{
    // The exact bytes the sender must write for a path.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The path of a recorded request: the text between "GET " and " HTTP/1.1".
std::string pathOf (const std::string& request)
{
    // Assumes the request line starts with "GET " and that the path contains no space.
    const auto start = request.find (' ') + 1;
    return request.substr (start, request.find (' ', start) - start);
}

std::vector<std::string> pathsOf (const LoopbackServer& server)
{
    std::vector<std::string> paths;
    for (const auto& request : server.requests())
        paths.push_back (pathOf (request.bytes));
    return paths;
}

bool pumpUntilRequests (const LoopbackServer& server, size_t count, int timeoutMs = generousMs)
{
    // Pumps the message loop until the server has recorded at least `count` requests, or the time
    // runs out.
    return QrvTest::pumpUntil ([&] { return server.requests().size() >= count; }, timeoutMs);
}

// Until a tick has taken what was queued (a loaded machine can hold the
// message thread's ticks back for tens of milliseconds).
bool pumpUntilTaken (const KnobBatchProcessor& sender)
{
    // True once a tick has taken every queued value, whether or not a request is still open.
    return QrvTest::pumpUntil ([&] { return ! sender.hasPendingValues(); }, generousMs);
}

// Until what was queued has been taken and its request, if any, has ended.
bool pumpUntilIdle (const KnobBatchProcessor& sender)
{
    return QrvTest::pumpUntil ([&] { return ! sender.hasPendingValues() && ! sender.isRequestUnderWay(); }, generousMs);
}

//==============================================================================
struct BalanceCase
{
    // The balance passed to `buildBalancePath`.
    float balance;
    // The path it must build.
    const char* path;
};

void PrintTo (const BalanceCase& c, std::ostream* os)
{
    *os << c.balance;
}

// One table row per balance, named by its value through `PrintTo`.
class BalancePath : public ::testing::TestWithParam<BalanceCase> {};

TEST_P (BalancePath, IsClampedRoundedToHalvesAndPlainlyWritten)
{
    EXPECT_EQ (KnobBatchProcessor::buildBalancePath (GetParam().balance), GetParam().path) << GetParam().balance;
}

INSTANTIATE_TEST_SUITE_P (Table, BalancePath,
    ::testing::Values (
        BalanceCase { 1.5f, "/balance?1.5" },
        BalanceCase { -2.0f, "/balance?-2" },
        BalanceCase { 0.0f, "/balance?0" },
        BalanceCase { 7.0f, "/balance?3" },
        BalanceCase { 3.0f, "/balance?3" },
        BalanceCase { -3.0f, "/balance?-3" },
        BalanceCase { -9.0f, "/balance?-3" },
        BalanceCase { std::numeric_limits<float>::quiet_NaN(), "/balance?-3" },
        BalanceCase { std::numeric_limits<float>::infinity(), "/balance?3" },
        BalanceCase { -std::numeric_limits<float>::infinity(), "/balance?-3" },
        BalanceCase { 0.74f, "/balance?0.5" },
        BalanceCase { 0.75f, "/balance?1" },
        BalanceCase { 0.25f, "/balance?0.5" },  // halves away from zero
        BalanceCase { -0.25f, "/balance?-0.5" },
        BalanceCase { -0.5f, "/balance?-0.5" },
        BalanceCase { 2.76f, "/balance?3" },
        BalanceCase { -0.2f, "/balance?0" },    // rounds to -0, written as 0
        BalanceCase { -0.0f, "/balance?0" },
        BalanceCase { -1e-7f, "/balance?0" }));

struct ValueCase
{
    // The knob value passed to `formatKnobValue`.
    float value;
    // The text it must produce.
    const char* text;
};

void PrintTo (const ValueCase& c, std::ostream* os)
{
    *os << c.value;
}

class KnobValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P (KnobValueText, HasSixSignificantDigitsAndNoPointForWholeNumbers)
{
    EXPECT_EQ (KnobBatchProcessor::formatKnobValue (GetParam().value), GetParam().text);
}

// Six significant digits with no trailing zeros or point, so 12.25 stays "12.25". 1234567 needs
// seven digits and switches to exponent form, "1.23457e+06". Negative zero is written as "0".
INSTANTIATE_TEST_SUITE_P (Table, KnobValueText,
    ::testing::Values (
        ValueCase { 127.0f, "127" },
        ValueCase { 0.0f, "0" },
        ValueCase { -0.0f, "0" },
        ValueCase { 22.0f, "22" },
        ValueCase { 255.0f, "255" },
        ValueCase { -3.0f, "-3" },
        ValueCase { 0.5f, "0.5" },
        ValueCase { 12.25f, "12.25" },
        ValueCase { 1234567.0f, "1.23457e+06" }));

//==============================================================================
class KnobSender : public ::testing::Test
{
protected:
    // Declared before the sender, so the sender is destroyed first and its requests end before the
    // server stops.
    LoopbackServer unit;
    KnobBatchProcessor sender;
};

TEST_F (KnobSender, ValuesQueuedBetweenTwoTicksGoOutInOneRequestInTableOrder)
{
    // Both values are queued before one tick, and the path lists "0" before "10" whatever the
    // queue order.
    sender.queueKnobValue ("10", 3.0f, "127.0.0.1", unit.port());
    sender.queueKnobValue ("0", 127.0f, "127.0.0.1", unit.port());
    ASSERT_TRUE (pumpUntilRequests (unit, 1));
    EXPECT_EQ (unit.requests()[0].bytes, requestFor ("/knob?0/127/10/3"));
}

TEST_F (KnobSender, AParameterQueuedManyTimesGoesOutOnceWithItsLastValue)
{
    // Each later value for "3" replaces the earlier one, so only 100 goes out.
    for (int value = 0; value <= 100; ++value)
        sender.queueKnobValue ("3", static_cast<float> (value), "127.0.0.1", unit.port());

    ASSERT_TRUE (pumpUntilRequests (unit, 1));
    // An extra 50 ms would let a stray second request arrive and fail the exact list.
    QrvTest::pumpMessages (50);
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?3/100" });
}

struct OrderCase
{
    // The IDs in the order they are queued, each with the value 1.
    std::vector<const char*> queued;
    // The whole knob path that must come out.
    const char* path;
};

void PrintTo (const OrderCase& c, std::ostream* os)
{
    *os << c.path;
}

class KnobPathOrder : public ::testing::TestWithParam<OrderCase>
{
protected:
    LoopbackServer unit;
    KnobBatchProcessor sender;
};

// Pairs follow the table's buckets; of two IDs sharing one, the one queued
// later since the last request comes first.
TEST_P (KnobPathOrder, FollowsTheTablesBuckets)
{
    for (const auto* id : GetParam().queued)
        sender.queueKnobValue (id, 1.0f, "127.0.0.1", unit.port());

    ASSERT_TRUE (pumpUntilRequests (unit, 1));
    EXPECT_EQ (pathOf (unit.requests()[0].bytes), GetParam().path);
}

// The same IDs queued in opposite orders. The two paths differ only where IDs share a bucket.
INSTANTIATE_TEST_SUITE_P (Table, KnobPathOrder,
    ::testing::Values (
        OrderCase { { "22", "21", "20", "19", "18", "17", "16", "15", "14", "12", "11", "10", "8", "7", "6", "5", "3", "2", "1", "0" },
                    "/knob?0/1/1/1/2/1/3/1/10/1/5/1/11/1/6/1/12/1/7/1/8/1/14/1/15/1/16/1/17/1/18/1/19/1/20/1/21/1/22/1" },
        OrderCase { { "0", "1", "2", "3", "5", "6", "7", "8", "10", "11", "12", "14", "15", "16", "17", "18", "19", "20", "21", "22" },
                    "/knob?0/1/1/1/2/1/3/1/10/1/11/1/5/1/12/1/6/1/7/1/14/1/8/1/15/1/16/1/17/1/18/1/19/1/20/1/21/1/22/1" }));

TEST_F (KnobSender, APendingBalanceGoesFirstAndAloneThenTheValues)
{
    sender.queueKnobValue ("3", 64.0f, "127.0.0.1", unit.port());
    // A balance queued between two values still goes first, in a request of its own. Both values
    // follow together in the next request.
    sender.queueBalance (1.5f, "127.0.0.1", unit.port());
    sender.queueKnobValue ("7", 8.0f, "127.0.0.1", unit.port());

    ASSERT_TRUE (pumpUntilRequests (unit, 2));
    QrvTest::pumpMessages (50);
    EXPECT_EQ (pathsOf (unit), (std::vector<std::string> { "/balance?1.5", "/knob?3/64/7/8" }));
    EXPECT_EQ (unit.requests()[0].bytes, requestFor ("/balance?1.5"));
}

TEST_F (KnobSender, ValuesQueuedDuringARequestGoOutTogetherAfterIt)
{
    LoopbackServer::Options options;
    // The 200 ms reply keeps the first request open while the next three values are queued.
    options.replyDelayMs = 200;
    LoopbackServer slowUnit (options);

    sender.queueKnobValue ("0", 1.0f, "127.0.0.1", slowUnit.port());
    ASSERT_TRUE (pumpUntilRequests (slowUnit, 1));

    sender.queueKnobValue ("1", 2.0f, "127.0.0.1", slowUnit.port());
    sender.queueKnobValue ("2", 3.0f, "127.0.0.1", slowUnit.port());
    // "0" is queued again with 4. It joins "1" and "2" in one request, ordered by the table, not
    // by queue order.
    sender.queueKnobValue ("0", 4.0f, "127.0.0.1", slowUnit.port());
    ASSERT_TRUE (pumpUntilRequests (slowUnit, 2));
    QrvTest::pumpMessages (100);

    EXPECT_EQ (pathsOf (slowUnit), (std::vector<std::string> { "/knob?0/1", "/knob?0/4/1/2/2/3" }));
    // A count of 1 means no second connection was opened while the first was waiting.
    EXPECT_EQ (slowUnit.mostOpenAtOnce(), 1u);
}

TEST_F (KnobSender, NeverHasTwoRequestsUnderWay)
{
    LoopbackServer::Options options;
    options.replyDelayMs = 30;
    LoopbackServer slowUnit (options);

    // One parameter moved every millisecond for a while, as automation does.
    int last = 0;
    const auto end = Clock::now() + std::chrono::milliseconds (400);
    // Runs for at most 400 ms and 2000 values, one value and one millisecond of pumping per step.
    while (Clock::now() < end && last < 2000)
    {
        sender.queueKnobValue ("1", static_cast<float> (++last), "127.0.0.1", slowUnit.port());
        QrvTest::pumpMessages (1);
    }
    // The last value must be the last path to arrive: coalescing may skip values but never loses
    // the newest.
    const auto expectedLast = "/knob?1/" + std::to_string (last);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { auto p = pathsOf (slowUnit); return ! p.empty() && p.back() == expectedLast; },
                                     generousMs));

    EXPECT_EQ (slowUnit.mostOpenAtOnce(), 1u);
    EXPECT_GE (slowUnit.requests().size(), 2u);
    // Fewer requests than values shows that values were merged; at least two shows that sending
    // went on during the run.
    EXPECT_LT (slowUnit.requests().size(), static_cast<size_t> (last)); // coalesced
}

TEST_F (KnobSender, AnEmptyAddressDropsWhatTheTickTook)
{
    // An empty address can't be sent to. The tick that takes the value and the balance drops them,
    // so nothing stays queued.
    sender.queueKnobValue ("3", 5.0f, "", unit.port());
    sender.queueBalance (1.0f, "", unit.port());
    ASSERT_TRUE (pumpUntilIdle (sender)); // a tick takes the balance, the next the value

    sender.queueKnobValue ("7", 9.0f, "127.0.0.1", unit.port());
    ASSERT_TRUE (pumpUntilRequests (unit, 1));
    QrvTest::pumpMessages (50);
    // Only the later value arrives, so nothing from the empty-address queue was kept and sent with
    // it.
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?7/9" });
}

TEST_F (KnobSender, ValuesThatWouldBreakThePathAreDropped)
{
    // Each of the first five has an ID or a value the path can't carry, so only "1" reaches the
    // unit.
    sender.queueKnobValue ("3/4", 1.0f, "127.0.0.1", unit.port());
    sender.queueKnobValue ("", 1.0f, "127.0.0.1", unit.port());
    sender.queueKnobValue ("123", 1.0f, "127.0.0.1", unit.port());
    sender.queueKnobValue ("2", std::numeric_limits<float>::quiet_NaN(), "127.0.0.1", unit.port());
    sender.queueKnobValue ("2", std::numeric_limits<float>::infinity(), "127.0.0.1", unit.port());
    sender.queueKnobValue ("1", 2.0f, "127.0.0.1", unit.port());

    ASSERT_TRUE (pumpUntilRequests (unit, 1));
    QrvTest::pumpMessages (50);
    EXPECT_EQ (pathsOf (unit), std::vector<std::string> { "/knob?1/2" });
}

//==============================================================================
// A request to a unit that misbehaves holds the single slot for a bounded
// time: the next value, for a working unit, gets out after it and in time.
class HeldSlot : public ::testing::Test
{
protected:
    // Queues one value for the bad unit, lets a tick send it, then queues one
    // for the good unit; gives the time from then until it arrived (-1: never).
    // A value queued before the tick took the first would join it and go to
    // the good unit at once.
    long long delayBehind (const juce::String& badAddress, int badPort)
    {
        // The bad unit's value goes first, so that its request holds the single slot.
        sender.queueKnobValue ("0", 1.0f, badAddress, badPort);
        // Waiting until the tick has taken it keeps the good unit's value from joining the same
        // batch.
        if (! pumpUntilTaken (sender))
            return -1;

        const auto queued = Clock::now();
        sender.queueKnobValue ("1", 2.0f, "127.0.0.1", good.port());
        if (! pumpUntilRequests (good, 1, generousMs))
            return -1;
        EXPECT_EQ (pathOf (good.requests()[0].bytes), "/knob?1/2");
        // Measured from queueing to the moment the server recorded the request, so the time
        // includes the slot being held.
        return msBetween (queued, good.requests()[0].arrival);
    }

    LoopbackServer good;
    KnobBatchProcessor sender;
};

TEST_F (HeldSlot, ARefusingUnitFreesItAtOnce)
{
    // Nothing listens on a closed port, so the connect fails at once and the slot is freed without
    // a time-out.
    const auto delay = delayBehind ("127.0.0.1", LoopbackServer::closedPort());
    EXPECT_GE (delay, 0);
    EXPECT_LT (delay, 250); // far below the connect time-out
}

TEST_F (HeldSlot, AUnitThatNeverAcceptsHoldsItForTheConnectTimeOut)
{
    // The connect never completes, so the slot is held until `connectTimeoutMs`. The 50 ms margin
    // allows for timer and scheduling spread.
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    const auto delay = delayBehind ("127.0.0.1", blackHole.port());
    EXPECT_GE (delay, KnobBatchProcessor::connectTimeoutMs - 50);
    EXPECT_LT (delay, 3000);
}

TEST_F (HeldSlot, ASilentUnitHoldsItForTheReplyWait)
{
    // The unit accepts but never answers, so the reply-idle wait is what frees the slot.
    LoopbackServer silent ({ LoopbackServer::Behaviour::silent });
    const auto delay = delayBehind ("127.0.0.1", silent.port());
    EXPECT_GE (delay, KnobBatchProcessor::replyIdleMs - 50);
    EXPECT_LT (delay, 3000);
}

TEST_F (HeldSlot, ATricklingUnitHoldsItNoLongerThanTheOverallReplyTime)
{
    LoopbackServer::Options options { LoopbackServer::Behaviour::trickle };
    options.reply = std::string (200, 'x');
    // At 100 ms per byte, 200 bytes would take 20 s. Each byte resets any idle wait, so only
    // `replyOverallMs` can end it within 3 s.
    options.trickleIntervalMs = 100; // 20 s for the whole reply
    LoopbackServer trickling (options);

    const auto delay = delayBehind ("127.0.0.1", trickling.port());
    EXPECT_GE (delay, KnobBatchProcessor::replyOverallMs - 50);
    EXPECT_LT (delay, 3000);
}

TEST (KnobSenderLifetime, DestructionDoesNotWaitForABlockedRequest)
{
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    // Held by `unique_ptr` so that its destruction can be timed on its own.
    auto sender = std::make_unique<KnobBatchProcessor>();
    sender->queueKnobValue ("0", 1.0f, "127.0.0.1", blackHole.port());
    // The request is under way and blocked in its connect before the sender is destroyed.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return sender->isRequestUnderWay(); }, generousMs)); // waits for its connect

    const auto start = Clock::now();
    sender.reset();
    // Destruction must end before the connect time-out, so it can't have waited for that connect.
    EXPECT_LT (msBetween (start, Clock::now()), KnobBatchProcessor::connectTimeoutMs);
}

//==============================================================================
#if defined(QRV_SIMULATED_UNIT_PATH)
class KnobSenderWithUnit : public ::testing::Test
{
protected:
    // Each test fails at once if the simulated unit doesn't start.
    void SetUp() override { ASSERT_TRUE (unit.start()); }

    std::vector<std::string> recordedPaths()
    {
        std::vector<std::string> paths;
        for (const auto& record : unit.records ("http"))
            paths.push_back (pathOf (record.bytes));
        return paths;
    }

    bool pumpUntilRecords (size_t count)
    {
        return QrvTest::pumpUntil ([&] { return unit.records ("http").size() >= count; }, generousMs);
    }

    SimUnit::SimulatedUnitControl unit { { "--http-port", "0", "--discovery-port", "0", "--no-stream",
                                           "--max-seconds", "120" } };
    KnobBatchProcessor sender;
};

TEST_F (KnobSenderWithUnit, TheUnitReceivesTheExactRequestsAndTakesTheValues)
{
    // The balance is queued between two values. The unit must still record it first and alone,
    // then one request with both values in table order.
    sender.queueKnobValue ("3", 64.0f, "127.0.0.1", unit.httpPort());
    sender.queueBalance (-1.5f, "127.0.0.1", unit.httpPort());
    sender.queueKnobValue ("0", 127.0f, "127.0.0.1", unit.httpPort());

    ASSERT_TRUE (pumpUntilRecords (2));
    const auto records = unit.records ("http");
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].bytes, requestFor ("/balance?-1.5"));
    EXPECT_EQ (records[1].bytes, requestFor ("/knob?0/127/3/64"));

    // The unit records a request as it arrives and takes its values before
    // it answers: once the sender has read the answer, they are in.
    ASSERT_TRUE (pumpUntilIdle (sender));
    // The unit's "knobs" reply lists entries as "id=value:", which the searches below look for.
    const auto knobs = unit.command ("knobs");
    EXPECT_NE (knobs.find ("0=127:"), std::string::npos) << knobs;
    EXPECT_NE (knobs.find ("3=64:"), std::string::npos) << knobs;
    EXPECT_NE (unit.command ("balance").find ("-1.5"), std::string::npos);
}

TEST_F (KnobSenderWithUnit, ARefusingOrSilentUnitDoesNotStopLaterValues)
{
    // The unit refuses this value's connection. Waiting until the sender is idle shows the refused
    // request has ended.
    ASSERT_TRUE (unit.ok ("refuse on"));
    sender.queueKnobValue ("1", 5.0f, "127.0.0.1", unit.httpPort());
    ASSERT_TRUE (pumpUntilIdle (sender));
    ASSERT_TRUE (unit.ok ("refuse off"));

    // The unit records the request but never answers it, so the count reaches 1 while the request
    // is still waiting.
    ASSERT_TRUE (unit.ok ("silent all"));
    sender.queueKnobValue ("2", 6.0f, "127.0.0.1", unit.httpPort());
    ASSERT_TRUE (pumpUntilRecords (1));
    ASSERT_TRUE (unit.ok ("silent off"));

    sender.queueKnobValue ("3", 7.0f, "127.0.0.1", unit.httpPort());
    ASSERT_TRUE (pumpUntilRecords (2));
    // The refused value was never recorded, and the value after the silent request still got
    // through.
    EXPECT_EQ (recordedPaths(), (std::vector<std::string> { "/knob?2/6", "/knob?3/7" }));
}
#endif
} // namespace
