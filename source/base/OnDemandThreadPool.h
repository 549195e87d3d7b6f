#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

namespace QRV
{
// A juce::ThreadPool of a fixed number of threads that starts them with its
// first job, and ends them together when it goes.
//
// Hosts keep dozens of instances, most of which never search or send: their
// pools' threads would cost thread creation at construction (the larger part
// of an instance's construction) and a join each at destruction. And JUCE's
// pool ends its threads one after another, each stop sleeping in 2 ms steps
// until its thread is gone; here every idle thread is handed a job that ends
// it, all wake at once and are awaited together, so the pool's own stop
// finds them gone.
//
// The owner removes its jobs first (removeAllJobs, with its own time-out); a
// thread still busy after that is left to the pool's own stop.
class OnDemandThreadPool
{
public:
    static constexpr int threadEndTimeoutMs = 100;

    explicit OnDemandThreadPool (int numberOfThreads);
    ~OnDemandThreadPool();

    void addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    void addJob (std::function<void()> job);

    // As juce::ThreadPool::removeAllJobs; true at once while no thread started.
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMs);

    int getNumThreads() const { return numThreads; }
    bool hasStarted() const;

private:
    juce::ThreadPool& startedPool();
    juce::ThreadPool* existingPool() const;
    static bool endIdleThreads (juce::ThreadPool& pool, int timeoutMs);

    const int numThreads;
    mutable std::mutex lock;
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (OnDemandThreadPool)
};
} // namespace QRV
