// The platform layer through its own interface only, so the same cases run
// against every platform's side of it (under wine for Windows). Runs inside
// the test namespace: loopback only.
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Ipv4Address.h"
#include "platform/NetworkInterfaces.h"
#include "platform/RegularFile.h"
#include "platform/StopSignal.h"
#include "platform/TcpConnection.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using QRV::Platform::Ipv4Address;
using QRV::Platform::StopSignal;
using QRV::Platform::TcpConnection;
using QRV::Platform::UdpSocket;

constexpr std::uint32_t loopback = 0x7f000001u;
constexpr int generousMs = 5000; // only a hang reaches this

// Whole milliseconds on the steady clock since start. The tests use it to show that a wait ended
// on a signal, well before generousMs, and not by running out its own timeout.
long long msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

// A UDP socket bound exclusively to a free loopback port; 0 when none could be had.
int bindSomewhere (UdpSocket& socket)
{
    // Tries the hundred ports from 47100 to 47199 in order and keeps the first that opens and
    // binds, so a port already held elsewhere only moves the search on.
    for (int port = 47100; port < 47200; ++port)
        if (socket.open (true) == UdpSocket::Result::ok && socket.bindExclusive (port, 0, nullptr) == UdpSocket::Result::ok)
            return port;
    return 0;
}

//==============================================================================
TEST (PlatformIpv4, OnlyStrictDottedQuadsParse)
{
    const struct
    {
        const char* text;
        bool accepted;
        std::uint32_t value;
    } cases[] = {
        { "127.0.0.1", true, 0x7f000001u },   { "0.0.0.0", true, 0 },           { "255.255.255.255", true, 0xffffffffu },
        { "10.201.1.2", true, 0x0ac90102u },  { "", false, 0 },                 { "0", false, 0 },
        { "1.2.3", false, 0 },                { "1.2.3.4.5", false, 0 },        { "1.2.3.256", false, 0 },
        { "01.2.3.4", false, 0 },             { "1.2.3.4 ", false, 0 },         { " 1.2.3.4", false, 0 },
        { "1..3.4", false, 0 },               { "0x7f.0.0.1", false, 0 },       { "1.2.3.4\r\nX: y", false, 0 },
        { "localhost", false, 0 },            { "1.2.3.1000", false, 0 },       { "-1.2.3.4", false, 0 },
    };
    for (const auto& c : cases)
    {
        std::uint32_t value = 0;
        EXPECT_EQ (Ipv4Address::parse (c.text, value), c.accepted) << c.text;
        // The value is checked only on acceptance; what parse leaves in it after a refusal is not
        // checked.
        if (c.accepted)
        {
            EXPECT_EQ (value, c.value) << c.text;
        }
    }
    std::uint32_t value = 0;
    // The text is eight bytes, with a NUL last. Parse must refuse it, so it reads the whole
    // std::string length instead of stopping at the NUL as a C string would.
    EXPECT_FALSE (Ipv4Address::parse (std::string ("1.2.3.4\0", 8), value));
}

//==============================================================================
TEST (PlatformUdpSocket, ADatagramToItselfArrivesWithItsSender)
{
    UdpSocket socket;
    const int port = bindSomewhere (socket);
    ASSERT_NE (port, 0);

    const std::string sent = "Ciao Mac ist hier";
    // The datagram goes to the socket's own port on loopback, so one socket is both sender and
    // receiver.
    ASSERT_EQ (socket.sendTo (loopback, port, sent.data(), sent.size()), UdpSocket::Result::ok);
    ASSERT_EQ (socket.waitReadable (generousMs, nullptr), UdpSocket::Result::ok);

    std::string received;
    std::uint32_t sender = 0;
    ASSERT_EQ (socket.receive (received, 1024, sender), UdpSocket::Result::ok);
    EXPECT_EQ (received, sent);
    // The sender comes back in the same host-order form that was passed to sendTo.
    EXPECT_EQ (sender, loopback);
}

TEST (PlatformUdpSocket, ALongerDatagramIsCutToTheLimit)
{
    UdpSocket socket;
    const int port = bindSomewhere (socket);
    ASSERT_NE (port, 0);

    const std::string sent (100, 'x');
    ASSERT_EQ (socket.sendTo (loopback, port, sent.data(), sent.size()), UdpSocket::Result::ok);
    ASSERT_EQ (socket.waitReadable (generousMs, nullptr), UdpSocket::Result::ok);

    std::string received;
    std::uint32_t sender = 0;
    // receive takes only the first 10 of the 100 bytes. The other 90 go with the datagram, as the
    // next check shows.
    ASSERT_EQ (socket.receive (received, 10, sender), UdpSocket::Result::ok);
    EXPECT_EQ (received, std::string (10, 'x'));

    // Nothing of the rest is left to read.
    EXPECT_EQ (socket.receive (received, 1024, sender), UdpSocket::Result::wouldBlock);
}

