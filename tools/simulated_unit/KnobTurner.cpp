/*
 * Runs at most one knob turn at a time on its own thread. start checks its arguments, ends any
 * earlier turn, sets the first value at once, and then run steps the value by 1 toward the end on
 * the worker thread. The mutex guards only `cancelled`, which stop sets and run waits on, so a
 * cancelled turn ends within one wait rather than after its full period. `turning` is atomic so
 * other threads can read isTurning() without the lock.
 */
#include "KnobTurner.h"

#include <chrono>
#include <cstdlib>

namespace SimUnit
{

KnobTurner::KnobTurner (UnitState& unitState) : state (unitState) {}

KnobTurner::~KnobTurner() { stop(); }

bool KnobTurner::start (int number, int from, int to, int periodMs)
{
    // The difference is taken in long long so that to minus from cannot overflow int, for example
    // when to is INT_MAX and from is -1.
    if (number < 0 || number >= UnitState::knobCount || std::abs ((long long) to - from) > maxSteps || periodMs < 1
        || periodMs > maxPeriodMs)
        return false;

    // The old turn must be stopped and joined before `cancelled` is cleared; clearing it first
    // would let the old thread run on.
    stop();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        cancelled = false;
    }
    // Set before the reply, so whoever asked reads no value from before the turn.
    state.setKnob (number, from);
    // With no steps to take, no thread starts and `turning` stays false.
    if (from == to)
        return true;

    // Setting this before the thread exists means isTurning() is already true when start returns.
    turning = true;
    thread = std::thread ([this, number, from, to, periodMs] { run (number, from, to, periodMs); });
    return true;
}

void KnobTurner::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        cancelled = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    turning = false;
}

void KnobTurner::run (int number, int from, int to, int periodMs)
{
    // From 3 to 0 the direction is -1, so the values 2, 1 and 0 are set after one, two and three
    // periods.
    const int direction = to >= from ? 1 : -1;
    auto next = std::chrono::steady_clock::now();
    for (int value = from; value != to;)
    {
        // Steps keep their pace from the start, whatever a step's own delay.
        next += std::chrono::milliseconds (periodMs);
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The predicate both absorbs spurious wakeups and reports cancellation; a timeout
            // returns false, which takes the step.
            if (changed.wait_until (lock, next, [this] { return cancelled; }))
                break;
        }
        value += direction;
        state.setKnob (number, value);
    }
    // Reached both at the end value and on cancellation.
    turning = false;
}

} // namespace SimUnit
