#pragma once

#include <juce_core/juce_core.h>

#include "platform/TcpConnection.h"

#include <string>

namespace QRV
{
// One GET toward the unit over a connection of its own: connect, send the
// request, read until the unit closes or a limit ends the read. Hosts are
// numeric IPv4 addresses only; a name or a malformed text never leads to a
// look-up, only to "no connection".
class HttpExchange
{
public:
    enum class Result
    {
        ok,           // sent; what came back (perhaps nothing) is in `received`
        noConnection,
        sendFailed
    };

    struct Limits
    {
        int connectMs = 2000;  // for the connect and for the send each
        Platform::TcpConnection::ReadLimits read;
    };

    static Result get (const juce::String& host, int port, const juce::String& page, const Limits& limits,
                       std::string& received, const Platform::StopSignal* stop);

    // The bytes of a GET request for `page` at `host`.
    static std::string buildRequest (const juce::String& page, const juce::String& host);
};
} // namespace QRV
