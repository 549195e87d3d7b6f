// The receiver against real UDP on loopback, with a state tree of its own.
// Run inside a network namespace (scripts/test.sh does): the tests bind
// 127.0.0.1 and 127.0.0.2.
#include <gtest/gtest.h>

#include "common/BareProcessor.h"
#include "core/DeviceJson.h"
#include "base/Identifiers.h"
#include "link/UDPReceiver.h"
#include "link/UnitDatagram.h"
#include "link/UdpTestSocket.h"
#include "support/MessageLoop.h"

#if defined(QRV_SIMULATED_UNIT_PATH)
#include "SimulatedUnitControl.h"
#endif

#include <algorithm>
#include <atomic>
#include <iostream>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

using QRV::UDPReceiver;
using QRV::UdpStreamHub;
using QrvTest::PlainSocket;
using QrvTest::freeUdpPort;
using QrvTest::generousMs;
using QrvTest::hubThreadsBecome;
using QrvTest::isPortFree;

namespace
{
// Both wrap hubThreadsBecome with a fixed count, 1 or 0, so each assertion reads as a yes-or-no
// question about the port's worker thread.
bool hasHubThread (int port) { return hubThreadsBecome (port, 1); }
bool hasNoHubThread (int port) { return hubThreadsBecome (port, 0); }

// A second hub listener on the receiver's port, subscribed after it: once the
// witness has a datagram, the receiver has handled it too (same thread, list order).
class Witness : public UdpStreamHub::Listener
{
public:
    // Runs on the hub's thread and ignores sender and text. It counts under the lock and wakes
    // every waitFor, so the test thread sees the count change.
    void datagramReceived (const juce::String&, const juce::String&) override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        ++count;
        changed.notify_all();
    }

    // Ticks do not touch the count, so only datagrams can satisfy waitFor.
    void hubTick() override {}

    // Returns true once the count reaches total and false after timeoutMs. The predicate form also
    // covers a datagram that arrived before the wait began, and spurious wakeups.
    bool waitFor (int total, int timeoutMs = generousMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return count >= total; });
    }

    // Takes the lock because the hub thread writes count concurrently.
    int received()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex. Each datagram adds one and is never reset, so callers pass a running total
    // to waitFor.
    int count = 0;
};

// The smallest processor that owns a parameter state.
class StateOwner : public BareProcessor
{
public:
    // The value tree state references *this, so it must be built after the processor base.
    // Declaring it as a member gives that order.
    StateOwner() : apvts (*this, nullptr, "VELMOR", layout()) {}

    juce::AudioProcessorValueTreeState apvts;

private:
    // The layout holds one float parameter, ID "0" version 1, range 0 to 255, default 0. It is
    // enough for a real parameter state to exist.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "0", 1 }, "Attack",
                                                                     juce::NormalisableRange<float> (0.0f, 255.0f), 0.0f));
        return parameters;
    }
};

// Every root property change in order, with the thread it came on.
class PropertyLog : private juce::ValueTree::Listener
{
public:
    struct Entry
    {
        juce::Identifier property;
        juce::var value;
        // Taken from the millisecond counter when the change was seen. The timeout test measures
        // its bounds against these times.
        juce::uint32 time;
        // TearDown uses this to require that every recorded change ran on the message thread.
        bool onMessageThread;
    };

