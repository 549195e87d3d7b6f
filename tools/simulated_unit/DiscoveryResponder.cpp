/*
 * Answers discovery datagrams on one UDP socket, which a single worker thread polls in 50 ms steps
 * so that a stop request is noticed. Each received datagram is recorded with its sender first.
 * Only an exact match of discoveryDatagram() is answered, and never under Silence::all. The answer
 * may be delayed, replaced by a custom reply or repeated as FaultSettings says. Each copy passes
 * the send guard and goes to the asker's address and port, with unitAddress as the source when it
 * is non-zero.
 */
#include "DiscoveryResponder.h"

#include "Ipv4.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace SimUnit
{
namespace
{
constexpr int pollStepMs = 50;
constexpr std::size_t maxDatagram = 2048;
} // namespace

DiscoveryResponder::DiscoveryResponder (std::uint32_t bind, int port, std::uint32_t unit, Services serviceSet)
    : bindAddress (bind), requestedPort (port), unitAddress (unit), services (serviceSet)
{
}

DiscoveryResponder::~DiscoveryResponder() { stop(); }

const std::string& DiscoveryResponder::discoveryDatagram()
{
    static const std::string text = "Ciao Mac ist hier";
    return text;
}

std::string DiscoveryResponder::replyFor (const std::string& serial, bool malformed)
{
    // The malformed variant changes only the name, so the reply keeps its shape while the name is
    // no longer a whole word.
    return "{\"SNR\": \"" + serial + "\", \"NAME\": \"" + (malformed ? "VELMORA" : "VELMOR") + "\"}";
}

bool DiscoveryResponder::start (std::string& error)
{
    socket.reset (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (! socket.isValid())
    {
        error = std::string ("discovery socket: ") + std::strerror (errno);
        return false;
    }

    // Several simulated units in one namespace can share the port; broadcasts reach them all.
    const int on = 1;
    ::setsockopt (socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    const auto local = Ipv4::makeSocketAddress (bindAddress, requestedPort);
    if (::bind (socket.get(), reinterpret_cast<const sockaddr*> (&local), sizeof (local)) != 0)
    {
        error = "discovery bind to " + Ipv4::format (local) + ": " + std::strerror (errno);
        return false;
    }

    sockaddr_in bound {};
    socklen_t length = sizeof (bound);
    ::getsockname (socket.get(), reinterpret_cast<sockaddr*> (&bound), &length);
    // With port 0 the system picks one; port() reports the port read back here.
    boundPort = Ipv4::portOf (bound);

    thread = std::thread ([this] { run(); });
    return true;
}

void DiscoveryResponder::stop()
{
    if (thread.joinable())
        thread.join();
    socket.reset();
}

void DiscoveryResponder::run()
{
    while (! services.stop.isRequested())
    {
        pollfd entry { socket.get(), POLLIN, 0 };
        if (::poll (&entry, 1, pollStepMs) > 0)
            receiveOne();
    }
}

void DiscoveryResponder::receiveOne()
{
    char buffer[maxDatagram];
    sockaddr_in asker {};
    socklen_t length = sizeof (asker);
    // A datagram longer than 2048 bytes is cut to the buffer by recvfrom.
    const auto got = ::recvfrom (socket.get(), buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&asker), &length);
    if (got < 0)
        return;

    const std::string datagram (buffer, static_cast<std::size_t> (got));
    services.record.add (RequestRecord::Kind::discovery, Ipv4::format (asker), datagram);

    // A truncated or padded datagram does not compare equal, so it is recorded but not answered.
    if (datagram == discoveryDatagram() && services.faults.silence() != FaultSettings::Silence::all)
        answer (asker);
}

void DiscoveryResponder::answer (const sockaddr_in& asker)
{
    const int delayMs = services.faults.discoveryDelayMs();
    // While the delay runs, the worker reads nothing else; when waitFor returns true, the reply is
    // dropped.
    if (delayMs > 0 && services.stop.waitFor (std::chrono::milliseconds (delayMs)))
        return;

    const auto custom = services.faults.discoveryReply();
    const auto reply = custom ? *custom
                              : replyFor (services.state.serial(), services.faults.isMalformed (FaultSettings::Malformed::discovery));

    // A copy count of 0 or less sends no reply; a count of 3 sends the same datagram three times.
    const int copies = services.faults.discoveryCopies();
    for (int i = 0; i < copies; ++i)
        sendReply (asker, reply);
}

void DiscoveryResponder::sendReply (const sockaddr_in& asker, const std::string& reply)
{
    // The guard is asked once per copy, so it sees every reply.
    if (! services.guard.permit (asker, "a discovery reply"))
        return;

    iovec part { const_cast<char*> (reply.data()), reply.size() };
    msghdr message {};
    message.msg_name = const_cast<sockaddr_in*> (&asker);
    message.msg_namelen = sizeof (asker);
    message.msg_iov = &part;
    message.msg_iovlen = 1;

    // Choose the source address explicitly when the unit has one of its own.
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (in_pktinfo))] {};
    // IP_PKTINFO with ipi_spec_dst sets the source address for this datagram alone; with
    // unitAddress 0 no control data is attached and the system chooses the source.
    if (unitAddress != 0)
    {
        message.msg_control = control;
        message.msg_controllen = sizeof (control);
        auto* header = CMSG_FIRSTHDR (&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN (sizeof (in_pktinfo));
        in_pktinfo info {};
        info.ipi_spec_dst.s_addr = htonl (unitAddress);
        std::memcpy (CMSG_DATA (header), &info, sizeof (info));
    }

    ::sendmsg (socket.get(), &message, MSG_NOSIGNAL);
}

} // namespace SimUnit
