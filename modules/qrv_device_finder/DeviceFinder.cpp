/*
 * Locates the unit for a TcpIp client. FindDevice first tries the stored address, which must
 * answer probes and serve a /dinfo page naming the device and the remembered serial. Otherwise it
 * runs a broadcast pass and picks a unit from the pairs that pass returns. The chosen unit's
 * serial comes from /dinfo and its port from /info. Properties the finder reads are held in copies
 * under copyLock, refreshed by the tree listener and also by publishProperty itself, so a search
 * off the message thread reads its own writes at once while tree writes are posted. A Binding
 * taken when a search starts keeps a failed port re-read from overwriting the bound unit's port.
 */
#include "qrv_device_finder/DeviceFinder.h"

#include "base/DeviceList.h"
#include "base/LeadingNumber.h"
#include "base/MessageThreadWrite.h"

#include "base/Identifiers.h"
#include "base/DiagnosticLog.h"
#include "platform/StopSignal.h"
#include "qrv_broadcast/Broadcast.h"
#include "qrv_device_finder/HttpReply.h"
#include "qrv_tcp_ip/TcpIp.h"

namespace QRV
{
namespace
{
    // The text before a quoted serial on the /dinfo page; serialFromPage takes what lies between
    // it and the next quote.
    const juce::String serialMarker { "SNR: \"" };

