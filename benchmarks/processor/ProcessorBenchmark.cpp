// Prints what one instance costs next to a bare pass-through JUCE processor:
// processBlock time for a stereo 512-sample block, and for 64 instances in one
// process the construction and destruction time, resident memory and threads
// per instance. Figures only; nothing is asserted. Run it in a private
// network namespace (scripts/bench.sh): constructing processors must never
// meet the real network.
#include <juce_audio_processors/juce_audio_processors.h>

#include "common/BareProcessor.h"
#include "common/ScratchHome.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double microsecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
}

long statusField (const char* name)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (name, 0) == 0)
            return std::stol (line.substr (std::string (name).size()));
    return 0;
}

template <typename Make>
double processBlockNanoseconds (Make make)
{
    auto processor = make();
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();

    constexpr int rounds = 200000;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        processor->processBlock (buffer, midi);
    return microsecondsSince (start) * 1000.0 / rounds;
}

struct InstanceFigures
{
    double constructUs, destructUs, rssKiB, threads;
};

template <typename Make>
InstanceFigures manyInstances (Make make, int count)
{
    const auto rssBefore = statusField ("VmRSS:");
    const auto threadsBefore = statusField ("Threads:");

    std::vector<std::unique_ptr<juce::AudioProcessor>> instances;
    const auto constructStart = Clock::now();
    for (int i = 0; i < count; ++i)
        instances.push_back (make());
    const auto constructUs = microsecondsSince (constructStart);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto rssDuring = statusField ("VmRSS:");
    const auto threadsDuring = statusField ("Threads:");

    const auto destructStart = Clock::now();
    instances.clear();
    const auto destructUs = microsecondsSince (destructStart);

    return { constructUs / count, destructUs / count, double (rssDuring - rssBefore) / count,
             double (threadsDuring - threadsBefore) / count };
}
} // namespace

int main()
{
    // What the instances save (settings, presets, logs) must not land in the user's folders.
    const ScratchHome home ("qrv-processor-bench-home");
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto makeBare = [] { return std::unique_ptr<juce::AudioProcessor> (new BareProcessor()); };
    const auto makeOurs = [] { return std::unique_ptr<juce::AudioProcessor> (new QRV::PluginProcessor()); };
    // An instance that has searched: its worker pool's threads run.
    const auto makeOursWithPool = [] {
        auto processor = std::make_unique<QRV::PluginProcessor>();
        processor->runPoolJob ([] (const QRV::Platform::StopSignal&) {});
        return std::unique_ptr<juce::AudioProcessor> (std::move (processor));
    };

    const auto bareBlock = processBlockNanoseconds (makeBare);
    const auto ourBlock = processBlockNanoseconds (makeOurs);
    std::printf ("processBlock, stereo 512 samples: %.1f ns (bare %.1f ns, ratio %.2f)\n", ourBlock, bareBlock,
                 ourBlock / std::max (bareBlock, 0.001));

    constexpr int count = 64;
    const auto bare = manyInstances (makeBare, count);
    const auto ours = manyInstances (makeOurs, count);
    const auto oursWithPool = manyInstances (makeOursWithPool, count);
    std::printf ("%d instances, per instance:\n", count);
    std::printf ("  construction  %9.1f us   (bare %9.1f us)   goal <= 1000 us\n", ours.constructUs, bare.constructUs);
    std::printf ("  destruction   %9.1f us   (bare %9.1f us)   goal <= 2000 us\n", ours.destructUs, bare.destructUs);
    std::printf ("  destruction, worker pool started  %9.1f us   (its %.2f threads each)\n", oursWithPool.destructUs,
                 oursWithPool.threads);
    std::printf ("  resident mem  %9.1f KiB  (bare %9.1f KiB)\n", ours.rssKiB, bare.rssKiB);
    std::printf ("  threads       %9.2f      (bare %9.2f)\n", ours.threads, bare.threads);
    return 0;
}
