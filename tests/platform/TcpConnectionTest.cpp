// The socket layer under the device link, against peers on loopback. Runs
// inside the test namespace.
#include "support/LoopbackServer.h"
#include "support/TestSocket.h"
#include "platform/StopSignal.h"
#include "platform/TcpConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <chrono>
#include <thread>

namespace
{
using QRV::Platform::StopSignal;
using QRV::Platform::TcpConnection;
using Result = TcpConnection::Result;
using Clock = std::chrono::steady_clock;
using QrvTest::LoopbackServer;

constexpr int generousMs = 5000; // only a hang reaches this

long long msSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

//==============================================================================
struct AddressCase
{
    std::string text;
    bool accepted;
};

// gtest prints each case through this in failure messages. It quotes and escapes the text, so the
// NUL, CR/LF and space rows stay readable.
void PrintTo (const AddressCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString (c.text);
}

// Each instance of the test gets one AddressCase row from the table below.
class Ipv4Parsing : public ::testing::TestWithParam<AddressCase> {};

TEST_P (Ipv4Parsing, AcceptsOnlyNumericUnicastAddresses)
{
    std::uint32_t address = 0;
    EXPECT_EQ (TcpConnection::parseIpv4 (GetParam().text, address), GetParam().accepted);
}

// Rows include the forms inet_aton would take (shorthand, one bare number, hex, octal), an
// embedded NUL, spaces, a port suffix, a name and an IPv6 address.
INSTANTIATE_TEST_SUITE_P (Table, Ipv4Parsing,
    ::testing::Values (
        AddressCase { "127.0.0.1", true },
        AddressCase { "192.168.1.20", true },
        AddressCase { "10.0.0.255", true },
        AddressCase { "1.2.3.4", true },
        AddressCase { "", false },
        AddressCase { "0", false },
        AddressCase { "0.0.0.0", false },          // Linux connects that to the local host
        AddressCase { "255.255.255.255", false },
        AddressCase { "127.1", false },             // inet_aton shorthand
        AddressCase { "2130706433", false },
        AddressCase { "0x7f.0.0.1", false },
        AddressCase { "010.0.0.1", false },         // octal to inet_aton
        AddressCase { "127.0.0.1\r\nX: y", false }, // would become a request header
        AddressCase { std::string ("127.0.0.1\0.5", 12), false },
        AddressCase { " 127.0.0.1", false },
        AddressCase { "127.0.0.1 ", false },
        AddressCase { "127.0.0.1:80", false },
        AddressCase { "256.1.1.1", false },
        AddressCase { "1.2.3.4.5", false },
        AddressCase { "localhost", false },
        AddressCase { "::1", false }));

TEST (Ipv4Parsing, GivesTheAddressInNetworkOrder)
{
    std::uint32_t address = 0;
    ASSERT_TRUE (TcpConnection::parseIpv4 ("192.168.1.20", address));
    // Network order: the first part first in memory, whatever the host's order.
    unsigned char bytes[4] {};
    // This copies the four bytes as they lie in memory. Network order puts 192 first on any host.
    std::memcpy (bytes, &address, sizeof (bytes));
    EXPECT_EQ (std::vector<int> (bytes, bytes + 4), (std::vector<int> { 192, 168, 1, 20 }));
}

//==============================================================================
TEST (TcpConnection, RejectsPortsOutsideTheRange)
{
    LoopbackServer server;
    for (const int port : { 0, -1, 65536 })
    {
        TcpConnection connection;
        // 0, -1 and 65536 all lie outside the port range. Each is refused as invalidAddress and
        // leaves nothing open.
        EXPECT_EQ (connection.connect ("127.0.0.1", port, 200), Result::invalidAddress) << port;
        EXPECT_FALSE (connection.isOpen());
    }
}

TEST (TcpConnection, AConnectToAClosedPortIsRefusedNotWritable)
{
    TcpConnection connection;
    // Nothing listens on closedPort, so the result must be refused, not a connection that only
    // seems writable.
    EXPECT_EQ (connection.connect ("127.0.0.1", LoopbackServer::closedPort(), generousMs), Result::refused);
    // The number must match the one the test socket layer gives for a refusal, so the check holds
    // on each platform.
    EXPECT_EQ (connection.lastErrorNumber(), QrvTest::TestSocket::refusedErrorNumber());
    EXPECT_FALSE (connection.isOpen());
}

TEST (TcpConnection, AConnectThatIsNeverAnsweredTimesOut)
{
    // A listener that never accepts leaves the connect unanswered until the timeout ends it.
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    ASSERT_TRUE (blackHole.isListening());

    const auto start = Clock::now();
    TcpConnection connection;
    EXPECT_EQ (connection.connect ("127.0.0.1", blackHole.port(), 200), Result::timedOut);
    // The check uses 150 ms rather than 200 ms to leave slack for timer granularity.
    EXPECT_GE (msSince (start), 150);
    EXPECT_FALSE (connection.isOpen());
}

TEST (TcpConnection, AStopSignalEndsAConnectEarly)
{
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    const auto stop = StopSignal::create();
    std::thread stopper ([stop] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        stop->requestStop();
    });

    const auto start = Clock::now();
    TcpConnection connection;
    // The 60 s timeout would end the call only if the stop were missed; the stop comes after about
    // 50 ms.
    const auto result = connection.connect ("127.0.0.1", blackHole.port(), 60000, stop.get());
    stopper.join();

    EXPECT_EQ (result, Result::stopped);
    EXPECT_LT (msSince (start), generousMs);
}

