// Tests of the simulated unit through its client class. Run inside a network namespace:
//   unshare -n sh -c 'ip link set lo up; ./qrv_simulated_unit_tests'

#include "SimulatedUnitControl.h"
#include "TextEscaping.h"
#include "../support/Polling.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int generousMs = 10000; // waits that end early on success; only a hang reaches them

// Owns one descriptor and closes it once on destruction. It is not copyable, so no second close
// can happen. A failed socket() gives -1, which is never closed.
class Descriptor
{
public:
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

sockaddr_in loopback (int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<std::uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
}

// True only when poll reports the descriptor ready within the time-out. A time-out (0) and an
// error (-1) both give false.
bool waitReadable (int fd, int timeoutMs)
{
    pollfd entry { fd, POLLIN, 0 };
    return ::poll (&entry, 1, timeoutMs) > 0;
}

struct HttpResult
{
    // False when connect failed. The refused-port test checks exactly this.
    bool connected = false;
    std::string response;
};

/** Sends raw request bytes and reads until the unit closes. */
HttpResult httpExchange (int port, const std::string& request)
{
    HttpResult result;
    // If socket() fails, the -1 makes connect fail too, and the result comes back unconnected.
    Descriptor socket (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = loopback (port);
    if (::connect (socket.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return result;
    result.connected = true;

    if (request.empty())
        return result; // a connection probe: connect and close at once

    ::send (socket.get(), request.data(), request.size(), MSG_NOSIGNAL);

    char buffer[4096];
    // Reads until the unit closes (recv returns 0), recv fails, or nothing arrives for generousMs.
    while (waitReadable (socket.get(), generousMs))
    {
        const auto got = ::recv (socket.get(), buffer, sizeof (buffer), 0);
        if (got <= 0)
            break;
        result.response.append (buffer, static_cast<std::size_t> (got));
    }
    return result;
}

std::string requestFor (const std::string& path)
{
    // "Connection: close" makes the unit close after answering. That ends httpExchange's read loop
    // without waiting out the time-out.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

std::string httpGet (int port, const std::string& path) { return httpExchange (port, requestFor (path)).response; }

/** The serial number as the device finder reads it: between SNR: " and the next quote. */
std::optional<std::string> serialOf (const std::string& page)
{
    // For a page containing SNR: "QV12345678" this returns QV12345678. A missing marker or a
    // missing closing quote gives nullopt.
    const std::string marker = "SNR: \"";
    const auto start = page.find (marker);
    if (start == std::string::npos)
        return std::nullopt;
    const auto end = page.find ('"', start + marker.size());
    if (end == std::string::npos)
        return std::nullopt;
    return page.substr (start + marker.size(), end - start - marker.size());
}

/** The data port as the device finder reads it: up to five characters from "port" + 7. */
long dataPortOf (const std::string& page)
{
    // For text like port": 5000, the 4 letters plus a quote, a colon and a space make 7, so the
    // digits start at at + 7. A "port" at index 0, or a page that is too short, gives -1.
    // Non-digits there give 0 from atol.
    const auto at = page.find ("port");
    if (at == std::string::npos || at == 0 || page.size() < at + 7)
        return -1;
    return std::atol (page.substr (at + 7, 5).c_str());
}

/** The discovery identifier: ten characters from three after the first colon. */
std::string identifierOf (const std::string& reply)
{
    // With a colon at index 5, the identifier is characters 8 to 17. With no colon it starts at 2.
    // A start past the end gives an empty string, and fewer than ten remaining characters give a
    // shorter one.
    const auto colon = reply.find (':');
    const std::size_t start = colon == std::string::npos ? 2 : colon + 3;
    return start < reply.size() ? reply.substr (start, 10) : std::string();
}

bool containsWholeWord (const std::string& text, const std::string& word)
{
    // A match counts only if the characters on both sides are not letters or digits. "VELMOR2"
    // does not count as VELMOR, but "VELMOR," does. The search steps one past each hit to try
    // later ones.
    auto isWordCharacter = [] (char c) { return std::isalnum (static_cast<unsigned char> (c)) != 0; };
    for (auto at = text.find (word); at != std::string::npos; at = text.find (word, at + 1))
    {
        const bool before = at > 0 && isWordCharacter (text[at - 1]);
        const bool after = at + word.size() < text.size() && isWordCharacter (text[at + word.size()]);
        if (! before && ! after)
            return true;
    }
    return false;
}

/** The receiver's cut at the first "]],": the knobs text and the meter text. */
struct CutDatagram
{
    std::string knobs;
    std::string meters;
};

std::optional<CutDatagram> cut (const std::string& datagram)
{
    const auto mark = datagram.find ("]],");
    if (mark == std::string::npos)
        return std::nullopt;
    // The knobs text runs through the two closing brackets and gets a closing brace. The meter
    // text starts four characters after the mark and gets an opening brace. std::min keeps the
    // substr start in range when the datagram ends near the mark.
    return CutDatagram { datagram.substr (0, mark + 2) + "}", "{" + datagram.substr (std::min (datagram.size(), mark + 4)) };
}

/** The [value, flag] pairs of a knobs text of the unit's own (integers only) form. */
std::vector<std::pair<int, int>> pairsOf (const std::string& knobsText)
{
    // For {"knobs":[[127,0],[3,1]]} this gives (127,0) and (3,1). The loop stops at the first
    // character that is not '['. A wrong prefix, or any pair missing its comma or closing bracket,
    // gives an empty vector rather than the pairs read so far.
    std::vector<std::pair<int, int>> pairs;
    const std::string prefix = "{\"knobs\":[";
    if (knobsText.rfind (prefix, 0) != 0)
        return pairs;
    const char* cursor = knobsText.c_str() + prefix.size();
    while (*cursor == '[')
    {
        char* end = nullptr;
        const long value = std::strtol (cursor + 1, &end, 10);
        if (*end != ',')
            return {};
        const long flag = std::strtol (end + 1, &end, 10);
        if (*end != ']')
            return {};
        pairs.emplace_back (static_cast<int> (value), static_cast<int> (flag));
        cursor = end + 1;
        if (*cursor == ',')
            ++cursor;
    }
    return pairs;
}

class UdpSocket
{
public:
    // Binds to loopback. Port 0 lets the system choose, and port() reads the choice back.
    explicit UdpSocket (int port = 0) : socket (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const auto address = loopback (port);
        // The bind result is kept because the fixture's SetUp asserts on it before the port is
        // used.
        bound = ::bind (socket.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    bool isBound() const { return bound; }

    int port() const
    {
        sockaddr_in address {};
        socklen_t length = sizeof (address);
        ::getsockname (socket.get(), reinterpret_cast<sockaddr*> (&address), &length);
        return ntohs (address.sin_port);
    }

    void sendTo (int port, const std::string& text) const
    {
        const auto address = loopback (port);
        ::sendto (socket.get(), text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*> (&address),
                  sizeof (address));
    }

    // Returns nullopt on time-out or error. An empty datagram comes back as an empty string.
    std::optional<std::string> receive (int timeoutMs) const
    {
        if (! waitReadable (socket.get(), timeoutMs))
            return std::nullopt;
        char buffer[4096];
        const auto got = ::recv (socket.get(), buffer, sizeof (buffer), 0);
        if (got < 0)
            return std::nullopt;
        return std::string (buffer, static_cast<std::size_t> (got));
    }

    /** The first datagram for which `accept` holds, within the time-out. */
    std::optional<std::string> receiveMatching (const std::function<bool (const std::string&)>& accept, int timeoutMs) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
        while (Clock::now() < deadline)
        {
            // At least 1 ms, so a nearly reached deadline still polls once. Datagrams that don't
            // match are dropped.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            const auto datagram = receive (static_cast<int> (std::max<long long> (1, left)));
            if (datagram && accept (*datagram))
                return datagram;
        }
        return std::nullopt;
    }

    // Discards every datagram already queued without ever waiting. What is read next was then sent
    // after the caller's last change.
    void drain() const
    {
        while (receive (0))
        {
        }
    }

private:
    Descriptor socket;
    bool bound = false;
};

bool waitUntil (const std::function<bool()>& condition, int timeoutMs = generousMs)
{
    return QrvTest::waitUntil (condition, timeoutMs, 20);
}

/** A unit on free ports, streaming to `stream` once the test has sent it an HTTP request. */
class SimulatedUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (stream.isBound());
        ASSERT_FALSE (SimUnit::SimulatedUnitControl::defaultExecutable().empty());
        ASSERT_TRUE (unit.start()) << "is the test running inside a network namespace with lo up?";
    }

    std::optional<std::string> nextUnitDatagram (int timeoutMs = generousMs)
    {
        // Only datagrams beginning with {"knobs": count. Any other traffic on the data port is
        // skipped.
        return stream.receiveMatching ([] (const std::string& text) { return text.rfind ("{\"knobs\":", 0) == 0; }, timeoutMs);
    }

    // Declared before unit, so the socket is bound and its port known when unit's initialiser
    // reads stream.port().
    UdpSocket stream;
    // The unit chooses its HTTP and discovery ports and streams to this socket. --max-seconds
    // makes it end by itself, as the lifetime test shows with 1.
    SimUnit::SimulatedUnitControl unit { { "--http-port", "0", "--discovery-port", "0", "--data-port",
                                           std::to_string (stream.port()), "--serial", "QV12345678", "--max-seconds",
                                           "120" } };
};

TEST_F (SimulatedUnitTest, ReadyLineNamesTheChosenPorts)
{
    EXPECT_GT (unit.httpPort(), 0);
    EXPECT_GT (unit.discoveryPort(), 0);
    EXPECT_GT (unit.controlPort(), 0);
    EXPECT_EQ (unit.dataPort(), stream.port());
    EXPECT_EQ (unit.serial(), "QV12345678");
}

TEST_F (SimulatedUnitTest, PagesReadAsTheDeviceFinderReadsThem)
{
    struct Case
    {
        const char* path;
        std::function<void (const std::string&)> check;
    };
    const std::vector<Case> cases {
        { "/dinfo",
          [this] (const std::string& page) {
              // A page of at least 200 bytes containing the maker's name as a whole word and the
              // serial in the form that serialOf reads.
              EXPECT_GE (page.size(), 200u);
              EXPECT_EQ (page.find ("404", 1), std::string::npos);
              EXPECT_TRUE (containsWholeWord (page, "VELMOR"));
              EXPECT_EQ (serialOf (page).value_or ("<none>"), "QV12345678");
          } },
        { "/info",
          [this] (const std::string& page) {
              EXPECT_EQ (page.find ("HTTP/1.1 500"), std::string::npos);
              // The data port read from /info is the one the unit was told to stream to.
              EXPECT_EQ (dataPortOf (page), stream.port());
          } },
        { "/knob?0/1", [] (const std::string& page) { EXPECT_EQ (page.rfind ("HTTP/1.1 200 OK\r\n", 0), 0u); } },
        { "/balance?1.5", [] (const std::string& page) { EXPECT_EQ (page.rfind ("HTTP/1.1 200 OK\r\n", 0), 0u); } },
        { "/elsewhere", [] (const std::string& page) { EXPECT_NE (page.find ("Error 404", 1), std::string::npos); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.path);
        testCase.check (httpGet (unit.httpPort(), testCase.path));
    }
}

TEST_F (SimulatedUnitTest, RecordHoldsTheExactBytesOfEveryRequest)
{
    const std::string odd = "GET /info HTTP/1.1\r\nX-Binary: \x01\xfe\\\r\n\r\n";
    httpExchange (unit.httpPort(), odd);
    httpExchange (unit.httpPort(), ""); // a bare connect, as a connection probe makes

    ASSERT_TRUE (unit.waitForRecords ("http", 2));
    const auto records = unit.records ("http");
    EXPECT_EQ (records[0].bytes, odd);
    EXPECT_EQ (records[0].peerAddress, "127.0.0.1");
    EXPECT_EQ (records[1].bytes, "");
    EXPECT_LT (records[0].sequence, records[1].sequence);

    ASSERT_TRUE (unit.clearRecords());
    EXPECT_TRUE (unit.records().empty());
}

TEST_F (SimulatedUnitTest, KnobRequestsShowInTheStreamInTheCuttableForm)
{
    // Sets control 0 to 127, control 10 to 3 and control 5 to 255. Pairs are read as index, value.
    httpGet (unit.httpPort(), "/knob?0/127/10/3/5/255");
    // Sets the two meter values that must come back as the comp array.
    ASSERT_TRUE (unit.ok ("meters -800 -3200"));
    // Drops datagrams sent before both changes were made.
    stream.drain();

    const auto datagram = nextUnitDatagram();
    ASSERT_TRUE (datagram.has_value());
    const auto pieces = cut (*datagram);
    ASSERT_TRUE (pieces.has_value()) << *datagram;
    EXPECT_EQ (pieces->meters, "{\"comp\":[-800,-3200]}");

    const auto pairs = pairsOf (pieces->knobs);
    // 23 pairs: controls 0 to 22. The turn test rejects index 23.
    ASSERT_EQ (pairs.size(), 23u) << pieces->knobs;
    EXPECT_EQ (pieces->knobs.substr (pieces->knobs.size() - 3), "]]}");
    EXPECT_EQ (pairs[0], std::make_pair (127, 0));
    EXPECT_EQ (pairs[10], std::make_pair (3, 0));
    // The 255 sent for control 5 comes back as 1.
    EXPECT_EQ (pairs[5], std::make_pair (1, 0)) << "Autogain is reported normalised";
}

TEST_F (SimulatedUnitTest, OverriddenControlIsFlaggedAndKeepsItsOwnValue)
{
    // Control 2 is set to 200 and then overridden. The knob request below tries to move it to 7
    // and control 3 to 9.
    ASSERT_TRUE (unit.ok ("set 2 200"));
    ASSERT_TRUE (unit.ok ("override 2 on"));
    httpGet (unit.httpPort(), "/knob?2/7/3/9");
    stream.drain();

    const auto datagram = nextUnitDatagram();
    ASSERT_TRUE (datagram.has_value());
    const auto pairs = pairsOf (cut (*datagram).value_or (CutDatagram {}).knobs);
    ASSERT_EQ (pairs.size(), 23u);
    // The overridden control keeps 200 and is flagged 1. The one beside it takes the requested 9
    // with flag 0.
    EXPECT_EQ (pairs[2], std::make_pair (200, 1));
    EXPECT_EQ (pairs[3], std::make_pair (9, 0));
}

TEST_F (SimulatedUnitTest, TurnMovesAKnobStepByStepAsAHandDoes)
{
    // The status text carries " turning=1" while a turn is still running.
    const auto turning = [this] { return unit.command ("status").find (" turning=1") != std::string::npos; };

    // Up in steps of 1: every value read on the way lies between the ends and
    // none goes back.
    ASSERT_TRUE (unit.ok ("turn 3 10 30 20"));
    EXPECT_TRUE (turning());
    std::vector<int> seen;
    // Records every read of knob 3 until it reaches 30.
    ASSERT_TRUE (waitUntil ([&] {
        seen.push_back (unit.knob (3));
        return seen.back() == 30;
    }));
    EXPECT_TRUE (waitUntil ([&] { return ! turning(); }));
    // Five or more reads before reaching 30 show that the knob moved gradually rather than
    // jumping.
    EXPECT_GE (seen.size(), 5u);
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_GE (seen[i], 10) << i;
        EXPECT_LE (seen[i], 30) << i;
        if (i > 0)
            EXPECT_GE (seen[i], seen[i - 1]) << i;
    }

    // Down; a new turn ends the one still running.
    ASSERT_TRUE (unit.ok ("turn 4 0 100000 10000"));
    // Knob 4 was set turning toward 100000. The new turn must end that one and settle at 9.
    ASSERT_TRUE (unit.ok ("turn 4 12 9 1"));
    EXPECT_TRUE (waitUntil ([&] { return unit.knob (4) == 9 && ! turning(); }));
    // Gives a first turn that is still running time to move the knob off 9 again.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (unit.knob (4), 9);

    // Rejected in turn: knob 23, a last argument of 0 or of 10001, an end of 200000, and a missing
    // argument.
    for (const char* bad : { "turn 23 0 1 20", "turn 0 0 1 0", "turn 0 0 1 10001", "turn 0 0 200000 1", "turn 0 0 1" })
        EXPECT_FALSE (unit.ok (bad)) << bad;

    // A turn still running ends with the unit.
    ASSERT_TRUE (unit.ok ("turn 5 0 100000 10000"));
    const auto start = Clock::now();
    // Stopping with a long turn still running exits with code 0 within 3 s.
    EXPECT_EQ (unit.stop(), 0);
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (3));
}

TEST_F (SimulatedUnitTest, DiscoveryReplyCarriesTheSerialWhereTheBroadcasterReadsIt)
{
    UdpSocket asker;
    asker.sendTo (unit.discoveryPort(), "Ciao Mac ist hier");

    const auto reply = asker.receive (generousMs);
    ASSERT_TRUE (reply.has_value());
    // The ten characters taken at the broadcaster's offset are the serial.
    EXPECT_EQ (identifierOf (*reply), "QV12345678");
    EXPECT_TRUE (containsWholeWord (*reply, "VELMOR"));

    ASSERT_TRUE (unit.waitForRecords ("discovery", 1));
    const auto record = unit.records ("discovery").at (0);
    EXPECT_EQ (record.bytes, "Ciao Mac ist hier");
    // The record keeps the sender's port as well as its bytes.
    EXPECT_EQ (record.peerPort, asker.port());
}

TEST_F (SimulatedUnitTest, DiscoveryFaults)
{
    struct Case
    {
        const char* setUp;
        int expectedReplies;
        bool nameAsWholeWord;
    };
    const std::vector<Case> cases {
        { "discovery-copies 2", 2, true },
        { "malformed discovery", 1, false },
        { "silent all", 0, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.setUp);
        ASSERT_TRUE (unit.ok (testCase.setUp));

        UdpSocket asker;
        asker.sendTo (unit.discoveryPort(), "Ciao Mac ist hier");
        int replies = 0;
        // One short wait after the first reply: copies arrive back to back.
        for (auto reply = asker.receive (replies == 0 && testCase.expectedReplies > 0 ? generousMs : 500); reply;
             reply = asker.receive (500))
        {
            ++replies;
            EXPECT_EQ (containsWholeWord (*reply, "VELMOR"), testCase.nameAsWholeWord);
        }
        EXPECT_EQ (replies, testCase.expectedReplies);

        // All three faults are switched off after each case, so no case carries into the next.
        ASSERT_TRUE (unit.ok ("discovery-copies 1"));
        ASSERT_TRUE (unit.ok ("malformed off"));
        ASSERT_TRUE (unit.ok ("silent off"));
    }
}

TEST_F (SimulatedUnitTest, RefusedPortRejectsConnectsUntilReopened)
{
    ASSERT_TRUE (unit.ok ("refuse on"));
    // With the port refused, connect itself fails.
    EXPECT_FALSE (httpExchange (unit.httpPort(), requestFor ("/info")).connected);

    ASSERT_TRUE (unit.ok ("refuse off"));
    EXPECT_EQ (dataPortOf (httpGet (unit.httpPort(), "/info")), stream.port());
}

TEST_F (SimulatedUnitTest, SlowAnswersArriveWhole)
{
    const auto normal = httpGet (unit.httpPort(), "/info");

    ASSERT_TRUE (unit.ok ("trickle 2"));
    // The answer sent slowly must match the normal bytes in full.
    EXPECT_EQ (httpGet (unit.httpPort(), "/info"), normal);
    ASSERT_TRUE (unit.ok ("trickle 0"));

    ASSERT_TRUE (unit.ok ("delay 300"));
    const auto start = Clock::now();
    EXPECT_EQ (httpGet (unit.httpPort(), "/info"), normal);
    // The 300 ms delay shows in the time of the whole exchange.
    EXPECT_GE (Clock::now() - start, std::chrono::milliseconds (300));
}

TEST_F (SimulatedUnitTest, ReplacedAnswerIsSentExactly)
{
    // A 500 status whose body still holds text that dataPortOf would read as port 1.
    const std::string answer = "HTTP/1.1 500 Internal Server Error\r\n\r\nport\": 1";
    ASSERT_TRUE (unit.ok ("answer /info " + SimUnit::SimulatedUnitControl::escape (answer)));
    EXPECT_EQ (httpGet (unit.httpPort(), "/info"), answer);

    ASSERT_TRUE (unit.ok ("malformed info"));
    ASSERT_TRUE (unit.ok ("answer off"));
    // With the replaced answer off and /info made malformed, the page no longer gives a data port
    // the way the finder reads it.
    EXPECT_EQ (dataPortOf (httpGet (unit.httpPort(), "/info")), -1);
}

TEST_F (SimulatedUnitTest, SingleDatagramGoesOutUnchanged)
{
    httpGet (unit.httpPort(), "/dinfo"); // makes this host the controller
    using namespace std::string_literals;
    // The s suffix keeps the NUL and the bytes after it, so the text sent out must carry them
    // unchanged.
    const auto text = "{\"knobs\":[[1,0]],\"comp\":[1,2]}\0tail"s;
    ASSERT_TRUE (unit.ok ("send " + SimUnit::SimulatedUnitControl::escape (text)));

    // Waits for a datagram equal to the whole text, NUL included.
    const auto datagram = stream.receiveMatching ([&text] (const std::string& got) { return got == text; }, generousMs);
    EXPECT_TRUE (datagram.has_value());
}

TEST_F (SimulatedUnitTest, DatagramsToForeignAddressesAreRefused)
{
    auto refusedSoFar = [this] {
        const auto status = unit.command ("status");
        const auto at = status.find (" refused=");
        // Reads the count after " refused=" (9 characters), or -1 if the status has none.
        return at == std::string::npos ? -1 : std::atoi (status.c_str() + at + 9);
    };

    for (const char* address : { "192.0.2.1", "127.255.255.255", "127.0.0.0" })
    {
        SCOPED_TRACE (address);
        const int before = refusedSoFar();
        ASSERT_GE (before, 0);
        // Naming a controller at such an address makes the unit try to stream there. Each attempt
        // must raise the refused count.
        ASSERT_TRUE (unit.ok (std::string ("controller ") + address));
        EXPECT_TRUE (waitUntil ([&] { return refusedSoFar() > before; }));
        // Clears the controller so the next address starts from no controller.
        ASSERT_TRUE (unit.ok ("controller none"));
    }
}

TEST_F (SimulatedUnitTest, QuitEndsTheProcessCleanly)
{
    ASSERT_TRUE (unit.isRunning());
    EXPECT_EQ (unit.stop(), 0);
    EXPECT_FALSE (unit.isRunning());
}

TEST (SimulatedUnitLifetime, EndsByItselfAfterMaxSeconds)
{
    SimUnit::SimulatedUnitControl unit ({ "--http-port", "0", "--discovery-port", "0", "--max-seconds", "1" });
    ASSERT_TRUE (unit.start());
    // With --max-seconds 1 the unit ends without being stopped.
    EXPECT_TRUE (waitUntil ([&unit] { return ! unit.isRunning(); }));
}

TEST (SimulatedUnitLifetime, BadOptionFailsTheStart)
{
    SimUnit::SimulatedUnitControl unit ({ "--rate", "zero" });
    EXPECT_FALSE (unit.start());
    EXPECT_FALSE (unit.isRunning());
}

TEST (TextEscaping, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char> (byte);

    // All 256 byte values in one string. The escaped form holds no newline, so it fits on one
    // command line.
    const auto escaped = SimUnit::TextEscaping::escape (all);
    EXPECT_EQ (escaped.find ('\n'), std::string::npos);
    std::string back;
    ASSERT_TRUE (SimUnit::TextEscaping::unescape (escaped, back));
    EXPECT_EQ (back, all);
}

TEST (TextEscaping, MalformedEscapesAreRejected)
{
    // Rejected in turn: a lone backslash, an unknown escape letter, \x with no digits, with one
    // digit, and with a non-hex digit.
    for (const char* text : { "\\", "\\q", "\\x", "\\x4", "\\xg0" })
    {
        SCOPED_TRACE (text);
        std::string bytes;
        EXPECT_FALSE (SimUnit::TextEscaping::unescape (text, bytes));
    }
}

} // namespace
