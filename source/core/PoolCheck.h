#pragma once

#include <juce_events/juce_events.h>

#include "platform/StopSignal.h"

#include <atomic>
#include <functional>
#include <memory>

namespace QRV
{
class CoreOwner;

// One question to the unit at a time (a reachability probe, a data-port
// read), asked on the owner's worker pool and answered on the message
// thread: in a plug-in the message thread is the host's, and a unit that
// has gone costs a question its whole time-out. A question asked while one
// runs waits for it and replaces any other that waits; an answer that comes
// once the owner is gone or going is dropped. Message thread only.
class PoolCheck
{
public:
    using Question = std::function<int (const Platform::StopSignal& stop)>; // on a pool thread
    using Answer = std::function<void (int result)>;                        // on the message thread

    PoolCheck (CoreOwner& owner, const std::atomic<bool>& shuttingDown);
    ~PoolCheck();

    void ask (Question question, Answer answer);

    // One question on the owner's pool, answered on the message thread
    // unless the owner is gone or going by then (nor when the pool stops
    // before it runs): what each check here and each connect's probe does.
    static void askOnce (CoreOwner& owner, const std::atomic<bool>& shuttingDown, Question question, Answer answer);

    bool isRunning() const noexcept { return running; }

private:
    struct Pending
    {
        Question question;
        Answer answer;
    };

    void start (Pending pending);
    void answered (int result, const Answer& answer);

    CoreOwner& owner;
    const std::atomic<bool>& shuttingDown;
    bool running = false;
    std::unique_ptr<Pending> waiting;

    JUCE_DECLARE_NON_COPYABLE (PoolCheck)
};
} // namespace QRV