    // The listener is added in the constructor and removed in the destructor, so the log must not
    // outlive the watched tree. Instance declares it after the state and before the receiver.
    explicit PropertyLog (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~PropertyLog() override { tree.removeListener (this); }

    std::vector<Entry> entries;

    // Returns copies in arrival order and an empty vector if the property never changed. Tests use
    // size or emptiness to count how often a property was written.
    std::vector<Entry> of (const juce::Identifier& property) const
    {
        std::vector<Entry> found;
        for (const auto& entry : entries)
            if (entry.property == property)
                found.push_back (entry);
        return found;
    }

    // An empty log counts as all on the message thread.
    bool allOnMessageThread() const
    {
        for (const auto& entry : entries)
            if (! entry.onMessageThread)
                return false;
        return true;
    }

private:
    // A listener on a tree is also told about changes in its children. Comparing against the root
    // keeps only the root's properties. The value is read after the change, so it is the new one.
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (changed == tree)
            entries.push_back ({ property, changed[property], juce::Time::getMillisecondCounter(),
                                 juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }

    juce::ValueTree& tree;
};

// For example, datagramWith(120) gives {"knobs":[[120,0],[64,1]], "comp":[3,5]}. The
// first-datagram test expects it to be stored as {"knobs":[[120,0],[64,1]]} and {"comp":[3,5]}.
std::string datagramWith (int firstValue, int meter0 = 3, int meter1 = 5)
{
    return "{\"knobs\":[[" + std::to_string (firstValue) + ",0],[64,1]], \"comp\":[" + std::to_string (meter0) + ","
           + std::to_string (meter1) + "]}";
}

// Gives the knobs text expected from datagramWith with the same firstValue. For 120 it is
// {"knobs":[[120,0],[64,1]]}.
juce::String knobsTextWith (int firstValue)
{
    return "{\"knobs\":[[" + juce::String (firstValue) + ",0],[64,1]]}";
}

// One instance: its state, its receiver and a log of its root properties.
struct Instance
{
    StateOwner owner;
    // A reference to the state member itself. After replaceState it still reads the state now held
    // by the owner.
    juce::ValueTree& state = owner.apvts.state;
    // Members are built in order and destroyed in reverse. The log is watching before the receiver
    // exists, and the receiver is destroyed first, while the tree and log are still there.
    PropertyLog log { state };
    // Held by unique_ptr so tests can delete the receiver mid-test and then check that nothing
    // reaches the surviving tree.
    std::unique_ptr<UDPReceiver> receiver = std::make_unique<UDPReceiver> (owner.apvts);

    // The port is a var so tests can pass text, doubles or int64. The IP is set first, so
    // subscription happens on the port write.
    void bindTo (const char* ip, const juce::var& port)
    {
        state.setProperty (QRV::DEVICE_IP, ip, nullptr);
        state.setProperty (QRV::DEVICE_PORT, port, nullptr);
    }

    juce::String knobsText() const { return state[QRV::UDP_JSON_DATA_KNOBS].toString(); }
    juce::String meterText() const { return state[QRV::UDP_JSON_DATA_COMP].toString(); }
    // A missing property reads as false, so an instance that never received anything counts as not
    // connected.
    bool isConnected() const { return static_cast<bool> (state[QRV::UDP_CONNECTED]); }
    juce::String reason() const { return state[QRV::UDP_CONNECTION_REASON].toString(); }

    // Pumps the message loop while it waits, because the stored texts only appear once the
    // receiver's posted messages run.
    bool waitForKnobs (const juce::String& text, int timeoutMs = generousMs)
    {
        return QrvTest::pumpUntil ([&] { return knobsText() == text; }, timeoutMs);
    }
};

// Each test gets a fresh free port, one socket per loopback address and one instance. The hub is
// held from construction, before the instance's receiver exists.
class UDPReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body. A test never runs without a port or
        // without both senders.
        ASSERT_GT (port, 0);
        ASSERT_TRUE (unit.isOpen());
        ASSERT_TRUE (stranger.isOpen());
    }

    void TearDown() override
    {
        // Checked for every test of the fixture. Whatever the hub thread hands to the receiver
        // must reach the tree only on the message thread.
        EXPECT_TRUE (one.log.allOnMessageThread());
    }

    // Repeats a datagram until it is stored: the port's thread binds after
    // the subscription returns. Bounded in count and time.
    bool sendUntilStored (Instance& instance, const PlainSocket& from, int firstValue)
    {
        // At most 50 sends, each followed by a 100 ms wait, so about five seconds before giving
        // up. A failed send ends the loop at once.
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (! from.send (port, datagramWith (firstValue)))
                return false;
            if (instance.waitForKnobs (knobsTextWith (firstValue), 100))
                return true;
        }
        return false;
    }

    bool connect (Instance& instance)
    {
        // The knobs text is stored before the connected flag, as the first-datagram test checks. A
        // second wait is needed for the flag.
        instance.bindTo ("127.0.0.1", port);
        return sendUntilStored (instance, unit, 120)
               && QrvTest::pumpUntil ([&] { return instance.isConnected(); }, generousMs);
    }

    // Sends one datagram and waits until the hub has handed it to the
    // receiver and the messages it posted have run.
    void sendAndSettle (const PlainSocket& from, const std::string& bytes)
    {
        // Subscribed after the receiver, so once the witness counts the datagram the receiver has
        // been called with it too. Pumping then runs whatever it posted.
        Witness witness;
        ASSERT_TRUE (hub->subscribe (port, &witness));
        ASSERT_TRUE (from.send (port, bytes));
        ASSERT_TRUE (witness.waitFor (1));
        hub->unsubscribe (port, &witness);
        // A fatal assertion above returns only from this helper, not from the calling test.
        QrvTest::pumpMessages (100);
    }

    std::shared_ptr<UdpStreamHub> hub = UdpStreamHub::getInstance();
    // Tests that move the receiver to another port overwrite this, so the helpers send to the new
    // one.
    int port = freeUdpPort();
    PlainSocket unit { "127.0.0.1" };
    // A second loopback address plays a sender that is not the bound unit.
    PlainSocket stranger { "127.0.0.2" };
    Instance one;
};
} // namespace

