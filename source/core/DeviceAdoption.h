#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "platform/StopSignal.h"

#include <atomic>
#include <functional>
#include <memory>

namespace QRV
{
class DeviceLink;
class DeviceSupervision;
class ParameterExchange;
class CoreOwner;
struct RememberedUnit;

// What the instance does with a unit a search found: adopt it when it is the
// remembered one (or none is remembered), or else let go of the current one
// and ask the user, once, whether to discard the settings held. Also the
// connect by address that the adoption and the editor make.
class DeviceAdoption
{
public:
    // Shows a question with its title, text and two buttons (confirm, cancel)
    // and returns its window, or nullptr when none could be shown; `answer`
    // hears the choice at most once. The owner gives it: the window is the
    // interface's, not the adoption's.
    using AskQuestion = std::function<juce::Component* (const juce::String& title, const juce::String& message,
                                                        const juce::String& confirmText, const juce::String& cancelText,
                                                        std::function<void (bool confirmed)> answer)>;

    using ConnectEnded = std::function<void (bool ranToItsEnd)>;

    DeviceAdoption (CoreOwner& owner, juce::AudioProcessorValueTreeState& apvts, DeviceLink& link,
                    DeviceSupervision& supervision, ParameterExchange& exchange, RememberedUnit& remembered,
                    juce::Value& pluginInitValue, AskQuestion askQuestion, const std::atomic<bool>& shuttingDown);
    ~DeviceAdoption();

    void confirmReconnect (const juce::String& address, const juce::String& serial, int port,
                           const juce::String& rememberedSerial);
    void adoptDevice (const juce::String& address, const juce::String& serial, int port);

    // Probes the unit on the worker pool and applies the outcome on the
    // message thread (CoreOwner::connectToDevice says how). One attempt is
    // under way at a time: a newer one drops it.
    int connectToDevice (const juce::String& address, bool resetResync, ConnectEnded ended = {});
    void cancelConnect (int ticket);
    void cancelAnyConnect();

    // The instance goes: a probe under way is told to stop; nothing is called.
    void stopConnecting();

    // The address that the last connect by address accepted; empty when none.
    const juce::String& getConnectedIp() const noexcept { return connectedIp; }

    // True while a found unit is being bound: its DEVICE_IP is no new choice.
    bool isApplyingConnection() const { return applyingConnection.load(); }

    // Closes an open "Discard current settings?" question without an answer.
    void closeQuestion();

    // The question holds while the instance is bound to no unit and still
    // holds the settings it asked about. Once that has changed by any road
    // (a unit bound, a restore's other settings), an open or waiting
    // question goes away as if never asked, and its answer counts for
    // nothing. Message thread.
    void dropQuestionThatNoLongerHolds();

    static void releaseDevice (juce::ValueTree& state, bool keep, const juce::String& serial);
    static void pruneDeviceList (juce::ValueTree& state, const juce::String& address, const juce::String& serial);

private:
    friend class PluginProcessorTestAccess;

    void askToDiscardSettings (const juce::String& address, const juce::String& serial, int port,
                               const juce::String& rememberedSerial);
    void answerDiscardQuestion (bool ok, const juce::String& address, const juce::String& serial, int port,
                                const juce::String& rememberedSerial);
    bool questionHolds (const juce::String& rememberedSerial) const;
    void withdrawQuestion();
    void forgetQuestion();
    void bindFoundUnit (const juce::String& address, const juce::String& serial, int port, int probeResult);
    int probeOffThread (const juce::String& address, std::function<void (int probeResult)> apply, ConnectEnded ended);
    void probeAnswered (int ticket, int probeResult);
    void applyConnect (const juce::String& address, bool resetResync, int probeResult);

    // The probe under way: its own stop signal, what its answer does and who
    // hears its end.
    struct PendingConnect
    {
        int ticket = 0;
        std::shared_ptr<Platform::StopSignal> stop;
        std::function<void (int probeResult)> apply;
        ConnectEnded ended;
    };

    CoreOwner& owner;
    juce::AudioProcessorValueTreeState& apvts;
    DeviceLink& link;
    DeviceSupervision& supervision;
    ParameterExchange& exchange;
    RememberedUnit& remembered;
    juce::Value& pluginInitValue;
    const AskQuestion askQuestion;
    const std::atomic<bool>& shuttingDown;

    juce::String connectedIp;
    std::atomic<bool> applyingConnection { false };
    juce::String declinedSerial;
    bool declined = false;
    bool discardQuestionOpen = false;
    juce::String questionAbout;          // the remembered serial the open question is about
    juce::String declinedBeforeQuestion; // put back when the question is withdrawn
    juce::Component::SafePointer<juce::Component> discardQuestionWindow;
    std::unique_ptr<PendingConnect> pendingConnect;
    int lastConnectTicket = 0;

    JUCE_DECLARE_NON_COPYABLE (DeviceAdoption)
};
} // namespace QRV
