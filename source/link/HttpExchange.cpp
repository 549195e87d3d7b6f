#include "link/HttpExchange.h"

namespace QRV
{
HttpExchange::Result HttpExchange::get (const juce::String& host, int port, const juce::String& page,
                                        const Limits& limits, std::string& received,
                                        const Platform::StopSignal* stop)
{
    using Platform::TcpConnection;

    TcpConnection connection;
    if (connection.connect (host.toStdString(), port, limits.connectMs, stop) != TcpConnection::Result::ok)
        return Result::noConnection;

    if (connection.send (buildRequest (page, host), limits.connectMs, stop) != TcpConnection::Result::ok)
        return Result::sendFailed;

    // However the read ends (the unit closes, goes quiet, trickles past the
    // overall deadline or sends too much), what came is the answer.
    connection.readUntilClosed (received, limits.read, stop);
    connection.close();
    return Result::ok;
}

std::string HttpExchange::buildRequest (const juce::String& page, const juce::String& host)
{
    return ("GET " + page + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" + "Connection: close\r\n\r\n").toStdString();
}
} // namespace QRV
