/*
 * Drives one CLAP plug-in binary from tests. load makes the module once and reuses it, then builds
 * a fresh host and an activated instance; unload drops the instance before the host. Parameters
 * are found by name and mapped between 0..1 and the plug-in's own range. setValue sends its change
 * in a silent block of its own, while processUntil runs silent blocks carrying the host bypass,
 * between host pumps, until a condition holds. Every method except load and unload dereferences
 * the instance or host that load made.
 */
#include "support/ClapHostDriver.h"

#include "ClapInstance.h"
#include "ClapModule.h"
#include "TestHost.h"

#include <limits>
#include <utility>

namespace QrvTest
{
using QrvClapTest::ClapInstance;
using QrvClapTest::ClapModule;
using QrvClapTest::InputEvents;
using QrvClapTest::OutputEvents;
using QrvClapTest::TestHost;

namespace
{
    // The pointer points into infos, so callers keep that vector alive while they use it.
    const clap_param_info* infoNamed (const std::vector<clap_param_info>& infos, const std::string& name)
    {
        for (const auto& info : infos)
            if (name == info.name)
                return &info;
        return nullptr;
    }
}

ClapHostDriver::ClapHostDriver (std::string binaryPath) : path (std::move (binaryPath)) {}

ClapHostDriver::~ClapHostDriver()
{
    // The instance and host go before the module, so the plug-in is torn down before its library
    // is released.
    unload();
    module.reset();
}

bool ClapHostDriver::load()
{
    // A repeated load drops the old instance first. The module made on the first call is kept for
    // later loads.
    unload();
    if (module == nullptr)
        module = std::make_unique<ClapModule> (path);
    if (! module->isLoaded())
    {
        lastError = module->getError();
        return false;
    }

    host = std::make_unique<TestHost>();
    instance = std::make_unique<ClapInstance> (*module, *host);
    if (! instance->isReady() || ! instance->activate())
    {
        lastError = "no activated instance from " + path;
        return false;
    }
    return true;
}

void ClapHostDriver::unload()
{
    // The instance is reset before the host it was built with.
    instance.reset();
    host.reset();
}

bool ClapHostDriver::openAndCloseEditor()
{
    // Asks for an embedded X11 editor. A plug-in without a gui extension, or a failed create,
    // gives false.
    if (instance->gui == nullptr || ! instance->gui->create (instance->plugin, CLAP_WINDOW_API_X11, false))
        return false;

    // Lets the editor run for 100 ms of host events before it is destroyed.
    host->pump (100);
    instance->gui->destroy (instance->plugin);
    return true;
}

double ClapHostDriver::value (const std::string& parameter)
{
    const auto infos = instance->parameters();
    const auto* info = infoNamed (infos, parameter);
    // An unknown name or an empty range gives NaN. With a range of 0 to 10 and a value of 2.5, the
    // result is 0.25.
    if (info == nullptr || info->max_value <= info->min_value)
        return std::numeric_limits<double>::quiet_NaN();

    return (instance->value (info->id) - info->min_value) / (info->max_value - info->min_value);
}

bool ClapHostDriver::setValue (const std::string& parameter, double normalised)
{
    const auto infos = instance->parameters();
    const auto* info = infoNamed (infos, parameter);
    if (info == nullptr)
        return false;

    // In a block of its own, at once, as a host sends an automation point.
    InputEvents events;
    // 0.25 in a range of -12 to 12 becomes -12 + 0.25 × 24 = -6.
    events.value (info->id, info->min_value + normalised * (info->max_value - info->min_value));
    OutputEvents received;
    instance->processSilence (events, received);
    return true;
}

// Every block carries the host's bypass.
void ClapHostDriver::processBlock()
{
    InputEvents events;
    // The bypass parameter is found by name on every block and sent as 1.0 or 0.0.
    events.value (instance->idOf ("Host Bypass"), hostBypass ? 1.0 : 0.0);
    OutputEvents received;
    instance->processSilence (events, received);
}

bool ClapHostDriver::processUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // Each check processes one block first, so the condition sees that block's result.
    return host->pumpUntil ([&] {
        processBlock();
        return condition();
    }, timeoutMs);
}

void ClapHostDriver::pump (int milliseconds) { host->pump (milliseconds); }

std::vector<uint8_t> ClapHostDriver::saveState() { return instance->saveState(); }

bool ClapHostDriver::restoreState (const std::vector<uint8_t>& state) { return instance->loadState (state); }
} // namespace QrvTest
