/*
 * Runs one discovery pass at a time. broadcastToAllInterfaces lists each interface's broadcast
 * address, queues one BroadcastJob per address on the job thread, and polls shared PassCounters
 * until every job has reported or a stop is requested. Each job runs exchange, which binds the
 * local port, sends the datagram and collects replies until a quiet spell, a time limit or a
 * datagram limit ends it. acceptReply filters those replies, and recordReply adds new pairs under
 * foundLock. A unicast exchange to the fallback address runs only when no broadcast exchange was
 * answered. A pass writes the state tree only through writeOnMessageThread, and serialCopy mirrors
 * the root's SERIAL for the job thread.
 */
#include "qrv_broadcast/Broadcast.h"

#include "base/DeviceList.h"
#include "base/MessageThreadWrite.h"
#include "base/Identifiers.h"
#include "base/DiagnosticLog.h"
#include "platform/Clock.h"
#include "platform/Ipv4Address.h"
#include "platform/NetworkInterfaces.h"
#include "platform/StopSignal.h"
#include "platform/UdpSocket.h"
#include "qrv_tcp_ip/TcpIp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

namespace QRV
{
const char* const Broadcast::discoveryDatagram = "Ciao Mac ist hier";
const char* const Broadcast::productName = "Velmora";

// The exchanges of one pass share these; a job that reports after its pass
// has returned (a stopped pass doesn't wait) still counts down live memory.
struct Broadcast::PassCounters
{
    // Set by runJobs to the number of jobs queued; each completion decrements it, and the one that
    // takes it to zero closes the pass.
    std::atomic<int> pending { 0 };
    // Not reset between the broadcast jobs and the fallback job, so it counts answered exchanges
    // over the whole pass.
    std::atomic<int> successful { 0 };
};

// One exchange with one destination, on the broadcaster's job thread.
class Broadcast::BroadcastJob : public juce::ThreadPoolJob
{
public:
    using Completion = std::function<void (bool success, const juce::String& address, const juce::String& identifier)>;

    BroadcastJob (Broadcast& ownerToUse, std::uint32_t destination, bool isUnicast, Completion completion)
        : juce::ThreadPoolJob ("Broadcast Task"), owner (ownerToUse), address (destination), unicast (isUnicast),
          onFinished (std::move (completion))
    {
    }

    // Exchanges run one after another on the single job thread, so lastId read afterwards was set
    // by this job's exchange.
    JobStatus runJob() override
    {
        owner.clearLastId();
        // Only exchangeAnswered counts as success; every other result, stopped included, reports
        // failure with empty texts, and the completion from runJobs ignores both texts anyway.
        if (owner.runDiscoveryExchange (address, unicast) == exchangeAnswered)
            onFinished (true, owner.getLastFoundAddress(), lastIdOfOwner());
        else
            onFinished (false, {}, {});
        return jobHasFinished;
    }

private:
    juce::String lastIdOfOwner() const
    {
        const juce::ScopedLock sl (owner.foundLock);
        return owner.lastId;
    }

