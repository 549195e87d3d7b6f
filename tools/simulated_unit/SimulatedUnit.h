#pragma once

#include "ControlCommands.h"
#include "ControlServer.h"
#include "DataStreamer.h"
#include "DiscoveryResponder.h"
#include "FaultSettings.h"
#include "HttpServer.h"
#include "KnobTurner.h"
#include "RequestRecord.h"
#include "SendGuard.h"
#include "StopFlag.h"
#include "UnitOptions.h"
#include "UnitPages.h"
#include "UnitState.h"

#include <memory>
#include <string>

namespace SimUnit
{

/** The whole simulated unit: owns its state, its servers and their threads. */
class SimulatedUnit
{
public:
    explicit SimulatedUnit (const UnitOptions& options);
    ~SimulatedUnit();

    /** Opens every socket and starts the threads; false with `error` when one fails. */
    bool start (std::string& error);

    /** Stops and joins every thread. Safe to call more than once. */
    void stop();

    /** True once "quit" was received (or stop() called). */
    bool isStopRequested() const { return stopFlag.isRequested(); }
    const StopFlag& stopSignal() const { return stopFlag; }

    /** The line printed on stdout when the unit is ready. */
    std::string readyLine() const;

private:
    std::string describePorts() const;

    UnitOptions options;
    std::uint32_t unitAddress = 0;
    StopFlag stopFlag;
    UnitState state;
    FaultSettings faults;
    RequestRecord record;
    SendGuard guard;
    UnitPages pages;
    HttpServer http;
    DiscoveryResponder discovery;
    DataStreamer streamer;
    KnobTurner turner { state };
    ControlCommands commands;
    std::unique_ptr<ControlServer> control;
};

} // namespace SimUnit
