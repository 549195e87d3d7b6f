// The device finder against simulated units: canned HTTP answers from a unit
// on this host's loopback for the page rules, and whole searches against
// units on a far host joined by a veth pair. Every test has a network of its
// own (TestNetwork).
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "SimulatedUnitControl.h"
#include "support/TestNetwork.h"
#include "base/Identifiers.h"
#include "qrv_broadcast/Broadcast.h"
#include "qrv_device_finder/DeviceFinder.h"
#include "qrv_device_finder/HttpReply.h"
#include "qrv_tcp_ip/TcpIp.h"

#include <memory>
#include <ostream>
#include <thread>

using QRV::DeviceFinder;
using QrvTest::TestNetwork;

namespace
{
// Two serials used by the simulated units; serialB belongs to the second unit in the whole
// searches.
const std::string serialA = "VM20250001";
const std::string serialB = "VM20250002";

// Builds a raw HTTP answer from the status line, two fixed headers, extraHeaders (each of which
// must end in its own CRLF), the blank line and the body, with no Content-Length.
std::string answer (const std::string& statusLine, const std::string& extraHeaders, const std::string& body)
{
    return statusLine + "\r\nContent-Type: text/plain\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// A "/dinfo" page as the unit serves it, padded so the whole answer is `length` characters.
std::string dinfoAnswer (const std::string& bodyStart, std::size_t length = 260, const std::string& extraHeaders = {},
                         const std::string& statusLine = "HTTP/1.1 200 OK")
{
    // Pads with dots only when the answer is short. A 100-character answer with length 260 gets
    // 160 dots, and an answer already longer than length is returned unchanged, so each row sets
    // the exact size the finder sees.
    auto text = answer (statusLine, extraHeaders, bodyStart);
    if (text.size() < length)
        text += std::string (length - text.size(), '.');
    return text;
}

// A body whose second line carries the serial in quotes after the SNR marker, padded to the
// default 260 characters.
std::string serialPage (const std::string& serial) { return dinfoAnswer ("Device VELMOR\nSNR: \"" + serial + "\"\n"); }

std::string okAnswer (const std::string& body) { return answer ("HTTP/1.1 200 OK", {}, body); }

// rfind starting at position 0 can only match there, so this is a prefix test.
bool startsWith (const std::string& text, const std::string& start) { return text.rfind (start, 0) == 0; }

// Both new log lines of an operation, checked by their start, in order.
void expectLogLines (const std::vector<std::string>& lines, const std::vector<std::string>& starts)
{
    // A fatal failure here returns from this helper only, so a count mismatch skips the per-line
    // checks while the calling test goes on.
    ASSERT_EQ (lines.size(), starts.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE (startsWith (lines[i], starts[i])) << lines[i] << "\n does not start with\n" << starts[i];
}
} // namespace

//==============================================================================
// A unit on 127.0.0.1 whose answers the tests set, and a finder pointed at it.
class DeviceFinderLoopback : public ::testing::Test
{
protected:
    // Order matters. The unit is started first so that its HTTP port is known, and the tree is
    // filled before TcpIp is built, since the TcpIpState tests show TcpIp reads HTTP_PORT once at
    // construction.
    void SetUp() override
    {
        ASSERT_TRUE (network.isReady());
        // The unit is asked for HTTP port 0 and the port it reports is read back below. The data
        // port is fixed at 50001, which the pool-thread test expects to read without setting a
        // canned /info answer.
        unit = std::make_unique<SimUnit::SimulatedUnitControl> (
            std::vector<std::string> { "--http-port", "0", "--serial", serialA, "--data-port", "50001",
                                       "--max-seconds", "120", "--no-stream" });
        ASSERT_TRUE (unit->start());

        // DEVICE_IP points at this unit, so requests the finder makes to the stored unit reach the
        // simulated one.
        state.setProperty (QRV::DEVICE_NAME, "VELMOR", nullptr);
        state.setProperty (QRV::HTTP_PORT, unit->httpPort(), nullptr);
        state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
        tcpIp = std::make_unique<QRV::TcpIp> ("VELMOR", state);
        broadcast = std::make_unique<QRV::Broadcast> ("VELMOR", state);
        finder = std::make_unique<DeviceFinder> (*tcpIp, *broadcast, state);
    }

    // Replaces what the unit serves for target with text, escaped so that the CRLFs survive the
    // control command.
    void setAnswer (const std::string& target, const std::string& text)
    {
        ASSERT_TRUE (unit->ok ("answer " + target + " " + SimUnit::SimulatedUnitControl::escape (text)));
    }

    // Declared first, so it is built before and torn down after everything below. finder is
    // declared last, so it is destroyed before broadcast and tcpIp, which it was given by
    // reference.
    TestNetwork network;
    std::unique_ptr<SimUnit::SimulatedUnitControl> unit;
    juce::ValueTree state { "VELMOR" };
    std::unique_ptr<QRV::TcpIp> tcpIp;
    std::unique_ptr<QRV::Broadcast> broadcast;
    std::unique_ptr<DeviceFinder> finder;
};

//==============================================================================
struct DeviceFinderSerialRow
{
    // One GetSerialFromDevice case: the /dinfo text served, the expected return ("Error" on
    // rejection) and the expected starts of the new log lines naming GetSerialFromDevice, in
    // order; an empty list means no such line.
    const char* name;
    std::string answer;
    const char* serial;
    std::vector<std::string> logStarts;
};

// Makes gtest print a failing row by its name instead of its contents.
void PrintTo (const DeviceFinderSerialRow& row, std::ostream* out) { *out << '"' << row.name << '"'; }

class DeviceFinderSerialPage : public DeviceFinderLoopback, public ::testing::WithParamInterface<DeviceFinderSerialRow>
{
};

TEST_P (DeviceFinderSerialPage, SerialAndRejectionLines)
{
    const auto& row = GetParam();
    setAnswer ("/dinfo", row.answer);
    // A snapshot of the log taken before the call, so only lines written by this call are
    // compared.
    const auto before = QrvTest::logLines ("VELMOR");

    EXPECT_EQ (finder->GetSerialFromDevice ("127.0.0.1"), juce::String (row.serial));
    expectLogLines (QrvTest::newLogLinesWith (before, "VELMOR", "GetSerialFromDevice"), row.logStarts);
}

// Both answers are shorter than the 260 characters the other rows use. The 150-character one
// carries a valid serial and is still rejected, with the length named in the log.
const std::string shortWithMarker = dinfoAnswer ("SNR: \"VM20250001\"", 150);
const std::string short404 = dinfoAnswer ("Error 404: page not found", 120);

// The rows expect the following. Answers of 150 and 120 characters fail with a length line, while
// 227 and 260 pass. "Error 404" in the body rejects even a long answer, and its line is logged
// before any length line, but the same text in an extra header or at the very start is ignored.
// The serial may be empty or up to 32 letters, digits, dashes and underscores. 33 characters, a
// space, markup, a missing marker or a missing closing quote give "Error".
INSTANTIATE_TEST_SUITE_P (
    DeviceFinderTable, DeviceFinderSerialPage,
    ::testing::Values (
        DeviceFinderSerialRow { "plain", serialPage (serialA), "VM20250001", {} },
        DeviceFinderSerialRow { "short", shortWithMarker, "Error",
                    { "101:::Error in GetSerialFromDevice, length is 150 returned = HTTP/1.1 200 OK\\r\\n" } },
        DeviceFinderSerialRow { "short404", short404, "Error",
                    { "101:::Error in GetSerialFromDevice, find 404 1:::DeviceFinder.cpp:::",
                      "101:::Error in GetSerialFromDevice, length is 120 returned = HTTP/1.1 200 OK" } },
        DeviceFinderSerialRow { "long404", dinfoAnswer ("Error 404: SNR: \"VM20250001\""), "Error",
                    { "101:::Error in GetSerialFromDevice, find 404 1:::" } },
        DeviceFinderSerialRow { "404OnlyInAHeader", dinfoAnswer ("SNR: \"VM20250001\"", 260, "X-Note: Error 404\r\n"), "VM20250001", {} },
        DeviceFinderSerialRow { "404AtTheVeryStart", "Error 404 SNR: \"VM20250001\"" + std::string (200, '.'), "VM20250001", {} },
        DeviceFinderSerialRow { "emptySerial", serialPage (""), "", {} },
        DeviceFinderSerialRow { "noMarker", dinfoAnswer ("Device VELMOR, serial VM20250001"), "Error", {} },
        DeviceFinderSerialRow { "noClosingQuote", dinfoAnswer ("SNR: \"VM20250001"), "Error", {} },
        DeviceFinderSerialRow { "spaceInSerial", serialPage ("VM 2025"), "Error", {} },
        DeviceFinderSerialRow { "markupInSerial", serialPage ("<b>VM1</b>"), "Error", {} },
        DeviceFinderSerialRow { "longestSerial", serialPage (std::string (32, 'A')), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", {} },
        DeviceFinderSerialRow { "serialTooLong", serialPage (std::string (33, 'A')), "Error", {} },
        DeviceFinderSerialRow { "dashAndUnderscore", serialPage ("VM-2025_01"), "VM-2025_01", {} }),
    [] (const auto& rowInfo) { return std::string (rowInfo.param.name); });

// A refused connection fails both calls quietly: no new line contains "Error in", unlike the
// rejected answers in the tables.
TEST_F (DeviceFinderLoopback, AnUnreachableUnitGivesErrorWithoutALogLine)
{
    ASSERT_TRUE (unit->ok ("refuse on"));
    const auto before = QrvTest::logLines ("VELMOR");

    EXPECT_EQ (finder->GetSerialFromDevice ("127.0.0.1"), juce::String ("Error"));
    EXPECT_EQ (finder->CheckRightDevice(), DeviceFinder::requestFailed);
    EXPECT_TRUE (QrvTest::newLogLinesWith (before, "VELMOR", "Error in").empty());
}

//==============================================================================
struct DeviceFinderIdentityRow
{
    // One CheckRightDevice case: the DEVICE_NAME and SERIAL placed in the tree, the /dinfo text
    // served, the expected result code and the expected log starts.
    const char* name;
    std::string answer;
    const char* deviceName;
    const char* serial;
    int result;
    std::vector<std::string> logStarts;
};

void PrintTo (const DeviceFinderIdentityRow& row, std::ostream* out) { *out << '"' << row.name << '"'; }

class DeviceFinderIdentityPage : public DeviceFinderLoopback, public ::testing::WithParamInterface<DeviceFinderIdentityRow>
{
};

TEST_P (DeviceFinderIdentityPage, CheckRightDevice)
{
    const auto& row = GetParam();
    // Name and serial go into the tree before the call, since the finder compares the answer
    // against them.
    state.setProperty (QRV::DEVICE_NAME, row.deviceName, nullptr);
    state.setProperty (QRV::SERIAL, row.serial, nullptr);
    setAnswer ("/dinfo", row.answer);
    // The log is read under the row's device name, the same folder the new lines are looked for in
    // after the call.
    const auto before = QrvTest::logLines (row.deviceName);

    EXPECT_EQ (finder->CheckRightDevice(), row.result);
    expectLogLines (QrvTest::newLogLinesWith (before, row.deviceName, "CheckRightDevice"), row.logStarts);
}

// The rows expect the following. A different remembered serial gives rightNameOtherSerial, while
// an empty one counts as rightDevice. The name must appear in the body, not only in a header, and
// an empty name accepts any body. "404" in the body, even inside a serial, or in the status line
// gives wrongAnswer with a log line, while "404" inside an ordinary header is ignored. A
// 120-character answer is rejected for its length.
INSTANTIATE_TEST_SUITE_P (
    DeviceFinderTable, DeviceFinderIdentityPage,
    ::testing::Values (
        DeviceFinderIdentityRow { "rightUnit", serialPage (serialA), "VELMOR", "VM20250001", DeviceFinder::rightDevice, {} },
        DeviceFinderIdentityRow { "otherSerial", serialPage (serialA), "VELMOR", "VM20250002", DeviceFinder::rightNameOtherSerial, {} },
        DeviceFinderIdentityRow { "nothingRemembered", serialPage (serialA), "VELMOR", "", DeviceFinder::rightDevice, {} },
        DeviceFinderIdentityRow { "otherDevice", dinfoAnswer ("Device OTHER\nSNR: \"VM20250001\""), "VELMOR", "",
                      DeviceFinder::wrongAnswer, {} },
        DeviceFinderIdentityRow { "nameOnlyInAHeader", dinfoAnswer ("SNR: \"VM20250001\"", 260, "Server: VELMOR\r\n"), "VELMOR", "",
                      DeviceFinder::wrongAnswer, {} },
        DeviceFinderIdentityRow { "noNameNoSerial", dinfoAnswer ("anything at all"), "", "", DeviceFinder::rightDevice, {} },
        DeviceFinderIdentityRow { "digits404InTheSerial", serialPage ("AB404CD"), "VELMOR", "AB404CD", DeviceFinder::wrongAnswer,
                      { "101:::Error in CheckRightDevice, find 404:::DeviceFinder.cpp:::" } },
        DeviceFinderIdentityRow { "404InAHeaderOnly", dinfoAnswer ("Device VELMOR\nSNR: \"VM20250001\"", 260, "X-Time: 14:04:04\r\n"),
                      "VELMOR", "VM20250001", DeviceFinder::rightDevice, {} },
        DeviceFinderIdentityRow { "notFoundStatus", dinfoAnswer ("Device VELMOR", 260, {}, "HTTP/1.1 404 Not Found"), "VELMOR", "",
                      DeviceFinder::wrongAnswer, { "101:::Error in CheckRightDevice, find 404:::" } },
        DeviceFinderIdentityRow { "short", dinfoAnswer ("Device VELMOR", 120), "VELMOR", "", DeviceFinder::wrongAnswer,
                      { "101:::Error in CheckRightDevice, length is 120 returned = HTTP/1.1 200 OK" } }),
    [] (const auto& rowInfo) { return std::string (rowInfo.param.name); });

//==============================================================================
struct DeviceFinderPortRow
{
    // One GetPortFromDevice case: the /info text, the expected return and DEVICE_PORT after the
    // call.
    const char* name;
    std::string answer;
    int result;
    int devicePortAfter;
};

void PrintTo (const DeviceFinderPortRow& row, std::ostream* out) { *out << '"' << row.name << '"'; }

class DeviceFinderPortPage : public DeviceFinderLoopback, public ::testing::WithParamInterface<DeviceFinderPortRow>
{
};

TEST_P (DeviceFinderPortPage, GetPortFromDevice)
{
    // Another unit is bound: a failure here has no working port to keep.
    const auto& row = GetParam();
    // DEVICE_IP names a different unit than the one asked. DEVICE_PORT is preset to 7 so it shows
    // whether a row overwrote it.
    state.setProperty (QRV::DEVICE_IP, "10.201.9.9", nullptr);
    state.setProperty (QRV::DEVICE_PORT, 7, nullptr);
    setAnswer ("/info", row.answer);

    // Successful rows write the read port even though the asked address is not DEVICE_IP; every
    // failing row leaves the 7 in place.
    EXPECT_EQ (finder->GetPortFromDevice ("127.0.0.1"), row.result);
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], row.devicePortAfter);
}

// The rows expect 123456 to be cut to 12345. A value of 0, 70000 or a negative number, an empty
// value, a 500 status, a port only in a header and an answer without a status line all give -1.
INSTANTIATE_TEST_SUITE_P (
    DeviceFinderTable, DeviceFinderPortPage,
    ::testing::Values (DeviceFinderPortRow { "plain", okAnswer (R"({"port": 50001})"), 50001, 50001 },
                       DeviceFinderPortRow { "fiveDigitsAtMost", okAnswer (R"({"port": 123456})"), 12345, 12345 },
                       DeviceFinderPortRow { "nothingAfterTheName", okAnswer (R"({"port": )"), -1, 7 },
                       DeviceFinderPortRow { "zero", okAnswer (R"({"port": 0})"), -1, 7 },
                       DeviceFinderPortRow { "aboveTheRange", okAnswer (R"({"port": 70000})"), -1, 7 },
                       DeviceFinderPortRow { "negative", okAnswer (R"({"port": -5000})"), -1, 7 },
                       DeviceFinderPortRow { "serverError", answer ("HTTP/1.1 500 Internal Server Error", {}, R"({"port": 50001})"), -1, 7 },
                       DeviceFinderPortRow { "portOnlyInAHeader", answer ("HTTP/1.1 200 OK", "X-port: 50009\r\n", "{}"), -1, 7 },
                       DeviceFinderPortRow { "portAtTheVeryStart", R"(port": 50001)", -1, 7 }),
    [] (const auto& rowInfo) { return std::string (rowInfo.param.name); });

// A refused GetPortFromDevice: the address asked and the DEVICE_PORT expected afterwards.
struct DeviceFinderFailedPortRow
{
    const char* name;
    const char* address;
    int devicePortAfter;
};

void PrintTo (const DeviceFinderFailedPortRow& row, std::ostream* out) { *out << '"' << row.name << '"'; }

class DeviceFinderFailedPortRead : public DeviceFinderLoopback, public ::testing::WithParamInterface<DeviceFinderFailedPortRow>
{
};

TEST_P (DeviceFinderFailedPortRead, KeepsOnlyTheBoundUnitsPort)
{
    state.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    state.setProperty (QRV::DEVICE_PORT, 50001, nullptr);
    // Every connection to the unit is refused, so each row fails before any answer is read.
    ASSERT_TRUE (unit->ok ("refuse on"));

    EXPECT_EQ (finder->GetPortFromDevice (GetParam().address), DeviceFinder::portFailed);
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], GetParam().devicePortAfter);
}

