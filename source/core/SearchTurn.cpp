/*
 * Grants the search turn under one lock, with an optional holder and a line of waiting searches in
 * asking order; take passes a free turn only to the line's front, and leave and leaveAll drop a
 * holder or its waiters.
 */
#include "core/SearchTurn.h"

#include <algorithm>

namespace QRV
{
bool SearchTurn::take (const Search& search)
{
    const juce::ScopedLock sl (lock);
    if (holder == search)
        return true;

    // A free turn still goes to the earliest waiter: with line [A, B] and no holder, B's take
    // returns false, and A's next take returns true and leaves [B].
    const bool first = line.empty() || line.front() == search;
    if (! holder.has_value() && first)
    {
        holder = search;
        if (! line.empty())
            line.pop_front();
        return true;
    }

    if (std::find (line.begin(), line.end(), search) == line.end())
        line.push_back (search);
    return false;
}

void SearchTurn::leave (const Search& search)
{
    const juce::ScopedLock sl (lock);
    if (holder == search)
        holder.reset();
    line.erase (std::remove (line.begin(), line.end(), search), line.end());
}

void SearchTurn::leaveAll (const CoreOwner* owner)
{
    const juce::ScopedLock sl (lock);
    if (holder.has_value() && holder->owner == owner)
        holder.reset();
    line.erase (std::remove_if (line.begin(), line.end(), [owner] (const Search& s) { return s.owner == owner; }),
                line.end());
}

bool SearchTurn::isHeldBy (const Search& search) const
{
    const juce::ScopedLock sl (lock);
    return holder == search;
}
} // namespace QRV
