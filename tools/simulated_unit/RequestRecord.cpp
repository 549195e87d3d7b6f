/*
 * Keeps a bounded, mutex-guarded log of received bytes. A deque drops the oldest entries first,
 * and sequence numbers run on across clears.
 */
#include "RequestRecord.h"

#include <algorithm>

namespace SimUnit
{

void RequestRecord::add (Kind kind, const std::string& peer, const std::string& bytes)
{
    const std::lock_guard<std::mutex> lock (mutex);
    Entry entry;
    entry.sequence = nextSequence++;
    entry.kind = kind;
    entry.peer = peer;
    // Longer payloads are cut to their first 65536 bytes.
    entry.bytes = bytes.substr (0, maxBytesPerEntry);
    list.push_back (std::move (entry));

    // Since each add appends only one entry, this removes at most one.
    while (list.size() > maxEntries)
        list.pop_front();
}

std::vector<RequestRecord::Entry> RequestRecord::entries() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The copy is made under the lock, so the caller gets a consistent snapshot.
    return { list.begin(), list.end() };
}

std::size_t RequestRecord::count (Kind kind) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return static_cast<std::size_t> (
        std::count_if (list.begin(), list.end(), [kind] (const Entry& entry) { return entry.kind == kind; }));
}

void RequestRecord::clear()
{
    const std::lock_guard<std::mutex> lock (mutex);
    list.clear();
}

// Every kind other than http maps to "discovery".
const char* RequestRecord::nameOf (Kind kind) { return kind == Kind::http ? "http" : "discovery"; }

} // namespace SimUnit
