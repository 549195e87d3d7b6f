// The hub against real UDP on loopback. Run inside a network namespace
// (scripts/test.sh does): the tests bind 127.0.0.1 and 127.0.0.2.
#include <gtest/gtest.h>

#include "link/UdpStreamHub.h"
#include "link/UdpTestSocket.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using QRV::UdpStreamHub;
using QrvTest::PlainSocket;
using QrvTest::freeUdpPort;
using QrvTest::generousMs;
using QrvTest::hubThreadsBecome;
using QrvTest::isPortFree;

namespace
{
// Records what the hub hands it, from whichever thread.
class RecordingListener : public UdpStreamHub::Listener
{
public:
    struct Datagram
    {
        std::string sender;
        juce::String text;
        std::thread::id thread;
    };

    // Listeners given the same vector append their name on each datagram. That gives one shared
    // record of the order in which they were called.
    explicit RecordingListener (std::vector<std::string>* sharedOrder = nullptr, std::string name = {})
        : order (sharedOrder), ownName (std::move (name))
    {
    }

    // Called on the hub's thread. Records the sender, the text and the calling thread's id, then
    // wakes all waiters.
    void datagramReceived (const juce::String& senderIp, const juce::String& text) override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        datagrams.push_back ({ senderIp.toStdString(), text, std::this_thread::get_id() });
        if (order != nullptr)
            order->push_back (ownName);
        changed.notify_all();
    }

    // Counted so tests can see that ticks go on without data, and stop after unsubscribe.
    void hubTick() override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        ++ticks;
        changed.notify_all();
    }

    // count is a total, so it includes datagrams recorded before the call.
    bool waitForDatagrams (size_t count, int timeoutMs = generousMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return datagrams.size() >= count; });
    }

    // Matches any recorded datagram, earlier ones included, not only the next to arrive.
    bool waitForText (const juce::String& text, int timeoutMs = generousMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] {
            for (const auto& datagram : datagrams)
                if (datagram.text == text)
                    return true;
            return false;
        });
    }

    // Relative: the target is the current count plus count, so it waits for that many more ticks
    // from now.
    bool waitForTicks (int count, int timeoutMs = generousMs)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto target = ticks + count;
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return ticks >= target; });
    }

    // Returns a copy so callers can iterate without holding the lock while the hub thread keeps
    // writing.
    std::vector<Datagram> received()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return datagrams;
    }

    int tickCount()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return ticks;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Datagram> datagrams;
    int ticks = 0;
    std::vector<std::string>* order;
    std::string ownName;
};

// Sends `marker` until the listener has seen one more datagram (a first
// datagram can race the worker's bind); bounded in count and time.
bool sendUntilSeen (const PlainSocket& sender, int port, const std::string& bytes, RecordingListener& listener)
{
    // Waits for one datagram more than before, so earlier datagrams cannot satisfy the wait.
    const auto before = listener.received().size();
    // At most 50 sends, each followed by a 100 ms wait. A failed send ends the loop at once.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (! sender.send (port, bytes))
            return false;
        if (listener.waitForDatagrams (before + 1, 100))
            return true;
    }
    return false;
}

class UdpStreamHubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh free port per test, so no test finds a thread left by another.
        port = freeUdpPort();
        ASSERT_GT (port, 0);
        ASSERT_TRUE (sender.isOpen());
    }

    std::shared_ptr<UdpStreamHub> hub = UdpStreamHub::getInstance();
    int port = 0;
    PlainSocket sender { "127.0.0.1" };
};
} // namespace

