# The shared code library and the deliverables built from it.
#
# juce_add_plugin makes one static "shared code" library (target Velmorav2) that
# holds JUCE's modules and all of our sources; each format target only adds its
# wrapper, so our sources compile once for every format.

# Our own VST2 interface declarations; must come before any juce_add_plugin.
juce_set_vst2_sdk_path("${PROJECT_SOURCE_DIR}/formats/vst2/sdk")

juce_add_plugin(Velmorav2
    PRODUCT_NAME "Velmorav2"
    COMPANY_NAME "Quorvane"
    VERSION ${PROJECT_VERSION}
    DESCRIPTION "A remote Control for the Quorvane Velmora by Quorvane"
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE VlmR
    FORMATS Standalone VST3 VST
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    VST2_CATEGORY kPlugCategEffect)

file(GLOB_RECURSE QRV_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/*.cpp"
    "${PROJECT_SOURCE_DIR}/modules/*.cpp")
# The platform layer's system side: one folder per platform, this one's only.
list(FILTER QRV_SOURCES EXCLUDE REGEX "/source/platform/(posix|windows)/")
if(WIN32)
    set(QRV_PLATFORM_SIDE windows)
else()
    set(QRV_PLATFORM_SIDE posix)
endif()
file(GLOB QRV_PLATFORM_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/source/platform/${QRV_PLATFORM_SIDE}/*.cpp")
target_sources(Velmorav2 PRIVATE ${QRV_SOURCES} ${QRV_PLATFORM_SOURCES})

# Unity files (cmake/UnityBuild.cmake). Three of ours clash in file-local
# names with another of their folder; two ask JUCE's header for its X
# declarations.
qrv_unity_by_folder(Velmorav2 ON_THEIR_OWN
    "${PROJECT_SOURCE_DIR}/source/gui/HamburgerButton.cpp"
    "${PROJECT_SOURCE_DIR}/source/gui/VLMEditor.cpp"
    "${PROJECT_SOURCE_DIR}/source/platform/windows/UdpSocket.cpp"
    "${PROJECT_SOURCE_DIR}/source/platform/posix/WindowPlace.cpp"
    "${PROJECT_SOURCE_DIR}/source/platform/posix/WindowEvents.cpp")

target_include_directories(Velmorav2 PUBLIC
    "${PROJECT_SOURCE_DIR}/source"
    "${PROJECT_SOURCE_DIR}/modules")

target_compile_definitions(Velmorav2 PUBLIC
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

# JUCE's modules link privately: their sources must compile into this library
# only. Other targets that use our code (tests, tools, the CLAP adapter) link
# it through qrv_add_shared_code_user below.
target_link_libraries(Velmorav2
    PRIVATE
        qrv_assets
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        qrv_juce_defaults)
if(WIN32)
    # Debian's JUCE finds libpng and libjpeg through pkg-config on Linux only.
    target_link_libraries(Velmorav2 PRIVATE qrv_windows_png qrv_windows_jpeg PUBLIC qrv_windows_system)
endif()

# Lets another target use the shared code library the way JUCE's own format
# wrappers do: the module headers and definitions, none of the module sources.
function(qrv_add_shared_code_user target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Velmorav2,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Velmorav2,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Velmorav2)
endfunction()

# The CLAP deliverable, built from the same shared code library, lives in formats/clap.
if(EXISTS "${PROJECT_SOURCE_DIR}/formats/clap/Clap.cmake")
    include("${PROJECT_SOURCE_DIR}/formats/clap/Clap.cmake")
endif()

# The standalone program is JUCE's standalone window in an application of
# our own (formats/standalone): it ends by signal as by its close button and
# prints what the status bar shows.
target_compile_definitions(Velmorav2_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(Velmorav2_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/formats/standalone/StandaloneApp.cpp")

# VST2 hosts look for Velmorav2.so (Velmorav2.dll), not libVelmorav2.so.
set_target_properties(Velmorav2_VST PROPERTIES PREFIX "")
target_sources(Velmorav2_VST PRIVATE
    "${PROJECT_SOURCE_DIR}/formats/vst2/Vst2InterfaceCheck.cpp"
    "${PROJECT_SOURCE_DIR}/formats/vst2/Vst2HostText.cpp"
    "${PROJECT_SOURCE_DIR}/formats/vst2/Vst2Entry.cpp")
# The host calls our entry point (formats/vst2/Vst2Entry.cpp), which puts the
# host-text check in front of JUCE's dispatcher: JUCE's own is renamed.
get_target_property(QRV_VST2_WRAPPER_SOURCES juce_audio_plugin_client_VST INTERFACE_SOURCES)
list(FILTER QRV_VST2_WRAPPER_SOURCES INCLUDE REGEX "/juce_audio_plugin_client_VST2\\.cpp$")
if(NOT QRV_VST2_WRAPPER_SOURCES)
    message(FATAL_ERROR "JUCE's VST2 wrapper source was not found; the host-text check would be left out")
endif()
set_source_files_properties(${QRV_VST2_WRAPPER_SOURCES} TARGET_DIRECTORY Velmorav2_VST
    PROPERTIES COMPILE_DEFINITIONS VSTPluginMain=qrvJuceVstPluginMain)
# Only our entry point leaves the binary: JUCE's renamed one, and the old
# "main" entry that calls it, would go round the check. (On Windows JUCE's
# renamed one stays exported under its new name, which no host looks for.)
if(NOT WIN32)
    target_link_options(Velmorav2_VST PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/formats/vst2/exports.map")
    set_target_properties(Velmorav2_VST PROPERTIES LINK_DEPENDS "${PROJECT_SOURCE_DIR}/formats/vst2/exports.map")
endif()
