/*
 * Turns the CLAP C function tables into calls on a ClapPlugin object. Each free function recovers
 * its instance through ClapPlugin::from and forwards the call. The extension tables (audio ports,
 * params, state, latency, GUI, timer, file descriptor) are constants shared by every instance, so
 * each of their functions looks the instance up again on each call. pluginTable fills the
 * per-instance clap_plugin, and extensionTable maps an extension id string to one of the tables,
 * withholding the GUI table when withGui is false. Host pointers are checked for null before they
 * are dereferenced, and a missing parameter bridge or GUI makes the call fail (false or zero)
 * instead of forwarding.
 */
#include "ClapCallbacks.h"

#include "ClapGui.h"
#include "ClapParameterBridge.h"
#include "ClapPlugin.h"
#include "ClapWindowApi.h"

#include <cstring>

namespace QRV::Clap::Callbacks
{
namespace
{
    // Dereferences whatever ClapPlugin::from returns without a check, so every callback built on
    // it needs the host to pass a plugin whose instance is still alive.
    ClapPlugin& self (const clap_plugin* plugin) { return *ClapPlugin::from (plugin); }

    // These two may return null; every caller below treats null as the feature being absent and
    // reports failure.
    ClapParameterBridge* parametersOf (const clap_plugin* plugin) { return self (plugin).getParameters(); }
    ClapGui* guiOf (const clap_plugin* plugin) { return self (plugin).getGui(); }

    //==========================================================================
    bool init (const clap_plugin* plugin) { return self (plugin).init(); }
    // The instance is deleted here, so no callback may be made with this plugin afterwards: self
    // would reach a deleted object.
    void destroy (const clap_plugin* plugin) { delete ClapPlugin::from (plugin); }

    bool activate (const clap_plugin* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames)
    {
        return self (plugin).activate (sampleRate, minFrames, maxFrames);
    }

    void deactivate (const clap_plugin* plugin) { self (plugin).deactivate(); }
    bool startProcessing (const clap_plugin* plugin) { return self (plugin).startProcessing(); }
    void stopProcessing (const clap_plugin* plugin) { self (plugin).stopProcessing(); }
    void reset (const clap_plugin* plugin) { self (plugin).reset(); }

    // Null process data yields CLAP_PROCESS_ERROR without touching the instance.
    clap_process_status process (const clap_plugin* plugin, const clap_process* data)
    {
        return data != nullptr ? self (plugin).process (*data) : CLAP_PROCESS_ERROR;
    }

    const void* getExtension (const clap_plugin* plugin, const char* id) { return self (plugin).getExtension (id); }
    void onMainThread (const clap_plugin* plugin) { self (plugin).onMainThread(); }

    //==========================================================================
    uint32_t audioPortCount (const clap_plugin* plugin, bool isInput) { return self (plugin).countAudioPorts (isInput); }

    // A null info pointer gives false; whether the index and direction name a real port is left to
    // getAudioPort.
    bool audioPortGet (const clap_plugin* plugin, uint32_t index, bool isInput, clap_audio_port_info* info)
    {
        return info != nullptr && self (plugin).getAudioPort (index, isInput, *info);
    }

    // Positional initialisation: the order must follow clap_plugin_audio_ports, count first and
    // then get.
    const clap_plugin_audio_ports audioPorts { audioPortCount, audioPortGet };

    //==========================================================================
    uint32_t paramsCount (const clap_plugin* plugin)
    {
        // With no parameter bridge the plug-in reports zero parameters, so a host following the
        // count never asks for any parameter's info.
        auto* parameters = parametersOf (plugin);
        return parameters != nullptr ? parameters->count() : 0;
    }

    bool paramsGetInfo (const clap_plugin* plugin, uint32_t index, clap_param_info* info)
    {
        auto* parameters = parametersOf (plugin);
        return parameters != nullptr && info != nullptr && parameters->getInfo (index, *info);
    }

    bool paramsGetValue (const clap_plugin* plugin, clap_id id, double* value)
    {
        auto* parameters = parametersOf (plugin);
        return parameters != nullptr && value != nullptr && parameters->getValue (id, *value);
    }

    bool paramsValueToText (const clap_plugin* plugin, clap_id id, double value, char* text, uint32_t capacity)
    {
        auto* parameters = parametersOf (plugin);
        return parameters != nullptr && parameters->valueToText (id, value, text, capacity);
    }

    bool paramsTextToValue (const clap_plugin* plugin, clap_id id, const char* text, double* value)
    {
        auto* parameters = parametersOf (plugin);
        return parameters != nullptr && value != nullptr && parameters->textToValue (id, text, *value);
    }

    // Unlike its neighbours, this passes the event lists on without a null check and leaves the
    // instance to handle them.
    void paramsFlush (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out)
    {
        self (plugin).flushParameters (in, out);
    }

    // The order must match clap_plugin_params: count, get_info, get_value, value_to_text,
    // text_to_value, flush.
    const clap_plugin_params params { paramsCount, paramsGetInfo, paramsGetValue,
                                      paramsValueToText, paramsTextToValue, paramsFlush };

    //==========================================================================
    bool stateSave (const clap_plugin* plugin, const clap_ostream* stream)
    {
        // A null stream fails before the instance is reached, for saving and loading alike.
        return stream != nullptr && self (plugin).saveState (*stream);
    }

    bool stateLoad (const clap_plugin* plugin, const clap_istream* stream)
    {
        return stream != nullptr && self (plugin).loadState (*stream);
    }

