#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QrvTest
{
// One instance of a built plug-in as a host drives it, whatever its format,
// so that one host scenario runs over each. Parameters go by the name the
// host shows and in normalised values (0 to 1), which every format has. The
// main loop is the host's; the blocks it processes are silence.
class HostDriver
{
public:
    virtual ~HostDriver() = default;

    // A fresh instance, ready to process; false (see error()) when there is none.
    virtual bool load() = 0;
    // Stops and destroys the instance; the binary stays loaded, as in a host.
    virtual void unload() = 0;
    virtual std::string error() const = 0;

    // The editor opened as the format's hosts open it, then closed again.
    virtual bool openAndCloseEditor() = 0;

    // NaN for a parameter the host doesn't see.
    virtual double value (const std::string& parameter) = 0;
    // A change from the host's side (its automation or generic controls).
    virtual bool setValue (const std::string& parameter, double normalised) = 0;

    // The host's own bypass, for the blocks from now on.
    virtual void setBypassed (bool bypassed) = 0;

    // Runs the main loop with blocks processed all the while (a block before
    // each look) until the condition holds or the time is up; returns the
    // condition's last value.
    virtual bool processUntil (const std::function<bool()>& condition, int timeoutMs) = 0;
    void processFor (int milliseconds)
    {
        processUntil ([] { return false; }, milliseconds);
    }

    // The main loop alone: no blocks, as with the transport stopped.
    virtual void pump (int milliseconds) = 0;

    // The host's session chunk; empty when the instance gave none.
    virtual std::vector<uint8_t> saveState() = 0;
    virtual bool restoreState (const std::vector<uint8_t>& state) = 0;
};
} // namespace QrvTest
