/*
 * Helpers for the link tests that read the diagnostic log and turn the message loop. logLines
 * collects the non-empty lines of every .txt file in one log folder, and newLogLinesWith compares
 * a later read against an earlier snapshot by position. drainMessages posts a marker and pumps
 * until it has run. runWhilePumping runs work on a worker while the calling thread pumps, then
 * drains what the work posted. deviceList flattens DEVICE_IP_LIST into address and serial pairs.
 */
#include "LinkTestSupport.h"

#include "base/Identifiers.h"
#include "base/DiagnosticLog.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>

namespace QrvTest
{
std::vector<std::string> logLines (const std::string& subfolder)
{
    std::vector<std::string> lines;
    const auto folder = QRV::DiagnosticLog::folderFor (subfolder);
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.txt"))
    {
        juce::StringArray fileLines;
        fileLines.addLines (file.loadFileAsString());
        for (const auto& line : fileLines)
            if (line.isNotEmpty())
                lines.push_back (line.toStdString());
    }
    return lines;
}

std::vector<std::string> newLogLinesWith (const std::vector<std::string>& before, const std::string& subfolder,
                                          const std::string& text)
{
    const auto now = logLines (subfolder);
    std::vector<std::string> added;
    // Every line past the snapshot's count is treated as new, so this depends on earlier lines
    // keeping their positions in what logLines returns.
    for (auto i = before.size(); i < now.size(); ++i)
        if (now[i].find (text) != std::string::npos)
            added.push_back (now[i]);
    return added;
}

void drainMessages()
{
    // Shared ownership keeps the flag alive if pumpUntil gives up after 10 s and the marker runs
    // later.
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { done->store (true); });
    pumpUntil ([done] { return done->load(); }, 10000);
}

void runWhilePumping (const std::function<void()>& work)
{
    std::atomic<bool> finished { false };
    std::thread worker ([&] {
        work();
        finished.store (true);
    });
    // The worker is joined whatever pumpUntil returns, so finished and work outlive the thread.
    pumpUntil ([&] { return finished.load(); }, 120000);
    worker.join();
    drainMessages();
}

std::vector<std::pair<juce::String, juce::String>> deviceList (const juce::ValueTree& state)
{
    std::vector<std::pair<juce::String, juce::String>> pairs;
    const auto list = state.getChildWithName (QRV::DEVICE_IP_LIST);
    // A missing list yields an invalid tree with no children, so the result is then empty.
    for (const auto& child : list)
        pairs.emplace_back (child[QRV::DEVICE_IP].toString(), child[QRV::SERIAL].toString());
    return pairs;
}
} // namespace QrvTest