//==============================================================================
TEST_F (UDPReceiverTest, SubscribesToNothingUntilAUnitIsSet)
{
    // A port of 0 means no subscription. Setting only the port leaves it at 0 and starts no
    // thread.
    EXPECT_EQ (one.receiver->getSubscribedPort(), 0);
    one.state.setProperty (QRV::DEVICE_PORT, port, nullptr);
    EXPECT_EQ (one.receiver->getSubscribedPort(), 0);
    EXPECT_TRUE (hasNoHubThread (port));

    // The subscription is checked right after setProperty without pumping, so it happens within
    // the property change itself.
    one.state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    EXPECT_EQ (one.receiver->getSubscribedPort(), port);
    EXPECT_TRUE (hasHubThread (port));
}

TEST_F (UDPReceiverTest, FirstDatagramStoresBothTextsThenReportsReceiving)
{
    ASSERT_TRUE (connect (one));

    EXPECT_EQ (one.knobsText(), knobsTextWith (120));
    EXPECT_EQ (one.meterText(), juce::String ("{\"comp\":[3,5]}"));
    EXPECT_TRUE (one.isConnected());
    EXPECT_EQ (one.reason(), juce::String ("Receiving data"));

    // Data first, then the flag, then the reason.
    std::vector<juce::Identifier> order;
    for (const auto& entry : one.log.entries)
        if (std::find (order.begin(), order.end(), entry.property) == order.end()
            && entry.property != QRV::DEVICE_IP && entry.property != QRV::DEVICE_PORT)
            order.push_back (entry.property);
    const std::vector<juce::Identifier> expected { QRV::UDP_JSON_DATA_KNOBS, QRV::UDP_JSON_DATA_COMP,
                                                   QRV::UDP_CONNECTED, QRV::UDP_CONNECTION_REASON };
    EXPECT_EQ (order, expected);
    // The flag is written once, however many datagrams connect needed.
    EXPECT_EQ (one.log.of (QRV::UDP_CONNECTED).size(), 1u);
}

TEST_F (UDPReceiverTest, RepeatedDatagramChangesNoProperty)
{
    ASSERT_TRUE (connect (one));
    // Clears the log so only changes caused by the repeats are counted.
    one.log.entries.clear();

    for (int i = 0; i < 5; ++i)
        sendAndSettle (unit, datagramWith (120));

    // The texts and status are the same as already stored, so no root property is written with a
    // new value.
    EXPECT_TRUE (one.log.entries.empty());
    EXPECT_TRUE (one.isConnected());
}

TEST_F (UDPReceiverTest, DatagramFromAnotherAddressIsIgnored)
{
    one.bindTo ("127.0.0.1", port);
    // Waits for the thread, so the stranger's datagrams are not lost before the bind.
    ASSERT_TRUE (hasHubThread (port));

    // The stranger's datagram reaches the hub (the witness sees it) but not the tree.
    Witness witness;
    ASSERT_TRUE (hub->subscribe (port, &witness));
    // Loops until the witness has one datagram, at most 50 tries of 100 ms. The witness listens
    // after the receiver, so the receiver was offered it as well.
    for (int attempt = 0; attempt < 50 && witness.received() == 0; ++attempt)
    {
        ASSERT_TRUE (stranger.send (port, datagramWith (7)));
        witness.waitFor (1, 100);
    }
    hub->unsubscribe (port, &witness);
    ASSERT_GT (witness.received(), 0);
    // Gives any message the receiver might have posted time to run before its absence is checked.
    QrvTest::pumpMessages (200);

    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_JSON_DATA_KNOBS));
    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_CONNECTED));

    // The unit's address is still accepted afterwards. No stored knobs text may equal the
    // stranger's.
    ASSERT_TRUE (sendUntilStored (one, unit, 120));
    for (const auto& entry : one.log.of (QRV::UDP_JSON_DATA_KNOBS))
        EXPECT_NE (entry.value.toString(), knobsTextWith (7));
}

