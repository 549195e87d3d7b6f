// Device supervision, adoption and the state blob, without any network: the
// rules that decide what the instance does with what it finds.
#include <gtest/gtest.h>

#include "core/ParameterExchange.h"
#include "core/SessionState.h"
#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/FileSizeLimit.h"
#include "support/FullDisk.h"

#include <cmath>
#include <limits>
#include <thread>

using QRV::PluginProcessor;

namespace
{
// Builds one device-list child the way the state stores it: typed DEVICE_IP and carrying both the
// address and the serial.
juce::ValueTree listEntry (const juce::String& address, const juce::String& serial)
{
    juce::ValueTree entry (QRV::DEVICE_IP);
    entry.setProperty (QRV::DEVICE_IP, address, nullptr);
    entry.setProperty (QRV::SERIAL, serial, nullptr);
    return entry;
}

// Renders the device list as "address=serial" strings in child order, so one expectation compares
// both the content and the order.
juce::StringArray listOf (const juce::ValueTree& state)
{
    juce::StringArray entries;
    for (const auto& entry : state.getChildWithName (QRV::DEVICE_IP_LIST))
        entries.add (entry[QRV::DEVICE_IP].toString() + "=" + entry[QRV::SERIAL].toString());
    return entries;
}

// Wraps XML text in the binary form a host gets from getStateInformation; the text must be
// well-formed XML.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    return blob;
}

// Reads a parameter's plain value on its own range, such as 0..255, not the normalised 0..1.
float plainValue (PluginProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}
} // namespace

TEST (Supervision, ChooseDevice)
{
    using Units = PluginProcessor::UnitList;
    const Units three { { "10.0.0.1", "A" }, { "10.0.0.2", "B" }, { "10.0.0.3", "A" } };

    // An empty list yields no address.
    EXPECT_EQ (PluginProcessor::chooseDevice ({}, "A"), "");
    EXPECT_EQ (PluginProcessor::chooseDevice (three, ""), "10.0.0.3");   // first serial, later address
    EXPECT_EQ (PluginProcessor::chooseDevice (three, "B"), "10.0.0.2");  // the remembered one wins
    // An unknown remembered serial falls back to the rule for no serial: the first unit's serial
    // "A", taken at its later address.
    EXPECT_EQ (PluginProcessor::chooseDevice (three, "Z"), "10.0.0.3");
    EXPECT_EQ (PluginProcessor::chooseDevice ({ { "10.0.0.9", "Q" } }, ""), "10.0.0.9");
}

// pruneDeviceList removes every entry that matches the kept address or a non-empty kept serial,
// then appends one entry for that pair. Example: A=s1, B=s2, C=s1 pruned with "B" and "s1" loses
// all three and gains B=s1.
TEST (Supervision, PruneAndReleaseDeviceList)
{
    juce::ValueTree state ("VELMOR");
    juce::ValueTree list (QRV::DEVICE_IP_LIST);
    state.appendChild (list, nullptr);
    for (auto [address, serial] : { std::pair { "A", "s1" }, { "B", "s2" }, { "C", "s1" } })
        list.appendChild (listEntry (address, serial), nullptr);

    PluginProcessor::pruneDeviceList (state, "B", "s1");
    EXPECT_EQ (listOf (state), juce::StringArray ("B=s1"));

    list.appendChild (listEntry ("A", "s3"), nullptr);
    // With an empty serial only the address matches: B=s1 goes, A=s3 stays, and B= is appended
    // after it.
    PluginProcessor::pruneDeviceList (state, "B", "");
    EXPECT_EQ (listOf (state), juce::StringArray ("A=s3", "B="));

    PluginProcessor::pruneDeviceList (state, "", "s3"); // no address: nothing
    EXPECT_EQ (listOf (state).size(), 2);

    state.setProperty (QRV::DEVICE_IP, "10.0.0.4", nullptr);
    state.setProperty (QRV::CONNECTION, true, nullptr);
    // With its flag true releaseDevice leaves the address; with false it clears the address and
    // the connection, sets DEVICE_FINDER_RESULT to -1 and stores the serial passed in.
    PluginProcessor::releaseDevice (state, true, "X");
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "10.0.0.4");
    PluginProcessor::releaseDevice (state, false, "X");
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "");
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);
    EXPECT_EQ ((int) state[QRV::DEVICE_FINDER_RESULT], -1);
    EXPECT_EQ (state[QRV::SERIAL].toString(), "X");
}

