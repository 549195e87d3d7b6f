#pragma once

#include "FaultSettings.h"
#include "RequestRecord.h"
#include "SendGuard.h"
#include "SocketHandle.h"
#include "StopFlag.h"
#include "UnitState.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <netinet/in.h>

namespace SimUnit
{

/** Answers the discovery datagram "Ciao Mac ist hier" on the discovery port (4029) with
        {"SNR": "<serial>", "NAME": "VELMOR"}
    sent to the asker's address and port. The serial number starts three characters after the
    reply's first colon, and the name stands as a whole word. Every datagram received is
    recorded, answered or not. */
class DiscoveryResponder
{
public:
    struct Services
    {
        UnitState& state;
        const FaultSettings& faults;
        RequestRecord& record;
        SendGuard& guard;
        const StopFlag& stop;
    };

    /** `unitAddress` (0 for any) is the source address of the replies, so that a unit bound to
        its own address answers from it even when the socket is bound to 0.0.0.0. */
    DiscoveryResponder (std::uint32_t bindAddress, int port, std::uint32_t unitAddress, Services services);
    ~DiscoveryResponder();

    bool start (std::string& error);
    void stop();

    int port() const { return boundPort.load(); }

    static std::string replyFor (const std::string& serial, bool malformed);
    static const std::string& discoveryDatagram();

private:
    void run();
    void receiveOne();
    void answer (const sockaddr_in& asker);
    void sendReply (const sockaddr_in& asker, const std::string& reply);

    std::uint32_t bindAddress;
    int requestedPort;
    std::uint32_t unitAddress;
    std::atomic<int> boundPort { 0 };
    Services services;
    SocketHandle socket;
    std::thread thread;
};

} // namespace SimUnit