TEST_F (UDPReceiverTest, SilenceTimesOutAfterThreeSecondsAndDataRecovers)
{
    ASSERT_TRUE (connect (one));

    // Read before the send, so the last datagram cannot have arrived earlier. That makes it a safe
    // lower bound for the silence.
    const auto sentAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (unit.send (port, datagramWith (121)));
    ASSERT_TRUE (one.waitForKnobs (knobsTextWith (121)));
    // Read after the store is seen, so it is no earlier than the arrival. That makes it the base
    // for the upper bound.
    const auto storedAt = juce::Time::getMillisecondCounter();

    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! one.isConnected(); }, 3 * generousMs));
    const auto timeouts = one.log.of (QRV::UDP_CONNECTED);
    ASSERT_FALSE (timeouts.empty());
    // Taken from the last flag entry, which is the change to false after the connect set it to
    // true.
    const auto timedOutAt = timeouts.back().time;
    EXPECT_EQ (one.reason(), juce::String ("Heartbeat timeout"));

    // Never before 3000 ms of silence; at the latest one tick later, plus
    // a little for the message thread to run the post.
    EXPECT_GT (timedOutAt - sentAt, UDPReceiver::heartbeatTimeoutMs);
    EXPECT_LE (timedOutAt - storedAt, UDPReceiver::heartbeatTimeoutMs + UdpStreamHub::tickIntervalMs + 300);
    std::cout << "[ timing   ] timeout " << (timedOutAt - sentAt) << " ms after the send, "
              << (timedOutAt - storedAt) << " ms after the store\n";

    // One datagram after the timeout restores both the flag and the reason.
    ASSERT_TRUE (unit.send (port, datagramWith (122)));
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return one.isConnected(); }, generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Receiving data"));
    EXPECT_TRUE (one.waitForKnobs (knobsTextWith (122)));
}

TEST_F (UDPReceiverTest, LettingTheUnitGoReportsReceiverStoppedOnce)
{
    ASSERT_TRUE (connect (one));

    // An empty IP lets the unit go. The receiver unsubscribes, the port's thread ends and the
    // socket is released.
    one.state.setProperty (QRV::DEVICE_IP, juce::String(), nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return ! one.isConnected(); }, generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Receiver stopped"));
    EXPECT_EQ (one.receiver->getSubscribedPort(), 0);
    EXPECT_TRUE (hasNoHubThread (port));
    EXPECT_TRUE (isPortFree (port));

    // From here on, any further status write would show in the cleared log. The test checks that
    // "Receiver stopped" is not reported a second time.
    one.log.entries.clear();
    one.state.setProperty (QRV::DEVICE_IP, "x", nullptr);
    one.state.setProperty (QRV::DEVICE_IP, juce::String(), nullptr);
    QrvTest::pumpMessages (200);
    EXPECT_TRUE (one.log.of (QRV::UDP_CONNECTED).empty());
    EXPECT_TRUE (one.log.of (QRV::UDP_CONNECTION_REASON).empty());
}

TEST_F (UDPReceiverTest, AnotherUnitOnTheSamePortKeepsTheSubscription)
{
    ASSERT_TRUE (connect (one));
    one.log.entries.clear();

    // Only the address changes. The subscribed port stays without an unsubscribe and resubscribe.
    one.state.setProperty (QRV::DEVICE_IP, "127.0.0.2", nullptr);
    EXPECT_EQ (one.receiver->getSubscribedPort(), port);

    // The former unit's datagram is now ignored. The knobs text is still the one stored by
    // connect.
    sendAndSettle (unit, datagramWith (50)); // the former unit
    EXPECT_EQ (one.knobsText(), knobsTextWith (120));

    ASSERT_TRUE (stranger.send (port, datagramWith (51)));
    EXPECT_TRUE (one.waitForKnobs (knobsTextWith (51)));
    // The switch keeps the connected flag true and writes no status change.
    EXPECT_TRUE (one.log.of (QRV::UDP_CONNECTED).empty());
}

