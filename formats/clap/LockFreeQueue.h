#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace QRV::Clap
{
// A single-producer, single-consumer ring of fixed capacity. Its storage is
// allocated once, by the constructor; push and pop neither lock nor allocate,
// so either side may be the audio thread. Several producers must serialise
// among themselves.
template <typename Item>
class LockFreeQueue
{
public:
    explicit LockFreeQueue (size_t capacity) : slots (capacity + 1) {}

    size_t capacity() const { return slots.size() - 1; }

    bool push (const Item& item)
    {
        const auto tail = writeIndex.load (std::memory_order_relaxed);
        const auto next = advance (tail);
        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        slots[tail] = item;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    bool pop (Item& item)
    {
        const auto head = readIndex.load (std::memory_order_relaxed);
        if (head == writeIndex.load (std::memory_order_acquire))
            return false;

        item = slots[head];
        readIndex.store (advance (head), std::memory_order_release);
        return true;
    }

    bool isEmpty() const
    {
        return readIndex.load (std::memory_order_acquire) == writeIndex.load (std::memory_order_acquire);
    }

private:
    size_t advance (size_t index) const { return index + 1 == slots.size() ? 0 : index + 1; }

    std::vector<Item> slots;
    std::atomic<size_t> readIndex { 0 };
    std::atomic<size_t> writeIndex { 0 };
};
} // namespace QRV::Clap