INSTANTIATE_TEST_SUITE_P (DeviceFinderTable, DeviceFinderFailedPortRead,
                          ::testing::Values (DeviceFinderFailedPortRow { "boundUnit", "127.0.0.1", 50001 },
                                             DeviceFinderFailedPortRow { "anotherUnit", "127.0.0.2", -1 }),
                          [] (const auto& rowInfo) { return std::string (rowInfo.param.name); });

TEST_F (DeviceFinderLoopback, FromAPoolThreadItReadsAndWritesTheTreeThatReplacedTheFirst)
{
    // A juce::ValueTree copy refers to the same shared tree, so firstTree keeps a handle on the
    // original after state is reassigned below.
    const auto firstTree = state;
    state.setProperty (QRV::DEVICE_IP, "10.201.9.9", nullptr);

    // A write posted before a preset load replaces the tree lands in the new one.
    int port = 0;
    // pool is joined without pumping, so whatever the call posts to the message thread is still
    // queued when the tree is swapped.
    std::thread pool ([&] { port = finder->GetPortFromDevice ("127.0.0.1"); });
    pool.join();

    // As a preset load does: the same tree object now holds another tree,
    // whose unit is the one that answers.
    juce::ValueTree replacement ("VELMOR");
    replacement.setProperty (QRV::DEVICE_NAME, "VELMOR", nullptr);
    replacement.setProperty (QRV::DEVICE_IP, "127.0.0.1", nullptr);
    replacement.setProperty (QRV::SERIAL, juce::String (serialA), nullptr);
    // juce::ValueTree assignment redirects this tree object and its listeners to replacement;
    // firstTree still refers to the old tree.
    state = replacement;
    // The queued write runs only now, after the swap, which is why it has to land in replacement.
    QrvTest::drainMessages();

    int identity = 0;
    // Runs on a worker while this thread pumps, and reads the new tree: its DEVICE_IP reaches the
    // answering unit and its SERIAL matches that unit.
    QrvTest::runWhilePumping ([&] { identity = finder->CheckRightDevice(); });

    EXPECT_EQ (port, 50001);
    EXPECT_EQ ((int) replacement[QRV::DEVICE_PORT], 50001);
    // The original tree never got the port, so the write was not bound to the tree that was
    // current when it was posted.
    EXPECT_FALSE (firstTree.hasProperty (QRV::DEVICE_PORT));
    EXPECT_EQ (identity, DeviceFinder::rightDevice);
}

