/*
 * Declares the control-command interpreter for the simulated unit. The interpreter holds
 * references to the unit's services and a map from command word to private handler. Each handler
 * takes the text after the command word and returns the complete reply. execute is the only public
 * entry, and every reply ends with a single ok or error line.
 */
#pragma once

#include "DataStreamer.h"
#include "FaultSettings.h"
#include "HttpServer.h"
#include "KnobTurner.h"
#include "RequestRecord.h"
#include "SendGuard.h"
#include "UnitState.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace SimUnit
{

/** Interprets one control line and gives the reply: zero or more data lines, then one final
    line beginning "ok" or "error". The command words are listed in UnitOptions::usage(). */
class ControlCommands
{
public:
    // The services the commands act on, bundled so the constructor takes one argument.
    struct Services
    {
        // Every member here is a reference, not an owned object, so each service must outlive the
        // ControlCommands that holds it.
        UnitState& state;
        FaultSettings& faults;
        RequestRecord& record;
        SendGuard& guard;
        HttpServer& http;
        DataStreamer& streamer;
        KnobTurner& turner;
        // Called on each status command, so its text reflects the ports as they are at that
        // moment.
        std::function<std::string()> describePorts; // "http=P discovery=P control=P"
        // Called by the quit command; the reply is built only after it returns.
        std::function<void()> quit;
    };

    // Takes the Services by value and moves it in. The references inside still point at the
    // caller's objects.
    explicit ControlCommands (Services services);

    /** The reply, each line ending in "\n". */
    std::string execute (const std::string& line);

private:
    using Handler = std::string (ControlCommands::*) (const std::string& rest);

    std::string ping (const std::string&);
    std::string status (const std::string&);
    std::string knobs (const std::string&);
    std::string set (const std::string&);
    std::string turn (const std::string&);
    std::string overrideControl (const std::string&);
    std::string balance (const std::string&);
    std::string serial (const std::string&);
    std::string dataPort (const std::string&);
    std::string controller (const std::string&);
    std::string rate (const std::string&);
    std::string meters (const std::string&);
    std::string stream (const std::string&);
    std::string silent (const std::string&);
    std::string refuse (const std::string&);
    std::string delay (const std::string&);
    std::string trickle (const std::string&);
    std::string malformed (const std::string&);
    std::string answer (const std::string&);
    std::string datagram (const std::string&);
    std::string send (const std::string&);
    std::string discoveryReply (const std::string&);
    std::string discoveryCopies (const std::string&);
    std::string discoveryDelay (const std::string&);
    std::string dump (const std::string&);
    std::string clear (const std::string&);
    std::string quit (const std::string&);

    Services services;
    // Filled once in the constructor and read by execute. Lookup is by exact, case-sensitive
    // command word.
    std::map<std::string, Handler> handlers;
};

} // namespace SimUnit
