#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace QRV
{
namespace Platform
{
    class StopSignal;
}

// The blocking HTTP client toward the unit's HTTP port, and the mirror of the
// chosen unit's address into SLAVE_CONNECTED_IP. Every call opens its own
// connection and blocks its caller until the exchange ends or a time-out
// passes; calls from several threads don't wait for each other. Hosts are
// numeric IPv4 addresses only and are never resolved by name.
class TcpIp : private juce::ValueTree::Listener
{
public:
    // Results of httpGetStatus.
    static constexpr int requestOk = 1;
    static constexpr int requestInvalid = -3;     // no page or host, or a page that would break the request line
    static constexpr int requestNoConnection = -6;
    static constexpr int requestSendFailed = -7;

    // Results of probeConnection.
    static constexpr int probeConnected = 1;
    static constexpr int probeFailed = 0;
    static constexpr int probeNoSocket = -1;

    // The text httpGet returns for a failed request.
    static constexpr const char* errorText = "Error";

    // A response is cut off at this size.
    static constexpr std::size_t maxResponseBytes = 64 * 1024;

    struct Timeouts
    {
        int connectMs = 2000;
        int readIdleMs = 2000;    // longest wait for the next part of a response
        int readOverallMs = 4000; // longest time for the whole response, however it trickles
        int probeMs = 5000;
    };

    TcpIp (const juce::String& deviceName, juce::ValueTree& state);
    ~TcpIp() override;

    // The whole response to a GET of `page` from `host`, status line and
    // headers included, or "Error". The response also becomes the last one.
    juce::String httpGet (const juce::String& page, const juce::String& host,
                          const Platform::StopSignal* stop = nullptr);

    // The same exchange, with a result code; the response becomes the last one.
    int httpGetStatus (const juce::String& page, const juce::String& host,
                       const Platform::StopSignal* stop = nullptr);

    // The same again, and the response of this very request in `response`
    // (untouched on failure), whatever other threads fetch meanwhile.
    int httpGetStatus (const juce::String& page, const juce::String& host, juce::String& response,
                       const Platform::StopSignal* stop = nullptr);

    // The text of the last successful request of any thread.
    juce::String getLastResponse() const;

    // Whether `host` (DEVICE_IP when empty) accepts a TCP connection at the
    // HTTP port within the probe time-out. Sends nothing.
    int probeConnection (const juce::String& host, const Platform::StopSignal* stop = nullptr);

    // Records the address and mirrors it into SLAVE_CONNECTED_IP: at once on
    // the message thread, posted to it from any other.
    void setConnectedIp (const juce::String& ip);
    juce::String getSlaveConnectedIp() const;

    int getHttpPort() const { return httpPort; }

    void setTimeouts (const Timeouts& newTimeouts);
    Timeouts getTimeouts() const;

    // The bytes of a GET request for `page` at `host`.
    static std::string buildRequest (const juce::String& page, const juce::String& host);

    // Raw response bytes as text: valid UTF-8 as it stands, each byte that
    // isn't part of a valid sequence (and NUL) as U+FFFD.
    static juce::String decodeResponse (const std::string& bytes);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& newTree) override;

    int request (const juce::String& page, const juce::String& host, juce::String& response,
                 const Platform::StopSignal* stop);
    void keepLastResponse (const juce::String& response);
    juce::String currentDeviceIp() const;

    juce::CriticalSection lock;
    juce::ValueTree& state;
    const juce::String deviceName;
    juce::String deviceIp;
    juce::String lastResponse;
    juce::String slaveConnectedIp;
    Timeouts timeouts;
    const int httpPort;

    // Posted writes to the state tree check this is still alive before they run.
    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (TcpIp)
};
} // namespace QRV