TEST (Supervision, BalanceAndAddressRules)
{
    struct Case
    {
        float balance, sent;
    };
    const Case balances[] { { 7, 3 }, { -3.2f, -3 }, { 0.74f, 0.5f }, { 0.75f, 1 }, { -0.2f, 0 },
                            { std::numeric_limits<float>::quiet_NaN(), -3 }, { -0.25f, -0.5f } };
    for (const auto& c : balances)
    {
        EXPECT_EQ (PluginProcessor::snapBalance (c.balance), c.sent) << c.balance;
        // -0 and +0 compare equal, so signbit is what tells them apart; this fails only when 0 is
        // expected and the result carries a sign.
        EXPECT_FALSE (std::signbit (PluginProcessor::snapBalance (c.balance)) && c.sent == 0) << "-0 for " << c.balance;
    }

    // strictIpv4 returns its input for four dot-separated numbers from 0 to 255, and an empty
    // string for anything else: an octet over 255, three or five parts, letters, an empty part, a
    // leading space, or a CR LF with text after it.
    for (auto good : { "10.0.0.1", "192.168.1.44", "0.0.0.0" })
        EXPECT_EQ (PluginProcessor::strictIpv4 (good), good);
    for (auto bad : { "", "192.168.1.300", "10.0.0", "10.0.0.1.2", "a.b.c.d", "10.0.0.1\r\nX: y", " 10.0.0.1", "1..2.3" })
        EXPECT_EQ (PluginProcessor::strictIpv4 (bad), "") << bad;
}

// When the host bypasses, the instance lets go of its unit: it saves the serial and clears the
// address, the port, the connection and the search flag.
TEST (Supervision, HostBypassReleasesTheUnitAndRemembersIt)
{
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::SERIAL, "VM1", nullptr);
    state.setProperty (QRV::DEVICE_IP, "10.0.0.7", nullptr);
    state.setProperty (QRV::DEVICE_PORT, 50001, nullptr);
    state.setProperty (QRV::CONNECTION, true, nullptr);

    processor.applyBypassChange (true);
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "VM1");
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "");
    EXPECT_EQ ((int) state[QRV::DEVICE_PORT], 0);
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);
    EXPECT_FALSE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);

    // The same state again changes nothing; no search starts while bypassed.
    state.setProperty (QRV::DEVICE_FINDER_SEARCHING, true, nullptr);
    processor.applyBypassChange (true);
    EXPECT_TRUE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);
    // editorOpenedOnce and initialised are forced on, so only the bypass can be what keeps
    // kickReconnect from starting a search.
    QrvTest::internalsOf (processor).editorOpenedOnce() = true;
    QrvTest::internalsOf (processor).initialised() = true;
    processor.kickReconnect();
    EXPECT_FALSE (QrvTest::internalsOf (processor).reconnectInFlight().load());

    // From another thread the change is carried to the message thread.
    std::thread audio ([&] { processor.applyBypassChange (false); });
    audio.join();
    EXPECT_TRUE (QrvTest::internalsOf (processor).lastAppliedBypass());
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return ! QrvTest::internalsOf (processor).lastAppliedBypass(); }, 2000));
}

// kickReconnect starts nothing until the editor has opened once and the instance is initialised;
// each gate is shown on its own.
TEST (Supervision, NoSearchBeforeTheEditorAndTheFirstTick)
{
    PluginProcessor processor;
    processor.kickReconnect();
    EXPECT_FALSE (QrvTest::internalsOf (processor).reconnectInFlight().load());

    QrvTest::internalsOf (processor).editorOpenedOnce() = true;
    processor.kickReconnect(); // not initialised yet
    EXPECT_FALSE (QrvTest::internalsOf (processor).reconnectInFlight().load());

    // initialised turns true by itself once the message loop runs, with no restore involved.
    EXPECT_TRUE (QrvTest::pumpUntil ([&] { return QrvTest::internalsOf (processor).initialised().load(); }, 2000));
}

