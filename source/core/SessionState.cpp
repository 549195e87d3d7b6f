#include "core/SessionState.h"

#include "base/DiagnosticLog.h"
#include "base/NumberText.h"
#include "base/Utf8Text.h"
#include "core/DeviceLink.h"
#include "core/DeviceSupervision.h"
#include "base/Identifiers.h"
#include "core/ParameterExchange.h"
#include "core/CoreOwner.h"
#include "core/PoolCheck.h"
#include "core/RememberedUnit.h"
#include "core/StoredValues.h"
#include "core/UnitBinding.h"
#include "base/UnitParameters.h"
#include "platform/Ipv4Address.h"
#include "platform/WholeFile.h"

#include <cmath>

#include <algorithm>

namespace QRV
{
namespace
{
    // A restored value that is no number, for the diagnostic log.
    constexpr int unreadableValueLevel = 301;

    // What a probe that connected and a check that found the saved unit answer.
    constexpr int successCode = 1;

    bool isParam (const juce::XmlElement& child) { return child.getTagName().equalsIgnoreCase (PARAM.toString()); }
} // namespace

SessionState::SessionState (CoreOwner& processor, juce::AudioProcessorValueTreeState& parameterState,
                            DeviceLink& deviceLink, DeviceSupervision& deviceSupervision,
                            ParameterExchange& parameterExchange, StoredValues& stored, RememberedUnit& unit,
                            juce::Value& pluginInit, const std::atomic<bool>& stopping)
    : owner (processor),
      apvts (parameterState),
      link (deviceLink),
      supervision (deviceSupervision),
      exchange (parameterExchange),
      storedValues (stored),
      remembered (unit),
      pluginInitValue (pluginInit),
      shuttingDown (stopping)
{
}

//==============================================================================
void SessionState::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);

    if (juce::MessageManager::existsAndIsCurrentThread())
        writeDeviceSettings();
    else
        juce::MessageManager::callAsync ([weak = juce::WeakReference<CoreOwner> (&owner), this] {
            if (weak.get() != nullptr && ! shuttingDown.load())
                writeDeviceSettings();
        });
}

void SessionState::writeDeviceSettings()
{
    const auto& state = apvts.state;
    const auto list = state.getChildWithName (DEVICE_IP_LIST);
    if (! list.isValid() || list.getNumChildren() == 0)
        return;

    juce::ValueTree settings ("QRVState");
    settings.appendChild (list.createCopy(), nullptr);
    settings.setProperty (DEVICE_IP, state[DEVICE_IP].toString(), nullptr);
    settings.setProperty (SERIAL, state[SERIAL].toString(), nullptr);

    const juce::File folder (state[APPDATA_PATH].toString());
    if (! juce::File::isAbsolutePath (folder.getFullPathName()) || ! folder.createDirectory())
        return;

    // Whole or not at all: a full disk keeps the last good file. Nobody
    // reads it back, so a failure is not told.
    if (auto xml = settings.createXml())
    {
        juce::MemoryOutputStream text;
        xml->writeTo (text, juce::XmlElement::TextFormat());
        Platform::WholeFile::replace (folder.getChildFile ("device_settings.xml"), text.getMemoryBlock());
    }
}

//==============================================================================
// The blob as JUCE's copyXmlToBinary writes it (a magic number, the text's
// length, the UTF-8 text and a NUL), read as JUCE's getXmlFromBinary reads
// it, but with the text checked byte by byte: JUCE's UTF-8 reading trusts
// the host's bytes and runs past its buffer on an overlong sequence.
std::unique_ptr<juce::XmlElement> SessionState::xmlFromBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto* end = text + juce::jmin (sizeInBytes - 8, length);
    return juce::parseXML (Utf8Text::decode (text, (std::size_t) (std::find (text, end, '\0') - text)));
}