//==============================================================================
// Whole searches: two units on a far host, on one subnet with this host.
struct DeviceFinderSearchRow
{
    const char* name;
    int unitsAnswering;      // A, then B (B answers discovery 300 ms later)
    // DEVICE_IP before the search; empty means no address is stored.
    const char* storedIp;
    const char* rememberedSerial;
    // When set, unit A refuses HTTP connections after discovery.
    bool unitRefusesHttp;
    // The value FindDevice returns.
    int result;
    // DEVICE_IP, SERIAL and DEVICE_PORT expected in the tree afterwards.
    const char* deviceIp;
    const char* serial;
    int devicePort;
    // Expected CONNECTION and SERIAL_ALERT_WRONG_SERIAL afterwards.
    bool connection;
    bool serialAlert;
    // Expected number of SERIAL_ARRAY children of the tree.
    int serialArrays;
    // Expected DEVICE_FINDER_RESULT, which need not equal result.
    int finderResult;
    int discoveryDatagrams;  // seen by unit A; -1: not checked
    const char* logLine;     // a level-35 line, or ""
};

void PrintTo (const DeviceFinderSearchRow& row, std::ostream* out) { *out << '"' << row.name << '"'; }

class DeviceFinderSearch : public ::testing::TestWithParam<DeviceFinderSearchRow>
{
};

