#pragma once

#include <cstdint>
#include <string>

namespace SimUnit
{

/** The command line of qrv-simulated-unit. */
struct UnitOptions
{
    std::string address = "127.0.0.1";      // HTTP and stream source address
    int httpPort = 80;                      // 0: any free port
    std::string discoveryBind = "0.0.0.0";  // so that broadcasts are heard
    int discoveryPort = 4029;               // 0: any free port
    int controlPort = 0;                    // on 127.0.0.1; 0: any free port; -1: no control channel
    std::string serial = "VM20250001";      // ten characters, like the discovery identifier
    int dataPort = 50001;
    std::string controller;                 // stream target before the first HTTP request
    bool pinController = false;
    int rateHz = 20;
    int maxSeconds = 600;
    std::uint64_t maxDatagrams = 0;         // 0: no limit
    bool streamAtStart = true;
    bool helpWanted = false;

    /** False with `error` set on an unknown option or a bad value. */
    static bool parse (int argc, const char* const* argv, UnitOptions& options, std::string& error);

    static std::string usage();
};

} // namespace SimUnit
