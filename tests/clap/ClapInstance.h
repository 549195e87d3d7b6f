#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ClapAbi.h"
#include "InputEvents.h"
#include "OutputEvents.h"

namespace QrvClapTest
{
class ClapModule;
class TestHost;

// One plug-in instance as the host sees it: created and initialised by the
// constructor, deactivated and destroyed by the destructor.
class ClapInstance
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr uint32_t blockSize = 512;

    ClapInstance (const ClapModule& module, TestHost& host);
    ~ClapInstance();

    bool isReady() const { return plugin != nullptr && initialised; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate();
    void deactivate();

    // One block through the main ports: separate input and output buffers,
    // or the output buffers given as the input too (in place).
    clap_process_status process (std::vector<std::vector<float>>& input, std::vector<std::vector<float>>& output,
                                 const InputEvents& events, OutputEvents& received, bool inPlace = false);
    clap_process_status processSilence (const InputEvents& events, OutputEvents& received);
    void flush (const InputEvents& events, OutputEvents& received);

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& state, size_t bytesPerRead = 100) const;

    double value (clap_id id) const;
    std::vector<clap_param_info> parameters() const;
    clap_id idOf (const std::string& name) const;

    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_gui* gui = nullptr;

private:
    bool initialised = false;
    bool active = false;
    bool processing = false;

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;
};
} // namespace QrvClapTest
