/*
 * Decides what the instance does with a unit the reconnect search found, and runs the connect by
 * address. confirmReconnect adopts at once when the serial matches or none is remembered;
 * otherwise it lets go of the current binding and may ask the user through askQuestion, whose
 * answer reaches answerDiscardQuestion. Both adoption and connectToDevice go through
 * probeOffThread. It keeps a single PendingConnect keyed by ticket: probeAnswered applies a
 * matching answer and then tells `ended` true, while cancelAnyConnect stops the probe and tells
 * `ended` false. applyingConnection marks bindFoundUnit's writes, so applyConnect leaves ending
 * the reconnect to it.
 */
#include "core/DeviceAdoption.h"

#include "core/DeviceLink.h"
#include "base/DeviceList.h"
#include "core/DeviceSupervision.h"
#include "base/Identifiers.h"
#include "core/ParameterExchange.h"
#include "core/PoolCheck.h"
#include "core/CoreOwner.h"
#include "core/RememberedUnit.h"
#include "core/UnitBinding.h"

namespace QRV
{
DeviceAdoption::DeviceAdoption (CoreOwner& processor, juce::AudioProcessorValueTreeState& parameterState,
                                DeviceLink& deviceLink, DeviceSupervision& deviceSupervision,
                                ParameterExchange& parameterExchange, RememberedUnit& unit, juce::Value& pluginInit,
                                AskQuestion ask, const std::atomic<bool>& stopping)
    : owner (processor),
      apvts (parameterState),
      link (deviceLink),
      supervision (deviceSupervision),
      exchange (parameterExchange),
      remembered (unit),
      pluginInitValue (pluginInit),
      askQuestion (std::move (ask)),
      shuttingDown (stopping)
{
}

DeviceAdoption::~DeviceAdoption() = default;

// The SafePointer is null once the window has deleted itself, so only a window still shown is
// deleted here.
void DeviceAdoption::closeQuestion()
{
    if (discardQuestionWindow != nullptr)
        delete discardQuestionWindow.getComponent();
}

// Example: the question was about "A" and a restore has since set the saved serial to "B"; the
// question no longer holds, and neither does it once any address is bound.
bool DeviceAdoption::questionHolds (const juce::String& rememberedSerial) const
{
    const auto& saved = remembered.savedSerial;
    return UnitBinding::addressOf (apvts.state).isEmpty() && (saved.isEmpty() || saved == rememberedSerial);
}

void DeviceAdoption::dropQuestionThatNoLongerHolds()
{
    if (discardQuestionOpen && ! questionHolds (questionAbout))
        withdrawQuestion();
}

void DeviceAdoption::withdrawQuestion()
{
    if (! discardQuestionOpen)
        return;

    // The state is forgotten before the window closes, so an answer that comes while or after it
    // closes finds no open question and is ignored.
    forgetQuestion();
    closeQuestion();
}

void DeviceAdoption::forgetQuestion()
{
    discardQuestionOpen = false;
    // declinedSerial was set to the found unit's serial when the question opened; putting back the
    // earlier value keeps a withdrawn question from counting as a refusal.
    declinedSerial = declinedBeforeQuestion;
}

//==============================================================================
void DeviceAdoption::confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                                       const juce::String& rememberedSerial)
{
    // No remembered unit, or the found unit is the remembered one: nothing is lost by adopting it.
    if (rememberedSerial.isEmpty() || serial == rememberedSerial)
        return adoptDevice (address, serial, port);

    // The instance now remembers a different unit from the one this search was looking for, so the
    // search's result is ignored.
    if (remembered.savedSerial.isNotEmpty() && remembered.savedSerial != rememberedSerial)
    {
        supervision.endReconnect();
        return;
    }

    // The binding is cleared, but SERIAL keeps naming the unit whose settings are still held.
    releaseDevice (apvts.state, false, rememberedSerial);
    apvts.state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);

    // No question is asked when this very serial was refused before, when no editor is open to
    // show it, or when one is already open.
    if ((declined && serial == declinedSerial) || owner.getActiveEditor() == nullptr || discardQuestionOpen)
    {
        supervision.endReconnect();
        return;
    }

    discardQuestionOpen = true;
    questionAbout = rememberedSerial;
    declinedBeforeQuestion = declinedSerial;
    declinedSerial = serial;
    // The reconnect ends before the question is asked, because the answer may come much later or
    // never.
    supervision.endReconnect();
    askToDiscardSettings (address, serial, port, rememberedSerial);
}

