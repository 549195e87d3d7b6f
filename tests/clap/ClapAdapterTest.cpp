// The adapter linked into the test program and driven through its own
// clap_entry, with a look behind it at the processor and JUCE's message
// thread: what a host can't see from outside.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ClapInstance.h"
#include "ClapModule.h"
#include "ClapParameterBridge.h"
#include "ClapPlugin.h"
#include "ParentWindow.h"
#include "TestHost.h"
#include "processor/PluginProcessor.h"
#include "../support/PluginProcessorTestAccess.h"
#include "../support/Polling.h"

// The entry point is linked into this test program itself, so the fixture below builds its module
// from this object instead of loading a file, and the tests can reach the adapter and processor
// behind it.
extern "C" const clap_plugin_entry clap_entry;

using namespace QrvClapTest;

namespace
{
// The longest any polling wait lasts before the condition counts as never met: ten seconds.
constexpr int patienceMs = 10000;

// Waits without running the host's loop: only JUCE's own thread can help.
bool waitWithoutHost (const std::function<bool()>& condition)
{
    // Hands the condition and the ten-second limit to QrvTest::waitUntil; the tests use it where
    // only a thread other than the test's own can make the condition true.
    return QrvTest::waitUntil (condition, patienceMs);
}

bool isMessageThread()
{
    // True only when the calling thread, the test's own, is the one JUCE treats as its message
    // thread at this moment; the tests use it to see where JUCE has put that role.
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}
} // namespace

// Each test gets a fresh module, a TestHost and one instance made through the CLAP interface, and
// then reaches behind that interface to the adapter and the PluginProcessor it wraps.
class ClapAdapter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        instance = std::make_unique<ClapInstance> (module, host);
        ASSERT_TRUE (instance->isReady());
        // Turns the plain clap_plugin the host holds back into the adapter object, so its
        // processor can be reached.
        adapter = QRV::Clap::ClapPlugin::from (instance->plugin);
        // The cast gives nullptr when the adapter wraps a processor of another type; the assertion
        // stops the test before anything uses it.
        processor = dynamic_cast<QRV::PluginProcessor*> (adapter->getProcessor());
        ASSERT_NE (processor, nullptr);
    }

    // The instance goes first, while the host and module it was made with are still alive.
    void TearDown() override { instance.reset(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        // These ids are the processor's own, such as "0" or "14", not the numeric ids the host
        // sees.
        return *processor->getValueTreeState().getParameter (id);
    }

    // What the editor's attachments do: a gesture around one change, on the
    // message thread.
    void editAsTheEditorDoes (juce::RangedAudioParameter& target, float plainValue)
    {
        // Holding the message manager lock lets the calls run as the message thread's own,
        // whichever thread JUCE has given that role.
        const juce::MessageManagerLock lock;
        target.beginChangeGesture();
        // The plain value is mapped into the 0 to 1 range that setValueNotifyingHost takes; for
        // example 200.5 on Attack's 0 to 255 range gives about 0.786.
        target.setValueNotifyingHost (target.convertTo0to1 (plainValue));
        target.endChangeGesture();
    }

    bool appliedBypass()
    {
        // The applied bypass is read under the same lock as the message thread, which is where it
        // gets applied.
        const juce::MessageManagerLock lock;
        return QrvTest::internalsOf (*processor).lastAppliedBypass();
    }

    // Built from the linked entry above, so no dynamic library is opened.
    ClapModule module { clap_entry };
    TestHost host;
    std::unique_ptr<ClapInstance> instance;
    // Neither pointer owns anything; both point into the instance and hold only while it lives.
    QRV::Clap::ClapPlugin* adapter = nullptr;
    QRV::PluginProcessor* processor = nullptr;
};