// rescanDevices saves the bound serial, disarms a pending resync, unbinds the unit and starts a
// search.
TEST (Supervision, RescanForgetsTheUnitAndRemembersItsSerial)
{
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::SERIAL, "VM2", nullptr);
    state.setProperty (QRV::DEVICE_IP, "10.0.0.8", nullptr);
    state.setProperty (QRV::CONNECTION, true, nullptr);
    QrvTest::internalsOf (processor).resyncArmed() = true;

    processor.rescanDevices();
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "VM2");
    EXPECT_FALSE (QrvTest::internalsOf (processor).resyncArmed());
    EXPECT_TRUE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "");
    EXPECT_FALSE ((bool) state[QRV::CONNECTION]);
}

// A found unit whose serial differs from the saved one, with no editor open to ask, is released
// without a question: the address is cleared, SERIAL keeps "MINE", searching stops and no question
// window exists.
TEST (Supervision, AnotherUnitWithoutAnEditorIsReleasedAndNotAsked)
{
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    QrvTest::internalsOf (processor).savedSerial() = "MINE";
    state.setProperty (QRV::DEVICE_IP, "10.0.0.9", nullptr);

    processor.confirmReconnect ("10.0.0.10", "OTHER", 50001, "MINE");
    EXPECT_EQ (state[QRV::DEVICE_IP].toString(), "");
    EXPECT_EQ (state[QRV::SERIAL].toString(), "MINE");
    EXPECT_FALSE ((bool) state[QRV::DEVICE_FINDER_SEARCHING]);
    EXPECT_FALSE (QrvTest::internalsOf (processor).discardQuestionOpen());
    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), nullptr);
}

TEST (StateBlob, RoundTripRestoresValuesAndRemembersTheUnit)
{
    PluginProcessor source;
    // 0.5 of 0..255 is 127.5. Turning Dual Mono ("22") on copies channel one to channel two, so
    // Attack2 ("15") follows Attack ("0") to 127.5 on the message thread; the wait makes sure that
    // copy has landed before 15 is set apart.
    source.getValueTreeState().getParameter ("0")->setValueNotifyingHost (0.5f);
    source.getValueTreeState().getParameter ("22")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return plainValue (source, "15") == 127.5f; }, 2000)); // the Dual Mono copy ran
    // 0.1 of 0..255 is 25.5, the value the restore must bring back for 15.
    source.getValueTreeState().getParameter ("15")->setValueNotifyingHost (0.1f);
    source.getValueTreeState().state.setProperty (QRV::BALANCE, 1.5, nullptr);
    source.getValueTreeState().state.setProperty (QRV::SERIAL, "VM7", nullptr);
    source.getValueTreeState().state.setProperty (QRV::DEVICE_IP, "10.0.0.5", nullptr);
    QrvTest::pumpMessages (20);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    // The blob is an 8-byte header, a 4-byte marker and a length, followed by the XML text and a
    // closing zero, so a blob of 9 bytes or fewer carries no text.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String ((const char*) blob.getData(), 4), "VC2!");
    EXPECT_EQ (static_cast<const char*> (blob.getData())[blob.getSize() - 1], 0);

    PluginProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    QrvTest::pumpMessages (30);

    EXPECT_FLOAT_EQ (plainValue (target, "0"), 127.5f);
    EXPECT_FLOAT_EQ (plainValue (target, "15"), 25.5f); // restored, not overwritten by the Dual Mono copy
    EXPECT_TRUE (QrvTest::internalsOf (target).dualMono().load());
    EXPECT_TRUE ((bool) target.getValueTreeState().state[QRV::DUAL_MONO]);
    EXPECT_DOUBLE_EQ ((double) target.getValueTreeState().state[QRV::BALANCE], 1.5);
    EXPECT_EQ (QrvTest::internalsOf (target).savedSerial(), "VM7");
    EXPECT_EQ (QrvTest::internalsOf (target).savedDeviceIp(), "10.0.0.5");
    EXPECT_TRUE (QrvTest::internalsOf (target).resyncArmed());
    EXPECT_TRUE (QrvTest::internalsOf (target).pendingResync());
    EXPECT_TRUE (QrvTest::internalsOf (target).initialised().load());
    // The restore names the unit; it does not bind it.
    EXPECT_EQ (target.getValueTreeState().state[QRV::DEVICE_IP].toString(), "");
}

