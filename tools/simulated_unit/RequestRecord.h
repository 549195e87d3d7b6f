#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace SimUnit
{

/** Every HTTP request and discovery datagram the unit received, with its exact bytes. */
class RequestRecord
{
public:
    enum class Kind
    {
        http,     // the bytes read on one accepted connection (empty for a bare connect)
        discovery // one datagram received on the discovery port
    };

    struct Entry
    {
        std::uint64_t sequence = 0; // counts from 1 over the unit's lifetime; clear() keeps counting
        Kind kind = Kind::http;
        std::string peer;           // "a.b.c.d:port"
        std::string bytes;
    };

    static constexpr std::size_t maxEntries = 20000; // the oldest go first beyond this
    static constexpr std::size_t maxBytesPerEntry = 65536;

    void add (Kind kind, const std::string& peer, const std::string& bytes);
    std::vector<Entry> entries() const;
    std::size_t count (Kind kind) const;
    void clear();

    /** "http" or "discovery". */
    static const char* nameOf (Kind kind);

private:
    mutable std::mutex mutex;
    std::deque<Entry> list;
    std::uint64_t nextSequence = 1;
};

} // namespace SimUnit