    // A null stop signal means the search can't be stopped.
    bool isStopped (const Platform::StopSignal* stop) { return stop != nullptr && stop->isStopRequested(); }
}

DeviceFinder::DeviceFinder (TcpIp& client, Broadcast& broadcaster, juce::ValueTree& tree)
    : tcpIp (client), broadcast (broadcaster), state (tree), dnameArray (DNAME_ARRAY)
{
    // The first weak reference must be made on the message thread.
    const juce::WeakReference<DeviceFinder> firstReference (this);

    // Copies are filled before the listener is added, so they start equal to the tree.
    refreshCopies();
    state.addListener (this);
    state.appendChild (dnameArray, nullptr);
}

DeviceFinder::~DeviceFinder()
{
    state.removeListener (this);
    masterReference.clear();
}

//==============================================================================
int DeviceFinder::FindDevice (const Platform::StopSignal* stop)
{
    // Taken before anything is published, so publishPort compares against the address and port
    // bound when the search began.
    const auto bound = boundUnit();
    publishProperty (SEARCHING_DEVICE_NUMBER, 1);

    if (CheckStoredIp (stop) == storedUnitConfirmed)
    {
        log (35, "Device gefunden ", __LINE__);
        takeSerialAndPort (deviceIp(), bound, stop);
        publishProperty (DEVICE_FINDER, false);
        publishProperty (CONNECTION, true);
        publishProperty (DEVICE_CHECKER, false);
        publishProperty (DEVICE_FINDER_RESULT, 1);
        publishProperty (DEVICE_FINDER_SEARCHING, false);
        return searchDone;
    }

    if (isStopped (stop))
    {
        publishProperty (DEVICE_FINDER_SEARCHING, false);
        return searchFailed;
    }

    juce::String chosen;
    // chosen is set only when the result is broadcastChosen.
    switch (findDeviceByBroadcast (chosen, stop))
    {
        case broadcastChosen:
            log (35, " Mit Broadcast Device gefunden ", __LINE__);
            takeSerialAndPort (chosen, bound, stop);
            publishProperty (DEVICE_FINDER, false);
            publishProperty (CONNECTION, true);
            publishProperty (DEVICE_FINDER_RESULT, 1);
            publishProperty (DEVICE_FINDER_SEARCHING, false);
            return searchDone;

        // Several units with none chosen still count as done; chooseAmongSeveral has already added
        // the serials it read to the tree.
        case broadcastSeveralNoSerial:
        case broadcastSeveralNotRemembered:
            publishProperty (SERIAL_ALERT_WRONG_SERIAL, true);
            publishProperty (DEVICE_FINDER_RESULT, 1);
            publishProperty (DEVICE_FINDER_SEARCHING, false);
            return searchDone;

        case broadcastNoUnit:
            publishProperty (DEVICE_FINDER, false);
            publishProperty (DEVICE_FINDER_RESULT, -1);
            publishProperty (DEVICE_FINDER_SEARCHING, false);
            return searchFailed;

        // A pass with no address, an unreadable serial or a single unit that never answered ends
        // as failed without setting DEVICE_FINDER_RESULT.
        default:
            publishProperty (DEVICE_FINDER_SEARCHING, false);
            return searchFailed;
    }
}

void DeviceFinder::takeSerialAndPort (const juce::String& address, const Binding& bound, const Platform::StopSignal* stop)
{
    // An unreadable serial leaves SERIAL as it was; the port is read and published either way.
    const auto serialNumber = GetSerialFromDevice (address, stop);
    if (serialNumber != errorText)
        publishProperty (SERIAL, serialNumber);

    // Covers the case readPort doesn't publish, a page with no valid port, under the same
    // keep-port rule.
    publishPort (address, readPort (address, bound, stop), bound);
}

int DeviceFinder::CheckStoredIp (const Platform::StopSignal* stop)
{
    // No stored address fails at once, without any network request.
    const auto address = deviceIp();
    if (address.isEmpty())
        return storedUnitFailed;

    tcpIp.setConnectedIp (address);
    // Every probe attempt failing fails the check.
    if (IsDeviceAnswering (stop) < answering)
        return storedUnitFailed;

    const auto identity = CheckRightDevice (stop);
    if (identity == rightDevice)
        return storedUnitConfirmed;
    // The right name with another serial fails but leaves DEVICE_IP in place.
    if (identity == rightNameOtherSerial)
        return storedUnitFailed;

    log (121, "Could load a ip and a device is answering but has not the right device name or serial number", __LINE__);
    // A wrong name, or a page that couldn't be read, clears DEVICE_IP only when no serial can be
    // read from the address either.
    if (GetSerialFromDevice (address, stop) == errorText)
        publishProperty (DEVICE_IP, juce::String());
    return storedUnitFailed;
}

int DeviceFinder::FindDeviceByBroadcast (const Platform::StopSignal* stop)
{
    juce::String chosen;
    return findDeviceByBroadcast (chosen, stop);
}

int DeviceFinder::findDeviceByBroadcast (juce::String& chosenAddress, const Platform::StopSignal* stop)
{
    // The pass hands back its own pairs: another pass started right after it
    // (the sweep) can't swap the list under this search.
    Broadcast::Pairs pairs;
    // passStopped and passNoUsableAddress both fall below passRan.
    if (broadcast.broadcastToAllInterfaces (&pairs) < Broadcast::passRan)
        return broadcastNoAddressOrNoSerial;

    if (pairs.empty())
        return broadcastNoUnit;

    // Several pairs, even one address under two identifiers, go to chooseAmongSeveral.
    if (pairs.size() > 1)
        return chooseAmongSeveral (pairs, chosenAddress, stop);

    // A single pair is bound and published before the checks below, so it stays in DEVICE_IP even
    // when they fail.
    const auto address = pairs.front().first;
    tcpIp.setConnectedIp (address);
    publishProperty (DEVICE_IP, address);

    if (! probeRepeatedly (address, stop))
        return broadcastSingleNotAnswering;

    const auto serialNumber = GetSerialFromDevice (address, stop);
    if (serialNumber == errorText)
        return broadcastNoAddressOrNoSerial;

    publishProperty (SERIAL, serialNumber);
    chosenAddress = address;
    return broadcastChosen;
}

int DeviceFinder::chooseAmongSeveral (const std::vector<std::pair<juce::String, juce::String>>& pairs,
                                      juce::String& chosenAddress, const Platform::StopSignal* stop)
{
    // The pass may just have filled an empty SERIAL with the first identifier it accepted.
    const auto remembered = serial();

    // Pairs are tried in the order the pass recorded them; the first whose serial matches, or any
    // readable one when nothing is remembered, is chosen.
    for (const auto& pair : pairs)
    {
        const auto& address = pair.first;
        // Once stopped, the remaining pairs are skipped and the several-units result follows.
        if (address.isEmpty() || isStopped (stop))
            continue;

        const auto serialNumber = GetSerialFromDevice (address, stop);
        if (serialNumber == errorText)
            continue;

        if (remembered.isEmpty() || serialNumber == remembered)
        {
            tcpIp.setConnectedIp (address);
            publishProperty (DEVICE_IP, address);
            publishProperty (SERIAL, serialNumber);
            chosenAddress = address;
            return broadcastChosen;
        }

        // A readable serial that doesn't match goes to the root as its own SERIAL_ARRAY holding
        // one item.
        juce::ValueTree item (SERIAL_ARRAY_ITEM);
        item.setProperty (SERIAL, serialNumber, nullptr);
        juce::ValueTree list (SERIAL_ARRAY);
        list.appendChild (item, nullptr);
        appendChildToRoot (list);
    }

    // Reads the copy again rather than using remembered.
    return serial().isNotEmpty() ? broadcastSeveralNotRemembered : broadcastSeveralNoSerial;
}

int DeviceFinder::IsDeviceAnswering (const Platform::StopSignal* stop)
{
    return IsDeviceAnswering (deviceIp(), stop);
}

int DeviceFinder::IsDeviceAnswering (const juce::String& address, const Platform::StopSignal* stop)
{
    return probeRepeatedly (address, stop) ? answering : notAnswering;
}

bool DeviceFinder::probeRepeatedly (const juce::String& address, const Platform::StopSignal* stop)
{
    if (address.isEmpty())
        return false;

    // Stops early on a stop request; any positive result from probeConnection counts as an answer.
    for (int attempt = 0; attempt < probeAttempts && ! isStopped (stop); ++attempt)
        if (tcpIp.probeConnection (address, stop) > 0)
            return true;
    return false;
}

int DeviceFinder::probeForMessage (const Platform::StopSignal* stop)
{
    // Probes the stored address; fetchInfoPage writes the result only into its log lines.
    return tcpIp.probeConnection (deviceIp(), stop);
}

//==============================================================================
DeviceFinder::InfoPage DeviceFinder::fetchInfoPage (const juce::String& address, const InfoPageCheck& check,
                                                    std::optional<HttpReply>& reply, const Platform::StopSignal* stop)
{
    juce::String text;
    // A negative status is a failed request, which callers tell apart from a rejected page.
    if (tcpIp.httpGetStatus ("/dinfo", address, text, stop) < 0)
        return InfoPage::requestFailed;

    reply.emplace (text);
    const bool notFound = reply->mentions (check.notFoundMark);
    const bool tooShort = reply->length() < minPageLength;
    if (! notFound && ! tooShort)
        return InfoPage::fetched;

    // A rejected page triggers one probe of the stored address for the log.
    const auto probe = probeForMessage (stop);
    const juce::String prefix = juce::String ("Error in ") + check.caller;
    // Both lines can be written for one page; only the 404 line leaves out the probe result, when
    // check.probeInNotFoundLine is false.
    if (notFound)
        log (101, prefix + ", find 404" + (check.probeInNotFoundLine ? " " + juce::String (probe) : juce::String()), __LINE__);
    if (tooShort)
        log (101, prefix + ", length is " + juce::String (reply->length()) + " returned = " + text + " " + juce::String (probe),
             __LINE__);
    return InfoPage::rejected;
}

int DeviceFinder::CheckRightDevice (const Platform::StopSignal* stop)
{
    std::optional<HttpReply> reply;
    // Uses "404", a looser mark than GetSerialFromDevice's "Error 404".
    switch (fetchInfoPage (deviceIp(), { "CheckRightDevice", "404", false }, reply, stop))
    {
        case InfoPage::requestFailed: return requestFailed;
        case InfoPage::rejected:      return wrongAnswer;
        case InfoPage::fetched:       break;
    }

    const auto page = reply->body();
    const auto name = deviceName();
    if (name.isNotEmpty() && ! page.contains (name))
        return wrongAnswer;

    // With no remembered serial, any unit with the right name is the right device; otherwise the
    // page must contain the serial as text.
    const auto remembered = serial();
    if (remembered.isEmpty() || page.contains (remembered))
        return rightDevice;
    return rightNameOtherSerial;
}

juce::String DeviceFinder::GetSerialFromDevice (const juce::String& address, const Platform::StopSignal* stop)
{
    std::optional<HttpReply> reply;
    if (fetchInfoPage (address, { "GetSerialFromDevice", "Error 404", true }, reply, stop) != InfoPage::fetched)
        return errorText;

    return serialFromPage (*reply);
}

int DeviceFinder::GetPortFromDevice (const juce::String& address, const Platform::StopSignal* stop)
{
    return readPort (address, boundUnit(), stop);
}

int DeviceFinder::readPort (const juce::String& address, const Binding& bound, const Platform::StopSignal* stop)
{
    juce::String text;
    int status = 0;
    {
        // Held only around the request, so /info requests made through readPort never overlap.
        const juce::ScopedLock sl (finderLock);
        status = tcpIp.httpGetStatus ("/info", address, text, stop);
    }

    // A failed request goes through publishPort, so the bound unit keeps its port; a page with no
    // valid port returns portFailed unpublished.
    if (status < 0)
    {
        publishPort (address, portFailed, bound);
        return portFailed;
    }

    const auto port = portFromPage (HttpReply (text));
    if (port != portFailed)
        publishProperty (DEVICE_PORT, port);
    return port;
}

void DeviceFinder::publishPort (const juce::String& address, int port, const Binding& bound)
{
    // A failed re-read of the unit that was already streaming keeps its
    // port: writing -1 would cut a working stream.
    if (port == portFailed && bound.keepsPortOf (address))
        return;
    publishProperty (DEVICE_PORT, port);
}

//==============================================================================
bool DeviceFinder::isPlainSerial (const juce::String& serialNumber)
{
    // Longer than maxSerialLength, or any character besides ASCII letters, digits, '-' and '_', is
    // refused; the empty serial passes.
    return serialNumber.length() <= maxSerialLength
           && serialNumber.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

juce::String DeviceFinder::serialFromPage (const HttpReply& reply)
{
    const auto page = reply.body();
    const auto marker = page.indexOf (serialMarker);
    if (marker < 0)
        return errorText;

    const auto start = marker + serialMarker.length();
    const auto quote = page.indexOfChar (start, '"');
    if (quote < 0)
        return errorText;

    const auto serialNumber = page.substring (start, quote);
    // A refused serial becomes errorText, the same value as a missing marker.
    return isPlainSerial (serialNumber) ? serialNumber : juce::String (errorText);
}

int DeviceFinder::portFromPage (const HttpReply& reply)
{
    // Status 500 means no port, whatever the body.
    if (reply.statusCode() == 500)
        return portFailed;

    const auto page = reply.body();
    const auto marker = page.indexOf ("port");
    // A marker at the very start of a reply whose whole text equals its body is rejected, as is a
    // missing one.
    if (marker < 0 || (marker == 0 && reply.text() == page))
        return portFailed;

    // The digits stand after the name, its closing quote, the colon and a space.
    const auto port = LeadingNumber::read (page.substring (marker + 7, marker + 12).toRawUTF8(), 65535);
    // Example: in a body {"port": 4030} the marker is at 2, so characters 9 to 13, "4030}", go to
    // LeadingNumber::read; a result outside 1 to 65535 becomes portFailed.
    return port >= 1 && port <= 65535 ? (int) port : portFailed;
}

//==============================================================================
void DeviceFinder::log (int level, const juce::String& message, int line)
{
    writeLogLine (level, message, __FILE__, line, deviceName().toStdString());
}

juce::String DeviceFinder::deviceIp() const
{
    const juce::ScopedLock sl (copyLock);
    return deviceIpCopy;
}

juce::String DeviceFinder::serial() const
{
    const juce::ScopedLock sl (copyLock);
    return serialCopy;
}

juce::String DeviceFinder::deviceName() const
{
    const juce::ScopedLock sl (copyLock);
    return deviceNameCopy;
}

DeviceFinder::Binding DeviceFinder::boundUnit() const
{
    const juce::ScopedLock sl (copyLock);
    return { deviceIpCopy, devicePortCopy };
}

void DeviceFinder::refreshCopies()
{
    const juce::ScopedLock sl (copyLock);
    // DEVICE_NAME is refreshed only here, since publishProperty never writes it locally.
    deviceIpCopy = state[DEVICE_IP].toString();
    serialCopy = state[SERIAL].toString();
    deviceNameCopy = state[DEVICE_NAME].toString();
    devicePortCopy = (int) state[DEVICE_PORT];
}

void DeviceFinder::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Children of the lists carry DEVICE_IP and SERIAL too; only the root's count.
    if (tree != state)
        return;
    if (property == DEVICE_IP || property == SERIAL || property == DEVICE_NAME || property == DEVICE_PORT)
        refreshCopies();
}

void DeviceFinder::valueTreeRedirected (juce::ValueTree&)
{
    refreshCopies();
}

void DeviceFinder::publishProperty (const juce::Identifier& name, const juce::var& value)
{
    // The finder goes on with the value it wrote, never waiting for the tree.
    {
        const juce::ScopedLock sl (copyLock);
        // The copy changes even when the tree write is dropped below, so the search goes on with
        // the value it chose.
        if (name == DEVICE_IP)
            deviceIpCopy = value.toString();
        else if (name == SERIAL)
            serialCopy = value.toString();
        else if (name == DEVICE_PORT)
            devicePortCopy = (int) value;
    }

    // With the binding left to the owner, binding properties stop here and only the local copies
    // change.
    if (bindingLeftToOwner.load() && DeviceList::isBindingProperty (name))
        return;

    writeOnMessageThread (*this, [name, value] (DeviceFinder& self) { self.state.setProperty (name, value, nullptr); });
}

void DeviceFinder::appendChildToRoot (const juce::ValueTree& child)
{
    writeOnMessageThread (*this, [child] (DeviceFinder& self) { self.state.appendChild (child, nullptr); });
}
} // namespace QRV
