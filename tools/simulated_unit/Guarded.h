#pragma once

#include <mutex>
#include <utility>

namespace SimUnit
{

/** One value that the control channel sets and the servers read, each under the value's own lock. */
template <typename T>
class Guarded
{
public:
    Guarded() = default;
    explicit Guarded (T initial) : value (std::move (initial)) {}

    void set (T newValue)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        value = std::move (newValue);
    }

    T get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return value;
    }

private:
    mutable std::mutex mutex;
    T value {};
};

} // namespace SimUnit
