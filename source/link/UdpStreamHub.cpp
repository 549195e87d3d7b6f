#include "link/UdpStreamHub.h"

#include "platform/Clock.h"
#include "platform/SpinLockHolder.h"
#include "platform/ThreadName.h"

#include <cstring>

namespace QRV
{
//==============================================================================
// One port's thread and socket. The socket belongs to the thread alone: it is
// made, replaced, shut down and deleted only inside run(), so no other thread
// ever closes or frees it while a wait or read is using it. The destructor
// only asks the thread to end (the 100 ms wait bounds how long that takes)
// and the thread frees the port on its way out.
class UdpStreamHub::PortWorker : public juce::Thread
{
public:
    explicit PortWorker (int portNumber)
        : juce::Thread ("UDP Hub :" + juce::String (portNumber)),
          port (portNumber)
    {
    }

    ~PortWorker() override
    {
        stopThread (stopTimeoutMs);
    }

    void addListener (UdpStreamHub::Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        listeners.addIfNotAlreadyThere (listener);
    }

    void removeListener (UdpStreamHub::Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        listeners.removeAllInstancesOf (listener);
    }

    bool hasListeners() const
    {
        const juce::ScopedLock sl (lock);
        return ! listeners.isEmpty();
    }

    void run() override
    {
        Platform::nameCurrentThread (getThreadName());
        juce::HeapBlock<char> buffer (static_cast<size_t> (maxDatagramBytes) + 1, true);
        bool bound = false;
        auto nextBindTime = Platform::Clock::millisecondCounter();

        while (! threadShouldExit())
        {
            if (! bound)
            {
                bound = bindWhenDue (nextBindTime);
                if (! bound)
                {
                    // Listeners keep their ticks while the port is unavailable,
                    // so a stream that stopped still times out.
                    wait (tickIntervalMs);
                    if (threadShouldExit())
                        break;
                    tickListeners();
                    continue;
                }
            }

            const auto ready = socket->waitUntilReady (true, tickIntervalMs);
            if (ready < 0)
            {
                closeSocket();
                bound = false;
                nextBindTime = Platform::Clock::millisecondCounter() + failurePauseMs;
                continue;
            }

            if (ready > 0)
                receiveOne (buffer);

            if (! threadShouldExit())
                tickListeners();
        }

        closeSocket();
    }

private:
    bool bindWhenDue (juce::uint32& nextBindTime)
    {
        const auto now = Platform::Clock::millisecondCounter();
        if (Platform::Clock::isBefore (now, nextBindTime))
            return false;

        if (rebindSocket())
            return true;

        nextBindTime = now + bindRetryMs;
        return false;
    }

    bool rebindSocket()
    {
        closeSocket();
        socket = std::make_unique<juce::DatagramSocket> (false);
        socket->setEnablePortReuse (true);
        return socket->bindToPort (port);
    }

    void closeSocket()
    {
        if (socket != nullptr)
            socket->shutdown();
        socket.reset();
    }

    void receiveOne (char* buffer)
    {
        juce::String senderIp;
        int senderPort = 0;
        const auto numBytes = socket->read (buffer, maxDatagramBytes, false, senderIp, senderPort);

        // A failed read and an empty datagram both give 0: neither is a socket
        // failure, and the listeners still get their tick.
        if (numBytes <= 0 || threadShouldExit())
            return;

        buffer[numBytes] = 0;
        const auto text = decodeDatagram (buffer, static_cast<std::size_t> (numBytes));

        const juce::ScopedLock sl (lock);
        for (auto* listener : listeners)
            listener->datagramReceived (senderIp, text);
    }

    void tickListeners()
    {
        const juce::ScopedLock sl (lock);
        for (auto* listener : listeners)
            listener->hubTick();
    }

    const int port;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::CriticalSection lock;
    // juce::Thread has a Listener of its own: name the hub's in full.
    juce::Array<UdpStreamHub::Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (PortWorker)
};

//==============================================================================
UdpStreamHub::UdpStreamHub() = default;

UdpStreamHub::~UdpStreamHub()
{
    const juce::ScopedLock sl (lock);
    workers.clear();
}

std::shared_ptr<UdpStreamHub> UdpStreamHub::getInstance()
{
    static Platform::SpinLockHolder<UdpStreamHub> holder;
    return holder.getOrCreate();
}

bool UdpStreamHub::subscribe (int port, Listener* listener)
{
    if (! isValidPort (port) || listener == nullptr)
        return false;

    const juce::ScopedLock sl (lock);
    auto& worker = workers[port];
    if (worker == nullptr)
        worker = createWorker (port);

    worker->addListener (listener);
    return true;
}

void UdpStreamHub::unsubscribe (int port, Listener* listener)
{
    const juce::ScopedLock sl (lock);
    const auto entry = workers.find (port);
    if (entry == workers.end())
        return;

    entry->second->removeListener (listener);
    if (! entry->second->hasListeners())
        workers.erase (entry); // stops the thread and frees the port
}

juce::Array<int> UdpStreamHub::getActivePorts() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<int> ports;
    for (const auto& entry : workers)
        ports.add (entry.first);
    return ports;
}

std::unique_ptr<UdpStreamHub::PortWorker> UdpStreamHub::createWorker (int port)
{
    auto worker = std::make_unique<PortWorker> (port);
    worker->startThread();
    return worker;
}

juce::String UdpStreamHub::decodeDatagram (const char* bytes, std::size_t numBytes)
{
    if (bytes == nullptr)
        return {};

    const auto* nul = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    const auto length = nul != nullptr ? static_cast<std::size_t> (nul - bytes) : numBytes;

    // Each byte is the code point of the same value: no byte sequence is
    // invalid and nothing is read beyond `length`.
    juce::HeapBlock<juce::juce_wchar> characters (length + 1);
    for (std::size_t i = 0; i < length; ++i)
        characters[i] = static_cast<juce::juce_wchar> (static_cast<unsigned char> (bytes[i]));
    characters[length] = 0;

    return juce::String (juce::CharPointer_UTF32 (characters.get()), length);
}
} // namespace QRV