TEST_P (DeviceFinderSearch, Outcome)
{
    const auto& row = GetParam();
    const std::string addressA = "10.201.1.2", addressB = "10.201.1.3";
    TestNetwork network;
    ASSERT_TRUE (network.addHost ("far", "10.201.1.1/24", { addressA + "/24", addressB + "/24" }));
    auto unitA = network.startUnit ("far", { "--address", addressA, "--http-port", "80", "--serial", serialA,
                                             "--data-port", "50001" });
    auto unitB = network.startUnit ("far", { "--address", addressB, "--http-port", "80", "--serial", serialB,
                                             "--data-port", "50002" });
    ASSERT_TRUE (unitA != nullptr && unitB != nullptr);
    // B answers discovery 300 ms after A, so in two-unit rows A's reply comes first.
    ASSERT_TRUE (unitB->ok ("discovery-delay 300"));
    // unitsAnswering counts from A: 0 silences both units, 1 silences only B, and 2 leaves both
    // answering.
    if (row.unitsAnswering < 1)
    {
        ASSERT_TRUE (unitA->ok ("silent all"));
    }
    if (row.unitsAnswering < 2)
    {
        ASSERT_TRUE (unitB->ok ("silent all"));
    }
    // Only A is set to refuse, and the row that uses this has B silent, so HTTP to the unit
    // discovery found fails.
    if (row.unitRefusesHttp)
    {
        ASSERT_TRUE (unitA->ok ("refuse on"));
    }

    juce::ValueTree state ("VELMOR");
    state.setProperty (QRV::DEVICE_NAME, "VELMOR", nullptr);
    state.setProperty (QRV::HTTP_PORT, 80, nullptr);
    // Set true before the search; every row expects FindDevice to leave it false.
    state.setProperty (QRV::DEVICE_FINDER_SEARCHING, true, nullptr);
    state.setProperty (QRV::DEVICE_IP, row.storedIp, nullptr);
    state.setProperty (QRV::SERIAL, row.rememberedSerial, nullptr);
    QRV::TcpIp tcpIp ("VELMOR", state);
    QRV::Broadcast broadcast ("VELMOR", state);
    DeviceFinder finder (tcpIp, broadcast, state);
    const auto before = QrvTest::logLines ("VELMOR");

    int result = 0;
    // FindDevice runs on a worker while this thread pumps messages, and what it posted is drained
    // before the tree is checked.
    QrvTest::runWhilePumping ([&] { result = finder.FindDevice(); });

    EXPECT_EQ (result, row.result);
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), juce::String (row.deviceIp));
    EXPECT_EQ (state[QRV::SERIAL].toString(), juce::String (row.serial));
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], row.devicePort);
    EXPECT_EQ ((bool) state[QRV::CONNECTION], row.connection);
    EXPECT_EQ ((bool) state[QRV::SERIAL_ALERT_WRONG_SERIAL], row.serialAlert);
    EXPECT_EQ ((int) state[QRV::DEVICE_FINDER_RESULT], row.finderResult);
    EXPECT_FALSE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);

    // Counts only direct children of type SERIAL_ARRAY.
    int serialArrays = 0;
    for (const auto& child : state)
        if (child.hasType (QRV::SERIAL_ARRAY))
            ++serialArrays;
    EXPECT_EQ (serialArrays, row.serialArrays);

    // A's record of discovery datagrams, for example 0 when the stored address was confirmed
    // without a broadcast; -1 in the row skips the check.
    if (row.discoveryDatagrams >= 0)
    {
        EXPECT_EQ ((int) unitA->records ("discovery").size(), row.discoveryDatagrams);
    }

    // Only new lines containing "35:::" count. An empty logLine means none may appear; otherwise
    // exactly one must appear, with the expected text between the level and the source file.
    const auto found = QrvTest::newLogLinesWith (before, "VELMOR", "35:::");
    if (*row.logLine == 0)
    {
        EXPECT_TRUE (found.empty());
    }
    else
    {
        expectLogLines (found, { std::string ("35:::") + row.logLine + ":::DeviceFinder.cpp:::" });
    }
}

