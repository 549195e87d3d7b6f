// The HTTP client against peers on loopback: the simulated unit where its
// behaviour is the unit's, a scripted server where timing or counting
// matters. Runs inside the test namespace.
#include "qrv_tcp_ip/TcpIp.h"

#include "base/Identifiers.h"
#include "support/LoopbackServer.h"
#include "support/ScopedDataHome.h"
#include "platform/StopSignal.h"
#include "support/MessageLoop.h"

#if defined(QRV_SIMULATED_UNIT_PATH)
 #include "SimulatedUnitControl.h"
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using QRV::TcpIp;
using QrvTest::LoopbackServer;
using Clock = std::chrono::steady_clock;

constexpr int generousMs = 5000; // only a hang reaches this

long long msSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

// DEVICE_IP is present but empty, so probeConnection with an empty host has nothing to probe until
// a test writes an address.
juce::ValueTree stateWithPort (int httpPort)
{
    juce::ValueTree state ("VELMOR");
    state.setProperty (QRV::HTTP_PORT, httpPort, nullptr);
    state.setProperty (QRV::DEVICE_IP, juce::String(), nullptr);
    return state;
}

// Short waits, so that silent and trickling peers keep no test long.
TcpIp::Timeouts shortTimeouts()
{
    // These values put the 400 ms overall read limit well below the 2500 ms the trickle test
    // allows, and the 300 ms probe time just above the 250 ms the unanswered-probe test waits for
    // at least.
    TcpIp::Timeouts timeouts;
    timeouts.connectMs = 300;
    timeouts.readIdleMs = 150;
    timeouts.readOverallMs = 400;
    timeouts.probeMs = 300;
    return timeouts;
}

// A recursive listing that does not follow symbolic links, used to find the log files the client
// wrote.
juce::Array<juce::File> filesUnder (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
}

//==============================================================================
#if defined(QRV_SIMULATED_UNIT_PATH)
class TcpIpWithUnit : public ::testing::Test
{
protected:
    // The unit starts first so its HTTP port can go into the tree before TcpIp is built, since
    // TcpIp reads that port once.
    void SetUp() override
    {
        ASSERT_TRUE (unit.start());
        state = stateWithPort (unit.httpPort());
        client = std::make_unique<TcpIp> ("VELMOR", state);
    }

    SimUnit::SimulatedUnitControl unit { { "--http-port", "0", "--discovery-port", "0", "--no-stream",
                                           "--max-seconds", "120" } };
    juce::ValueTree state;
    std::unique_ptr<TcpIp> client;
};

// Checks both directions byte for byte: the answer comes back unchanged, and the unit recorded
// exactly one request, the GET with Host and Connection: close and nothing more.
TEST_F (TcpIpWithUnit, SendsTheExactRequestAndReturnsTheWholeResponse)
{
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nserial=VM20250001\r\n";
    ASSERT_TRUE (unit.ok ("answer /dinfo " + SimUnit::SimulatedUnitControl::escape (answer)));

    const auto response = client->httpGet ("/dinfo", "127.0.0.1");

    EXPECT_EQ (response.toStdString(), answer);
    EXPECT_EQ (client->getLastResponse(), response);
    const auto records = unit.records ("http");
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0].bytes, "GET /dinfo HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST_F (TcpIpWithUnit, StatusRequestHandsItsResponseBack)
{
    juce::String response;
    // The response comes back through the out parameter and is also what getLastResponse() then
    // returns.
    EXPECT_EQ (client->httpGetStatus ("/info", "127.0.0.1", response), TcpIp::requestOk);
    EXPECT_TRUE (response.startsWith ("HTTP/1.1 200")) << response;
    EXPECT_EQ (client->getLastResponse(), response);
}

// A refusal shows as requestNoConnection, errorText and probeFailed. After "refuse off" the same
// client probes successfully, so the refusal left no state behind in it.
TEST_F (TcpIpWithUnit, ARefusingUnitGivesNoConnection)
{
    ASSERT_TRUE (unit.ok ("refuse on"));
    EXPECT_EQ (client->httpGetStatus ("/dinfo", "127.0.0.1"), TcpIp::requestNoConnection);
    EXPECT_EQ (client->httpGet ("/dinfo", "127.0.0.1"), TcpIp::errorText);
    EXPECT_EQ (client->probeConnection ("127.0.0.1"), TcpIp::probeFailed);

    ASSERT_TRUE (unit.ok ("refuse off"));
    EXPECT_EQ (client->probeConnection ("127.0.0.1"), TcpIp::probeConnected);
}