void SessionState::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = xmlFromBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        restoreFromXml (*xml, false);
        return;
    }

    // A host reads the values back as soon as this returns, so they are set
    // here, on the host's thread. The tree and the unit belong to the message
    // thread: that part follows there, and until the unit has answered there
    // the values' changes wait in the hand-off, so they are sent (or not) by
    // its rules.
    storedValues.beginPendingRestore();
    applyRestoredValues (*xml);

    std::shared_ptr<juce::XmlElement> shared (std::move (xml));
    const bool posted = juce::MessageManager::callAsync ([weak = juce::WeakReference<CoreOwner> (&owner), this, shared] {
        if (weak.get() == nullptr)
            return;
        if (! shuttingDown.load())
            restoreFromXml (*shared, true);
        storedValues.endPendingRestore();
    });

    if (! posted)
        storedValues.endPendingRestore();
}

void SessionState::restoreFromXml (const juce::XmlElement& xml, bool valuesApplied)
{
    auto& state = apvts.state;

    remembered.savedSerial = xml.getStringAttribute (SERIAL.toString());
    remembered.savedDeviceIp = strictIpv4 (xml.getStringAttribute (DEVICE_IP.toString()));

    if (xml.hasAttribute (BALANCE.toString()))
        if (const auto balance = NumberText::finite (xml.getStringAttribute (BALANCE.toString())))
            state.setProperty (BALANCE, *balance, nullptr);

    // Whether the values' changes go to the unit depends on whether the unit
    // bound now is the saved one, and asking it may take a probe's and a
    // request's whole time-outs when it has gone: the values are set now,
    // their changes wait in the hand-off and the unit's reports are held back
    // until it has answered. A newer restore waits for its own answer.
    if (! waitingForTheUnit)
    {
        waitingForTheUnit = true;
        storedValues.beginPendingRestore();
    }

    {
        const ParameterExchange::HeldChanges held (exchange);
        if (! valuesApplied)
            applyRestoredValues (xml);

        migratePropertyToParameter (BRIGHTNESS_SCREEN_LED, UnitParameters::idOf (UnitParameters::brightness));
        migratePropertyToParameter (METER_IMAGE_INDEX, UnitParameters::idOf (UnitParameters::meterImage));
    }

    askWhetherTheUnitIsTheSavedOne();
}

void SessionState::askWhetherTheUnitIsTheSavedOne()
{
    // An older restore's question is superseded: cut short, its answer dropped.
    stopAsking();

    const auto& state = apvts.state;
    const auto address = UnitBinding::addressOf (state);
    const auto serial = state[SERIAL].toString();
    if (address.isEmpty() || ! link.canCheckTheUnit())
        return finishRestore (false); // no unit bound: nothing to ask

    const auto ticket = ++lastQuestionTicket;
    const auto stop = Platform::StopSignal::create();
    pendingQuestion = std::make_unique<PendingQuestion> (PendingQuestion { ticket, stop });

    // The probe waits up to 5 s for a unit that has gone, and a probe that
    // timed out ends the question as a failed one does: no request then.
    auto question = [this, address, stop, keepAlive = link.keepAlive()] (const Platform::StopSignal&) {
        juce::ignoreUnused (keepAlive);
        if (stop->isStopRequested() || link.probe (address, *stop) != successCode || stop->isStopRequested())
            return 0;
        return link.checkRightDevice (*stop) == successCode ? 1 : 0;
    };
    PoolCheck::askOnce (owner, shuttingDown, std::move (question), [this, ticket, address, serial] (int answer) {
        unitAnswered (ticket, answer == 1, address, serial);
    });
}

void SessionState::unitAnswered (int ticket, bool isTheSavedOne, const juce::String& address, const juce::String& serial)
{
    if (pendingQuestion == nullptr || pendingQuestion->ticket != ticket)
        return;
    pendingQuestion.reset();

    // Another unit was chosen (or this one let go) meanwhile: the answer is
    // about a unit that is no longer the instance's.
    const auto& state = apvts.state;
    const bool stillThatUnit = UnitBinding::addressOf (state) == address && state[SERIAL].toString() == serial;
    finishRestore (isTheSavedOne && stillThatUnit);
}