void DeviceAdoption::askToDiscardSettings (const juce::String& address, const juce::String& serial, int port,
                                           const juce::String& rememberedSerial)
{
    const auto message = "This plugin still holds the settings of device " + rememberedSerial
                         + ", which isn't on the network right now. Connecting to another device (" + serial + " at "
                         + address + ") will replace them with that device's current settings.\n\n"
                         + "Save a preset first if you want to keep them.";

    // The window can answer after the instance has gone; the weak reference to the owner drops the
    // answer then.
    auto answer = [weak = juce::WeakReference<CoreOwner> (&owner), this, address, serial, port,
                   rememberedSerial] (bool ok) {
        if (weak.get() != nullptr)
            answerDiscardQuestion (ok, address, serial, port, rememberedSerial);
    };

    discardQuestionWindow = askQuestion != nullptr
                                ? askQuestion ("Discard current settings?", message, "Connect anyway", "Cancel",
                                               std::move (answer))
                                : nullptr;
    if (discardQuestionWindow == nullptr)
        discardQuestionOpen = false; // nothing shown: nothing will answer
}

void DeviceAdoption::answerDiscardQuestion (bool ok, const juce::String& address, const juce::String& serial, int port,
                                            const juce::String& rememberedSerial)
{
    // The situation it asked about has gone meanwhile, and with it the
    // answer's meaning.
    if (! discardQuestionOpen)
        return;
    // A question that has become moot is forgotten as if never asked, with the earlier refusal put
    // back.
    if (! questionHolds (rememberedSerial))
        return forgetQuestion(); // the window deletes itself after this

    discardQuestionOpen = false;
    // With ok true this does nothing; with false the binding is cleared again and the remembered
    // serial written back.
    releaseDevice (apvts.state, ok, rememberedSerial);
    if (! ok)
    {
        // declinedSerial still holds this unit's serial, so a later search finding the same unit
        // ends without asking again.
        declined = true;
        return;
    }

    declined = false;
    // The held settings give way to the unit's own, so the new unit is remembered and no push is
    // owed to it.
    remembered.savedSerial = serial;
    remembered.resyncArmed = false;
    remembered.pendingResync = false;
    adoptDevice (address, serial, port);
}

void DeviceAdoption::adoptDevice (const juce::String& address, const juce::String& serial, int port)
{
    // An attempt under way gives way to the unit found.
    cancelAnyConnect();
    if (address.isEmpty())
        return bindFoundUnit (address, serial, port, 0); // nothing to probe

    // The unit is probed before anything of it is written, so that the
    // binding below is made in one go on the message thread, as the search
    // found it; dropped meanwhile, the search has ended without a unit.
    probeOffThread (
        address,
        [this, address, serial, port] (int probeResult) { bindFoundUnit (address, serial, port, probeResult); },
        [this] (bool ranToItsEnd) {
            // Dropped before its answer, bindFoundUnit never runs, so the reconnect is ended here;
            // otherwise bindFoundUnit ends it.
            if (! ranToItsEnd)
                supervision.endReconnect();
        });
}