TEST_F (ClapAdapter, HostBypassReachesTheProcessor)
{
    ASSERT_TRUE (instance->activate());
    // idOf looks up the host-side id by the parameter's name.
    const auto bypassId = instance->idOf ("Host Bypass");

    // On, off and on again, so each direction and a repeat are checked.
    for (const bool bypassed : { true, false, true })
    {
        InputEvents events;
        events.value (bypassId, bypassed ? 1.0 : 0.0);
        OutputEvents received;
        instance->processSilence (events, received);

        // The audio thread's flag changes within the same process call that carried the event.
        EXPECT_EQ (QrvTest::internalsOf (*processor).hostBypassed().load(), bypassed);
        // The bypass is applied later, off the audio thread, so the host's loop is pumped until it
        // has caught up.
        EXPECT_TRUE (host.pumpUntil ([&] { return appliedBypass() == bypassed; }, patienceMs));
    }

    // The unit's own Bypass switch is another parameter and stays as it was.
    EXPECT_EQ (parameter ("14").getValue(), 0.0f);
}

// One parameter to edit and the plain value it gets; the name also names the test.
struct EditCase
{
    const char* name;
    const char* parameterId;
    float plainValue;
};

// gtest prints the case by its name instead of dumping its bytes.
void PrintTo (const EditCase& c, std::ostream* os) { *os << c.name; }

