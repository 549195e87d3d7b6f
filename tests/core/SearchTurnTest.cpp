/*
 * Tests the turn that lets only one search run at a time across instances. take() gives a free
 * turn to the first search that asks and queues any other search in the order it first asked.
 * leave() gives back the turn or a place in line, and leaveAll() drops every search of one owner.
 * A search is an owner pointer plus a number, so two searches of one owner hold separate places in
 * line. Place ties a search to a scope, and the process-wide registry holds the one turn and
 * clears an owner's searches when that owner is removed.
 */
#include <gtest/gtest.h>

#include "core/InstanceRegistry.h"
#include "core/SearchTurn.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using QRV::SearchTurn;

// Three distinct owner pointers that only tell the searches apart.
const auto* const one = reinterpret_cast<const QRV::CoreOwner*> (0x1);
const auto* const two = reinterpret_cast<const QRV::CoreOwner*> (0x2);
const auto* const three = reinterpret_cast<const QRV::CoreOwner*> (0x3);

// One step on the turn and what take() answers for it; `leaving` steps give
// the turn or a place in line back and answer nothing.
struct Step
{
    // take expects `taken` as its answer; leave gives back one search; leaveAll gives back every
    // search of the step's owner and ignores the number.
    enum Kind
    {
        take,
        leave,
        leaveAll
    } kind;
    SearchTurn::Search search;
    bool taken = false;
};

struct Case
{
    const char* what;
    std::vector<Step> steps;
};
} // namespace

TEST (SearchTurn, OneSearchAtATimeInTheOrderAsked)
{
    // a and aLater share owner one, so aLater is a second search of the same instance.
    const SearchTurn::Search a { one, 1 }, b { two, 1 }, c { three, 1 }, aLater { one, 2 };
    // Example from the second case: after a leaves, c asks and then a asks again, but b waited
    // first and gets the turn; once b leaves, c goes ahead of a because c asked before a rejoined
    // the line.
    const Case cases[] {
        { "a free turn goes to the first who asks, again and again",
          { { Step::take, a, true }, { Step::take, a, true }, { Step::take, b, false } } },
        { "given back, it goes to the one who waited, not to one who asks later",
          { { Step::take, a, true },
            { Step::take, b, false },
            { Step::leave, a },
            { Step::take, c, false },
            { Step::take, a, false },
            { Step::take, b, true },
            { Step::leave, b },
            { Step::take, c, true } } },
        { "asking again keeps the place in line",
          { { Step::take, a, true },
            { Step::take, b, false },
            { Step::take, c, false },
            { Step::take, b, false },
            { Step::leave, a },
            { Step::take, c, false },
            { Step::take, b, true } } },
        { "one who stops waiting lets the next one have it",
          { { Step::take, a, true },
            { Step::take, b, false },
            { Step::take, c, false },
            { Step::leave, b },
            { Step::leave, a },
            { Step::take, c, true } } },
        { "a later search of the same instance waits for the earlier one",
          { { Step::take, a, true }, { Step::take, aLater, false }, { Step::leave, a }, { Step::take, aLater, true } } },
        { "a leaving instance gives up the turn and its places",
          { { Step::take, a, true },
            { Step::take, aLater, false },
            { Step::take, b, false },
            { Step::leaveAll, { one, 0 } },
            { Step::take, b, true } } },
        { "giving back what one doesn't hold changes nothing",
          { { Step::take, a, true }, { Step::leave, b }, { Step::leaveAll, { two, 0 } }, { Step::take, b, false } } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // Each case starts from a fresh, free turn.
        SearchTurn turn;
        int index = 0;
        for (const auto& step : row.steps)
        {
            SCOPED_TRACE ("step " + std::to_string (index++));
            if (step.kind == Step::take)
                EXPECT_EQ (turn.take (step.search), step.taken);
            else if (step.kind == Step::leave)
                turn.leave (step.search);
            else
                turn.leaveAll (step.search.owner);
        }
    }
}

TEST (SearchTurn, APlaceIsGivenUpWhenItsSearchEnds)
{
    SearchTurn turn;
    const SearchTurn::Search a { one, 1 }, b { two, 1 };
    {
        // A Place gives its search back when its scope ends: waiting's place in line ends here, so
        // once holding leaves, nobody waits and holding can take the turn again.
        SearchTurn::Place holding (turn, a);
        ASSERT_TRUE (holding.take());
        {
            SearchTurn::Place waiting (turn, b);
            EXPECT_FALSE (waiting.take());
        }
        holding.leave();
        EXPECT_FALSE (turn.isHeldBy (a));
        EXPECT_TRUE (holding.take());
    }
    // holding's scope ended while it held the turn, so the turn is free and b, asking anew, gets
    // it.
    EXPECT_FALSE (turn.isHeldBy (a));
    EXPECT_TRUE (turn.take (b));
}

// The registry is the process's one place for the turn; an instance that
// leaves it mid-search can't keep the others from their turn.
TEST (SearchTurn, AnInstanceLeavingTheRegistryGivesUpTheTurn)
{
    auto registry = QRV::InstanceRegistry::getInstance();
    registry->add (one, {});
    registry->add (two, {});
    // getSearchTurn hands out a reference, and a second getInstance call reaches the same object
    // while the registry lives.
    auto& turn = registry->getSearchTurn();
    EXPECT_EQ (&turn, &QRV::InstanceRegistry::getInstance()->getSearchTurn());

    ASSERT_TRUE (turn.take ({ one, 7 }));
    EXPECT_FALSE (turn.take ({ two, 3 }));
    registry->remove (one);
    EXPECT_TRUE (turn.take ({ two, 3 }));
    registry->remove (two);
    // With both owners removed, a third owner finds the turn free.
    EXPECT_TRUE (turn.take ({ three, 1 }));
}
