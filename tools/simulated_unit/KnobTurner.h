#pragma once

#include "UnitState.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace SimUnit
{

/** Turns one of the unit's own knobs step by step on a thread of its own, as a hand turns it:
    one step of 1 every period, from a start value to an end value, both included. A new turn
    ends the one still running; stop() ends it too and joins the thread. */
class KnobTurner
{
public:
    static constexpr int maxSteps = 100000;
    static constexpr int maxPeriodMs = 10000;

    explicit KnobTurner (UnitState& state);
    ~KnobTurner();

    KnobTurner (const KnobTurner&) = delete;
    KnobTurner& operator= (const KnobTurner&) = delete;

    /** False (and nothing turns) for a number outside 0 to 22, more than maxSteps steps or a
        period outside 1 to maxPeriodMs. The first value is set at once. */
    bool start (int number, int from, int to, int periodMs);

    void stop();

    bool isTurning() const { return turning.load(); }

private:
    void run (int number, int from, int to, int periodMs);

    UnitState& state;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::atomic<bool> turning { false };
};

} // namespace SimUnit