// A host that restores on a thread of its own reads the values back as soon
// as the call returns; what it changed just before must not come back later.
TEST (StateBlob, RestoreOnAHostThreadIsInPlaceWhenItReturns)
{
    PluginProcessor processor;
    processor.getValueTreeState().getParameter ("0")->setValueNotifyingHost (0.4f);
    processor.getValueTreeState().getParameter ("15")->setValueNotifyingHost (0.2f);
    QrvTest::pumpMessages (20);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // This thread acts as a host thread: it changes "0" and turns Dual Mono on, then restores the
    // blob saved before, and reads the values back at once.
    std::thread host ([&] {
        processor.getValueTreeState().getParameter ("0")->setValueNotifyingHost (0.9f);
        processor.getValueTreeState().getParameter ("22")->setValueNotifyingHost (1.0f);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Both values must already hold the restored state when setStateInformation returns on
        // this thread.
        EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("0")->getValue(), 0.4f);
        EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("22")->getValue(), 0.0f);
    });
    host.join();

    // After the message loop has run, nothing queued by the changes made before the restore may
    // win: 0 and 15 keep the saved values, and Dual Mono stays off.
    QrvTest::pumpMessages (50);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("0")->getValue(), 0.4f);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("15")->getValue(), 0.2f);
    EXPECT_FALSE (QrvTest::internalsOf (processor).dualMono().load());
    EXPECT_FALSE ((bool) processor.getValueTreeState().state[QRV::DUAL_MONO]);
    EXPECT_TRUE (QrvTest::internalsOf (processor).initialised().load());
    // No restore may still be counted as pending once messages have run.
    EXPECT_EQ (QrvTest::internalsOf (processor).restoresPending().load(), 0);
}

// Dual Mono switched on and a restore right after, before the message loop
// runs: the copy the switch asked for must not land on the restored values.
TEST (StateBlob, RestoreAfterDualMonoOnKeepsChannelTwo)
{
    PluginProcessor processor;
    processor.getValueTreeState().getParameter ("0")->setValueNotifyingHost (0.8f);
    processor.getValueTreeState().getParameter ("15")->setValueNotifyingHost (0.1f);
    processor.getValueTreeState().getParameter ("22")->setValueNotifyingHost (1.0f);
    // Waits for the Dual Mono copy: normalised 15 follows 0 to 0.8.
    ASSERT_TRUE (QrvTest::pumpUntil ([&] { return std::abs (processor.getValueTreeState().getParameter ("15")->getValue() - 0.8f) < 1.0e-4f; }, 2000));
    processor.getValueTreeState().getParameter ("15")->setValueNotifyingHost (0.1f); // apart again, Dual Mono on
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // Switching Dual Mono off and on posts a delayed copy, and the restore runs before the message
    // loop, so the copy is still waiting; pumping for copyDelayMs plus 100 ms lets it fire, and 15
    // must keep the restored 0.1.
    processor.getValueTreeState().getParameter ("22")->setValueNotifyingHost (0.0f);
    processor.getValueTreeState().getParameter ("22")->setValueNotifyingHost (1.0f); // the copy is posted
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    QrvTest::pumpMessages (QRV::ParameterExchange::copyDelayMs + 100);
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getParameter ("15")->getValue(), 0.1f);
    EXPECT_TRUE (QrvTest::internalsOf (processor).dualMono().load());
}

