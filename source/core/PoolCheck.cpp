#include "core/PoolCheck.h"

#include "core/CoreOwner.h"

namespace QRV
{
PoolCheck::PoolCheck (CoreOwner& processor, const std::atomic<bool>& stopping)
    : owner (processor), shuttingDown (stopping)
{
}

PoolCheck::~PoolCheck() = default;

void PoolCheck::ask (Question question, Answer answer)
{
    Pending pending { std::move (question), std::move (answer) };
    if (running)
    {
        waiting = std::make_unique<Pending> (std::move (pending));
        return;
    }
    start (std::move (pending));
}

void PoolCheck::start (Pending pending)
{
    running = true;
    askOnce (owner, shuttingDown, std::move (pending.question),
             [this, answer = std::move (pending.answer)] (int result) { answered (result, answer); });
}

void PoolCheck::askOnce (CoreOwner& owner, const std::atomic<bool>& shuttingDown, Question question, Answer answer)
{
    // The weak reference is made here, on the message thread; the answer is
    // given only while the owner (and with it whoever asked) exists.
    owner.runPoolJob ([weak = juce::WeakReference<CoreOwner> (&owner), &shuttingDown, question = std::move (question),
                       answer = std::move (answer)] (const Platform::StopSignal& stop) {
        if (stop.isStopRequested())
            return;
        const auto result = question (stop);
        juce::MessageManager::callAsync ([weak, &shuttingDown, result, answer] {
            if (weak.get() != nullptr && ! shuttingDown.load())
                answer (result);
        });
    });
}

void PoolCheck::answered (int result, const Answer& answer)
{
    running = false;
    answer (result);

    // The answer may have asked again itself: that question is under way.
    if (waiting != nullptr && ! running)
    {
        auto next = std::move (*waiting);
        waiting.reset();
        start (std::move (next));
    }
}
} // namespace QRV
