# The test suite. Run it through scripts/test.sh: that puts the whole run in a
# network namespace of its own and gives it an X display.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)


# The support library and the sources of each test folder, as the Windows
# build has them.
include("${PROJECT_SOURCE_DIR}/cmake/TestSupport.cmake")
qrv_unity_by_folder(qrv_test_support)

# A test whose property QRV_OWN_DISPLAY=1 runs on an X display of its own
# (tests/support/on-own-display.sh launches each test of a program).
set(QRV_OWN_DISPLAY_LAUNCHER "${PROJECT_SOURCE_DIR}/tests/support/on-own-display.sh")

# A test program over the shared code library.
function(qrv_add_test_program name)
    add_executable(${name} ${ARGN})
    qrv_add_shared_code_user(${name})
    target_link_libraries(${name} PRIVATE qrv_test_support GTest::gtest)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${QRV_OWN_DISPLAY_LAUNCHER}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)
endfunction()

# One program for the tests over our own code, one folder per source folder.
qrv_test_sources(QRV_UNIT_TEST_SOURCES core gui link modules platform service system)
qrv_add_test_program(qrv_core_tests ${QRV_UNIT_TEST_SOURCES} "${QRV_TEST_DIR}/support/posix/TestNetwork.cpp")

# Cases that type on the display's keyboard run alone, on a display of their
# own: another test's window that opens meanwhile, or a window manager,
# takes the window system's focus, and the keys with it.
set(QRV_KEYBOARD_CASES "VLMEditorOnScreen.AddressDialogTakesTheKeysTypedAndReturnConnects")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_BINARY_DIR}/qrv_keyboard_cases.cmake")
# Cases that judge windows a window manager would size or hide, on a display
# of their own with none: the host window cut to the screen, whose size a
# manager cuts once more, and a message window of an editor never shown,
# which a manager keeps off the screen. And a click left waiting in JUCE's
# connection: on the shared display the coming and going of other tests'
# windows sends the connection events that would take it along.
set(QRV_OWN_DISPLAY_CASES
    "VLMEditorOnScreen.AClickIsHandledThoughTheConnectionWasReadMeanwhile"
    "EditorInAHostWindow.ScaleTooLargeForTheScreenOpensTheLargestWindowThatFits"
    "EditorInAHostWindow.ScaleThatFitsIsKept"
    "KeepingTheUnit.SilentStreamOpensOneConnectionLostWindowAndReleaseNone")
file(WRITE "${CMAKE_BINARY_DIR}/qrv_keyboard_cases.cmake"
    "# Written by cmake/Tests.cmake.\n"
    "set_tests_properties(${QRV_KEYBOARD_CASES} PROPERTIES RUN_SERIAL TRUE ENVIRONMENT QRV_OWN_DISPLAY=1)\n"
    "set_tests_properties(${QRV_OWN_DISPLAY_CASES} PROPERTIES ENVIRONMENT QRV_OWN_DISPLAY=1)\n")
if(TARGET qrv_simulated_unit)
    add_dependencies(qrv_core_tests qrv_simulated_unit)
    target_compile_definitions(qrv_core_tests PRIVATE QRV_SIMULATED_UNIT_PATH="$<TARGET_FILE:qrv_simulated_unit>")
    target_link_libraries(qrv_core_tests PRIVATE qrv_simulated_unit_control)
endif()

