/*
 * Keeps the malformed-output switches as a bit mask and the canned HTTP answers as a map, both
 * under a mutex of their own, apart from the per-value locks of the other settings.
 */
#include "FaultSettings.h"

#include <utility>

namespace SimUnit
{
namespace
{
// Each Malformed value picks its own bit: stream, the third enumerator, maps to 1u << 2 = 4.
unsigned bitOf (FaultSettings::Malformed what) { return 1u << static_cast<unsigned> (what); }
} // namespace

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

    // Prefix entries end in '?', so "/knob?" matches "/knob?id=3". An exact match is tried first;
    // because the map is ordered, the smallest matching key wins among several prefixes.
    for (const auto& [target, response] : answers)
        if (! target.empty() && target.back() == '?' && requestTarget.compare (0, target.size(), target) == 0)
            return response;
    return std::nullopt;
}

} // namespace SimUnit