//==============================================================================
TEST_F (UdpStreamHubTest, DatagramArrivesWithSenderAndLatinOneTextCutAtNul)
{
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));

    // The warm-up ensures the port is bound, so the single send that follows is not lost.
    ASSERT_TRUE (sendUntilSeen (sender, port, "first", listener));
    // The literal is split in two because "\xffc" would be read as one hex escape. The length of
    // 11 keeps the NUL and the bytes after it.
    const std::string bytes ("ab\xe9\xff" "c\0after", 11);
    ASSERT_TRUE (sender.send (port, bytes));

    // Each byte becomes the character of the same value, and the text ends at the NUL: a, b, 0xe9,
    // 0xff, c.
    const juce::juce_wchar expected[] { 'a', 'b', 0xe9, 0xff, 'c', 0 };
    const auto expectedText = juce::String (juce::CharPointer_UTF32 (expected));
    ASSERT_TRUE (listener.waitForText (expectedText));
    for (const auto& datagram : listener.received())
    {
        if (datagram.text == expectedText)
        {
            EXPECT_EQ (datagram.sender, "127.0.0.1");
        }
    }

    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, OneThreadNamedByPortServesAllListenersInSubscriptionOrder)
{
    std::vector<std::string> order;
    RecordingListener first (&order, "first"), second (&order, "second");
    ASSERT_TRUE (hub->subscribe (port, &first));
    ASSERT_TRUE (hub->subscribe (port, &second));
    EXPECT_TRUE (hubThreadsBecome (port, 1));

    // The warm-up waits on second, the listener called last, so both have it.
    ASSERT_TRUE (sendUntilSeen (sender, port, "warm-up", second));
    for (int i = 0; i < 20; ++i)
    {
        const auto text = "datagram " + std::to_string (i);
        ASSERT_TRUE (sender.send (port, text));
        // second is called after first on the same thread. Seeing the text in second means first
        // already has it.
        ASSERT_TRUE (second.waitForText (text));
    }

    hub->unsubscribe (port, &first);
    hub->unsubscribe (port, &second);

    const auto a = first.received();
    const auto b = second.received();
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].text, b[i].text);
        EXPECT_EQ (a[i].thread, a.front().thread);
        EXPECT_EQ (b[i].thread, a.front().thread);
    }
    EXPECT_EQ (a.back().text, juce::String ("datagram 19"));
    // Names alternate first, second for each datagram.
    for (size_t i = 0; i + 1 < order.size(); i += 2)
    {
        EXPECT_EQ (order[i], "first");
        EXPECT_EQ (order[i + 1], "second");
    }
}

TEST_F (UdpStreamHubTest, ListenerSubscribedTwiceIsCalledOnce)
{
    RecordingListener twice, witness;
    ASSERT_TRUE (hub->subscribe (port, &twice));
    // Both subscribe calls succeed, but the listener is entered only once.
    ASSERT_TRUE (hub->subscribe (port, &twice));
    ASSERT_TRUE (hub->subscribe (port, &witness));

    ASSERT_TRUE (sendUntilSeen (sender, port, "once", witness));
    EXPECT_EQ (twice.received().size(), witness.received().size());

    // A single unsubscribe removes it entirely.
    hub->unsubscribe (port, &twice);
    ASSERT_TRUE (sendUntilSeen (sender, port, "after", witness));
    // The datagram "after" reaches only the witness, so it is one ahead.
    EXPECT_EQ (twice.received().size() + 1, witness.received().size());

    hub->unsubscribe (port, &witness);
}

