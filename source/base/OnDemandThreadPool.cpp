#include "base/OnDemandThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace QRV
{
namespace
{
// The threads that took an ending job, shared with the jobs, which the pool
// deletes at its own time.
struct EndedThreads
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<juce::Thread*> threads;
};

class EndThreadJob : public juce::ThreadPoolJob
{
public:
    explicit EndThreadJob (std::shared_ptr<EndedThreads> record)
        : juce::ThreadPoolJob ("End Pool Thread"), ended (std::move (record))
    {
    }

    JobStatus runJob() override
    {
        // The thread leaves its loop after this job, so it takes no second one.
        auto* thread = juce::Thread::getCurrentThread();
        if (thread != nullptr)
            thread->signalThreadShouldExit();

        const std::lock_guard<std::mutex> hold (ended->mutex);
        ended->threads.push_back (thread);
        ended->changed.notify_all();
        return jobHasFinished;
    }

private:
    const std::shared_ptr<EndedThreads> ended;
};

bool allGone (const std::vector<juce::Thread*>& threads)
{
    for (auto* thread : threads)
        if (thread != nullptr && thread->isThreadRunning())
            return false;
    return true;
}
} // namespace

OnDemandThreadPool::OnDemandThreadPool (int numberOfThreads)
    : numThreads (juce::jmax (1, numberOfThreads))
{
}

OnDemandThreadPool::~OnDemandThreadPool()
{
    if (auto* started = existingPool())
        endIdleThreads (*started, threadEndTimeoutMs);
    pool.reset();
}

void OnDemandThreadPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    startedPool().addJob (job, deleteJobWhenFinished);
}

void OnDemandThreadPool::addJob (std::function<void()> job)
{
    startedPool().addJob (std::move (job));
}

bool OnDemandThreadPool::removeAllJobs (bool interruptRunningJobs, int timeOutMs)
{
    auto* started = existingPool();
    return started == nullptr || started->removeAllJobs (interruptRunningJobs, timeOutMs);
}

bool OnDemandThreadPool::hasStarted() const
{
    return existingPool() != nullptr;
}

juce::ThreadPool& OnDemandThreadPool::startedPool()
{
    const std::lock_guard<std::mutex> hold (lock);
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (numThreads);
    return *pool;
}

juce::ThreadPool* OnDemandThreadPool::existingPool() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return pool.get();
}

bool OnDemandThreadPool::endIdleThreads (juce::ThreadPool& started, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    const auto count = static_cast<std::size_t> (started.getNumThreads());

    auto ended = std::make_shared<EndedThreads>();
    for (std::size_t i = 0; i < count; ++i)
        started.addJob (new EndThreadJob (ended), true);

    std::vector<juce::Thread*> threads;
    {
        std::unique_lock<std::mutex> hold (ended->mutex);
        if (! ended->changed.wait_until (hold, deadline, [&] { return ended->threads.size() >= count; }))
            return false;
        threads = ended->threads;
    }

    // A thread that ran its job is past its last wait: what is left of it takes
    // microseconds, so this polls finely instead of sleeping in 2 ms steps.
    while (! allGone (threads))
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (20));
    }
    return true;
}
} // namespace QRV