TEST (PlatformUdpSocket, APortHasOneHolderAndIsFreeAgainWhenItCloses)
{
    UdpSocket first;
    const int port = bindSomewhere (first);
    ASSERT_NE (port, 0);

    UdpSocket second;
    ASSERT_EQ (second.open (true), UdpSocket::Result::ok);
    // A second socket asking for a port the first already holds is turned away with portBusy.
    EXPECT_EQ (second.bindExclusive (port, 50, nullptr), UdpSocket::Result::portBusy);

    // Closing the first socket frees the port at once, so a fresh socket can bind it.
    first.close();
    UdpSocket third;
    ASSERT_EQ (third.open (true), UdpSocket::Result::ok);
    EXPECT_EQ (third.bindExclusive (port, 0, nullptr), UdpSocket::Result::ok);
}

TEST (PlatformUdpSocket, WaitsEndWhenTheStopSignalFires)
{
    UdpSocket socket;
    ASSERT_NE (bindSomewhere (socket), 0);

    // The signal fires from another thread after about 100 ms, well inside the wait's generousMs.
    auto stop = StopSignal::create();
    std::thread stopper ([stop] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        stop->requestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (socket.waitReadable (generousMs, stop.get()), UdpSocket::Result::stopped);
    EXPECT_LT (msSince (start), generousMs);
    stopper.join();

    // With no signal given and nothing sent, a short wait ends by its timeout, so the fired signal
    // left nothing readable behind.
    EXPECT_EQ (socket.waitReadable (50, nullptr), UdpSocket::Result::timedOut);
}

// An attempt's signal follows its owner's: the owner going stops every
// attempt, a waiting one at once, while an attempt ending stops nothing else.
TEST (PlatformStopSignal, AFollowerStopsWithItsLeaderAndNotTheOtherWay)
{
    // There are two followers of one leader. Stopping one follower must touch neither the leader
    // nor the other follower.
    auto leader = StopSignal::create();
    auto first = StopSignal::createFollowing (leader);
    auto second = StopSignal::createFollowing (leader);

    second->requestStop();
    EXPECT_FALSE (leader->isStopRequested());
    EXPECT_FALSE (first->isStopRequested());

    std::thread stopper ([leader] {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        leader->requestStop();
    });
    const auto start = std::chrono::steady_clock::now();
    // first waits only on its own signal, yet returns true about 100 ms in, when the other thread
    // stops the leader.
    EXPECT_TRUE (first->waitFor (generousMs));
    EXPECT_LT (msSince (start), generousMs);
    stopper.join();

    // A follower made after its leader has stopped starts out stopped. One made with no leader
    // starts out running.
    EXPECT_TRUE (StopSignal::createFollowing (leader)->isStopRequested());
    EXPECT_FALSE (StopSignal::createFollowing (nullptr)->isStopRequested());
}

TEST (PlatformUdpSocket, AClosedSocketSaysSo)
{
    UdpSocket socket;
    std::string bytes;
    std::uint32_t sender = 0;
    // Nothing was opened, so each call answers notOpen; port 4029 is arbitrary.
    EXPECT_EQ (socket.sendTo (loopback, 4029, "x", 1), UdpSocket::Result::notOpen);
    EXPECT_EQ (socket.waitReadable (10, nullptr), UdpSocket::Result::notOpen);
    EXPECT_EQ (socket.receive (bytes, 16, sender), UdpSocket::Result::notOpen);
}

//==============================================================================
TEST (PlatformTcpConnection, NamesAndShorthandsAreNeverResolved)
{
    // Names, short forms, the any and broadcast addresses, and padded or empty text all fail with
    // invalidAddress, leaving no connection open.
    for (const char* text : { "localhost", "127.1", "0.0.0.0", "255.255.255.255", "127.0.0.1 ", "" })
    {
        TcpConnection connection;
        EXPECT_EQ (connection.connect (text, 80, 100), TcpConnection::Result::invalidAddress) << text;
        EXPECT_FALSE (connection.isOpen());
    }
    TcpConnection connection;
    // Ports 0 and 65536 lie outside 1 to 65535 and are refused the same way.
    EXPECT_EQ (connection.connect ("127.0.0.1", 0, 100), TcpConnection::Result::invalidAddress);
    EXPECT_EQ (connection.connect ("127.0.0.1", 65536, 100), TcpConnection::Result::invalidAddress);
}

TEST (PlatformTcpConnection, AClosedPortRefusesWithinTheTimeOut)
{
    // Nothing listens on port 1 in the test namespace.
    TcpConnection connection;
    const auto start = std::chrono::steady_clock::now();
    // Loopback answers a closed port with a refusal, so the result comes long before generousMs
    // runs out.
    EXPECT_EQ (connection.connect ("127.0.0.1", 1, generousMs), TcpConnection::Result::refused);
    EXPECT_LT (msSince (start), generousMs);
    // The refusal leaves its error number behind for the caller.
    EXPECT_NE (connection.lastErrorNumber(), 0);
    EXPECT_FALSE (connection.isOpen());
}

TEST (PlatformTcpConnection, AStoppedSignalEndsTheConnectAtOnce)
{
    auto stop = StopSignal::create();
    stop->requestStop();
    TcpConnection connection;
    const auto result = connection.connect ("127.0.0.1", 1, generousMs, stop.get());
    // The signal is stopped before connect is called. Either answer passes, since the refusal from
    // the closed port may be seen before the stop.
    EXPECT_TRUE (result == TcpConnection::Result::stopped || result == TcpConnection::Result::refused);
    EXPECT_FALSE (connection.isOpen());
}

TEST (PlatformTcpConnection, NothingToSendOnOrReadFromWithoutAConnection)
{
    TcpConnection connection;
    std::string received;
    EXPECT_EQ (connection.send ("GET / HTTP/1.1\r\n\r\n", 100), TcpConnection::Result::notConnected);
    EXPECT_EQ (connection.readUntilClosed (received, {}), TcpConnection::Result::notConnected);
}

//==============================================================================
TEST (PlatformNetworkInterfaces, OnlyBroadcastCapableAddressesAreListed)
{
    std::vector<QRV::Platform::NetworkInterfaces::Address> addresses;
    // listBroadcastCapable fills the vector and reports success; an empty list still passes the
    // loop.
    ASSERT_TRUE (QRV::Platform::NetworkInterfaces::listBroadcastCapable (addresses));
    for (const auto& row : addresses)
    {
        // No row may be a 127.x loopback address, and each broadcast address must equal
        // directedBroadcast of the row's own address and netmask.
        EXPECT_NE (row.address >> 24, 127u) << row.interfaceName;
        EXPECT_EQ (row.broadcast, QRV::Platform::NetworkInterfaces::directedBroadcast (row.address, row.netmask));
    }
    // Worked case: 0x0ac90102 under mask 0xffffff00 keeps 0x0ac901 and sets every host bit, giving
    // 0x0ac901ff.
    EXPECT_EQ (QRV::Platform::NetworkInterfaces::directedBroadcast (0x0ac90102u, 0xffffff00u), 0x0ac901ffu);
}

//==============================================================================
TEST (PlatformFolders, EveryFolderIsAnAbsolutePathBelowARoot)
{
    using QRV::Platform::Folders;
    // Each folder must be an absolute path whose parent differs from itself, so none is a
    // filesystem root.
    for (const auto& folder : { Folders::home(), Folders::roamingAppData(), Folders::localAppData(), Folders::documents(),
                                Folders::commonAppData() })
    {
        EXPECT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName())) << folder.getFullPathName();
        EXPECT_NE (folder.getParentDirectory(), folder) << folder.getFullPathName();
    }
    EXPECT_NE (Folders::roamingAppData(), Folders::documents());
}

