// "Discard current settings?": asked once, with an editor, and its answers.
// Opens real windows: runs under the test display.
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/PluginProcessorTestAccess.h"
#include "gui/InfoWindow.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"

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