void SessionState::finishRestore (bool isTheSavedOne)
{
    storedValues.setRestoring (true);
    auto& state = apvts.state;

    if (isTheSavedOne)
        pluginInitValue = true;

    // The restore's changes (and what other threads changed meanwhile) go
    // now, by the answer, before the Dual Mono state is taken from the
    // restored parameter.
    exchange.deliverPending();
    exchange.takeDualMonoFromParameter();

    if (remembered.savedSerial.isNotEmpty())
    {
        exchange.forgetPushes();
        remembered.resyncArmed = true;
        remembered.pendingResync = true;

        if ((bool) state[CONNECTION] && (int) state[DEVICE_PORT] >= 1 && state[SERIAL].toString() == remembered.savedSerial)
        {
            exchange.pushAllParametersToDevice();
            remembered.pendingResync = false;
        }
    }

    storedValues.setRestoring (false);
    waitingForTheUnit = false;
    storedValues.endPendingRestore();
    supervision.markInitialised();
}

void SessionState::stopAsking()
{
    if (pendingQuestion != nullptr)
        pendingQuestion->stop->requestStop();
    pendingQuestion.reset();
}

void SessionState::applyRestoredValues (const juce::XmlElement& xml)
{
    // Any thread.
    // A value that is no number is left out, as if the blob did not have it:
    // the parameter keeps its value and nothing goes to the host or the unit.
    if (const auto unreadable = unreadableValues (xml); ! unreadable.isEmpty())
        writeLogLine (unreadableValueLevel,
                      "Restored state: values that are no numbers left out: " + unreadable.joinIntoString (", "),
                      __FILE__, __LINE__, DiagnosticLog::fallbackSubfolder);

    storedValues.apply ([this, &xml] {
        for (const auto* child : xml.getChildIterator())
        {
            if (! isParam (*child))
                continue;

            const auto id = child->getStringAttribute (PARAM_ID.toString());
            auto* parameter = id.isNotEmpty() ? apvts.getParameter (id) : nullptr;
            const auto value = NumberText::finite (child->getStringAttribute (PARAM_VALUE.toString()));
            if (parameter == nullptr || ! value.has_value())
                continue;

            // Finite values out of range are brought into it, as a double
            // first: 1e300 is finite, but not as a float.
            const auto& range = parameter->getNormalisableRange();
            const auto inRange = (float) juce::jlimit<double> (range.start, range.end, *value);
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (inRange)));
        }
    });
}

juce::StringArray SessionState::unreadableValues (const juce::XmlElement& xml)
{
    juce::StringArray unreadable;
    const auto balance = BALANCE.toString();
    if (xml.hasAttribute (balance) && ! NumberText::finite (xml.getStringAttribute (balance)).has_value())
        unreadable.add (balance + "=" + xml.getStringAttribute (balance).quoted());

    for (const auto* child : xml.getChildIterator())
    {
        if (! isParam (*child))
            continue;
        const auto id = child->getStringAttribute (PARAM_ID.toString());
        const auto value = child->getStringAttribute (PARAM_VALUE.toString());
        if (id.isNotEmpty() && ! NumberText::finite (value).has_value())
            unreadable.add (id + "=" + value.quoted());
    }
    return unreadable;
}

void SessionState::migratePropertyToParameter (const juce::Identifier& property, const juce::String& parameterID)
{
    auto& state = apvts.state;
    if (! state.hasProperty (property))
        return;

    if (auto* parameter = apvts.getParameter (parameterID))
    {
        const auto value = (float) (double) state[property];
        const auto& range = parameter->getNormalisableRange();
        if (std::isfinite (value))
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
    state.removeProperty (property, nullptr);
}

juce::String SessionState::strictIpv4 (const juce::String& text)
{
    std::uint32_t address = 0;
    return Platform::Ipv4Address::parse (text.toStdString(), address) ? text : juce::String();
}
} // namespace QRV