    Broadcast& owner;
    const std::uint32_t address;
    const bool unicast;
    const Completion onFinished;
};

//==============================================================================
Broadcast::Broadcast (const juce::String& name, juce::ValueTree& tree)
    : state (tree), deviceName (name), deviceIpList (DEVICE_IP_LIST), stop (Platform::StopSignal::create())
{
    // The first weak reference must be made here, on the message thread:
    // the job thread makes more of them for its posted writes.
    const juce::WeakReference<Broadcast> firstReference (this);

    // Read before the listener is added; from then on valueTreePropertyChanged and
    // valueTreeRedirected keep the copy current.
    serialCopy = state[SERIAL].toString();
    state.addListener (this);
    state.appendChild (deviceIpList, nullptr);
}

Broadcast::~Broadcast()
{
    // Requested first so the exchange on the job thread leaves its socket wait before
    // removeAllJobs waits for it.
    stop->requestStop();
    state.removeListener (this);

    // The exchange watches the stop signal between receives, so this wait is
    // short; it must end before the members the job uses go.
    jobPool.removeAllJobs (true, -1);
    // Invalidates every weak reference taken from this object, which is how writes still queued
    // are dropped.
    masterReference.clear();
}

void Broadcast::setFallbackAddress (const juce::String& dottedAddress)
{
    const juce::ScopedLock sl (foundLock);
    fallbackAddress = dottedAddress;
}

juce::String Broadcast::getFallbackAddress() const
{
    const juce::ScopedLock sl (foundLock);
    return fallbackAddress;
}

void Broadcast::requestStop()
{
    stop->requestStop();
}

//==============================================================================
int Broadcast::broadcastToAllInterfaces (Pairs* pairs)
{
    // Two callers (the sweep and a reconnect search) may start passes at
    // once; the second waits, so the two never share the result lists.
    const std::lock_guard<std::mutex> onePass (passMutex);
    // Cleared first, so a caller whose pass is stopped or finds no address gets an empty list, not
    // a stale one.
    if (pairs != nullptr)
        pairs->clear();
    // A stopped broadcaster returns before publishing anything, so this path never sets BROADCAST.
    if (stop->isStopRequested())
        return passStopped;

    writeLogLine (1, "Start Broadcast To All Interfaces", __FILE__, __LINE__, deviceName.toStdString());
    publishPropertyAsync (BROADCAST, true);
    {
        const juce::ScopedLock sl (foundLock);
        // Only the count is reset: the arrays keep old strings that recordReply overwrites slot by
        // slot, and every getter stops at foundCount.
        foundCount = 0;
    }
    publishPropertyAsync (DEVICE_COUNT, 0);

    const auto destinations = broadcastDestinations();
    if (destinations.empty())
    {
        // The snapshot is taken now, with foundCount at 0, so the tree's device list is emptied
        // when no address can be used.
        publishListSnapshotAsync();
        publishPropertyAsync (BROADCAST, false);
        return passNoUsableAddress;
    }

    // A fresh pair of counters per pass; the fallback run below reuses it, so its success adds to
    // the same count.
    const auto counters = std::make_shared<PassCounters>();
    runJobs (destinations, false, counters);

    // fallbackDestination gives 0 for empty or non-unicast text, which skips the fallback
    // exchange.
    if (! stop->isStopRequested() && counters->successful.load() == 0)
        if (const auto fallback = fallbackDestination (getFallbackAddress()); fallback != 0)
            runJobs ({ fallback }, true, counters);

    writeLogLine (1, "Ended Broadcast To All Interfaces", __FILE__, __LINE__, productName);
    // After a stop ended the wait early, this holds only what was recorded so far.
    if (pairs != nullptr)
        *pairs = getFoundPairs();
    return passRan;
}

std::vector<std::uint32_t> Broadcast::broadcastDestinations()
{
    std::vector<Platform::NetworkInterfaces::Address> addresses;
    if (! Platform::NetworkInterfaces::listBroadcastCapable (addresses))
        return {};

    // Equal destinations stay: two addresses on one subnet give two exchanges.
    std::vector<std::uint32_t> destinations;
    for (const auto& row : addresses)
        destinations.push_back (row.broadcast);
    return destinations;
}

std::uint32_t Broadcast::fallbackDestination (const juce::String& dottedAddress)
{
    std::uint32_t address = 0;
    if (! Platform::Ipv4Address::parse (dottedAddress.toStdString(), address) || ! Platform::Ipv4Address::isUnicast (address))
        return 0;
    return address;
}

void Broadcast::runJobs (const std::vector<std::uint32_t>& destinations, bool unicast,
                         const std::shared_ptr<PassCounters>& counters)
{
    // Stored before any job is queued, so a job that finishes at once counts down from the right
    // value. Example: three destinations set it to 3, and the third completion to report takes it
    // from 1 to 0.
    counters->pending.store (static_cast<int> (destinations.size()));
    for (const auto destination : destinations)
        jobPool.addJob (new BroadcastJob (*this, destination, unicast,
                                          [this, counters] (bool success, const juce::String&, const juce::String&) {
                                              jobFinished (success, *counters);
                                          }),
                        true);

    // Polls every passPollMs and ends when all jobs have reported or waitFor returns true; jobs
    // still outstanding keep the counters alive through their completions.
    while (counters->pending.load() > 0 && ! stop->waitFor (passPollMs))
    {
    }
}

void Broadcast::jobFinished (bool success, PassCounters& counters)
{
    if (success)
    {
        counters.successful.fetch_add (1);
        publishPropertyAsync (CONNECTION, 1);
    }

    // fetch_sub returns the old value, so exactly one completion, the one that sees 1, closes the
    // pass.
    if (counters.pending.fetch_sub (1) == 1)
    {
        // Only a pass in which some unit answered replaces the list.
        if (counters.successful.load() > 0)
            publishListSnapshotAsync();
        publishPropertyAsync (BROADCAST, false);
    }
}

//==============================================================================
int Broadcast::runDiscoveryExchange (std::uint32_t address, bool unicast)
{
    const auto result = exchange (address, unicast);
    publishPropertyAsync (BROADCAST, false);
    return result;
}

int Broadcast::exchange (std::uint32_t address, bool unicast)
{
    using Result = Platform::UdpSocket::Result;

    // The unicast exchange can't broadcast: a fallback address that names a
    // subnet's broadcast address fails to send instead.
    Platform::UdpSocket socket;
    if (socket.open (! unicast) != Result::ok)
        return exchangeSocketFailed;

    // Waits up to portWaitMs for the local port, returning exchangeStopped if a stop comes first;
    // any other bind failure counts as a socket failure.
    const auto bound = socket.bindExclusive (localPort, portWaitMs, stop.get());
    if (bound == Result::stopped)
        return exchangeStopped;
    if (bound != Result::ok)
        return exchangeSocketFailed;

    // A failed send is noticed as silence.
    socket.sendTo (address, unitPort, discoveryDatagram, std::strlen (discoveryDatagram));

    const auto sentAt = Platform::Clock::monotonicMillis();
    const auto lastMoment = sentAt + longestExchangeMs;
    // Example: a send at t=0 gives lastMoment 3000 and quietUntil 1000; replies accepted at 200
    // and 600 move quietUntil to 700, then 1100, so with nothing more the exchange ends at 1100.
    auto quietUntil = sentAt + firstReplyWaitMs;
    int datagrams = 0;
    bool answered = false;

    // Every received datagram counts toward the cap, accepted or not.
    while (datagrams < maxDatagramsPerExchange)
    {
        const auto until = std::min (quietUntil, lastMoment);
        // Time to the nearer of the quiet deadline and the hard limit; zero or less ends the loop.
        const auto left = until - Platform::Clock::monotonicMillis();
        if (left <= 0)
            break;

        const auto waited = socket.waitReadable (static_cast<int> (left), stop.get());
        // A stop after an accepted reply still reports answered, so the reply already recorded
        // counts as success.
        if (waited == Result::stopped)
            return answered ? exchangeAnswered : exchangeStopped;
        if (waited != Result::ok)
            break;

        std::string bytes;
        std::uint32_t sender = 0;
        const auto received = socket.receive (bytes, maxReplyBytes, sender);
        // Nothing could be taken, so the loop retries without counting a datagram.
        if (received == Result::wouldBlock)
            continue;
        if (received != Result::ok)
            return answered ? exchangeAnswered : exchangeReceiveFailed;

        ++datagrams;
        // acceptReply runs for every datagram, so each further unit's reply is recorded after the
        // first.
        answered = acceptReply (bytes, sender, address, unicast) || answered;

        // Before the first reply only the first wait counts, so datagrams that
        // aren't replies can't cut the wait for a unit short.
        if (answered)
            quietUntil = Platform::Clock::monotonicMillis() + quietEndMs;
    }

    if (answered)
        return exchangeAnswered;
    return datagrams > 0 ? exchangeNoUnitReply : exchangeNoAnswer;
}

bool Broadcast::acceptReply (const std::string& bytes, std::uint32_t sender, std::uint32_t destination, bool unicast)
{
    // A unicast exchange takes replies only from the address it sent to; a broadcast exchange
    // takes any sender.
    if (unicast && sender != destination)
        return false;

    const auto text = TcpIp::decodeResponse (bytes);
    if (! namesDevice (text, deviceName))
        return false;

    recordReply (juce::String (Platform::Ipv4Address::format (sender)), identifierOf (text));
    return true;
}

void Broadcast::recordReply (const juce::String& address, const juce::String& identifier)
{
    bool firstForEmptySerial = false;
    int count = 0;
    {
        const juce::ScopedLock sl (foundLock);
        // lastId is set even for a duplicate pair, so the job that accepted it still reports an
        // identifier.
        lastId = identifier;

        // Skipped only when both address and identifier match a pair of this pass; the same
        // address with another identifier is added.
        for (int k = 0; k < foundCount; ++k)
            if (foundAddresses[k] == address && foundIds[k] == identifier)
                return;

        // Later replies of this pass see the value written here, not the tree
        // that the posted write reaches only later.
        if (serialCopy.isEmpty())
        {
            serialCopy = identifier;
            lastFoundAddress = address;
            firstForEmptySerial = true;
        }

        // Slots left from an earlier pass are reused before the arrays grow.
        if (foundCount < foundAddresses.size())
        {
            foundAddresses.set (foundCount, address);
            foundIds.set (foundCount, identifier);
        }
        else
        {
            foundAddresses.add (address);
            foundIds.add (identifier);
        }
        count = ++foundCount;
    }

    if (firstForEmptySerial)
        publishPropertyAsync (SERIAL, identifier);
    publishPropertyAsync (DEVICE_COUNT, count);
}

void Broadcast::clearLastId()
{
    const juce::ScopedLock sl (foundLock);
    lastId.clear();
}

juce::String Broadcast::identifierOf (const juce::String& reply)
{
    // Example: a colon at index 4 gives start 7 and characters 7 to 16; substring stops early on a
    // shorter reply.
    const auto start = reply.indexOfChar (':') + 3;
    return reply.substring (start, start + 10);
}

bool Broadcast::namesDevice (const juce::String& reply, const juce::String& name)
{
    // An empty device name matches nothing, so such a broadcaster accepts no replies.
    return name.isNotEmpty() && reply.indexOfWholeWord (name) >= 0;
}

//==============================================================================
int Broadcast::getFoundCount() const
{
    const juce::ScopedLock sl (foundLock);
    return foundCount;
}

juce::String Broadcast::getFoundAddress (int index) const
{
    const juce::ScopedLock sl (foundLock);
    // Bounded by foundCount, not the arrays' size, since slots beyond it hold strings from an
    // earlier pass.
    return index >= 0 && index < foundCount ? foundAddresses[index] : juce::String();
}

juce::String Broadcast::getFoundId (int index) const
{
    const juce::ScopedLock sl (foundLock);
    return index >= 0 && index < foundCount ? foundIds[index] : juce::String();
}

juce::String Broadcast::getLastFoundAddress() const
{
    const juce::ScopedLock sl (foundLock);
    return lastFoundAddress;
}

Broadcast::Pairs Broadcast::getFoundPairs() const
{
    const juce::ScopedLock sl (foundLock);
    Pairs pairs;
    for (int k = 0; k < foundCount; ++k)
        pairs.emplace_back (foundAddresses[k], foundIds[k]);
    return pairs;
}

//==============================================================================
void Broadcast::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The list's children carry SERIAL too; only the root's counts.
    if (property != SERIAL || tree != state)
        return;