// A peer that accepts but never answers is not a failure: the call returns requestOk and
// overwrites the preset text with an empty response.
TEST_F (TcpIpWithUnit, ASilentUnitGivesAnEmptyResponseAfterTheWait)
{
    client->setTimeouts (shortTimeouts());
    ASSERT_TRUE (unit.ok ("silent all"));

    juce::String response = "untouched";
    EXPECT_EQ (client->httpGetStatus ("/dinfo", "127.0.0.1", response), TcpIp::requestOk);
    EXPECT_TRUE (response.isEmpty());
    EXPECT_TRUE (client->getLastResponse().isEmpty());
}

// With readOverallMs at 400, the call returns long before the trickle ends, still requestOk, with
// whatever prefix had arrived.
TEST_F (TcpIpWithUnit, ATricklingUnitHoldsTheCallerNoLongerThanTheOverallDeadline)
{
    client->setTimeouts (shortTimeouts());
    ASSERT_TRUE (unit.ok ("trickle 50")); // each answer takes seconds this way

    const auto start = Clock::now();
    juce::String response;
    EXPECT_EQ (client->httpGetStatus ("/info", "127.0.0.1", response), TcpIp::requestOk);
    EXPECT_LT (msSince (start), 2500);
    EXPECT_TRUE (response.startsWith ("HTTP")) << response;
}
#endif

//==============================================================================
TEST (TcpIp, AnEmptyPageFailsAndIsLoggedInTheDevicesFolder)
{
    // Both calls with an empty page fail before connecting and each writes one line, giving
    // exactly two lines in one file inside the data home's folder for the client's name.
    const QrvTest::ScopedDataHome dataHome;
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    EXPECT_EQ (client.httpGet ("", "127.0.0.1"), TcpIp::errorText);
    EXPECT_EQ (client.httpGetStatus ("", "127.0.0.1"), TcpIp::requestInvalid);
    EXPECT_EQ (server.connectionsAccepted(), 0u);

    const auto files = filesUnder (dataHome.folder());
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getParentDirectory(), dataHome.folder().getChildFile ("Quorvane").getChildFile ("VELMOR"));
    juce::StringArray lines;
    lines.addLines (files[0].loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 2);
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.startsWith ("202:::No webpage specified:::TcpIp.cpp:::")) << line;
        EXPECT_TRUE (line.endsWith (":::")) << line;
    }
}

TEST (TcpIp, AnEmptyHostFailsWithoutALogLine)
{
    // An empty host also gives requestInvalid but, unlike an empty page, writes no log file at
    // all.
    const QrvTest::ScopedDataHome dataHome;
    auto state = stateWithPort (80);
    TcpIp client ("VELMOR", state);

    EXPECT_EQ (client.httpGet ("/dinfo", ""), TcpIp::errorText);
    EXPECT_EQ (client.httpGetStatus ("/dinfo", ""), TcpIp::requestInvalid);
    EXPECT_TRUE (filesUnder (dataHome.folder()).isEmpty());
}

class UnusablePages : public ::testing::TestWithParam<const char*> {};

// Pages holding a space, a CRLF with an extra header, a tab or bytes above ASCII are refused as
// requestInvalid before any connection is made.
TEST_P (UnusablePages, NeverReachTheRequestLine)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    EXPECT_EQ (client.httpGetStatus (juce::String (juce::CharPointer_UTF8 (GetParam())), "127.0.0.1"),
               TcpIp::requestInvalid);
    EXPECT_EQ (server.connectionsAccepted(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Table, UnusablePages,
    ::testing::Values ("/a b", "/dinfo HTTP/1.0\r\nX-Injected: 1\r\n", "/\t", "/caf\xc3\xa9"));

class HostsThatAreNoAddress : public ::testing::TestWithParam<const char*> {};

// Each of these would reach the server listening on 127.0.0.1 if the text
// were resolved or read the way inet_aton reads it.
TEST_P (HostsThatAreNoAddress, AreNeverResolvedOrConnected)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    EXPECT_EQ (client.httpGetStatus ("/dinfo", GetParam()), TcpIp::requestNoConnection);
    EXPECT_EQ (client.probeConnection (GetParam()), TcpIp::probeFailed);
    EXPECT_EQ (server.connectionsAccepted(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Table, HostsThatAreNoAddress,
    ::testing::Values ("localhost", "0.0.0.0", "127.1", "2130706433", "0x7f.0.0.1",
                       "127.0.0.1\r\nX: y", "127.0.0.1 ", "127.0.0.1:80"));

TEST (TcpIp, NothingListeningFailsFastAndKeepsTheLastResponse)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);
    ASSERT_EQ (client.httpGetStatus ("/dinfo", "127.0.0.1"), TcpIp::requestOk);
    // kept comes from the first client and serves as the expected value below because both clients
    // ask the same server for the same page.
    const auto kept = client.getLastResponse();
    ASSERT_TRUE (kept.isNotEmpty());

    auto refusingState = stateWithPort (LoopbackServer::closedPort());
    TcpIp refused ("VELMOR", refusingState);
    // A refused first request yields errorText and leaves the last response empty.
    EXPECT_EQ (refused.httpGet ("/dinfo", "127.0.0.1"), TcpIp::errorText);
    EXPECT_TRUE (refused.getLastResponse().isEmpty());

    // A failed request of the same client leaves its last response alone.
    TcpIp sameClient ("VELMOR", state);
    ASSERT_EQ (sameClient.httpGetStatus ("/dinfo", "127.0.0.1"), TcpIp::requestOk);
    EXPECT_EQ (sameClient.httpGetStatus ("/dinfo", "10.0.0.1"), TcpIp::requestNoConnection);
    EXPECT_EQ (sameClient.getLastResponse(), kept);
}