void DeviceAdoption::bindFoundUnit (const juce::String& address, const juce::String& serial, int port, int probeResult)
{
    auto& state = apvts.state;
    // Set while the state is written, so isApplyingConnection reports the DEVICE_IP change as no
    // new choice and applyConnect does not end the reconnect halfway.
    applyingConnection.store (true);
    state.setProperty (DEVICE_IP, address, nullptr);
    if (port > 0)
        state.setProperty (DEVICE_PORT, port, nullptr);
    state.setProperty (SERIAL, serial, nullptr);
    state.setProperty (CONNECTION, port > 0, nullptr);
    state.setProperty (DEVICE_FINDER_SEARCHING, false, nullptr);

    // The connect by address, with the probe's answer already in.
    const auto rememberedSerial = remembered.savedSerial;
    connectedIp = address;
    if (address.isNotEmpty())
    {
        link.setConnectedIp (address);
        // resetResync is false here, so an owed push survives the connect; a failed probe clears
        // DEVICE_IP, which the check below catches.
        applyConnect (address, false, probeResult);
    }
    // applyConnect may replace the remembered serial with the device list's entry; the unit whose
    // settings are held stays remembered.
    if (rememberedSerial.isNotEmpty() && rememberedSerial != serial)
        remembered.savedSerial = rememberedSerial;

    if (state[DEVICE_IP].toString().isEmpty())
    {
        // The unit stopped answering between the search and the adoption:
        // no half-bound state, and an owed push stays owed.
        state.setProperty (CONNECTION, false, nullptr);
        state.setProperty (DEVICE_FINDER_SEARCHING, true, nullptr);
    }
    else if (port > 0 && remembered.pendingResync && serial == remembered.savedSerial)
    {
        exchange.pushAllParametersToDevice();
        remembered.pendingResync = false;
    }

    pruneDeviceList (state, address, serial);
    applyingConnection.store (false);
    supervision.endReconnect();
}

int DeviceAdoption::connectToDevice (const juce::String& address, bool resetResync, ConnectEnded ended)
{
    // The empty address only clears the accepted address: no probe runs, `ended` hears true at
    // once, and the ticket is 0.
    if (address.isEmpty())
    {
        connectedIp = {};
        if (ended != nullptr)
            ended (true);
        return 0;
    }

    // The user has chosen a unit: a question about another one is moot.
    withdrawQuestion();

    // Until its probe answers, the attempt has accepted nothing: the last
    // accepted address stands meanwhile.
    cancelAnyConnect();
    // The link gets the new address at once; connectedIp changes only when applyConnect accepts
    // the probe's answer.
    link.setConnectedIp (address);
    return probeOffThread (
        address, [this, address, resetResync] (int probeResult) { applyConnect (address, resetResync, probeResult); },
        std::move (ended));
}

int DeviceAdoption::probeOffThread (const juce::String& address, std::function<void (int)> apply, ConnectEnded ended)
{
    // The probe waits up to its time-out for a unit that has gone: on the
    // pool, never on the message thread (a plug-in's is the host's).
    const auto ticket = ++lastConnectTicket;
    // Each attempt has its own stop signal, so dropping it stops that probe alone and leaves the
    // pool's signal untouched.
    const auto attemptStop = Platform::StopSignal::create();
    pendingConnect = std::make_unique<PendingConnect> (PendingConnect { ticket, attemptStop, std::move (apply), std::move (ended) });

    // A dropped attempt's answer finds another ticket, or none, and is dropped.
    auto probe = [this, address, attemptStop, keepAlive = link.keepAlive()] (const Platform::StopSignal&) {
        juce::ignoreUnused (keepAlive);
        // A probe stopped before it starts returns 0, which applyConnect would treat as a failure;
        // a matching ticket is still needed for the answer to be used.
        return attemptStop->isStopRequested() ? 0 : link.probe (address, *attemptStop);
    };
    PoolCheck::askOnce (owner, shuttingDown, std::move (probe),
                        [this, ticket] (int result) { probeAnswered (ticket, result); });
    return ticket;
}