TEST_F (UdpStreamHubTest, EmptyDatagramIsNotHandedOnButTicksGoOn)
{
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));
    ASSERT_TRUE (sendUntilSeen (sender, port, "first", listener));

    // The zero-length datagram is sent between two that are handed on. The marker shows the empty
    // one has been passed over.
    ASSERT_TRUE (sender.send (port, ""));
    ASSERT_TRUE (sender.send (port, "marker"));
    ASSERT_TRUE (listener.waitForText ("marker"));
    // Two more ticks after the marker show the thread kept running.
    EXPECT_TRUE (listener.waitForTicks (2));

    for (const auto& datagram : listener.received())
        EXPECT_TRUE (datagram.text.isNotEmpty());

    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, DatagramStartingWithNulArrivesAsEmptyText)
{
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));
    ASSERT_TRUE (sendUntilSeen (sender, port, "first", listener));

    // Five bytes starting with NUL. They decode to an empty text that is still handed on, unlike a
    // zero-length datagram.
    ASSERT_TRUE (sender.send (port, std::string ("\0rest", 5)));
    ASSERT_TRUE (sender.send (port, "marker"));
    ASSERT_TRUE (listener.waitForText ("marker"));

    int empty = 0;
    for (const auto& datagram : listener.received())
        empty += datagram.text.isEmpty() ? 1 : 0;
    // "first" and "marker" are not empty, so exactly one empty text is expected.
    EXPECT_EQ (empty, 1);

    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, SilentPortStillTicks)
{
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));
    // Five ticks with no datagram at all.
    EXPECT_TRUE (listener.waitForTicks (5));
    EXPECT_TRUE (listener.received().empty());
    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, LastListenerLeavingStopsTheThreadAndFreesThePort)
{
    RecordingListener first, second;
    ASSERT_TRUE (hub->subscribe (port, &first));
    ASSERT_TRUE (hub->subscribe (port, &second));
    ASSERT_TRUE (sendUntilSeen (sender, port, "bound", first));
    ASSERT_TRUE (hubThreadsBecome (port, 1));
    EXPECT_FALSE (isPortFree (port));

    // Removing one of two listeners keeps the thread and the port's active entry.
    hub->unsubscribe (port, &first);
    EXPECT_TRUE (hubThreadsBecome (port, 1));
    EXPECT_TRUE (hub->getActivePorts().contains (port));

    const auto started = std::chrono::steady_clock::now();
    // The last unsubscribe stops the thread, and must return within stopTimeoutMs.
    hub->unsubscribe (port, &second);
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count();

    EXPECT_LT (tookMs, UdpStreamHub::stopTimeoutMs);
    EXPECT_TRUE (hubThreadsBecome (port, 0));
    EXPECT_FALSE (hub->getActivePorts().contains (port));
    EXPECT_TRUE (isPortFree (port));

    // Once unsubscribed, never called again.
    const auto ticks = second.tickCount();
    // Gives any stray tick time to arrive before the count is compared.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (second.tickCount(), ticks);
}

TEST_F (UdpStreamHubTest, SubscribingAgainStartsAFreshThread)
{
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));
    ASSERT_TRUE (sendUntilSeen (sender, port, "one", listener));
    hub->unsubscribe (port, &listener);
    ASSERT_TRUE (hubThreadsBecome (port, 0));

    // A new subscribe after the thread ended starts a new thread, and it binds again.
    ASSERT_TRUE (hub->subscribe (port, &listener));
    EXPECT_TRUE (hubThreadsBecome (port, 1));
    EXPECT_TRUE (sendUntilSeen (sender, port, "two", listener));
    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, UnbindablePortKeepsTickingAndBindsOnceFree)
{
    PlainSocket blocker ("0.0.0.0", port);
    ASSERT_TRUE (blocker.isOpen());

    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));
    EXPECT_TRUE (listener.waitForTicks (8)); // spans more than one 500 ms retry
    // This datagram goes to the blocker. The listener's first datagram must be the one sent after
    // the rebind.
    ASSERT_TRUE (sender.send (port, "to the blocker"));

    // Closing frees the port, and the hub's retry can then bind it.
    blocker.close();
    EXPECT_TRUE (sendUntilSeen (sender, port, "after the rebind", listener));
    EXPECT_EQ (listener.received().front().text, juce::String ("after the rebind"));
    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, InvalidSubscriptionsAreRefused)
{
    RecordingListener listener;
    // Ports outside 1 to 65535 are refused and create no entry.
    for (const int bad : { 0, -1, 65536, 1 << 20 })
    {
        EXPECT_FALSE (hub->subscribe (bad, &listener)) << bad;
        EXPECT_FALSE (hub->getActivePorts().contains (bad)) << bad;
    }
    // A null listener is refused even on a valid port.
    EXPECT_FALSE (hub->subscribe (port, nullptr));
    EXPECT_FALSE (hub->getActivePorts().contains (port));
}