TEST_F (UDPReceiverTest, NewPortMovesTheSubscriptionWithoutAStatusReport)
{
    ASSERT_TRUE (connect (one));
    one.log.entries.clear();
    // freeUdpPort is called again to get a port other than the fixture's.
    const auto newPort = freeUdpPort();

    // The move is synchronous: old thread gone, old port free and new thread running, all checked
    // without pumping.
    one.state.setProperty (QRV::DEVICE_PORT, newPort, nullptr);
    EXPECT_EQ (one.receiver->getSubscribedPort(), newPort);
    EXPECT_TRUE (hasNoHubThread (port));
    EXPECT_TRUE (isPortFree (port));
    EXPECT_TRUE (hasHubThread (newPort));

    // Points the fixture at the new port so sendUntilStored sends there.
    port = newPort;
    EXPECT_TRUE (sendUntilStored (one, unit, 130));
    EXPECT_TRUE (one.log.of (QRV::UDP_CONNECTED).empty());
    EXPECT_TRUE (one.isConnected());
}

TEST_F (UDPReceiverTest, OnlyWholePortNumbersFromOneTo65535AreFollowed)
{
    struct Case
    {
        const char* name;
        juce::var value;
        int expected;
    };
    // Text longer than five characters, text with a sign, bool, fractions and int64 beyond range
    // all give 0. Whole values from 1 to 65535 give the port, whether int, int64, double or
    // decimal text.
    const Case cases[] {
        { "zero", 0, 0 },
        { "minus one (reading failed)", -1, 0 },
        { "65536", 65536, 0 },
        { "int64", juce::var (static_cast<juce::int64> (1) << 40), 0 },
        { "int64 in range", juce::var (static_cast<juce::int64> (port)), port },
        { "fraction", 50001.5, 0 },
        { "huge double", 1.0e12, 0 },
        { "infinity", std::numeric_limits<double>::infinity(), 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "whole double", static_cast<double> (port), port },
        { "text", juce::String ("abc"), 0 },
        { "text with sign", juce::String ("-5"), 0 },
        { "text too long", juce::String ("000065535"), 0 },
        { "text of a port", juce::String (port), port },
        { "bool", true, 0 },
        { "plain", port, port },
    };

    // With the IP already set, each valid port subscribes as soon as it is written.
    one.state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    for (const auto& c : cases)
    {
        // Setting 0 after each case makes every case a change of value. It also checks that 0
        // drops the subscription.
        one.state.setProperty (QRV::DEVICE_PORT, c.value, nullptr);
        EXPECT_EQ (one.receiver->getSubscribedPort(), c.expected) << c.name;
        // The static conversion must agree with what the live subscription followed.
        EXPECT_EQ (UDPReceiver::portFromValue (c.value), c.expected) << c.name;
        one.state.setProperty (QRV::DEVICE_PORT, 0, nullptr);
        EXPECT_EQ (one.receiver->getSubscribedPort(), 0) << c.name;
    }
    // After the table, no valid case has left a thread on the port.
    EXPECT_TRUE (hasNoHubThread (port));
}

TEST_F (UDPReceiverTest, SeveralReceiversOnOnePortAllSeeEveryDatagram)
{
    // Declared in the test, so it is destroyed before the fixture's instance. It binds after one
    // is connected and shares the same hub thread.
    Instance two;
    ASSERT_TRUE (connect (one));
    two.bindTo ("127.0.0.1", port);
    EXPECT_TRUE (hasHubThread (port));

    // Each value is awaited by both instances before the next is sent. Every value is new to two,
    // which never held 120, so two logs exactly 10 knobs changes.
    for (int value = 1; value <= 10; ++value)
    {
        ASSERT_TRUE (unit.send (port, datagramWith (value)));
        ASSERT_TRUE (one.waitForKnobs (knobsTextWith (value))) << value;
        ASSERT_TRUE (two.waitForKnobs (knobsTextWith (value))) << value;
    }
    EXPECT_TRUE (two.isConnected());
    EXPECT_EQ (two.log.of (QRV::UDP_JSON_DATA_KNOBS).size(), 10u);
    // TearDown checks only one, so the second instance is checked here.
    EXPECT_TRUE (two.log.allOnMessageThread());
}

