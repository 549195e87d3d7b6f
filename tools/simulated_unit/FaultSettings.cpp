#include "FaultSettings.h"

#include <utility>

namespace SimUnit
{
namespace
{
unsigned bitOf (FaultSettings::Malformed what) { return 1u << static_cast<unsigned> (what); }
} // namespace

void FaultSettings::setSilence (Silence newSilence)
{
    const std::lock_guard<std::mutex> lock (mutex);
    silenceMode = newSilence;
}

FaultSettings::Silence FaultSettings::silence() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return silenceMode;
}

void FaultSettings::setRefusing (bool refuse)
{
    const std::lock_guard<std::mutex> lock (mutex);
    refusing = refuse;
}

bool FaultSettings::isRefusing() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return refusing;
}

void FaultSettings::setHttpDelayMs (int milliseconds)
{
    const std::lock_guard<std::mutex> lock (mutex);
    delayMs = milliseconds;
}

int FaultSettings::httpDelayMs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return delayMs;
}

void FaultSettings::setTrickleMs (int millisecondsPerByte)
{
    const std::lock_guard<std::mutex> lock (mutex);
    trickleDelayMs = millisecondsPerByte;
}

int FaultSettings::trickleMs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return trickleDelayMs;
}

void FaultSettings::setMalformed (Malformed what, bool on)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (on)
        malformedMask |= bitOf (what);
    else
        malformedMask &= ~bitOf (what);
}

void FaultSettings::clearMalformed()
{
    const std::lock_guard<std::mutex> lock (mutex);
    malformedMask = 0;
}

bool FaultSettings::isMalformed (Malformed what) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (malformedMask & bitOf (what)) != 0;
}

void FaultSettings::setAnswer (const std::string& target, const std::string& response)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (response.empty())
        answers.erase (target);
    else
        answers[target] = response;
}

void FaultSettings::clearAnswers()
{
    const std::lock_guard<std::mutex> lock (mutex);
    answers.clear();
}

std::optional<std::string> FaultSettings::answerFor (const std::string& requestTarget) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto exact = answers.find (requestTarget);
    if (exact != answers.end())
        return exact->second;

    for (const auto& [target, response] : answers)
        if (! target.empty() && target.back() == '?' && requestTarget.compare (0, target.size(), target) == 0)
            return response;
    return std::nullopt;
}

void FaultSettings::setCustomDatagram (std::optional<std::string> text)
{
    const std::lock_guard<std::mutex> lock (mutex);
    datagramText = std::move (text);
}

std::optional<std::string> FaultSettings::customDatagram() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return datagramText;
}

void FaultSettings::setDiscoveryReply (std::optional<std::string> text)
{
    const std::lock_guard<std::mutex> lock (mutex);
    discoveryText = std::move (text);
}

std::optional<std::string> FaultSettings::discoveryReply() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return discoveryText;
}

void FaultSettings::setDiscoveryCopies (int newCopies)
{
    const std::lock_guard<std::mutex> lock (mutex);
    copies = newCopies;
}

int FaultSettings::discoveryCopies() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return copies;
}

void FaultSettings::setDiscoveryDelayMs (int milliseconds)
{
    const std::lock_guard<std::mutex> lock (mutex);
    discoveryDelay = milliseconds;
}

int FaultSettings::discoveryDelayMs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return discoveryDelay;
}

} // namespace SimUnit
