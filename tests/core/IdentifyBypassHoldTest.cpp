// How long identify holds the unit's Bypass reports back, on a counter the
// test sets (near the counter's wrap too).
#include <gtest/gtest.h>

#include "core/IdentifyBypassHold.h"

#include <string>
#include <vector>

using QRV::IdentifyBypassHold;

namespace
{
// What happens to a hold, at milliseconds after identify's start.
struct Step
{
    // Picks which hold call a step makes; lastRequest and report use value, and only report uses
    // held.
    enum Kind
    {
        lastRequest, // the last request put back `value`
        report, // the unit reports `value`: `held` says whether it is held back
        end, // the identify ends early
    };
    Kind kind;
    uint32_t at;
    float value = 0.0f;
    bool held = false;
};

struct Case
{
    const char* what;
    std::vector<Step> steps;
};
} // namespace

TEST (IdentifyBypassHold, EveryHoldEnds)
{
    // blink is how long identify blinks, and after is how much longer a hold waits past the last
    // request or past the blink.
    constexpr auto blink = IdentifyBypassHold::blinkMs, after = IdentifyBypassHold::restoreHoldMs;
    const Case cases[] {
        { "a blink that ends as it should: held until the unit reports the value put back",
          { { Step::report, 300, 1.0f, true },
            { Step::lastRequest, blink, 0.0f },
            { Step::report, blink + 100, 1.0f, true },
            { Step::report, blink + 200, 0.0f, false },
            { Step::report, blink + 300, 1.0f, false } } },
        { "a unit that never takes the value put back: followed 2 s after the last request",
          { { Step::lastRequest, blink + 400, 0.0f },
            { Step::report, blink + 400 + after - 1, 1.0f, true },
            { Step::report, blink + 400 + after, 1.0f, false } } },
        { "an identify whose end is never told: held for the blink and 2 s, not longer",
          { { Step::report, blink, 1.0f, true },
            { Step::report, blink + after - 1, 0.0f, true },
            { Step::report, blink + after, 1.0f, false } } },
        { "a last request after the hold ran out starts no hold",
          { { Step::report, blink + after, 1.0f, false },
            { Step::lastRequest, blink + after + 100, 0.0f },
            { Step::report, blink + after + 200, 1.0f, false } } },
        { "an identify that ends early: followed at once",
          { { Step::report, 900, 1.0f, true },
            { Step::end, 1000 },
            { Step::report, 1100, 1.0f, false },
            { Step::lastRequest, 1200, 0.0f },
            { Step::report, 1300, 1.0f, false } } },
    };

    // Each case runs twice. The second start is 3000 ms before the uint32 wrap, so later steps
    // cross zero and the hold must still measure its time correctly.
    for (const uint32_t start : { 1000u, 0xFFFFFFFFu - 3000u })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + ", counter from " + std::to_string (start));
            IdentifyBypassHold hold;
            hold.begin (start);
            // A freshly begun hold reports the full longestHoldMs as remaining.
            EXPECT_EQ (hold.remainingMs (start), IdentifyBypassHold::longestHoldMs);
            for (const auto& step : c.steps)
            {
                const auto now = start + step.at;
                switch (step.kind)
                {
                    case Step::lastRequest:
                        hold.lastRequestSent (step.value, now);
                        break;
                    case Step::report:
                        // A report counts as held back only while the hold also reports time left.
                        EXPECT_EQ (hold.holdsBack (step.value, now), step.held) << "at " << step.at;
                        if (step.held)
                        {
                            EXPECT_GT (hold.remainingMs (now), 0u) << "at " << step.at;
                        }
                        break;
                    case Step::end:
                        // end returns true only for the hold it ends, so a second call finds
                        // nothing to end.
                        EXPECT_TRUE (hold.end());
                        EXPECT_FALSE (hold.end());
                        break;
                }
                // At no step does the remaining time exceed longestHoldMs.
                EXPECT_LE (hold.remainingMs (now), IdentifyBypassHold::longestHoldMs);
            }
            // Every case, whether it ended early or not, leaves no hold, and well past blink +
            // after nothing remains.
            EXPECT_FALSE (hold.isHolding());
            EXPECT_EQ (hold.remainingMs (start + blink + after + 5000), 0u);
        }
}

// A hold whose time is up ends by itself when asked, and only then.
TEST (IdentifyBypassHold, ExpiresAtItsDeadline)
{
    IdentifyBypassHold hold;
    // Asking expire before any begin ends nothing.
    EXPECT_FALSE (hold.expire (0));
    hold.begin (500);
    // One millisecond short of begin + longestHoldMs the hold is kept, and at exactly that
    // deadline it ends; asking again ends nothing more.
    EXPECT_FALSE (hold.expire (500 + IdentifyBypassHold::longestHoldMs - 1));
    EXPECT_TRUE (hold.isHolding());
    EXPECT_TRUE (hold.expire (500 + IdentifyBypassHold::longestHoldMs));
    EXPECT_FALSE (hold.isHolding());
    EXPECT_FALSE (hold.expire (500 + IdentifyBypassHold::longestHoldMs + 1));
}