TEST_F (UdpStreamHubTest, UnsubscribingWhatIsNotThereChangesNothing)
{
    RecordingListener listener, stranger;
    // Neither unsubscribe may throw or disturb the listener that is subscribed.
    hub->unsubscribe (port, &listener); // no entry for the port
    ASSERT_TRUE (hub->subscribe (port, &listener));
    hub->unsubscribe (port, &stranger); // not in the list
    EXPECT_TRUE (hub->getActivePorts().contains (port));
    EXPECT_TRUE (sendUntilSeen (sender, port, "still here", listener));
    hub->unsubscribe (port, &listener);
}

TEST_F (UdpStreamHubTest, SenderAddressIsReportedForEachSender)
{
    PlainSocket other ("127.0.0.2");
    ASSERT_TRUE (other.isOpen());
    RecordingListener listener;
    ASSERT_TRUE (hub->subscribe (port, &listener));

    // Each send waits for its own arrival, so the order of the two records is known.
    ASSERT_TRUE (sendUntilSeen (other, port, "from two", listener));
    ASSERT_TRUE (sendUntilSeen (sender, port, "from one", listener));
    const auto datagrams = listener.received();
    EXPECT_EQ (datagrams.front().sender, "127.0.0.2");
    EXPECT_EQ (datagrams.back().sender, "127.0.0.1");
    hub->unsubscribe (port, &listener);
}

TEST (UdpStreamHub, EndsWithItsLastHolderAndIsMadeAfresh)
{
    auto held = UdpStreamHub::getInstance();
    // While a holder exists, getInstance returns that same hub.
    EXPECT_EQ (UdpStreamHub::getInstance(), held);

    const std::weak_ptr<UdpStreamHub> watch = held;
    // Dropping the only holder destroys the hub, which the weak pointer shows by expiring.
    held.reset();
    EXPECT_TRUE (watch.expired());

    const auto fresh = UdpStreamHub::getInstance();
    EXPECT_NE (fresh, nullptr);
}

TEST (UdpStreamHub, HubEndingStopsItsThreads)
{
    const auto port = freeUdpPort();
    RecordingListener listener;
    {
        // The hub lives only in this block. The listener outlives it and is never unsubscribed.
        const auto hub = UdpStreamHub::getInstance();
        ASSERT_TRUE (hub->subscribe (port, &listener));
        ASSERT_TRUE (hubThreadsBecome (port, 1));
    }
    // Destroying the hub must end its threads and release the port.
    EXPECT_TRUE (hubThreadsBecome (port, 0));
    EXPECT_TRUE (isPortFree (port));
}

TEST (UdpStreamHub, DecodeTakesEachByteAsOneCharacter)
{
    std::string all;
    // Bytes 1 to 255. Byte 0 is left out because decoding stops there.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char> (byte);

    const auto text = UdpStreamHub::decodeDatagram (all.data(), all.size());
    ASSERT_EQ (text.length(), 255);
    // Each byte value equals the character it becomes.
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ (text[i], static_cast<juce::juce_wchar> (i + 1));

    // A null pointer gives an empty text whatever the length.
    EXPECT_TRUE (UdpStreamHub::decodeDatagram (nullptr, 10).isEmpty());
    // Decoding stops at the first NUL, before the given length.
    EXPECT_EQ (UdpStreamHub::decodeDatagram ("ab\0cd", 5), juce::String ("ab"));
    // Decoding reads no further than the given length.
    EXPECT_EQ (UdpStreamHub::decodeDatagram ("abcd", 2), juce::String ("ab"));
}