void DeviceAdoption::probeAnswered (int ticket, int probeResult)
{
    // A dropped attempt's end has been told already.
    if (pendingConnect == nullptr || pendingConnect->ticket != ticket)
        return;

    // Taken out before apply and ended run, so a connect they start, or a cancel they call,
    // neither meets nor drops this finished attempt.
    const auto answered = std::move (pendingConnect);
    answered->apply (probeResult);
    if (answered->ended != nullptr)
        answered->ended (true);
}

void DeviceAdoption::applyConnect (const juce::String& address, bool resetResync, int probeResult)
{
    auto& state = apvts.state;
    // A result below 1 means no unit answered: the address is unbound and the instance goes back
    // to its start-up state.
    if (probeResult < 1)
    {
        state.setProperty (DEVICE_IP, juce::String(), nullptr);
        state.setProperty (CONNECTION, false, nullptr);
        connectedIp = {};
        pluginInitValue = true;
        return;
    }

    if (resetResync)
        remembered.pendingResync = false;

    const auto entry = state.getChildWithName (DEVICE_IP_LIST).getChildWithProperty (DEVICE_IP, address);
    const auto listedSerial = entry[SERIAL].toString();
    if (listedSerial.isNotEmpty())
    {
        state.setProperty (SERIAL, listedSerial, nullptr);
        remembered.savedSerial = listedSerial;
        if (declinedSerial == listedSerial)
        {
            declined = false;
            declinedSerial = {};
        }
    }

    connectedIp = address;
    remembered.savedDeviceIp = address;
    // The stored reports are cleared, so nothing streamed by the previous unit is read again as
    // this one's.
    state.setProperty (UDP_JSON_DATA_KNOBS, juce::String(), nullptr);
    state.setProperty (UDP_JSON_DATA_COMP, juce::String(), nullptr);
    pluginInitValue = true;
    if (! applyingConnection.load())
        supervision.endReconnect();
    // DEVICE_IP is written last, so whatever listens to it finds the serial, the remembered
    // address and connectedIp already set.
    state.setProperty (DEVICE_IP, address, nullptr);
}

void DeviceAdoption::cancelConnect (int ticket)
{
    if (pendingConnect != nullptr && pendingConnect->ticket == ticket)
        cancelAnyConnect();
}

void DeviceAdoption::cancelAnyConnect()
{
    if (pendingConnect == nullptr)
        return;

    // Taken out before ended(false) runs, so a retry scheduled from that callback finds no attempt
    // pending.
    auto dropped = std::move (pendingConnect);
    dropped->stop->requestStop();
    if (dropped->ended != nullptr)
        dropped->ended (false);
}

// Unlike cancelAnyConnect, the attempt's `ended` is never called: nothing may run on behalf of an
// instance that is going.
void DeviceAdoption::stopConnecting()
{
    if (pendingConnect != nullptr)
        pendingConnect->stop->requestStop();
    pendingConnect.reset();
}

//==============================================================================
void DeviceAdoption::releaseDevice (juce::ValueTree& state, bool keep, const juce::String& serial)
{
    if (keep)
        return;

    UnitBinding::clear (state);
    state.setProperty (DEVICE_FINDER_RESULT, -1, nullptr);
    if (serial.isNotEmpty())
        state.setProperty (SERIAL, serial, nullptr);
}

void DeviceAdoption::pruneDeviceList (juce::ValueTree& state, const juce::String& address, const juce::String& serial)
{
    auto list = state.getChildWithName (DEVICE_IP_LIST);
    if (address.isEmpty() || ! list.isValid())
        return;

    // Going backwards keeps removals from shifting entries not yet checked. Example: [A/s1, B/s2,
    // C/s3] with address A and serial s2 leaves [C/s3], and A/s2 is then appended.
    for (int i = list.getNumChildren(); --i >= 0;)
    {
        const auto entry = list.getChild (i);
        if (entry[DEVICE_IP].toString() == address || (serial.isNotEmpty() && entry[SERIAL].toString() == serial))
            list.removeChild (i, nullptr);
    }

    list.appendChild (DeviceList::makeEntry (address, serial), nullptr);
}
} // namespace QRV
