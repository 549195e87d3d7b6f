// "Discard current settings?": asked once, with an editor, and its answers.
// Opens real windows: runs under the test display.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "gui/InfoWindow.h"
#include "gui/WrappedVLMEditor.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"
#include "support/WindowView.h"

using QRV::PluginProcessor;
using QrvTest::buttonNamed;

namespace
{
struct ProcessorWithEditor
{
    ProcessorWithEditor()
    {
        QrvTest::internalsOf (processor).savedSerial() = "MINE";
        editor.reset (processor.createEditorIfNeeded());
    }

    ~ProcessorWithEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    PluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// A unit nobody answers at inside the test namespace.
constexpr const char* otherAddress = "10.203.0.9";
} // namespace

TEST (DiscardQuestion, AskedOnceAndCancelIsRemembered)
{
    ProcessorWithEditor fixture;
    auto& processor = fixture.processor;

    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    ASSERT_NE (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), nullptr);
    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow()->getName(), "Discard current settings?");
    EXPECT_EQ (processor.getValueTreeState().state[QRV::DEVICE_IP].toString(), "");
    EXPECT_EQ (processor.getValueTreeState().state[QRV::SERIAL].toString(), "MINE");

    // A second conflicting result while the question is open asks nothing more.
    auto* first = QrvTest::internalsOf (processor).discardQuestionWindow().getComponent();
    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), first);

    auto* cancel = buttonNamed (first, "abort");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    QrvTest::pumpMessages (50);
    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), nullptr);
    EXPECT_TRUE (QrvTest::internalsOf (processor).declined());
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "MINE");

    // The refused unit doesn't ask again.
    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), nullptr);
    EXPECT_FALSE (QrvTest::internalsOf (processor).discardQuestionOpen());
}

TEST (DiscardQuestion, ConnectAnywayMakesTheOtherUnitTheRememberedOne)
{
    ProcessorWithEditor fixture;
    auto& processor = fixture.processor;
    QrvTest::internalsOf (processor).resyncArmed() = true;
    QrvTest::internalsOf (processor).pendingResync() = true;

    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    auto* connect = buttonNamed (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), "ok");
    ASSERT_NE (connect, nullptr);
    connect->triggerClick();
    QrvTest::pumpMessages (50);

    EXPECT_EQ (QrvTest::internalsOf (processor).discardQuestionWindow().getComponent(), nullptr);
    EXPECT_FALSE (QrvTest::internalsOf (processor).declined());
    EXPECT_EQ (QrvTest::internalsOf (processor).savedSerial(), "OTHER");
    EXPECT_FALSE (QrvTest::internalsOf (processor).resyncArmed());
    EXPECT_FALSE (QrvTest::internalsOf (processor).pendingResync());
    // Nobody answers there: the adoption leaves no half-bound state.
    EXPECT_EQ (processor.getValueTreeState().state[QRV::DEVICE_IP].toString(), "");
    EXPECT_FALSE ((bool) processor.getValueTreeState().state[QRV::CONNECTION]);
}

TEST (DiscardQuestion, AnOpenQuestionGoesWithItsInstance)
{
    juce::Component::SafePointer<InfoWindow> window;
    {
        ProcessorWithEditor fixture;
        fixture.processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
        window = QrvTest::internalsOf (fixture.processor).discardQuestionWindow();
        ASSERT_NE (window.getComponent(), nullptr);
    }
    EXPECT_EQ (window.getComponent(), nullptr);
}

namespace
{
bool questionOnScreen()
{
    return QrvTest::countViewableWindowsTitled ("Discard current settings?") == 1;
}

// Under wine a window is gone only after the display's wait for a window
// manager (2 s with none).
constexpr int turnMs = 10000;
} // namespace

// The question takes its turn among the editor's windows: it waits while
// another is up and opens once that is closed; a notice that comes while it
// is up waits for the answer.
TEST (DiscardQuestion, WaitsItsTurnAmongTheEditorsWindows)
{
    ProcessorWithEditor fixture;
    auto& processor = fixture.processor;
    auto& panel = dynamic_cast<WrappedVLMEditor&> (*fixture.editor).getPanel();

    panel.showInfoWindow ("IP Address", "10.0.0.2", true);
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("IP Address") == 1; }, turnMs));

    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    juce::Component::SafePointer<InfoWindow> question (QrvTest::internalsOf (processor).discardQuestionWindow());
    ASSERT_NE (question.getComponent(), nullptr);
    QrvTest::pumpMessages (2500); // past the editor's start, when notices may open
    EXPECT_FALSE (questionOnScreen());
    EXPECT_FALSE (question->isVisible());

    panel.infoWindow->closeButtonPressed();
    ASSERT_TRUE (QrvTest::pumpUntil (questionOnScreen, turnMs));
    EXPECT_EQ (panel.notices.getOpen(), question.getComponent());

    panel.showInfoWindow ("Connection lost", "Heartbeat timeout.\nReconnecting...");
    QrvTest::pumpMessages (300);
    EXPECT_EQ (QrvTest::countViewableWindowsTitled ("Connection lost"), 0);
    EXPECT_TRUE (questionOnScreen());

    auto* cancel = buttonNamed (question.getComponent(), "abort");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (QrvTest::pumpUntil ([] { return QrvTest::countViewableWindowsTitled ("Connection lost") == 1; }, turnMs));
    EXPECT_EQ (question.getComponent(), nullptr);
    EXPECT_TRUE (QrvTest::internalsOf (processor).declined());
    QrvTest::movePointerTo ({ 5, 5 });
    EXPECT_TRUE (QrvTest::pumpUntil ([] { return ! questionOnScreen(); }, turnMs));
}

// A question still waiting when the editor closes is not lost: it opens on
// its own, as it does with no editor, and its answer still counts.
TEST (DiscardQuestion, StillWaitingWhenTheEditorClosesItOpensOnItsOwn)
{
    ProcessorWithEditor fixture;
    auto& processor = fixture.processor;
    auto& panel = dynamic_cast<WrappedVLMEditor&> (*fixture.editor).getPanel();
    panel.showInfoWindow ("IP Address", "10.0.0.2", true);
    processor.confirmReconnect (otherAddress, "OTHER", 50001, "MINE");
    juce::Component::SafePointer<InfoWindow> question (QrvTest::internalsOf (processor).discardQuestionWindow());
    ASSERT_NE (question.getComponent(), nullptr);
    EXPECT_FALSE (question->isVisible());

    processor.editorBeingDeleted (fixture.editor.get());
    fixture.editor.reset();
    ASSERT_NE (question.getComponent(), nullptr);
    ASSERT_TRUE (QrvTest::pumpUntil (questionOnScreen, turnMs));
    EXPECT_TRUE (QrvTest::internalsOf (processor).discardQuestionOpen());

    auto* cancel = buttonNamed (question.getComponent(), "abort");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    QrvTest::pumpMessages (50);
    EXPECT_EQ (question.getComponent(), nullptr);
    EXPECT_FALSE (QrvTest::internalsOf (processor).discardQuestionOpen());
    EXPECT_TRUE (QrvTest::internalsOf (processor).declined());
}