    const clap_plugin_state state { stateSave, stateLoad };

    //==========================================================================
    uint32_t latencyGet (const clap_plugin* plugin) { return self (plugin).getLatency(); }

    const clap_plugin_latency latency { latencyGet };

    //==========================================================================
    bool guiIsApiSupported (const clap_plugin*, const char* api, bool isFloating)
    {
        // Needs no instance: the answer depends only on the API name and the floating flag.
        return ClapGui::isApiSupported (api, isFloating);
    }

    bool guiGetPreferredApi (const clap_plugin*, const char** api, bool* isFloating)
    {
        // Both out-pointers must be non-null; otherwise nothing is written.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = nativeWindowApi;
        *isFloating = false;
        // The preferred API is always the platform's native window API from ClapWindowApi.h,
        // embedded rather than floating.
        return true;
    }

    bool guiCreate (const clap_plugin* plugin, const char* api, bool isFloating)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->create (api, isFloating);
    }

    void guiDestroy (const clap_plugin* plugin)
    {
        // Destroying when the instance has no GUI does nothing, so the host may call this
        // unconditionally.
        if (auto* gui = guiOf (plugin))
            gui->destroy();
    }

    bool guiSetScale (const clap_plugin* plugin, double scale)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->setScale (scale);
    }

    bool guiGetSize (const clap_plugin* plugin, uint32_t* width, uint32_t* height)
    {
        auto* gui = guiOf (plugin);
        // Width and height are only written when the GUI reports a size; a null out-pointer fails
        // first.
        return gui != nullptr && width != nullptr && height != nullptr && gui->getSize (*width, *height);
    }

    bool guiCanResize (const clap_plugin* plugin)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->canResize();
    }

    bool guiGetResizeHints (const clap_plugin* plugin, clap_gui_resize_hints* hints)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && hints != nullptr && gui->getResizeHints (*hints);
    }

    bool guiAdjustSize (const clap_plugin* plugin, uint32_t* width, uint32_t* height)
    {
        auto* gui = guiOf (plugin);
        // Same checks as guiGetSize; the GUI may change both values in place to the nearest size
        // it accepts.
        return gui != nullptr && width != nullptr && height != nullptr && gui->adjustSize (*width, *height);
    }

    bool guiSetSize (const clap_plugin* plugin, uint32_t width, uint32_t height)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->setSize (width, height);
    }

    bool guiSetParent (const clap_plugin* plugin, const clap_window* window)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && window != nullptr && gui->setParent (*window);
    }

    // Only floating windows have a transient parent or a title.
    bool guiSetTransient (const clap_plugin*, const clap_window*) { return false; }
    void guiSuggestTitle (const clap_plugin*, const char*) {}

    bool guiShow (const clap_plugin* plugin)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->show();
    }

    bool guiHide (const clap_plugin* plugin)
    {
        auto* gui = guiOf (plugin);
        return gui != nullptr && gui->hide();
    }

    // The order must match clap_plugin_gui exactly; a swapped entry would hand the host a function
    // with the wrong meaning.
    const clap_plugin_gui gui { guiIsApiSupported, guiGetPreferredApi, guiCreate,       guiDestroy,
                                guiSetScale,       guiGetSize,         guiCanResize,    guiGetResizeHints,
                                guiAdjustSize,     guiSetSize,         guiSetParent,    guiSetTransient,
                                guiSuggestTitle,   guiShow,            guiHide };

    //==========================================================================
    void timerOnTimer (const clap_plugin* plugin, clap_id) { self (plugin).onTimer(); }

    const clap_plugin_timer_support timerSupport { timerOnTimer };

    // The event flags are dropped, so onFd hears only which descriptor became active.
    void fdOnFd (const clap_plugin* plugin, int fd, uint32_t) { self (plugin).onFd (fd); }

    const clap_plugin_posix_fd_support fdSupport { fdOnFd };

    // strcmp needs both strings non-null, which is why extensionTable rejects a null id before
    // calling this.
    bool is (const char* id, const char* wanted) { return std::strcmp (id, wanted) == 0; }
} // namespace

// The value-initialised table leaves desc and plugin_data zero until the caller fills them in.
clap_plugin pluginTable()
{
    clap_plugin table {};
    table.init = init;
    table.destroy = destroy;
    table.activate = activate;
    table.deactivate = deactivate;
    table.start_processing = startProcessing;
    table.stop_processing = stopProcessing;
    table.reset = reset;
    table.process = process;
    table.get_extension = getExtension;
    table.on_main_thread = onMainThread;
    return table;
}

// An id for an extension not offered returns null; for example, CLAP_EXT_GUI with withGui false
// returns null, so the host sees no GUI at all.
const void* extensionTable (const char* id, bool withGui)
{
    if (id == nullptr)
        return nullptr;
    if (is (id, CLAP_EXT_AUDIO_PORTS))
        return &audioPorts;
    if (is (id, CLAP_EXT_PARAMS))
        return &params;
    if (is (id, CLAP_EXT_STATE))
        return &state;
    if (is (id, CLAP_EXT_LATENCY))
        return &latency;
    if (is (id, CLAP_EXT_GUI))
        return withGui ? &gui : nullptr;
    if (is (id, CLAP_EXT_TIMER_SUPPORT))
        return &timerSupport;
    if (is (id, CLAP_EXT_POSIX_FD_SUPPORT))
        return &fdSupport;
    return nullptr;
}
} // namespace QRV::Clap::Callbacks
