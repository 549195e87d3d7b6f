/*
 * Collects parameter changes from any thread under one lock and turns them into GET paths that a
 * single-thread pool sends through HttpExchange. The message-thread timer takes at most one path
 * per tick and only while no request is under way. The shared in-flight flag is set by the timer
 * and cleared by the send job. A pending balance is sent alone, ahead of the knob values. The
 * destructor stops the timer, raises the stop signal and waits briefly for the pool.
 */
#include "link/KnobBatchProcessor.h"

#include "base/UnitParameters.h"
#include "platform/StopSignal.h"
#include "link/HttpExchange.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
// Two decimal digits at most, so "7" and "22" pass and "123" is dropped before it can reach a
// path.
constexpr int maxParameterIdLength = 2;

// The unit's parameter numbers, in decimal: anything else would change the
// shape of the path.
bool isParameterId (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= maxParameterIdLength && text.containsOnly ("0123456789");
}

std::ostringstream classicStream()
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a "." whatever the process locale is, so the unit
    // always gets the same text.
    stream.imbue (std::locale::classic());
    return stream;
}

// Rounding can leave a negative zero, which streams as "-0".
float withoutNegativeZero (float value)
{
    // -0.0f compares equal to 0.0f, so both come out as +0.0f.
    return value == 0.0f ? 0.0f : value;
}
} // namespace

KnobBatchProcessor::KnobBatchProcessor()
    : stopSignal (QRV::Platform::StopSignal::create())
{
    startTimer (tickPeriodMs);
}

KnobBatchProcessor::~KnobBatchProcessor()
{
    // The timer is stopped first so no new job is queued; the stop signal then cuts short a
    // running exchange, and the pool is waited on for up to stopWaitMs.
    stopTimer();
    stopSignal->requestStop();
    sendPool.removeAllJobs (true, stopWaitMs);
}

//==============================================================================
void KnobBatchProcessor::queueKnobValue (const juce::String& parameterId, float deviceValue,
                                         const juce::String& newDeviceIp, int newHttpPort)
{
    if (! std::isfinite (deviceValue) || ! isParameterId (parameterId))
        return;

    const auto text = formatKnobValue (deviceValue);

    const juce::ScopedLock sl (lock);
    // Setting an existing key replaces it, so only the latest value per parameter is sent; the
    // address from the latest call applies to everything pending.
    pendingValues.set (parameterId, text);
    deviceIp = newDeviceIp;
    httpPort = newHttpPort;
}

void KnobBatchProcessor::queueBalance (float newBalance, const juce::String& newDeviceIp, int newHttpPort)
{
    const juce::ScopedLock sl (lock);
    balance = newBalance;
    balancePending = true;
    deviceIp = newDeviceIp;
    httpPort = newHttpPort;
}

bool KnobBatchProcessor::hasPendingValues() const
{
    const juce::ScopedLock sl (lock);
    return pendingValues.size() > 0 || balancePending;
}

//==============================================================================
void KnobBatchProcessor::timerCallback()
{
    // Values keep collecting while a request runs and all go out together in the next request.
    if (requestInFlight->load())
        return;

    juce::String address;
    int port = 0;
    const auto path = takeNextPath (address, port);

    // An empty address drops what was taken: there is no unit to send it to.
    if (path.isEmpty() || address.isEmpty())
        return;

    // The flag is set before the job is added so the next tick cannot start a second request.
    requestInFlight->store (true);
    // The job captures copies of the shared pointers, never `this`, so it can finish after the
    // processor is gone.
    sendPool.addJob ([address, port, path, inFlight = requestInFlight, stop = stopSignal] {
        sendHttpGet (address, port, path, *stop);
        inFlight->store (false);
    });
}

juce::String KnobBatchProcessor::takeNextPath (juce::String& address, int& port)
{
    const juce::ScopedLock sl (lock);
    if (pendingValues.size() == 0 && ! balancePending)
        return {};

    address = deviceIp;
    port = httpPort;

    // The knob values wait for the tick after the balance request.
    if (balancePending)
    {
        // With both pending, one tick sends "/balance?1.5" and the next sends the knobs.
        balancePending = false;
        return buildBalancePath (balance);
    }

    juce::String path ("/knob?");
    auto first = true;
    // Order follows the hash map, not arrival: {"3": "0.5", "12": "1"} can give "/knob?3/0.5/12/1"
    // or "/knob?12/1/3/0.5".
    for (juce::HashMap<juce::String, juce::String>::Iterator entry (pendingValues); entry.next();)
    {
        if (! first)
            path << "/";

        path << entry.getKey() << "/" << entry.getValue();
        first = false;
    }

    pendingValues.clear();
    return path;
}

void KnobBatchProcessor::sendHttpGet (const juce::String& address, int port, const juce::String& path,
                                      const QRV::Platform::StopSignal& stop)
{
    // The reply is not examined; waiting for it keeps one request per unit
    // under way, and the limits keep a silent or trickling unit from holding
    // the slot for long.
    std::string discarded;
    QRV::HttpExchange::get (address, port, path, { connectTimeoutMs, { replyIdleMs, replyOverallMs, maxReplyBytes } },
                            discarded, &stop);
}

//==============================================================================
juce::String KnobBatchProcessor::buildBalancePath (float value)
{
    const auto rounded = QRV::UnitParameters::snapBalance (value);

    auto stream = classicStream();
    stream.setf (std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision (1);
    stream << rounded;

    auto text = stream.str();
    // Fixed one-decimal output turns 2.0 into "2.0", trimmed to "2"; 1.5 stays "1.5".
    if (text.size() >= 2 && text.compare (text.size() - 2, 2, ".0") == 0)
        text.resize (text.size() - 2);

    return "/balance?" + juce::String (text);
}

juce::String KnobBatchProcessor::formatKnobValue (float value)
{
    auto stream = classicStream();
    // The default precision gives six significant digits: 0.123456789 streams as "0.123457", 2.0
    // as "2".
    stream << withoutNegativeZero (value);
    return juce::String (stream.str());
}
