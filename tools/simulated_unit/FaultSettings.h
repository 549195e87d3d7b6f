#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace SimUnit
{

/** The misbehaviours a test can switch on through the control channel. Thread-safe. */
class FaultSettings
{
public:
    enum class Silence
    {
        none,   // normal operation
        stream, // no data datagrams; discovery and HTTP still answer
        all     // no datagrams, no discovery replies, HTTP requests read but never answered
    };

    enum class Malformed
    {
        info,      // "/info" without a port
        dinfo,     // "/dinfo" without a serial marker
        stream,    // data datagrams that cannot be cut or parsed
        discovery  // replies whose name is not a whole word
    };

    void setSilence (Silence newSilence);
    Silence silence() const;

    void setRefusing (bool refuse);
    bool isRefusing() const;

    void setHttpDelayMs (int milliseconds);
    int httpDelayMs() const;

    void setTrickleMs (int millisecondsPerByte); // 0: answer in one send
    int trickleMs() const;

    void setMalformed (Malformed what, bool on);
    void clearMalformed();
    bool isMalformed (Malformed what) const;

    /** Exact response bytes for a request target ("/info"), or for every target starting with
        it when it ends in '?' ("/knob?"). An empty `response` removes the entry. */
    void setAnswer (const std::string& target, const std::string& response);
    void clearAnswers();
    std::optional<std::string> answerFor (const std::string& requestTarget) const;

    void setCustomDatagram (std::optional<std::string> text);
    std::optional<std::string> customDatagram() const;

    void setDiscoveryReply (std::optional<std::string> text);
    std::optional<std::string> discoveryReply() const;

    void setDiscoveryCopies (int copies);
    int discoveryCopies() const;

    void setDiscoveryDelayMs (int milliseconds);
    int discoveryDelayMs() const;

private:
    mutable std::mutex mutex;
    Silence silenceMode = Silence::none;
    bool refusing = false;
    int delayMs = 0;
    int trickleDelayMs = 0;
    unsigned malformedMask = 0;
    std::map<std::string, std::string> answers;
    std::optional<std::string> datagramText;
    std::optional<std::string> discoveryText;
    int copies = 1;
    int discoveryDelay = 0;
};

} // namespace SimUnit