TEST_F (UDPReceiverTest, UnbindablePortStillTimesOut)
{
    ASSERT_TRUE (connect (one));
    const auto blockedPort = freeUdpPort();
    PlainSocket blocker ("0.0.0.0", blockedPort);
    ASSERT_TRUE (blocker.isOpen());

    // No datagram can arrive on the blocked port. The heartbeat timeout must still fire from the
    // hub's ticks.
    one.state.setProperty (QRV::DEVICE_PORT, blockedPort, nullptr);
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return ! one.isConnected(); }, 3 * generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Heartbeat timeout"));
}

TEST_F (UDPReceiverTest, DatagramThatCannotBeCutFeedsOnlyTheHeartbeat)
{
    one.bindTo ("127.0.0.1", port);
    for (int attempt = 0; attempt < 50 && ! one.isConnected(); ++attempt)
    {
        // The knobs list is empty, so nothing can be cut from it. The datagram still counts as a
        // sign of life.
        ASSERT_TRUE (unit.send (port, "{\"knobs\":[], \"comp\":[-100,-200]}"));
        QrvTest::pumpUntil ([&] { return one.isConnected(); }, 100);
    }
    EXPECT_TRUE (one.isConnected());
    EXPECT_EQ (one.reason(), juce::String ("Receiving data"));
    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_JSON_DATA_KNOBS));
    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_JSON_DATA_COMP));
}

// Whatever the unit's address sends, the receiver stores at most what the
// cut gives and nothing crashes, neither here nor in reading the texts.
TEST_F (UDPReceiverTest, HostileDatagramsAreCutOrDropped)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // 30000 opening brackets, used on both sides of the cut mark.
    const std::string deep (30000, '[');
    // 65535 bytes don't fit in a UDP datagram over IPv4: 65507 is the most.
    const std::string padStart = "{\"knobs\":[[1,0]], \"pad\":\"";
    // The sizes add up to 65507 bytes: padStart, then 65507 minus padStart's size minus 2 x
    // characters, then the two closing characters.
    const auto largest = padStart + std::string (65507 - padStart.size() - 2, 'x') + "\"}";
    const std::vector<Case> cases {
        { "deep nesting", deep + "]], " + deep },
        { "huge numbers", "{\"knobs\":[[1e99999999999,0],[99999999999999999999999,1]], \"comp\":[1e400,-9e99]}" },
        { "wrong types", "{\"knobs\":[[\"a\",{}],[null,[]]], \"comp\":\"x\"}" },
        { "missing parts", "{\"knobs\":[[1]], \"comp\":" },
        { "largest datagram", largest },
        { "NUL inside", std::string ("{\"knobs\":[[1,0]]") + '\0' + "]], \"comp\":[1,2]}" },
        { "Latin-1 bytes", "{\"knobs\":[[\xe9\xff,0]], \"comp\":[\x80]}" },
        { "cut mark at the end", "]]," },
        { "minus at the end", "{\"knobs\":[[-]], -" },
        { "empty", "" },
    };

    ASSERT_TRUE (connect (one));
    // After each hostile datagram a marker datagram is sent and awaited. Every case is bounded in
    // time and shows the receiver still stores data afterwards.
    int marker = 1;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (unit.send (port, c.bytes)) << c.name;
        ASSERT_TRUE (unit.send (port, datagramWith (1000 + marker))) << c.name;
        ASSERT_TRUE (one.waitForKnobs (knobsTextWith (1000 + marker))) << c.name;
        ++marker;
    }

    // Each text stored is either a marker's or the cut of a hostile datagram.
    std::vector<juce::String> allowed;
    for (const auto& c : cases)
    {
        // Runs each hostile datagram through the same decode and split. Any knobs text the split
        // yields counts as an allowed store.
        const auto text = UdpStreamHub::decodeDatagram (c.bytes.data(), c.bytes.size());
        if (const auto parts = QRV::UnitDatagram::split (text))
            allowed.push_back (parts->knobsText);
    }
    // Markers 1 to 10 were sent. The range from 0 to marker covers them all.
    for (int m = 0; m <= marker; ++m)
        allowed.push_back (knobsTextWith (1000 + m));
    // The text stored by connect.
    allowed.push_back (knobsTextWith (120));

    for (const auto& entry : one.log.of (QRV::UDP_JSON_DATA_KNOBS))
    {
        EXPECT_NE (std::find (allowed.begin(), allowed.end(), entry.value.toString()), allowed.end());
        // Reading each stored text must not crash. The parsed result is not checked.
        QRV::DeviceJson::read (entry.value.toString());
    }
    for (const auto& entry : one.log.of (QRV::UDP_JSON_DATA_COMP))
        QRV::DeviceJson::read (entry.value.toString());
    EXPECT_TRUE (one.isConnected());
}

