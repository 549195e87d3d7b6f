#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "base/OnDemandThreadPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace QRV
{
namespace Platform
{
    class StopSignal;
}

// Finds units by UDP broadcast on every IPv4 interface: the discovery
// datagram goes from port 4028 to port 4029 of each subnet's broadcast
// address, and every reply that names the device is recorded as a pair of
// sender address and identifier. When nothing answers, one more exchange
// goes to the fallback address by unicast.
//
// The state tree is only ever written on the message thread; the exchanges
// run on the broadcaster's own single job thread and read nothing but the
// copies kept here under foundLock.
class Broadcast : private juce::ValueTree::Listener
{
public:
    using Pairs = std::vector<std::pair<juce::String, juce::String>>; // (address, identifier)

    // Results of broadcastToAllInterfaces.
    static constexpr int passRan = 1;             // at least one destination address was found
    static constexpr int passNoUsableAddress = -1;
    static constexpr int passStopped = 0;         // the owner shut down before the pass began

    // Results of one exchange.
    static constexpr int exchangeAnswered = 1;     // at least one reply of a unit was accepted
    static constexpr int exchangeStopped = 0;      // stopped before any reply was accepted
    static constexpr int exchangeNoUnitReply = -4; // datagrams came, none of them a unit's reply
    static constexpr int exchangeReceiveFailed = -5;
    static constexpr int exchangeNoAnswer = -6;    // nothing came within the first wait
    static constexpr int exchangeSocketFailed = 10;

    static constexpr int localPort = 4028;
    static constexpr int unitPort = 4029;
    static constexpr int firstReplyWaitMs = 1000;  // for the first reply after the send
    static constexpr int quietEndMs = 500;         // silence that ends an answered exchange
    static constexpr int longestExchangeMs = 3000; // however fast datagrams keep coming
    static constexpr int maxDatagramsPerExchange = 256;
    static constexpr int maxReplyBytes = 511;
    static constexpr int portWaitMs = 8000;        // for another exchange to let go of port 4028
    static constexpr int passPollMs = 5;

    static const char* const discoveryDatagram;    // "Ciao Mac ist hier", 17 bytes, no NUL
    static const char* const productName;          // the subfolder of the pass's closing log line

    Broadcast (const juce::String& deviceName, juce::ValueTree& state);

    // On the message thread, once no pass runs any more (requestStop, then
    // wait for the thread that ran it): stops the job thread's exchange,
    // waits for it and drops the writes still queued for the state tree.
    ~Broadcast() override;

    // The address the unicast exchange goes to when no broadcast got a reply.
    // Only a strict dotted IPv4 unicast address is used; anything else (the
    // empty text included) means no fallback exchange.
    void setFallbackAddress (const juce::String& dottedAddress);

    // When set, the broadcaster leaves the unit's binding (DEVICE_IP, SERIAL,
    // DEVICE_PORT, CONNECTION) to its owner, which decides on adoption.
    void leaveBindingToOwner (bool leave) { bindingLeftToOwner.store (leave); }
    juce::String getFallbackAddress() const;

    // The same setting, written by the owning processor right after
    // construction, before any pass; later changes go through the setter.
    juce::String fallbackAddress;

    // Makes a pass under way return at once and every later one do nothing.
    // The exchange running on the job thread ends at its next receive.
    void requestStop();

    // One discovery pass on the calling thread: blocks until every exchange
    // of the pass has reported or a stop is requested. When `pairs` is
    // given, it receives the pairs this pass recorded.
    int broadcastToAllInterfaces (Pairs* pairs = nullptr);

    // The pairs of the current or last pass and the last found address,
    // copied under the lock; an index outside the list gives empty text.
    int getFoundCount() const;
    juce::String getFoundAddress (int index) const;
    juce::String getFoundId (int index) const;
    juce::String getLastFoundAddress() const;
    Pairs getFoundPairs() const;

    // The reply rules: the identifier is the ten characters that begin three
    // after the first colon; a reply counts when it names the device as a
    // whole word (no letter or digit directly before or after it).
    static juce::String identifierOf (const juce::String& reply);
    static bool namesDevice (const juce::String& reply, const juce::String& deviceName);

    // The fallback address as a host-order value, 0 when there is none.
    static std::uint32_t fallbackDestination (const juce::String& dottedAddress);

private:
    class BroadcastJob;
    struct PassCounters;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    void runJobs (const std::vector<std::uint32_t>& destinations, bool unicast,
                  const std::shared_ptr<PassCounters>& counters);
    void jobFinished (bool success, PassCounters& counters);
    static std::vector<std::uint32_t> broadcastDestinations();

    int runDiscoveryExchange (std::uint32_t address, bool unicast);
    int exchange (std::uint32_t address, bool unicast);
    bool acceptReply (const std::string& bytes, std::uint32_t sender, std::uint32_t destination, bool unicast);
    void recordReply (const juce::String& address, const juce::String& identifier);
    void clearLastId();

    void publishPropertyAsync (const juce::Identifier& name, const juce::var& value);
    std::atomic<bool> bindingLeftToOwner { false };
    void publishListSnapshotAsync();
    void rebuildDeviceList (const Pairs& pairs);

    juce::ValueTree& state;
    const juce::String deviceName;
    juce::ValueTree deviceIpList;

    mutable juce::CriticalSection foundLock;
    juce::String lastFoundAddress;
    int foundCount = 0;
    juce::StringArray foundAddresses;
    juce::StringArray foundIds;
    juce::String lastId;
    juce::String serialCopy; // SERIAL of the live tree, for the job thread

    std::mutex passMutex;           // one pass at a time on the shared lists
    const std::shared_ptr<Platform::StopSignal> stop;
    OnDemandThreadPool jobPool { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Broadcast)
    JUCE_DECLARE_NON_COPYABLE (Broadcast)
};
} // namespace QRV
