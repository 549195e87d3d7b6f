#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace SimUnit
{

/** Starts qrv-simulated-unit as a child process and drives it over its control channel.

    Typical use in a test (inside a network namespace):

        SimUnit::SimulatedUnitControl unit ({ "--http-port", "0", "--discovery-port", "0" });
        ASSERT_TRUE (unit.start());
        // ... point the code under test at 127.0.0.1:unit.httpPort() ...
        ASSERT_TRUE (unit.waitForRecords ("http", 1));
        EXPECT_EQ (unit.records ("http")[0].bytes, "GET /dinfo HTTP/1.1\r\n...");
        EXPECT_TRUE (unit.ok ("silent all"));

    The destructor quits the unit, and kills it when it does not end in time. A control port
    of 0 (any free port) is passed unless the arguments name one. */
class SimulatedUnitControl
{
public:
    struct Record
    {
        std::string kind;        // "http" or "discovery"
        std::uint64_t sequence = 0;
        std::string peerAddress; // dotted IPv4
        int peerPort = 0;
        std::string bytes;       // exactly as received
    };

    explicit SimulatedUnitControl (std::vector<std::string> arguments = {}, std::string executable = defaultExecutable());
    ~SimulatedUnitControl();

    SimulatedUnitControl (const SimulatedUnitControl&) = delete;
    SimulatedUnitControl& operator= (const SimulatedUnitControl&) = delete;

    /** Starts the unit, waits for its "ready" line and connects the control channel. */
    bool start (int readyTimeoutMs = 10000);

    bool isRunning();
    pid_t pid() const { return childPid; }

    const std::string& readyLine() const { return ready; }
    std::string readyValue (const std::string& key) const; // "" when absent
    int httpPort() const;
    int discoveryPort() const;
    int controlPort() const;
    int dataPort() const;
    std::string serial() const;

    /** Sends one command; returns every reply line, the last one "ok ..." or "error ...";
        empty when the unit did not answer in time. */
    std::vector<std::string> request (const std::string& line, int timeoutMs = 5000);

    /** The last reply line of `line` ("" on failure). */
    std::string command (const std::string& line, int timeoutMs = 5000);

    /** True when `line` was answered with "ok". */
    bool ok (const std::string& line, int timeoutMs = 5000);

    /** The unit's own value of control `number` (from "knobs"); -1 when it can't be read. */
    int knob (int number);

    /** The unit's own values of controls 0 to 22, read at once; -1 for one that can't be read. */
    static constexpr int knobCount = 23;
    std::vector<int> knobs();

    std::vector<Record> records();
    std::vector<Record> records (const std::string& kind);
    bool clearRecords();

    /** Polls the record until it holds at least `count` entries of `kind`. */
    bool waitForRecords (const std::string& kind, std::size_t count, int timeoutMs = 10000);

    /** Quits the unit and reaps it; kills it after `timeoutMs`. The exit status, or -1. */
    int stop (int timeoutMs = 5000);

    /** The control channel's escaping of TEXT arguments ("answer", "datagram", "send" ...). */
    static std::string escape (const std::string& bytes);

    /** The executable named by QRV_SIMULATED_UNIT_EXECUTABLE at build time ("" if none). */
    static std::string defaultExecutable();

private:
    bool spawn();
    bool readReadyLine (int timeoutMs);
    bool connectControl();
    bool readLine (std::string& line, int timeoutMs);
    int reap (int timeoutMs);

    std::vector<std::string> arguments;
    std::string executable;
    pid_t childPid = -1;
    int stdoutFd = -1;
    int controlFd = -1;
    std::string ready;
    std::map<std::string, std::string> readyValues;
    std::string controlBuffer;
    int exitStatus = -1;
};

} // namespace SimUnit
