# The CLAP deliverable: our own adapter over the shared code library, built as
# Velmorav2.clap in a folder of its own. Debian has no CLAP SDK and JUCE 7 no
# CLAP wrapper; formats/clap/ClapAbi.h declares the ABI.

set(QRV_CLAP_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The adapter's objects, compiled once for the plug-in and its white-box tests.
# On Windows the host's own message loop already runs JUCE's messages, so
# the event loop there has nothing to drive.
if(WIN32)
    set(QRV_CLAP_EVENT_LOOP "${QRV_CLAP_DIR}/HostEventLoopWindows.cpp")
else()
    set(QRV_CLAP_EVENT_LOOP "${QRV_CLAP_DIR}/HostEventLoop.cpp")
endif()
add_library(qrv_clap_adapter OBJECT
    "${QRV_CLAP_DIR}/ClapCallbacks.cpp"
    "${QRV_CLAP_DIR}/ClapEditorView.cpp"
    "${QRV_CLAP_DIR}/ClapEntry.cpp"
    "${QRV_CLAP_DIR}/ClapGui.cpp"
    "${QRV_CLAP_DIR}/ClapParameterBridge.cpp"
    "${QRV_CLAP_DIR}/ClapParameterId.cpp"
    "${QRV_CLAP_DIR}/ClapPlugin.cpp"
    "${QRV_CLAP_EVENT_LOOP}"
    "${QRV_CLAP_DIR}/HostExtensions.cpp"
    "${QRV_CLAP_DIR}/MessageThreadCall.cpp")
qrv_add_shared_code_user(qrv_clap_adapter)
target_include_directories(qrv_clap_adapter PUBLIC "${QRV_CLAP_DIR}")
target_compile_definitions(qrv_clap_adapter PRIVATE QRV_CLAP_PLUGIN_ID="com.quorvane.velmorav2")
set_target_properties(qrv_clap_adapter PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)

add_library(Velmorav2_CLAP MODULE $<TARGET_OBJECTS:qrv_clap_adapter>)
qrv_add_shared_code_user(Velmorav2_CLAP)
# Only clap_entry leaves the binary; everything it needs must be inside.
# (On Windows a DLL exports only what is marked dllexport, and a DLL can't
# have undefined symbols.)
if(NOT WIN32)
    target_link_options(Velmorav2_CLAP PRIVATE
        "-Wl,--no-undefined"
        "-Wl,--version-script=${QRV_CLAP_DIR}/exports.map")
    set_target_properties(Velmorav2_CLAP PROPERTIES LINK_DEPENDS "${QRV_CLAP_DIR}/exports.map")
endif()
set_target_properties(Velmorav2_CLAP PROPERTIES
    OUTPUT_NAME "Velmorav2"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Velmorav2_artefacts/$<CONFIG>/CLAP"
    POSITION_INDEPENDENT_CODE TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
