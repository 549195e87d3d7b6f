#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <optional>

namespace QRV
{
class CoreOwner;

// The turn to run the finder's search, broadcast included, which one
// reconnect search in the process holds at a time: the instances of a
// process share the discovery port, and a unit they all lost is found by
// one broadcast, not by one per instance. Searches that ask while another
// holds it wait in line and get it in the order they asked. Any thread.
class SearchTurn
{
public:
    // One reconnect search: its instance and that instance's number for it.
    struct Search
    {
        const CoreOwner* owner = nullptr; // a key only, never called through
        uint32_t number = 0;
        bool operator== (const Search& other) const { return owner == other.owner && number == other.number; }
    };

    // True when `search` holds the turn now: it held it already, or the turn
    // was free and no search that asked earlier still waits. Otherwise
    // `search` waits in line (once, however often it asks).
    bool take (const Search& search);

    // The search gives the turn back, or its place in line.
    void leave (const Search& search);

    // Every search of an instance that goes.
    void leaveAll (const CoreOwner* owner);

    bool isHeldBy (const Search& search) const;

    // A search's claim on the turn, given up when it ends however it ends.
    class Place
    {
    public:
        Place (SearchTurn& turnToWaitFor, Search searchToPlace) : turn (turnToWaitFor), search (searchToPlace) {}
        ~Place() { turn.leave (search); }

        bool take() { return turn.take (search); }
        void leave() { turn.leave (search); }

    private:
        SearchTurn& turn;
        const Search search;

        JUCE_DECLARE_NON_COPYABLE (Place)
    };

private:
    mutable juce::CriticalSection lock;
    std::optional<Search> holder;
    std::deque<Search> line;
};
} // namespace QRV