// clang-format off
const char* const found = " Mit Broadcast Device gefunden ";
const char* const confirmed = "Device gefunden ";
using SearchTable = DeviceFinderSearchRow;
INSTANTIATE_TEST_SUITE_P (
    DeviceFinderTable, DeviceFinderSearch,
    ::testing::Values (
        //            name                        units  stored        remembered    refuse  result  DEVICE_IP     SERIAL        port   conn   alert  arrays  res  disc  log
        SearchTable { "noUnit"                  , 0    , ""          , ""          , false , -1    , ""          , ""          , 0    , false, false, 0     , -1 , 1   , "" },
        SearchTable { "oneUnit"                 , 1    , ""          , ""          , false , 1     , "10.201.1.2", "VM20250001", 50001, true , false, 0     , 1  , 1   , found },
        SearchTable { "oneUnitRemembered"       , 1    , ""          , "VM20250001", false , 1     , "10.201.1.2", "VM20250001", 50001, true , false, 0     , 1  , 1   , found },
        SearchTable { "oneUnitOtherSerial"      , 1    , ""          , "VM20259999", false , 1     , "10.201.1.2", "VM20250001", 50001, true , false, 0     , 1  , 1   , found },
        SearchTable { "twoUnits"                , 2    , ""          , ""          , false , 1     , "10.201.1.2", "VM20250001", 50001, true , false, 0     , 1  , 1   , found },
        SearchTable { "twoUnitsSecondRemembered", 2    , ""          , "VM20250002", false , 1     , "10.201.1.3", "VM20250002", 50002, true , false, 1     , 1  , 1   , found },
        SearchTable { "twoUnitsNoneRemembered"  , 2    , ""          , "VM20259999", false , 1     , ""          , "VM20259999", 0    , true , true , 2     , 1  , 1   , "" },
        SearchTable { "storedUnitConfirmed"     , 2    , "10.201.1.2", "VM20250001", false , 1     , "10.201.1.2", "VM20250001", 50001, true , false, 0     , 1  , 0   , confirmed },
        SearchTable { "storedUnitOtherSerial"   , 2    , "10.201.1.2", "VM20250002", false , 1     , "10.201.1.3", "VM20250002", 50002, true , false, 1     , 1  , 1   , found },
        SearchTable { "singleUnitRefusesHttp"   , 1    , ""          , ""          , true  , -1    , "10.201.1.2", "VM20250001", 0    , true , false, 0     , 0  , 1   , "" }),
    [] (const auto& rowInfo) { return std::string (rowInfo.param.name); });
// clang-format on