TEST (TcpIp, AResponseInManySegmentsComesBackWhole)
{
    // The trickle behaviour with a 5 ms interval sends the reply in many small pieces, which the
    // client must join into the exact text.
    LoopbackServer::Options options { LoopbackServer::Behaviour::trickle };
    options.reply = "HTTP/1.1 200 OK\r\n\r\nport=50001";
    options.trickleIntervalMs = 5;
    LoopbackServer server (options);
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    EXPECT_EQ (client.httpGet ("/info", "127.0.0.1").toStdString(), options.reply);
}

TEST (TcpIp, AResponseIsCutAt64KiB)
{
    LoopbackServer::Options options;
    // A 200000-byte body, well past maxResponseBytes, so the client must stop reading at that
    // limit and keep the start.
    options.reply = "HTTP/1.1 200 OK\r\n\r\n" + std::string (200000, 'z');
    LoopbackServer server (options);
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    const auto response = client.httpGet ("/info", "127.0.0.1");
    EXPECT_EQ (static_cast<size_t> (response.length()), TcpIp::maxResponseBytes);
    EXPECT_TRUE (response.startsWith ("HTTP/1.1 200 OK"));
}

TEST (TcpIp, EachCallerGetsTheResponseOfItsOwnRequest)
{
    // Two units on one port at two addresses; the first answers late.
    LoopbackServer::Options slowOptions;
    slowOptions.reply = "HTTP/1.1 200 OK\r\n\r\nslow";
    // The 300 ms delay keeps the slow request waiting while the fast one runs on the same client.
    slowOptions.replyDelayMs = 300;
    LoopbackServer slow (slowOptions);
    LoopbackServer::Options fastOptions;
    fastOptions.reply = "HTTP/1.1 200 OK\r\n\r\nfast";
    fastOptions.address = "127.0.0.2";
    fastOptions.port = slow.port();
    LoopbackServer fast (fastOptions);
    ASSERT_TRUE (fast.isListening());

    auto state = stateWithPort (slow.port());
    TcpIp client ("VELMOR", state);

    juce::String slowResponse;
    std::thread slowCaller ([&] { client.httpGetStatus ("/dinfo", "127.0.0.1", slowResponse); });
    // Ensures the slow request has reached its server before the fast one starts, so the two
    // really overlap.
    ASSERT_TRUE (slow.waitForRequests (1, generousMs));

    // While the slow request waits, another one of the same client ends; its
    // text must not reach the slow caller, which reads after it.
    juce::String fastResponse;
    EXPECT_EQ (client.httpGetStatus ("/dinfo", "127.0.0.2", fastResponse), TcpIp::requestOk);
    slowCaller.join();

    EXPECT_EQ (slowResponse.toStdString(), slowOptions.reply);
    EXPECT_EQ (fastResponse.toStdString(), fastOptions.reply);
}

//==============================================================================
struct DecodeCase
{
    // Raw response bytes, paired with the UTF-8 text that decodeResponse is expected to give for
    // them.
    std::string bytes;
    std::string expectedUtf8;
};

// Prints a failing case by its escaped input bytes.
void PrintTo (const DecodeCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString (c.bytes);
}

class ResponseDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P (ResponseDecoding, KeepsValidUtf8AndReplacesEverythingElse)
{
    EXPECT_EQ (TcpIp::decodeResponse (GetParam().bytes).toStdString(), GetParam().expectedUtf8);
}

// What each rejected byte is expected to become.
const std::string replacement = "\xEF\xBF\xBD";

// Valid multi-byte text is kept unchanged, and each rejected byte becomes one replacement of its
// own. A sequence cut after two bytes gives two, the three- and four-byte rows give three and
// four, and a zero byte is replaced too. Empty input stays empty.
INSTANTIATE_TEST_SUITE_P (Table, ResponseDecoding,
    ::testing::Values (
        DecodeCase { "HTTP/1.1 200 OK\r\n\r\n{}", "HTTP/1.1 200 OK\r\n\r\n{}" },
        DecodeCase { "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\x9b", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\x9b" },
        DecodeCase { "ok\xff\xfe", "ok" + replacement + replacement },
        DecodeCase { "cut\xc3", "cut" + replacement },
        DecodeCase { "cut\xe2\x82", "cut" + replacement + replacement },
        DecodeCase { "\xc0\xaf", replacement + replacement },
        DecodeCase { "\xed\xa0\x80", replacement + replacement + replacement },
        DecodeCase { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        DecodeCase { std::string ("a\0b", 3), "a" + replacement + "b" },
        DecodeCase { "", "" }));

//==============================================================================
TEST (TcpIpProbe, ReportsAListeningPortAndARefusedOne)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);
    EXPECT_EQ (client.probeConnection ("127.0.0.1"), TcpIp::probeConnected);

    // On Linux a refused non-blocking connect also shows as writable.
    auto refusingState = stateWithPort (LoopbackServer::closedPort());
    TcpIp refusing ("VELMOR", refusingState);
    EXPECT_EQ (refusing.probeConnection ("127.0.0.1"), TcpIp::probeFailed);

    // Nothing is sent: the server sees a connection without a request.
    EXPECT_FALSE (server.waitForRequests (1, 50));
}

TEST (TcpIpProbe, AnEmptyHostProbesDeviceIp)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);
    EXPECT_EQ (client.probeConnection (""), TcpIp::probeFailed);

    state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    EXPECT_EQ (client.probeConnection (""), TcpIp::probeConnected);
}

TEST (TcpIpProbe, AnUnansweredConnectFailsAfterTheProbeTime)
{
    // A server that never accepts, so the connect is left unanswered.
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    auto state = stateWithPort (blackHole.port());
    TcpIp client ("VELMOR", state);
    client.setTimeouts (shortTimeouts());

    const auto start = Clock::now();
    EXPECT_EQ (client.probeConnection ("127.0.0.1"), TcpIp::probeFailed);
    // The probe should last about probeMs (300). The 250 ms floor leaves room for timer slack
    // while showing the probe waited rather than failing at once.
    EXPECT_GE (msSince (start), 250);
}

TEST (TcpIpProbe, AStopSignalEndsAProbeEarly)
{
    LoopbackServer blackHole ({ LoopbackServer::Behaviour::notAccepting });
    auto state = stateWithPort (blackHole.port());
    TcpIp client ("VELMOR", state); // the full 5 s probe time

    // The stop comes 50 ms in, so finishing under 3000 ms shows the probe ended on the signal, not
    // on its own time limit.
    const auto stop = QRV::Platform::StopSignal::create();
    std::thread stopper ([stop] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        stop->requestStop();
    });
    const auto start = Clock::now();
    EXPECT_EQ (client.probeConnection ("127.0.0.1", stop.get()), TcpIp::probeFailed);
    stopper.join();
    EXPECT_LT (msSince (start), 3000);
}

TEST (TcpIp, AStopSignalEndsAWaitForAnAnswer)
{
    LoopbackServer server ({ LoopbackServer::Behaviour::silent });
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state); // 2 s per wait, 4 s in all

    const auto stop = QRV::Platform::StopSignal::create();
    // The stop is sent only after the server has seen the request, so it interrupts the wait for
    // an answer rather than the connect.
    std::thread stopper ([&] {
        server.waitForRequests (1, generousMs);
        stop->requestStop();
    });
    const auto start = Clock::now();
    client.httpGetStatus ("/dinfo", "127.0.0.1", stop.get());
    stopper.join();
    // 1500 ms is less than one default wait as given above, so the signal is what ended the call.
    EXPECT_LT (msSince (start), 1500);
}

