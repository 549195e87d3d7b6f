/*
 * Implements the blocking HTTP client. Each request checks its page and host, runs one GET
 * exchange through HttpExchange on the port read from HTTP_PORT at construction, decodes the bytes
 * as UTF-8 and keeps the text as the last response. The tree listener keeps a copy of the root's
 * DEVICE_IP, which probes use when no host is given, and mirrors each change into
 * SLAVE_CONNECTED_IP through setConnectedIp. One lock guards the address copies, the last response
 * and the time-outs. It is held only while copying and never across a network wait, so calls from
 * several threads run side by side.
 */
#include "qrv_tcp_ip/TcpIp.h"

#include "base/Identifiers.h"
#include "base/DiagnosticLog.h"
#include "base/Utf8Text.h"
#include "platform/TcpConnection.h"
#include "link/HttpExchange.h"

namespace QRV
{
namespace
{
    // Used only when the tree carries no HTTP_PORT property.
    constexpr int defaultHttpPort = 80;

    // A request target goes into the request line as it stands: anything
    // that is not printable ASCII could end the line or add a header.
    bool isUsablePage (const juce::String& page)
    {
        // Every code point is checked, so "/dinfo" passes while "/a b" fails at its space (0x20),
        // and a control character, DEL or any non-ASCII letter fails too.
        for (auto p = page.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (c <= 0x20 || c >= 0x7f)
                return false;
        }
        return true;
    }
}

TcpIp::TcpIp (const juce::String& name, juce::ValueTree& tree)
    : state (tree),
      deviceName (name),
      deviceIp (tree.getProperty (DEVICE_IP).toString()),
      httpPort (static_cast<int> (tree.getProperty (HTTP_PORT, defaultHttpPort)))
{
    state.addListener (this);
}

TcpIp::~TcpIp()
{
    state.removeListener (this);
}

//==============================================================================
juce::String TcpIp::httpGet (const juce::String& page, const juce::String& host, const Platform::StopSignal* stop)
{
    juce::String response;
    // The result code is dropped here, so callers of httpGet see only the text.
    return request (page, host, response, stop) == requestOk ? response : juce::String (errorText);
}

int TcpIp::httpGetStatus (const juce::String& page, const juce::String& host, const Platform::StopSignal* stop)
{
    juce::String response;
    return request (page, host, response, stop);
}

int TcpIp::httpGetStatus (const juce::String& page, const juce::String& host, juce::String& response,
                          const Platform::StopSignal* stop)
{
    return request (page, host, response, stop);
}

int TcpIp::request (const juce::String& page, const juce::String& host, juce::String& response,
                    const Platform::StopSignal* stop)
{
    // Only an empty page is logged (level 202); an empty host or an unusable page returns the same
    // code silently.
    if (page.isEmpty())
    {
        writeLogLine (202, "No webpage specified", __FILE__, __LINE__, deviceName.toStdString());
        return requestInvalid;
    }

    if (host.isEmpty() || ! isUsablePage (page))
        return requestInvalid;

    // The time-outs are copied once, so a concurrent setTimeouts affects only later requests.
    const auto limits = getTimeouts();
    std::string received;
    const auto result = HttpExchange::get (host, httpPort, page,
                                           { limits.connectMs, { limits.readIdleMs, limits.readOverallMs, maxResponseBytes } },
                                           received, stop);
    // Only these two results are mapped to failures; any other result of the exchange counts as
    // requestOk, and whatever bytes arrived are decoded.
    if (result == HttpExchange::Result::noConnection)
        return requestNoConnection;
    if (result == HttpExchange::Result::sendFailed)
        return requestSendFailed;

    // The caller's `response` is written only on this path, so it stays untouched on every failure
    // above.
    response = decodeResponse (received);
    keepLastResponse (response);
    return requestOk;
}

void TcpIp::keepLastResponse (const juce::String& response)
{
    const juce::ScopedLock sl (lock);
    lastResponse = response;
}

juce::String TcpIp::getLastResponse() const
{
    const juce::ScopedLock sl (lock);
    return lastResponse;
}

//==============================================================================
int TcpIp::probeConnection (const juce::String& host, const Platform::StopSignal* stop)
{
    // An empty host falls back to the locked copy of the root's DEVICE_IP.
    const auto target = host.isNotEmpty() ? host : currentDeviceIp();

    Platform::TcpConnection connection;
    const auto result = connection.connect (target.toStdString(), httpPort, getTimeouts().probeMs, stop);
    if (result == Platform::TcpConnection::Result::ok)
        return probeConnected;

    // A socket that could not be created is told apart from a connection that was refused or timed
    // out.
    return result == Platform::TcpConnection::Result::socketFailed ? probeNoSocket : probeFailed;
}

juce::String TcpIp::currentDeviceIp() const
{
    const juce::ScopedLock sl (lock);
    return deviceIp;
}

//==============================================================================
void TcpIp::setConnectedIp (const juce::String& ip)
{
    {
        const juce::ScopedLock sl (lock);
        slaveConnectedIp = ip;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        state.setProperty (SLAVE_CONNECTED_IP, ip, nullptr);
        return;
    }

    // Runs on the message thread, where this client is also destroyed, so
    // the check of `alive` and the write can't be torn apart. Writing through
    // `state` reaches the tree that is live by then, also after a preset load.
    juce::MessageManager::callAsync ([this, stillAlive = std::weak_ptr<bool> (alive), ip] {
        if (stillAlive.lock() != nullptr)
            state.setProperty (SLAVE_CONNECTED_IP, ip, nullptr);
    });
}

juce::String TcpIp::getSlaveConnectedIp() const
{
    const juce::ScopedLock sl (lock);
    return slaveConnectedIp;
}

void TcpIp::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The unit list's children carry a DEVICE_IP of their own; only the
    // root's is the chosen unit.
    if (property != DEVICE_IP || tree != state)
        return;

    // The copy is taken under the lock because probeConnection reads it from other threads.
    const auto ip = state.getProperty (DEVICE_IP).toString();
    {
        const juce::ScopedLock sl (lock);
        deviceIp = ip;
    }
    // Each change of the root's DEVICE_IP is also recorded in slaveConnectedIp and written to
    // SLAVE_CONNECTED_IP.
    setConnectedIp (ip);
}

void TcpIp::valueTreeRedirected (juce::ValueTree& newTree)
{
    const juce::ScopedLock sl (lock);
    // After a redirect only the address copy follows the new tree; slaveConnectedIp and
    // SLAVE_CONNECTED_IP keep their old values.
    deviceIp = newTree.getProperty (DEVICE_IP).toString();
}

//==============================================================================
void TcpIp::setTimeouts (const Timeouts& newTimeouts)
{
    const juce::ScopedLock sl (lock);
    timeouts = newTimeouts;
}

TcpIp::Timeouts TcpIp::getTimeouts() const
{
    const juce::ScopedLock sl (lock);
    return timeouts;
}

std::string TcpIp::buildRequest (const juce::String& page, const juce::String& host)
{
    return HttpExchange::buildRequest (page, host);
}

juce::String TcpIp::decodeResponse (const std::string& bytes)
{
    return Utf8Text::decode (bytes.data(), bytes.size());
}
} // namespace QRV