TEST_F (UDPReceiverTest, MessagesPostedBeforeDeletionDoNothing)
{
    // Binds without connect, so no text or status is in the tree yet.
    one.bindTo ("127.0.0.1", port);
    Witness witness;
    ASSERT_TRUE (hub->subscribe (port, &witness));
    // Once the witness has a datagram, the receiver has had it on the hub thread too and has
    // posted its messages.
    for (int attempt = 0; attempt < 50 && witness.received() == 0; ++attempt)
    {
        ASSERT_TRUE (unit.send (port, datagramWith (99)));
        witness.waitFor (1, 100);
    }
    ASSERT_GT (witness.received(), 0);

    // The receiver has posted its texts and status; nothing has run yet.
    one.receiver.reset();
    // The witness is the last listener here. Removing it must end the port's thread.
    hub->unsubscribe (port, &witness);
    QrvTest::pumpMessages (200);

    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_JSON_DATA_KNOBS));
    EXPECT_FALSE (one.state.hasProperty (QRV::UDP_CONNECTED));
    EXPECT_TRUE (hasNoHubThread (port));
}

TEST_F (UDPReceiverTest, DeletingWhileSubscribedStopsTheThread)
{
    ASSERT_TRUE (connect (one));
    one.log.entries.clear();
    // Deletes the receiver while it is connected and subscribed.
    one.receiver.reset();

    EXPECT_TRUE (hasNoHubThread (port));
    EXPECT_TRUE (isPortFree (port));
    QrvTest::pumpMessages (100);
    // Pumping lets any posted message run before the empty log is checked.
    EXPECT_TRUE (one.log.entries.empty()); // no "Receiver stopped" from the destructor
}

TEST_F (UDPReceiverTest, RedirectedStateIsFollowed)
{
    ASSERT_TRUE (connect (one));

    // A preset load replaces the tree and carries the connection properties.
    juce::ValueTree replacement ("VELMOR");
    // The replacement has the same type name as the original state.
    replacement.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    replacement.setProperty (QRV::DEVICE_PORT, port, nullptr);
    one.owner.apvts.replaceState (replacement);

    ASSERT_TRUE (unit.send (port, datagramWith (140)));
    // The datagram must land in the replacement tree, which one.state now reads.
    EXPECT_TRUE (one.waitForKnobs (knobsTextWith (140)));
}

#if defined(QRV_SIMULATED_UNIT_PATH)
TEST_F (UDPReceiverTest, FollowsTheSimulatedUnit)
{
    SimUnit::SimulatedUnitControl simulated ({ "--http-port", "0", "--discovery-port", "0", "--controller",
                                               "127.0.0.1", "--data-port", std::to_string (port), "--rate", "20",
                                               "--max-seconds", "60" },
                                             QRV_SIMULATED_UNIT_PATH);
    ASSERT_TRUE (simulated.start());
    one.bindTo ("127.0.0.1", port);

    // Waits for both, since the flag and the texts are separate properties.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return one.isConnected() && one.knobsText().isNotEmpty(); }, generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Receiving data"));
    EXPECT_TRUE (one.meterText().startsWith ("{\"comp\":["));

    ASSERT_TRUE (simulated.ok ("set 0 77"));
    // After "set 0 77" the first knob's value must appear as 77 in the stored text.
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return one.knobsText().startsWith ("{\"knobs\":[[77,"); }, generousMs));
    const auto knobs = QRV::DeviceJson::read (one.knobsText());
    EXPECT_TRUE (knobs.endsStartUp());
    EXPECT_EQ (knobs.knobs.size(), 20u);

    // "silent stream" must lead to the heartbeat timeout, and "silent off" to recovery.
    ASSERT_TRUE (simulated.ok ("silent stream"));
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return ! one.isConnected(); }, 3 * generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Heartbeat timeout"));

    ASSERT_TRUE (simulated.ok ("silent off"));
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return one.isConnected(); }, generousMs));
    EXPECT_EQ (one.reason(), juce::String ("Receiving data"));
}
#endif