# Host-side tests load the built plug-ins as a host would. They compile their
# own copy of JUCE's hosting code, apart from the shared code library.
juce_add_console_app(qrv_plugin_host_tests PRODUCT_NAME "qrv_plugin_host_tests")
set_target_properties(qrv_plugin_host_tests PROPERTIES OUTPUT_NAME qrv_plugin_host_tests)
file(GLOB QRV_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/hosts/*.cpp")
target_sources(qrv_plugin_host_tests PRIVATE ${QRV_HOST_TEST_SOURCES}
    "${PROJECT_SOURCE_DIR}/tests/support/JuceHostDriver.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/JuceTestMain.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/MessageLoop.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/posix/TestNetwork.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_include_directories(qrv_plugin_host_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tools")
target_compile_definitions(qrv_plugin_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    QRV_VST3_BINARY="$<TARGET_FILE:Velmorav2_VST3>"
    QRV_VST3_PATH="${CMAKE_BINARY_DIR}/Velmorav2_artefacts/$<CONFIG>/VST3/Velmorav2.vst3"
    QRV_VST2_PATH="$<TARGET_FILE:Velmorav2_VST>")
target_link_libraries(qrv_plugin_host_tests PRIVATE
    X11::X11
    qrv_juce_defaults
    juce::juce_audio_processors
    juce::juce_audio_utils
    GTest::gtest)
add_dependencies(qrv_plugin_host_tests Velmorav2_VST3 Velmorav2_VST)
qrv_unity_by_folder(qrv_plugin_host_tests)
# The end-to-end cases keep a simulated unit on the test namespaces.
if(TARGET qrv_simulated_unit)
    add_dependencies(qrv_plugin_host_tests qrv_simulated_unit)
    target_link_libraries(qrv_plugin_host_tests PRIVATE qrv_simulated_unit_control)
endif()
gtest_discover_tests(qrv_plugin_host_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)

# Nothing of ours may change outside the scratch homes while the suite runs:
# every test needs this pair, which looks before the first and after the last.
add_test(NAME machine_folders_stamp
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/machine-folders.sh" stamp "${CMAKE_BINARY_DIR}/machine-folders.stamp")
add_test(NAME machine_folders_untouched
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/machine-folders.sh" check "${CMAKE_BINARY_DIR}/machine-folders.stamp")
set_tests_properties(machine_folders_stamp PROPERTIES FIXTURES_SETUP qrv_machine_folders)
set_tests_properties(machine_folders_untouched PROPERTIES FIXTURES_CLEANUP qrv_machine_folders)

# Independent hosts from Debian and the standalone smoke test.
add_test(NAME ardour_vst3_scanner
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/scan-ardour.sh" vst3 "$<TARGET_FILE_DIR:Velmorav2_VST3>/../..")
add_test(NAME ardour_vst2_scanner
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/scan-ardour.sh" vst2 "$<TARGET_FILE:Velmorav2_VST>")
add_test(NAME qtractor_vst2_scanner
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/scan-qtractor.sh" VST "$<TARGET_FILE:Velmorav2_VST>")
add_test(NAME standalone_smoke
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/standalone-smoke.sh" "$<TARGET_FILE:Velmorav2_Standalone>")
add_test(NAME standalone_settings_files
    COMMAND "${QRV_OWN_DISPLAY_LAUNCHER}" "${PROJECT_SOURCE_DIR}/tests/hosts/standalone-settings.sh" "$<TARGET_FILE:Velmorav2_Standalone>")
set_tests_properties(ardour_vst3_scanner ardour_vst2_scanner qtractor_vst2_scanner standalone_smoke
    PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED qrv_machine_folders)
# Eleven runs of the program, a few seconds each, up to 20 s on a busy machine.
set_tests_properties(standalone_settings_files PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)
add_test(NAME standalone_saves_cut_short
    COMMAND "${QRV_OWN_DISPLAY_LAUNCHER}" "${PROJECT_SOURCE_DIR}/tests/hosts/standalone-cut-short.sh" "$<TARGET_FILE:Velmorav2_Standalone>")
set_tests_properties(standalone_saves_cut_short PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)
# Both tell a saved window place in effect by where the window is: on a
# display of their own, where no window manager places it.
set_tests_properties(standalone_settings_files standalone_saves_cut_short PROPERTIES ENVIRONMENT QRV_OWN_DISPLAY=1)
# The window over many starts: 30 with a notice, 8 more, each up to 10 s.
# On a display of its own, where nothing else places, sizes or focuses windows.
add_test(NAME standalone_window
    COMMAND "${QRV_OWN_DISPLAY_LAUNCHER}"
            "${PROJECT_SOURCE_DIR}/tests/hosts/standalone-window.sh" "$<TARGET_FILE:Velmorav2_Standalone>")
# Alone: it judges each start by the window's size while the notice opens,
# and a machine busy with other tests' windows has given a wrong start.
set_tests_properties(standalone_window PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE FIXTURES_REQUIRED qrv_machine_folders
    ENVIRONMENT QRV_OWN_DISPLAY=1)
# The same under a window manager, as on a user's desktop: the manager frames,
# places and focuses each window as it is mapped, which a bare X server
# doesn't; a notice taking the focus while the window was being made shrank
# the window only there. The manager runs on a display of the test's own:
# on the shared one it would frame, place and focus every other test's
# windows too, and its work area stays on the screen after it.
add_test(NAME standalone_window_managed
    COMMAND "${QRV_OWN_DISPLAY_LAUNCHER}" "${PROJECT_SOURCE_DIR}/tests/support/with-window-manager.sh"
            "${PROJECT_SOURCE_DIR}/tests/hosts/standalone-window.sh" "$<TARGET_FILE:Velmorav2_Standalone>")
set_tests_properties(standalone_window_managed PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE FIXTURES_REQUIRED qrv_machine_folders
    ENVIRONMENT QRV_OWN_DISPLAY=1)

# The main job (scripts/run.sh) as a user runs it, with the demo's clicks,
# on what this build made: its own namespace and display inside the suite's.
add_test(NAME main_job_picture
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/main-job.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(main_job_picture PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)

if(EXISTS "${PROJECT_SOURCE_DIR}/tests/simulated_unit")
    file(GLOB QRV_SIMUNIT_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/simulated_unit/*.cpp")
    if(QRV_SIMUNIT_TEST_SOURCES AND TARGET qrv_simulated_unit_control)
        add_executable(qrv_simulated_unit_tests ${QRV_SIMUNIT_TEST_SOURCES})
        target_link_libraries(qrv_simulated_unit_tests PRIVATE qrv_simulated_unit_control GTest::gtest_main)
        target_compile_definitions(qrv_simulated_unit_tests PRIVATE
            QRV_SIMULATED_UNIT_PATH="$<TARGET_FILE:qrv_simulated_unit>")
        gtest_discover_tests(qrv_simulated_unit_tests DISCOVERY_MODE PRE_TEST
            PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED qrv_machine_folders)
    endif()
endif()

# The CLAP adapter's tests live with it.
include("${PROJECT_SOURCE_DIR}/cmake/ClapTests.cmake" OPTIONAL)
# Host texts handed to the built CLAP and VST2 (tests/hosttext).
include("${PROJECT_SOURCE_DIR}/cmake/HostTextTests.cmake")