    // Written under foundLock, which recordReply holds while it reads and fills the copy.
    const juce::ScopedLock sl (foundLock);
    serialCopy = state[SERIAL].toString();
}

void Broadcast::valueTreeRedirected (juce::ValueTree&)
{
    const juce::ScopedLock sl (foundLock);
    serialCopy = state[SERIAL].toString();
}

void Broadcast::publishPropertyAsync (const juce::Identifier& name, const juce::var& value)
{
    // With the binding left to the owner, binding properties stop here; other properties still go
    // out.
    if (bindingLeftToOwner.load() && DeviceList::isBindingProperty (name))
        return;

    writeOnMessageThread (*this, [name, value] (Broadcast& self) { self.state.setProperty (name, value, nullptr); });
}

void Broadcast::publishListSnapshotAsync()
{
    // The pairs are copied under the lock when the write is posted, so later replies don't change
    // what this write puts in the tree.
    writeOnMessageThread (*this, [pairs = getFoundPairs()] (Broadcast& self) { self.rebuildDeviceList (pairs); });
}

void Broadcast::rebuildDeviceList (const Pairs& pairs)
{
    // The live tree's own list: after a preset load that is the one carried
    // into the new tree, not the child made at construction.
    deviceIpList = DeviceList::rebuild (state, pairs);
}
} // namespace QRV