TEST (StateBlob, RestoreRules)
{
    PluginProcessor processor;
    processor.getValueTreeState().state.setProperty (QRV::BRIGHTNESS_SCREEN_LED, 3, nullptr); // a legacy live property
    const auto blob = blobOf (R"(<VELMOR DEVICE_IP="10.0.0.300" BALANCE="nan">
                                  <PARAM id="0" value="300"/><PARAM id="1" value="12.344"/>
                                  <PARAM id="4" value="9"/><PARAM value="9"/><param id="2" value="inf"/></VELMOR>)");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // 300 is clamped to the top of 0..255.
    EXPECT_FLOAT_EQ (plainValue (processor, "0"), 255.0f);
    // 12.344 snaps to the 0.01 step of parameter 1.
    EXPECT_NEAR (plainValue (processor, "1"), 12.34f, 1.0e-4f);
    // The lowercase <param> is not a PARAM child, so "2" keeps 0 and its "inf" is never read;
    // PARAM id 4, which names no parameter, and a PARAM without an id leave no trace in the values
    // checked.
    EXPECT_FLOAT_EQ (plainValue (processor, "2"), 0.0f);
    // Display Brightness ("7") takes the 3 from the live BRIGHTNESS_SCREEN_LED property, which the
    // restore then removes.
    EXPECT_FLOAT_EQ (plainValue (processor, "7"), 3.0f);
    EXPECT_FALSE (processor.getValueTreeState().state.hasProperty (QRV::BRIGHTNESS_SCREEN_LED));
    EXPECT_EQ (QrvTest::internalsOf (processor).savedDeviceIp(), "");
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "");
    EXPECT_FALSE (QrvTest::internalsOf (processor).resyncArmed());
    // BALANCE="nan" is not taken, so the balance reads 0.
    EXPECT_DOUBLE_EQ ((double) processor.getValueTreeState().state[QRV::BALANCE], 0.0);
}

// Each bad blob must leave a new processor as built: "0" at its default rather than the 99 in the
// good blob, not initialised, and no serial.
TEST (StateBlob, MalformedBlobsChangeNothing)
{
    const auto good = blobOf (R"(<VELMOR SERIAL="S"><PARAM id="0" value="99"/></VELMOR>)");
    auto shortLength = good;
    // Zeroes the two low bytes of the little-endian length, which for a text this short makes the
    // length 0.
    static_cast<char*> (shortLength.getData())[4] = 0;
    static_cast<char*> (shortLength.getData())[5] = 0;
    auto wrongMagic = good;
    // Breaks the marker, so the header no longer matches.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    const juce::MemoryBlock cases[] {
        // In order: no bytes, a header with no text, a zeroed length, a wrong marker, a
        // well-formed blob with the wrong root tag, and a valid header followed by text that does
        // not parse.
        juce::MemoryBlock(),
        juce::MemoryBlock (good.getData(), 8),
        shortLength,
        wrongMagic,
        blobOf ("<OTHER><PARAM id=\"0\" value=\"99\"/></OTHER>"),
        juce::MemoryBlock ("VC2!\x10\0\0\0<VELMOR <<bad", 20),
    };
    for (const auto& blob : cases)
    {
        PluginProcessor processor;
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (plainValue (processor, "0"), 0.0f);
        EXPECT_FALSE (QrvTest::internalsOf (processor).initialised().load());
        EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "");
    }
}

TEST (StateBlob, DeviceSettingsFileOnlyWhenUnitsAreKnown)
{
    // createTempFile only names a path in the temporary folder, so the folders under it come from
    // the save itself.
    const auto folder = juce::File::createTempFile ("settings");
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::APPDATA_PATH, folder.getChildFile ("Quorvane/Velmora").getFullPathName(), nullptr);
    const auto file = folder.getChildFile ("Quorvane/Velmora/device_settings.xml");

    juce::MemoryBlock blob;
    // With an empty device list, no settings file is written.
    processor.getStateInformation (blob);
    EXPECT_FALSE (file.exists());

    auto list = state.getChildWithName (QRV::DEVICE_IP_LIST);
    list.appendChild (listEntry ("10.0.0.1", "S1"), nullptr);
    list.appendChild (listEntry ("10.0.0.2", "S2"), nullptr);
    state.setProperty (QRV::DEVICE_IP, "10.0.0.2", nullptr);
    state.setProperty (QRV::SERIAL, "S2", nullptr);
    // With two known units, this save writes the file as well as the blob.
    processor.getStateInformation (blob);

    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // The exact declaration text is pinned, CR LF included.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QRVState");
    EXPECT_EQ (xml->getAttributeName (0), "DEVICE_IP");
    EXPECT_EQ (xml->getStringAttribute ("DEVICE_IP"), "10.0.0.2");
    EXPECT_EQ (xml->getStringAttribute ("SERIAL"), "S2");
    ASSERT_NE (xml->getChildByName ("DEVICE_IP_LIST"), nullptr);
    EXPECT_EQ (xml->getChildByName ("DEVICE_IP_LIST")->getNumChildElements(), 2);
    folder.deleteRecursively();
}