//==============================================================================
TEST (TcpIpState, DeviceIpIsMirroredIntoSlaveConnectedIp)
{
    auto state = stateWithPort (80);
    TcpIp client ("VELMOR", state);

    // Setting DEVICE_IP on the message thread is mirrored at once into SLAVE_CONNECTED_IP and the
    // getter.
    state.setProperty (QRV::DEVICE_IP, "192.168.1.20", nullptr);
    EXPECT_EQ (state[QRV::SLAVE_CONNECTED_IP].toString(), "192.168.1.20");
    EXPECT_EQ (client.getSlaveConnectedIp(), "192.168.1.20");

    // Clearing DEVICE_IP keeps SLAVE_CONNECTED_IP as a present, empty property.
    state.setProperty (QRV::DEVICE_IP, juce::String(), nullptr);
    EXPECT_TRUE (state.hasProperty (QRV::SLAVE_CONNECTED_IP));
    EXPECT_EQ (state[QRV::SLAVE_CONNECTED_IP].toString(), "");
    EXPECT_EQ (client.getSlaveConnectedIp(), "");
}

TEST (TcpIpState, TheUnitListsOwnDeviceIpIsNotTheChosenUnit)
{
    auto state = stateWithPort (80);
    TcpIp client ("VELMOR", state);
    state.setProperty (QRV::DEVICE_IP, "192.168.1.20", nullptr);

    // A DEVICE_IP property on a child of DEVICE_IP_LIST must not be mirrored; only the top-level
    // DEVICE_IP sets the connected address.
    juce::ValueTree list (QRV::DEVICE_IP_LIST);
    state.appendChild (list, nullptr);
    juce::ValueTree found (QRV::DEVICE_IP);
    list.appendChild (found, nullptr);
    found.setProperty (QRV::DEVICE_IP, "192.168.1.99", nullptr);

    EXPECT_EQ (client.getSlaveConnectedIp(), "192.168.1.20");
    EXPECT_EQ (state[QRV::SLAVE_CONNECTED_IP].toString(), "192.168.1.20");
}

TEST (TcpIpState, AnAddressSetOnAnotherThreadReachesTheTreeOnTheMessageThread)
{
    auto state = stateWithPort (80);
    TcpIp client ("VELMOR", state);

    // From a non-message thread, the value reaches the getter at once, while the tree write only
    // appears after the loop is pumped.
    std::thread other ([&] { client.setConnectedIp ("10.1.2.3"); });
    other.join();

    EXPECT_EQ (client.getSlaveConnectedIp(), "10.1.2.3");
    EXPECT_FALSE (state.hasProperty (QRV::SLAVE_CONNECTED_IP)); // not written off the message thread
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return state[QRV::SLAVE_CONNECTED_IP].toString() == "10.1.2.3"; }, generousMs));
}

TEST (TcpIpState, AWritePostedByAClientThatIsGoneIsDropped)
{
    auto state = stateWithPort (80);
    {
        TcpIp client ("VELMOR", state);
        std::thread other ([&] { client.setConnectedIp ("10.1.2.3"); });
        other.join();
    }
    // The client was destroyed before the loop could run its posted write. 50 ms of pumping gives
    // that write a chance to run, and it must leave the tree untouched.
    QrvTest::pumpMessages (50);
    EXPECT_FALSE (state.hasProperty (QRV::SLAVE_CONNECTED_IP));
}

TEST (TcpIpState, ALoadedTreeGivesTheAddressToProbe)
{
    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);

    auto loaded = stateWithPort (server.port());
    loaded.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    // juce::ValueTree assignment redirects the client's listener to the loaded tree, so the probe
    // reads the loaded tree's DEVICE_IP.
    state = loaded; // what a preset load does to the tree the client listens to

    EXPECT_EQ (client.probeConnection (""), TcpIp::probeConnected);
}

TEST (TcpIpState, ThePortIsReadOnceAt80WhenAbsent)
{
    juce::ValueTree bare ("VELMOR");
    // A tree without HTTP_PORT gives port 80.
    TcpIp defaultPort ("VELMOR", bare);
    EXPECT_EQ (defaultPort.getHttpPort(), 80);

    LoopbackServer server;
    auto state = stateWithPort (server.port());
    TcpIp client ("VELMOR", state);
    // Changed after construction, so the client keeps the port it read and still reaches the
    // server.
    state.setProperty (QRV::HTTP_PORT, LoopbackServer::closedPort(), nullptr);

    EXPECT_EQ (client.getHttpPort(), server.port());
    EXPECT_EQ (client.httpGetStatus ("/dinfo", "127.0.0.1"), TcpIp::requestOk);
}
} // namespace