TEST (TcpConnection, SendsAndReadsUntilThePeerCloses)
{
    LoopbackServer server;
    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", server.port(), generousMs), Result::ok);
    ASSERT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", generousMs), Result::ok);

    std::string received;
    // The braces hold the idle time, the overall deadline and the byte cap, in that order, as the
    // later tests show.
    EXPECT_EQ (connection.readUntilClosed (received, { generousMs, generousMs, 65536 }), Result::ok);
    EXPECT_EQ (received, LoopbackServer::Options().reply);
    // The test waits until the server has recorded the request before it reads the server's list.
    ASSERT_TRUE (server.waitForRequests (1, generousMs));
    EXPECT_EQ (server.requests()[0].bytes, "GET / HTTP/1.1\r\n\r\n");
}

TEST (TcpConnection, ASilentPeerEndsTheReadAfterTheIdleTime)
{
    LoopbackServer server ({ LoopbackServer::Behaviour::silent });
    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", server.port(), generousMs), Result::ok);
    ASSERT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", generousMs), Result::ok);

    std::string received;
    // The silent peer sends nothing for 100 ms, so the idle limit ends the read as timedOut with
    // nothing received.
    EXPECT_EQ (connection.readUntilClosed (received, { 100, generousMs, 65536 }), Result::timedOut);
    EXPECT_TRUE (received.empty());
}

TEST (TcpConnection, ATricklingPeerIsCutOffByTheOverallDeadline)
{
    LoopbackServer::Options options { LoopbackServer::Behaviour::trickle };
    options.reply = std::string (1000, 'x'); // 1000 bytes, 20 ms apart: 20 s in all
    options.trickleIntervalMs = 20;
    LoopbackServer server (options);

    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", server.port(), generousMs), Result::ok);
    ASSERT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", generousMs), Result::ok);

    const auto start = Clock::now();
    std::string received;
    // Each byte arrives well inside the 1000 ms idle time. Only the 300 ms overall deadline can
    // end the read, after some but not all of the 1000 bytes.
    EXPECT_EQ (connection.readUntilClosed (received, { 1000, 300, 65536 }), Result::timedOut);
    EXPECT_LT (msSince (start), generousMs);
    EXPECT_FALSE (received.empty());
    EXPECT_LT (received.size(), options.reply.size());
}

TEST (TcpConnection, AReadStopsAtTheByteCap)
{
    LoopbackServer::Options options;
    options.reply = std::string (100000, 'y');
    LoopbackServer server (options);

    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", server.port(), generousMs), Result::ok);
    ASSERT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", generousMs), Result::ok);

    // readUntilClosed appends to what the string already holds. The 5000-byte cap counts only new
    // bytes, so the prefix stays and 5000 of the 100000 bytes follow it.
    std::string received = "kept:";
    EXPECT_EQ (connection.readUntilClosed (received, { generousMs, generousMs, 5000 }), Result::limitReached);
    EXPECT_EQ (received, "kept:" + std::string (5000, 'y'));
}

TEST (TcpConnection, SendingAndReadingWithoutAConnectionFail)
{
    TcpConnection connection;
    std::string received;
    EXPECT_EQ (connection.send ("x", 100), Result::notConnected);
    EXPECT_EQ (connection.readUntilClosed (received, {}), Result::notConnected);
}

//==============================================================================
// A raw listener for the cases the scripted server doesn't play: a peer that
// resets the connection.
class ResettingPeer
{
public:
    ResettingPeer()
    {
        // Port 0 lets the system choose a free port, which port() then reads back.
        listener.bind ("127.0.0.1", 0);
        listener.listen (4);
    }

    int port() const { return listener.localPort(); }

    // Accepts the waiting connection, sends `bytes`, and resets it.
    void answerAndReset (const std::string& bytes)
    {
        // accept takes the connection the test has already made.
        auto peer = listener.accept();
        ASSERT_TRUE (peer.isOpen());
        if (! bytes.empty())
        {
            ASSERT_EQ (peer.send (bytes.data(), bytes.size()), static_cast<long> (bytes.size()));
        }

        // resetOnClose makes the close at the end of this scope a reset rather than an orderly
        // end, which the tests below depend on.
        peer.resetOnClose();
    }

private:
    QrvTest::TestSocket listener { QrvTest::TestSocket::Kind::tcp };
};

TEST (TcpConnection, AnAnswerBeforeAResetIsKept)
{
    ResettingPeer peer;
    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", peer.port(), generousMs), Result::ok);
    // The peer has not read the request when it resets, so the reset comes.
    ASSERT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", generousMs), Result::ok);
    peer.answerAndReset ("HTTP/1.1 200 OK\r\n\r\nbody");

    std::string received;
    // The read keeps the bytes that came before the reset, yet still reports receiveFailed rather
    // than ok.
    EXPECT_EQ (connection.readUntilClosed (received, { generousMs, generousMs, 65536 }), Result::receiveFailed);
    EXPECT_EQ (received, "HTTP/1.1 200 OK\r\n\r\nbody");
}

TEST (TcpConnection, SendingToAResetConnectionFailsWithoutASignal)
{
    ResettingPeer peer;
    TcpConnection connection;
    ASSERT_EQ (connection.connect ("127.0.0.1", peer.port(), generousMs), Result::ok);
    peer.answerAndReset ("");

    // The first send may still be taken; one of the next reports the reset.
    // Without MSG_NOSIGNAL, SIGPIPE would end the test program here.
    auto result = Result::ok;
    // The loop makes up to 10 sends, 5 ms apart, and stops at the first result that is not ok; the
    // reset must show within them.
    for (int attempt = 0; attempt < 10 && result == Result::ok; ++attempt)
    {
        result = connection.send ("data", 200);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_EQ (result, Result::sendFailed);
}
} // namespace
