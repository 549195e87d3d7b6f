#pragma once

#include <atomic>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <optional>
#include <vector>

namespace QRV
{
class TcpIp;
class Broadcast;
class HttpReply;

namespace Platform
{
    class StopSignal;
}

// Searches for the unit: the stored address first, then by broadcast; checks
// serial numbers and reads the data port. Every operation runs on its
// caller's thread and blocks it for its requests and probes; a given stop
// signal cuts those waits short.
//
// Writes to the state tree happen on the message thread (posted from any
// other). The values the finder reads (DEVICE_IP, SERIAL, DEVICE_NAME,
// DEVICE_PORT) come from copies kept under a lock, renewed on the message
// thread and at once by the finder's own writes.
class DeviceFinder : private juce::ValueTree::Listener
{
public:
    // FindDevice: a unit was found, or several answered and none was chosen; or nothing usable.
    static constexpr int searchDone = 1;
    static constexpr int searchFailed = -1;

    // FindDeviceByBroadcast.
    static constexpr int broadcastChosen = 1;
    static constexpr int broadcastNoAddressOrNoSerial = -1; // no usable address, or the single unit gave no serial
    static constexpr int broadcastSingleNotAnswering = -2;
    static constexpr int broadcastNoUnit = -10;
    static constexpr int broadcastSeveralNoSerial = 10;     // several answered, none gave a serial, none remembered
    static constexpr int broadcastSeveralNotRemembered = 12;

    // CheckStoredIp and IsDeviceAnswering.
    static constexpr int storedUnitConfirmed = 1;
    static constexpr int storedUnitFailed = -1;
    static constexpr int answering = 1;
    static constexpr int notAnswering = -1;

    // CheckRightDevice.
    static constexpr int rightDevice = 1;
    static constexpr int rightNameOtherSerial = 2;
    static constexpr int wrongAnswer = -1;
    static constexpr int requestFailed = -2;

    // GetPortFromDevice gives the port (1 to 65535) or this.
    static constexpr int portFailed = -1;

    static constexpr const char* errorText = "Error";
    static constexpr int minPageLength = 200;
    static constexpr int maxSerialLength = 32;
    static constexpr int probeAttempts = 3;

    DeviceFinder (TcpIp& tcpIp, Broadcast& broadcast, juce::ValueTree& state);
    ~DeviceFinder() override;

    int FindDevice (const Platform::StopSignal* stop = nullptr);

    // When set, the finder leaves the unit's binding (DEVICE_IP, SERIAL,
    // DEVICE_PORT, CONNECTION) to its owner, which decides on adoption; its
    // own copies still follow what it found.
    void leaveBindingToOwner (bool leave) { bindingLeftToOwner.store (leave); }
    int CheckStoredIp (const Platform::StopSignal* stop = nullptr);
    int FindDeviceByBroadcast (const Platform::StopSignal* stop = nullptr);
    int IsDeviceAnswering (const Platform::StopSignal* stop = nullptr);
    // The same for the given address (DEVICE_IP as it was when the caller
    // asked), for a caller that asks from another thread.
    int IsDeviceAnswering (const juce::String& address, const Platform::StopSignal* stop = nullptr);
    int CheckRightDevice (const Platform::StopSignal* stop = nullptr);

    // The serial number from the unit's "/dinfo" page, or "Error".
    juce::String GetSerialFromDevice (const juce::String& address, const Platform::StopSignal* stop = nullptr);

    // The data port from the unit's "/info" page, or -1; also written to DEVICE_PORT.
    int GetPortFromDevice (const juce::String& address, const Platform::StopSignal* stop = nullptr);

    // The page rules, apart from the network: a serial number is at most 32
    // letters, digits, '-' and '_'; a data port is 1 to 65535.
    static bool isPlainSerial (const juce::String& serial);
    static juce::String serialFromPage (const HttpReply& reply); // "Error" when there is none
    static int portFromPage (const HttpReply& reply);           // -1 when there is none

private:
    // The unit bound when an operation began, and its data port.
    struct Binding
    {
        juce::String address;
        int port = 0;
        bool keepsPortOf (const juce::String& other) const { return other.isNotEmpty() && other == address && port > 0; }
    };

    // How a "/dinfo" fetch is judged and logged by the call that makes it.
    struct InfoPageCheck
    {
        const char* caller;        // names the call in the log
        const char* notFoundMark;  // an error page mentions this
        bool probeInNotFoundLine;  // the error page's log line carries the probe's result
    };

    enum class InfoPage
    {
        fetched,
        requestFailed,
        rejected   // an error page, or too short to be the unit's (logged)
    };

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    InfoPage fetchInfoPage (const juce::String& address, const InfoPageCheck& check, std::optional<HttpReply>& reply,
                            const Platform::StopSignal* stop);
    int findDeviceByBroadcast (juce::String& chosenAddress, const Platform::StopSignal* stop);
    int chooseAmongSeveral (const std::vector<std::pair<juce::String, juce::String>>& pairs, juce::String& chosenAddress,
                            const Platform::StopSignal* stop);
    void takeSerialAndPort (const juce::String& address, const Binding& bound, const Platform::StopSignal* stop);
    int readPort (const juce::String& address, const Binding& bound, const Platform::StopSignal* stop);
    bool probeRepeatedly (const juce::String& address, const Platform::StopSignal* stop);
    int probeForMessage (const Platform::StopSignal* stop);
    void publishPort (const juce::String& address, int port, const Binding& bound);
    void log (int level, const juce::String& message, int line);

    juce::String deviceIp() const;
    juce::String serial() const;
    juce::String deviceName() const;
    Binding boundUnit() const;
    void refreshCopies();

    void publishProperty (const juce::Identifier& name, const juce::var& value);
    std::atomic<bool> bindingLeftToOwner { false };
    void appendChildToRoot (const juce::ValueTree& child);

    TcpIp& tcpIp;
    Broadcast& broadcast;
    juce::ValueTree& state;
    juce::ValueTree dnameArray;
    juce::CriticalSection finderLock;

    mutable juce::CriticalSection copyLock;
    juce::String deviceIpCopy;
    juce::String serialCopy;
    juce::String deviceNameCopy;
    int devicePortCopy = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceFinder)
    JUCE_DECLARE_NON_COPYABLE (DeviceFinder)
};
} // namespace QRV
