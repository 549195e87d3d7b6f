#pragma once

namespace SimUnit
{

/** Owns one file descriptor and closes it when it goes. */
class SocketHandle
{
public:
    SocketHandle() = default;
    explicit SocketHandle (int descriptor) noexcept;
    ~SocketHandle();

    SocketHandle (SocketHandle&& other) noexcept;
    SocketHandle& operator= (SocketHandle&& other) noexcept;
    SocketHandle (const SocketHandle&) = delete;
    SocketHandle& operator= (const SocketHandle&) = delete;

    int get() const noexcept { return fd; }
    bool isValid() const noexcept { return fd >= 0; }

    /** Closes the held descriptor (if any) and takes the new one. */
    void reset (int descriptor = -1) noexcept;

private:
    int fd = -1;
};

} // namespace SimUnit