class ClapAdapterEdits : public ClapAdapter, public ::testing::WithParamInterface<EditCase>
{
protected:
    // Exactly a begin, a value and an end, all three for the one parameter, with the value in
    // plain units.
    void expectOneGesture (const OutputEvents& events, clap_id id, double plainValue)
    {
        // Asserted, so the indexed checks below run only when there are three events to index.
        ASSERT_EQ (events.received.size(), 3u);
        EXPECT_EQ (events.received[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ (events.received[1].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ (events.received[2].type, CLAP_EVENT_PARAM_GESTURE_END);
        for (const auto& event : events.received)
            EXPECT_EQ (event.id, id);
        EXPECT_NEAR (events.received[1].value, plainValue, 1.0e-3);
    }
};

TEST_P (ClapAdapterEdits, ReachTheHostAsGestureWhileProcessing)
{
    ASSERT_TRUE (instance->activate());
    auto& target = parameter (GetParam().parameterId);
    // The name is fetched with up to 100 characters and matched against the names the host was
    // given.
    const auto id = instance->idOf (target.getName (100).toStdString());

    editAsTheEditorDoes (target, GetParam().plainValue);
    // The edit alone makes the adapter ask the host for a flush.
    EXPECT_GT (host.takeFlushRequests(), 0);

    OutputEvents received;
    // While active, the queued gesture leaves in the next process call's output events.
    instance->processSilence (InputEvents(), received);
    expectOneGesture (received, id, GetParam().plainValue);
    EXPECT_NEAR (instance->value (id), GetParam().plainValue, 1.0e-3);

    OutputEvents next;
    instance->processSilence (InputEvents(), next);
    // The first block took everything queued, so nothing is sent twice.
    EXPECT_TRUE (next.received.empty());
}

// Without activation there is no process call, so the same gesture has to leave through a flush.
TEST_P (ClapAdapterEdits, ReachTheHostInAFlushWhileInactive)
{
    auto& target = parameter (GetParam().parameterId);
    const auto id = instance->idOf (target.getName (100).toStdString());

    editAsTheEditorDoes (target, GetParam().plainValue);
    EXPECT_GT (host.takeFlushRequests(), 0);

    OutputEvents received;
    instance->flush (InputEvents(), received);
    expectOneGesture (received, id, GetParam().plainValue);
}

// A continuous value, a switch, a stepped value and one the host may not automate all take the
// same way out.
INSTANTIATE_TEST_SUITE_P (Kinds, ClapAdapterEdits,
                          ::testing::Values (EditCase { "Continuous", "0", 200.5f }, EditCase { "Switch", "5", 1.0f },
                                             EditCase { "Stepped", "6", 13.0f },
                                             EditCase { "NotAutomatable", "vlm_style_green", 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (ClapAdapter, HostChangesReachTheListenersAndAreNotEchoed)
{
    ASSERT_TRUE (instance->activate());

    InputEvents events;
    // Attack set to 100 and Autogain switched on, in one block.
    events.value (instance->idOf ("Attack"), 100.0).value (instance->idOf ("Autogain"), 1.0);
    OutputEvents received;
    instance->processSilence (events, received);

    // The processor's values are read only once the host has answered the plug-in's pending
    // callback request.
    ASSERT_TRUE (host.pumpUntil ([this] { return ! host.isCallbackPending(); }, patienceMs));
    // Read back through the processor's own ids, in plain units.
    EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue ("0")->load(), 100.0f);
    EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue ("5")->load(), 1.0f);

    OutputEvents later;
    instance->processSilence (InputEvents(), later);
    // Neither block sends the host's own changes back, and no flush was asked for.
    EXPECT_TRUE (received.received.empty());
    EXPECT_TRUE (later.received.empty());
    EXPECT_EQ (host.takeFlushRequests(), 0);
}

TEST_F (ClapAdapter, OverflowingEditsEndInEveryCurrentValue)
{
    auto& attack = parameter ("0");
    // 200 more edits than the bridge's queue can hold, so the queue overflows.
    const auto edits = static_cast<int> (QRV::Clap::ClapParameterBridge::editQueueCapacity) + 200;
    {
        const juce::MessageManagerLock lock;
        for (int i = 0; i < edits; ++i)
            attack.setValueNotifyingHost (attack.convertTo0to1 (static_cast<float> (i % 250)));
    }
    // The last edit's value: with i = edits - 1, it is (edits - 1) % 250, as written in the loop
    // above.
    const auto finalValue = static_cast<double> ((edits - 1) % 250);

    OutputEvents received;
    instance->flush (InputEvents(), received);

    const auto infos = instance->parameters();
    // The bound skips the last parameter, the host's bypass; every other one must end on its
    // current value, not only Attack.
    for (size_t i = 0; i + 1 < infos.size(); ++i)
    {
        const auto id = infos[i].id;
        // Searching from the end finds the last value event sent for this id, the one a host would
        // keep.
        const auto last = std::find_if (received.received.rbegin(), received.received.rend(), [id] (const auto& event) {
            return event.id == id && event.type == CLAP_EVENT_PARAM_VALUE;
        });
        ASSERT_NE (last, received.received.rend()) << infos[i].name;
        EXPECT_NEAR (last->value, instance->value (id), 1.0e-3) << infos[i].name;
    }
    // Attack's current value is the last one written, so no late edit was lost to the overflow.
    EXPECT_NEAR (instance->value (infos[0].id), finalValue, 1.0e-3);
}

//==============================================================================
TEST_F (ClapAdapter, ProcessorTimerRunsWithNoEditorAndNoHostLoop)
{
    // With no editor open, the test's thread is not the message thread.
    EXPECT_FALSE (isMessageThread());
    // The processor's timer has run and set its flag while nobody pumped the host's loop.
    EXPECT_TRUE (waitWithoutHost ([this] { return QrvTest::internalsOf (*processor).initialised().load(); }));
}

TEST_F (ClapAdapter, MessageThreadFollowsTheEditor)
{
    // Atomic, as the posted functions may run on JUCE's own thread.
    std::atomic<int> ran { 0 };
    const auto post = [&ran] { juce::MessageManager::callAsync ([&ran] { ++ran; }); };

    // No editor: JUCE's own thread dispatches.
    EXPECT_FALSE (isMessageThread());
    post();
    // The first message runs without the host's help.
    EXPECT_TRUE (waitWithoutHost ([&ran] { return ran.load() == 1; }));

    // Editor open: the host's thread is the message thread, and messages
    // wait for the host's loop.
    ASSERT_TRUE (instance->gui->create (instance->plugin, ParentWindow::api(), false));
    // Creating the editor has made the test's thread the message thread.
    EXPECT_TRUE (isMessageThread());
    post();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    // After 100 ms without pumping, the second message is still waiting.
    EXPECT_EQ (ran.load(), 1);
    EXPECT_TRUE (host.pumpUntil ([&ran] { return ran.load() == 2; }, patienceMs));

    // Closed again: back to JUCE's thread.
    instance->gui->destroy (instance->plugin);
    // Destroying the editor gives the role back, so the third message again runs unaided.
    EXPECT_FALSE (isMessageThread());
    post();
    EXPECT_TRUE (waitWithoutHost ([&ran] { return ran.load() == 3; }));
}
