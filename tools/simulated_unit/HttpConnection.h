#pragma once

#include "FaultSettings.h"
#include "RequestRecord.h"
#include "SocketHandle.h"
#include "StopFlag.h"
#include "UnitPages.h"
#include "UnitState.h"

#include <netinet/in.h>
#include <string>

namespace SimUnit
{

/** Serves one accepted connection: reads the request head, records its bytes, answers (late,
    byte by byte or not at all as the faults say) and closes gracefully so that the peer never
    sees a reset in place of the answer. */
class HttpConnection
{
public:
    struct Services
    {
        UnitPages& pages;
        UnitState& state;
        const FaultSettings& faults;
        RequestRecord& record;
        const StopFlag& stop;
    };

    HttpConnection (SocketHandle socket, const sockaddr_in& peer, Services services);

    void run();

private:
    bool readRequest (std::string& request);
    void holdUntilPeerCloses();
    void sendAnswer (const std::string& answer);
    bool sendAll (const char* data, std::size_t size);
    void closeGracefully();

    SocketHandle socket;
    sockaddr_in peer;
    Services services;
};

} // namespace SimUnit
