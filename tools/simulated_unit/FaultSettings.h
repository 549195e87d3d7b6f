#pragma once

#include "Guarded.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

    void setSilence (Silence newSilence) { silenceMode.set (newSilence); }
    Silence silence() const { return silenceMode.get(); }

    void setRefusing (bool refuse) { refusing.set (refuse); }
    bool isRefusing() const { return refusing.get(); }

    void setHttpDelayMs (int milliseconds) { delayMs.set (milliseconds); }
    int httpDelayMs() const { return delayMs.get(); }

    void setTrickleMs (int millisecondsPerByte) { trickleDelayMs.set (millisecondsPerByte); } // 0: answer in one send
    int trickleMs() const { return trickleDelayMs.get(); }

    void setMalformed (Malformed what, bool on);
    void clearMalformed();
    bool isMalformed (Malformed what) const;

    /** Exact response bytes for a request target ("/info"), or for every target starting with
        it when it ends in '?' ("/knob?"). An empty `response` removes the entry. */
    void setAnswer (const std::string& target, const std::string& response);
    void clearAnswers();
    std::optional<std::string> answerFor (const std::string& requestTarget) const;

    void setCustomDatagram (std::optional<std::string> text) { datagramText.set (std::move (text)); }
    std::optional<std::string> customDatagram() const { return datagramText.get(); }

    void setDiscoveryReply (std::optional<std::string> text) { discoveryText.set (std::move (text)); }
    std::optional<std::string> discoveryReply() const { return discoveryText.get(); }

    void setDiscoveryCopies (int newCopies) { copies.set (newCopies); }
    int discoveryCopies() const { return copies.get(); }

    void setDiscoveryDelayMs (int milliseconds) { discoveryDelay.set (milliseconds); }
    int discoveryDelayMs() const { return discoveryDelay.get(); }

private:
    Guarded<Silence> silenceMode { Silence::none };
    Guarded<bool> refusing { false };
    Guarded<int> delayMs { 0 };
    Guarded<int> trickleDelayMs { 0 };
    Guarded<std::optional<std::string>> datagramText;
    Guarded<std::optional<std::string>> discoveryText;
    Guarded<int> copies { 1 };
    Guarded<int> discoveryDelay { 0 };

    mutable std::mutex mutex; // the mask and the answers
    unsigned malformedMask = 0;
    std::map<std::string, std::string> answers;
};

} // namespace SimUnit