TEST (PlatformRegularFile, OnlyPlainFilesWithinTheCapAreRead)
{
    // createTempFile gives an unused name, which is then made a directory to hold the test file.
    const auto folder = juce::File::createTempFile ("qrv-regular");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a.fxb");
    ASSERT_TRUE (file.replaceWithText ("<VELMOR/>"));

    using QRV::Platform::RegularFile;
    juce::MemoryBlock data;
    EXPECT_TRUE (RegularFile::isRegularFile (file));
    // The file's nine bytes fit the cap of 64, so they are read whole.
    EXPECT_TRUE (RegularFile::readAtMost (file, 64, data));
    EXPECT_EQ (data.toString(), "<VELMOR/>");

    data.reset();
    // A cap of 4 is under nine bytes, so the read fails instead of returning part of the file.
    EXPECT_FALSE (RegularFile::readAtMost (file, 4, data));
    EXPECT_FALSE (RegularFile::isRegularFile (folder));
    // A directory is not a regular file, and readAtMost refuses it as well.
    EXPECT_FALSE (RegularFile::readAtMost (folder, 64, data));
    EXPECT_FALSE (RegularFile::isRegularFile (folder.getChildFile ("missing.fxb")));
    folder.deleteRecursively();
}

//==============================================================================
TEST (PlatformClock, CountersMoveOnAndWrapSafely)
{
    using QRV::Platform::Clock;
    const auto counter = Clock::millisecondCounter();
    const auto monotonic = Clock::monotonicMillis();
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    // The 60 ms sleep is checked against 40 ms to allow for coarse timers.
    EXPECT_GE (Clock::elapsedSince (counter, Clock::millisecondCounter()), 40u);
    EXPECT_GE (Clock::monotonicMillis() - monotonic, 40);
    // This floor is far above zero or any count since start-up, so wallMillis must give calendar
    // time.
    EXPECT_GT (Clock::wallMillis(), 1600000000000LL);

    // The counter wraps at 32 bits: 0x10 steps take 0xfffffff0 to zero, and 0x10 more reach 0x10,
    // so 0x20 in all.
    EXPECT_EQ (Clock::elapsedSince (0xfffffff0u, 0x10u), 0x20u);
    // isBefore follows the wrap too, so 0xfffffff0 counts as earlier than 0x10, and not the other
    // way.
    EXPECT_TRUE (Clock::isBefore (0xfffffff0u, 0x10u));
    EXPECT_FALSE (Clock::isBefore (0x10u, 0xfffffff0u));
}
} // namespace