// A host's blob is outside input: bytes that are no UTF-8 (an overlong form,
// a cut-off sequence) in its text are read as U+FFFD, and what is valid
// around them is restored.
TEST (StateBlob, InvalidUtf8InTheTextIsReadAsReplacementCharacters)
{
    // The expected SERIAL has one U+FFFD per invalid byte: two after A and two after the valid B.
    const std::string text = "<VELMOR SERIAL=\"A\xC1\xA4" "B\xE2\x82\"><PARAM id=\"0\" value=\"77\"/></VELMOR>";
    juce::MemoryBlock blob;
    // Writes by hand the layout that copyXmlToBinary produces (marker, a length that counts the
    // closing zero, the text, a zero), so the invalid bytes reach the reader as they are.
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();

    // The blob is parsed on its own first; the full restore below must then still take the valid
    // PARAM.
    const auto xml = QRV::SessionState::xmlFromBlob (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("SERIAL"), juce::String::fromUTF8 ("A\xEF\xBF\xBD\xEF\xBF\xBD" "B\xEF\xBF\xBD\xEF\xBF\xBD"));

    PluginProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (plainValue (processor, "0"), 77.0f);
}

// A value that is no finite number never reaches a parameter, the host or
// the unit: the restore leaves it out as if the blob had not carried it, and
// takes the rest. Finite values out of range are brought into it.
TEST (StateBlob, ValuesThatAreNoNumbersAreLeftOut)
{
    // Records each parameter id that reports a change, once, so the test sees which parameters the
    // restore touched.
    struct Changes : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String& id, float) override { ids.addIfNotAlreadyThere (id); }
        juce::StringArray ids;
    };

    PluginProcessor processor;
    auto& parameters = processor.getValueTreeState();
    // 77 and 33 are passed through convertTo0to1, so they are plain values on 0..255.
    parameters.getParameter ("0")->setValueNotifyingHost (parameters.getParameter ("0")->convertTo0to1 (77.0f));
    parameters.getParameter ("2")->setValueNotifyingHost (parameters.getParameter ("2")->convertTo0to1 (33.0f));
    parameters.state.setProperty (QRV::BALANCE, 0.5, nullptr);
    const auto before = [&] (const char* id) { return plainValue (processor, id); };
    // The plain values the restore must leave alone, in the same order as keptIds below.
    const float kept[] { before ("0"), before ("2"), before ("3"), before ("8"), before ("11"), before ("10"), before ("22") };

    Changes changes;
    for (const auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            parameters.addParameterListener (ranged->getParameterID(), &changes);

    // 1e30 is finite but above 255, so it is clamped; 1e999 overflows a float to infinity and
    // counts as no number; "22" has no value attribute and counts as an empty one; id 4 names no
    // parameter and is not reported.
    const auto xml = juce::parseXML (R"(<VELMOR BALANCE="nan">
        <PARAM id="0" value="nan"/><PARAM id="1" value="40"/><PARAM id="2" value="banana"/>
        <PARAM id="3" value=""/><PARAM id="8" value="inf"/><PARAM id="11" value="-inf"/>
        <PARAM id="12" value="1e30"/><PARAM id="10" value="1e999"/><PARAM id="22"/>
        <PARAM id="4" value="9"/></VELMOR>)");
    ASSERT_NE (xml, nullptr);
    // unreadableValues reports each rejected value as id="text" in document order, with the root's
    // BALANCE first.
    EXPECT_EQ (QRV::SessionState::unreadableValues (*xml),
               juce::StringArray ({ "BALANCE=\"nan\"", "0=\"nan\"", "2=\"banana\"", "3=\"\"", "8=\"inf\"",
                                    "11=\"-inf\"", "10=\"1e999\"", "22=\"\"" }));

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    QrvTest::pumpMessages (30);

    // The listener is removed here because changes is destroyed before the processor, which would
    // otherwise still hold a pointer to it.
    for (const auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), &changes);

    EXPECT_FLOAT_EQ (plainValue (processor, "1"), 40.0f);
    // 1e30 lands on the top of 0..255.
    EXPECT_FLOAT_EQ (plainValue (processor, "12"), 255.0f);
    const char* keptIds[] { "0", "2", "3", "8", "11", "10", "22" };
    for (size_t i = 0; i < std::size (keptIds); ++i)
        EXPECT_FLOAT_EQ (plainValue (processor, keptIds[i]), kept[i]) << keptIds[i];
    EXPECT_DOUBLE_EQ ((double) parameters.state[QRV::BALANCE], 0.5);
    EXPECT_TRUE (QrvTest::internalsOf (processor).initialised().load());
    // The host and the unit hear only of what changed.
    changes.ids.sort (false);
    EXPECT_EQ (changes.ids, juce::StringArray ({ "1", "12" }));
}

