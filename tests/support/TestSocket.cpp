#include "support/TestSocket.h"

// The lifetime of a test socket; each platform side opens, closes and uses it.
namespace QrvTest
{
TestSocket::~TestSocket() { close(); }

TestSocket::TestSocket (TestSocket&& other) noexcept : handle (other.handle) { other.handle = invalid; }

TestSocket& TestSocket::operator= (TestSocket&& other) noexcept
{
    if (this != &other)
    {
        close();
        handle = other.handle;
        other.handle = invalid;
    }
    return *this;
}
} // namespace QrvTest
