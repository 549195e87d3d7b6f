/*
 * Move-only owner of one descriptor: a move hands the descriptor over and leaves the source at -1,
 * so only one object ever closes it, and reset closes any held descriptor before taking the new
 * one.
 */
#include "SocketHandle.h"

#include <unistd.h>

namespace SimUnit
{

SocketHandle::SocketHandle (int descriptor) noexcept : fd (descriptor) {}

SocketHandle::~SocketHandle() { reset(); }

SocketHandle::SocketHandle (SocketHandle&& other) noexcept : fd (other.fd)
{
    other.fd = -1;
}

SocketHandle& SocketHandle::operator= (SocketHandle&& other) noexcept
{
    if (this != &other)
    {
        reset (other.fd);
        other.fd = -1;
    }
    return *this;
}

void SocketHandle::reset (int descriptor) noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = descriptor;
}

} // namespace SimUnit