// The device settings file is written whole or not at all: a save that
// can't be written whole (a full disk, a quota) leaves the last good file.
TEST (StateBlob, DeviceSettingsFileCutShortKeepsTheLastGoodOne)
{
    const auto folder = juce::File::createTempFile ("settings");
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    // Here APPDATA_PATH is the temporary folder itself, so the file lands directly in it.
    state.setProperty (QRV::APPDATA_PATH, folder.getFullPathName(), nullptr);
    const auto file = folder.getChildFile ("device_settings.xml");
    auto list = state.getChildWithName (QRV::DEVICE_IP_LIST);
    list.appendChild (listEntry ("10.0.0.1", "S1"), nullptr);
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto good = file.loadFileAsString();
    ASSERT_TRUE (good.contains ("S1"));

    // 38 more entries make the next file larger than the limit below allows, so this write cannot
    // be completed.
    for (int i = 2; i < 40; ++i)
        list.appendChild (listEntry ("10.0.0." + juce::String (i), "SERIAL" + juce::String (i)), nullptr);
    {
        // The limit is the good file's size plus 100 bytes: room for the old content, but not for
        // the grown list.
        const QrvTest::ScopedFileSizeLimit limit ((juce::int64) good.getNumBytesAsUTF8() + 100);
        if (! limit.isActive())
        {
            folder.deleteRecursively();
            // GTEST_SKIP returns from the test, so the folder is removed first.
            GTEST_SKIP() << "no file size limit on this system to make a write fail";
        }
        processor.getStateInformation (blob);
    }
    // The file still holds the last good content, and no partial or temporary file is left beside
    // it.
    EXPECT_EQ (file.loadFileAsString(), good);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // With the limit lifted, the same state saves in full, so the earlier failure came from the
    // limit alone.
    processor.getStateInformation (blob);
    EXPECT_TRUE (file.loadFileAsString().contains ("SERIAL39"));
    folder.deleteRecursively();
}

TEST (StateBlob, DeviceSettingsFileOnAFullDiskKeepsTheLastGoodOne)
{
    const auto folder = juce::File::createTempFile ("settings");
    PluginProcessor processor;
    auto& state = processor.getValueTreeState().state;
    state.setProperty (QRV::APPDATA_PATH, folder.getFullPathName(), nullptr);
    // The body runs against a small file system under folder; the empty result checked below means
    // no such file system could be made.
    const auto held = QrvTest::runOnSmallDisk (folder, [&] (const juce::File& disk) {
        const auto file = disk.getChildFile ("device_settings.xml");
        auto list = state.getChildWithName (QRV::DEVICE_IP_LIST);
        list.appendChild (listEntry ("10.0.0.1", "S1"), nullptr);
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto good = file.loadFileAsString();
        // fillUp leaves no room, so the second save cannot write the grown list.
        QrvTest::fillUp (disk);
        for (int i = 2; i < 40; ++i)
            list.appendChild (listEntry ("10.0.0." + juce::String (i), "SERIAL" + juce::String (i)), nullptr);
        processor.getStateInformation (blob);
        // The host blob still comes out whole, the file keeps its last good content, and only the
        // file and the filler remain on the disk.
        return good.contains ("S1") && file.loadFileAsString() == good && blob.getSize() > 9
               && disk.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 2; // and the filler
    });
    folder.deleteRecursively();
    if (! held.has_value())
        GTEST_SKIP() << "no small file system to fill here (needs root and mount namespaces; Windows has none)";
    EXPECT_TRUE (*held);
}
