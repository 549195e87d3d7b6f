# The Windows build's test programs. They run under wine inside the test
# namespace: scripts/test.sh runs this build folder's CTest there too. Each
# program runs whole in one wine process (tests/windows/wine-run.sh), in a
# wine prefix of its own copied from one made once per build folder.
enable_testing()

# GoogleTest from Debian's sources, built with MinGW like the rest.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

set(QRV_WINE_ROOT "${CMAKE_BINARY_DIR}/wine")
set(QRV_WINE_RUN "${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh")
add_test(NAME windows.wine_prefix COMMAND "${PROJECT_SOURCE_DIR}/tests/windows/wine-prefix.sh" "${QRV_WINE_ROOT}")
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

# The support library and the sources of each test folder, as the Linux
# build has them.
include("${PROJECT_SOURCE_DIR}/cmake/TestSupport.cmake")

# A test program over the shared code library, run whole under wine.
# EXCLUDE names gtest cases that need what Windows has not (a gtest filter).
# SHARDS n runs it as n entries side by side, each with every n-th case
# (GoogleTest's sharding) in a wine prefix of its own: every case runs once.
function(qrv_add_windows_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXCLUDE;SHARDS" "SOURCES;RUNNER")
    if(NOT arg_RUNNER)
        set(arg_RUNNER ${QRV_WINDOWS_TEST_RUNNER})
    endif()
    add_executable(${name} ${arg_SOURCES})
    qrv_add_shared_code_user(${name})
    target_link_libraries(${name} PRIVATE qrv_test_support gtest)
    set_target_properties(${name} PROPERTIES QRV_TEST_CODE TRUE)
    set(filter "")
    if(arg_EXCLUDE)
        set(filter "--gtest_filter=-${arg_EXCLUDE}")
    endif()
    if(NOT arg_SHARDS)
        set(arg_SHARDS 1)
    endif()
    foreach(shard RANGE 1 ${arg_SHARDS})
        set(test windows.${name})
        if(arg_SHARDS GREATER 1)
            set(test windows.${name}.${shard}of${arg_SHARDS})
        endif()
        add_test(NAME ${test}
            COMMAND ${arg_RUNNER} "${QRV_WINE_RUN}" "${QRV_WINE_ROOT}" ${name} "$<TARGET_FILE:${name}>" ${filter})
        # A whole program's cases one after the other, each window under wine
        # waiting for a window manager that isn't there: the gui and system
        # programs took about ten minutes here, whole.
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 1500)
        if(arg_SHARDS GREATER 1)
            math(EXPR index "${shard} - 1")
            set_tests_properties(${test} PROPERTIES
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}")
        endif()
    endforeach()
endfunction()

# The tests that start the simulated unit themselves, and TestNetwork's far
# hosts: a wine program can do neither, so the test network service (a Linux
# program of the native build) does them for it, beside it in a namespace of
# the program's own (tests/windows/with-test-network.sh). Without the
# service or the unit these sources are left out.
set(QRV_SIMULATED_UNIT "" CACHE FILEPATH "The Linux build's qrv-simulated-unit")
set(QRV_TEST_NETWORK_SERVICE "" CACHE FILEPATH "The Linux build's qrv-test-network-service")
set(QRV_TESTS_STARTING_THE_UNIT
    "${QRV_TEST_DIR}/modules/BroadcastTest.cpp"
    "${QRV_TEST_DIR}/modules/DeviceFinderTest.cpp"
    "${QRV_TEST_DIR}/system/KeepingTheUnitTest.cpp"
    "${QRV_TEST_DIR}/system/SeveralInstancesFindTheUnitTest.cpp"
    "${QRV_TEST_DIR}/system/UnitExchangeTest.cpp"
    "${QRV_TEST_DIR}/hosts/PluginKeepsTheUnitTest.cpp")
set(QRV_WINDOWS_TEST_RUNNER "")
if(EXISTS "${QRV_SIMULATED_UNIT}" AND EXISTS "${QRV_TEST_NETWORK_SERVICE}")
    set(QRV_TESTS_STARTING_THE_UNIT "")
    set(QRV_WINDOWS_TEST_RUNNER
        "${PROJECT_SOURCE_DIR}/tests/windows/with-test-network.sh" "${QRV_TEST_NETWORK_SERVICE}" 900)
    target_compile_definitions(qrv_test_support PUBLIC
        QRV_SIMULATED_UNIT_PATH="${QRV_SIMULATED_UNIT}"
        QRV_SIMULATED_UNIT_EXECUTABLE="${QRV_SIMULATED_UNIT}")
endif()
# On Windows the test network and the unit's control are the service's
# clients, with no library of their own: the support library holds them.
target_sources(qrv_test_support PRIVATE
    "${QRV_TEST_DIR}/support/windows/TestNetwork.cpp"
    "${PROJECT_SOURCE_DIR}/tools/simulated_unit/SimulatedUnitControlShared.cpp"
    "${PROJECT_SOURCE_DIR}/tools/simulated_unit/TextEscaping.cpp")
target_include_directories(qrv_test_support PUBLIC "${PROJECT_SOURCE_DIR}/tools/simulated_unit")
set_target_properties(qrv_test_support PROPERTIES QRV_TEST_CODE TRUE)
qrv_unity_by_folder(qrv_test_support)

# Cases left out on Windows, per folder, for what Windows is (a gtest filter).
# service: XDG's user-dirs file (Linux's documents folder), names that differ
# only in case (one file on Windows) and symbolic links to files (an
# administrator's privilege there).
set(QRV_WINDOWS_EXCLUDED_service
    "PresetFolder.NoUsableDocumentsFolderMeansTheHomeFolder:PresetStore.ListHoldsPresetFilesInNaturalOrder:PresetStore.LinkToAPresetFileIsListedAndLoads")

# gui: xdg-open is Linux's folder and link opener (Windows opens them through
# its shell, which under wine hands a web address to this machine's own
# browser through winebrowser: the link cases that open or fail through
# xdg-open stay on Linux; the folder that is gone runs on both); the save
# dialog is Windows' own file dialog there, no JUCE window the test can type
# into; JUCE's Windows side names a typeface made from font data by its full
# name (family and weight), so the three weights don't share one name.
set(QRV_WINDOWS_EXCLUDED_gui
    "PresetPanelFolder.OpensTheFolderWithXdgOpenWhateverItsName:Links.EachOpensThroughXdgOpenAndLeavesNoChild:Links.NoticeWaitsForTheConnectionLostOneToClose:Links.UnitPageOnlyForAWellFormedAddress:Openers/LinksNothingOpens.*:Things/VLMEditorKeepsWhatIsOpen.WhenTheUnitIsReleased/SaveDialog:Fonts.ThreeWeightsOfOneFamilyAtHeight14")
# link: under wine a UDP test peer bound to 127.0.0.2 sends from 127.0.0.1
# (seen with wine 8), so the cases of a second sender's address can't be
# played there.
set(QRV_WINDOWS_EXCLUDED_link
    "UDPReceiverTest.AnotherUnitOnTheSamePortKeepsTheSubscription:UDPReceiverTest.DatagramFromAnotherAddressIsIgnored:UdpStreamHubTest.SenderAddressIsReportedForEachSender")
# platform: under wine the test peer's reset (a close with linger 0 and the
# request unread) reaches the reader as an orderly close; xdg-open and the
# processes it leaves behind are Linux's (Windows' shell opens at once and
# leaves no process to wait for).
set(QRV_WINDOWS_EXCLUDED_platform
    "TcpConnection.AnAnswerBeforeAResetIsKept:DesktopOpener.TellsHowXdgOpenEndedAndLeavesNoChild:DesktopOpener.OwnerGoneBeforeTheOpenerEndsLeavesNothingBehind")

# The two programs whose cases open and close the most windows, in parts
# that run side by side: neither holds up the end of the run alone.
set(QRV_WINDOWS_SHARDS_gui 3)
set(QRV_WINDOWS_SHARDS_system 3)

# One program per folder, from the same sources as the Linux build's.
foreach(folder IN ITEMS core gui link modules platform service system)
    qrv_test_sources(sources ${folder} EXCEPT ${QRV_TESTS_STARTING_THE_UNIT})
    if(sources)
        qrv_add_windows_test_program(qrv_windows_${folder}_tests
            SOURCES ${sources}
            EXCLUDE "${QRV_WINDOWS_EXCLUDED_${folder}}"
            SHARDS "${QRV_WINDOWS_SHARDS_${folder}}")
    endif()
endforeach()

# Host-side tests: JUCE's hosting, built for Windows, loading the Windows
# VST3 and VST2 (the editor in a host window needs the display the test run
# has). Wine shows this machine's root folder as drive Z:.
juce_add_console_app(qrv_windows_host_tests PRODUCT_NAME "qrv_windows_host_tests")
set_target_properties(qrv_windows_host_tests PROPERTIES OUTPUT_NAME qrv_windows_host_tests)
qrv_test_sources(QRV_WINDOWS_HOST_TEST_SOURCES hosts EXCEPT ${QRV_TESTS_STARTING_THE_UNIT})
target_sources(qrv_windows_host_tests PRIVATE ${QRV_WINDOWS_HOST_TEST_SOURCES}
    "${QRV_TEST_DIR}/support/JuceHostDriver.cpp"
    "${QRV_TEST_DIR}/support/JuceTestMain.cpp"
    "${QRV_TEST_DIR}/support/MessageLoop.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/windows/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/windows/ShellFolderRedirect.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/windows/XErrorReporting.cpp"
    "${QRV_TEST_DIR}/support/windows/TestNetwork.cpp"
    "${QRV_TEST_DIR}/support/windows/TestNetworkClient.cpp"
    "${QRV_TEST_DIR}/support/windows/SimulatedUnitControl.cpp"
    "${PROJECT_SOURCE_DIR}/tools/simulated_unit/SimulatedUnitControlShared.cpp"
    "${PROJECT_SOURCE_DIR}/tools/simulated_unit/TextEscaping.cpp")
target_include_directories(qrv_windows_host_tests PRIVATE "${QRV_TEST_DIR}" "${PROJECT_SOURCE_DIR}/tools"
    "${PROJECT_SOURCE_DIR}/tools/simulated_unit")
if(QRV_WINDOWS_TEST_RUNNER)
    target_compile_definitions(qrv_windows_host_tests PRIVATE QRV_SIMULATED_UNIT_EXECUTABLE="${QRV_SIMULATED_UNIT}")
endif()
target_compile_definitions(qrv_windows_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    QRV_VST3_PATH="Z:$<TARGET_FILE:Velmorav2_VST3>"
    QRV_VST2_PATH="Z:$<TARGET_FILE:Velmorav2_VST>")
target_link_libraries(qrv_windows_host_tests PRIVATE
    qrv_juce_defaults
    qrv_windows_png
    qrv_windows_jpeg
    juce::juce_audio_processors
    juce::juce_audio_utils
    gtest
    advapi32
    shell32
    ws2_32)
add_dependencies(qrv_windows_host_tests Velmorav2_VST3 Velmorav2_VST)
# Its copy of JUCE's hosting code is the test's, not the product's: -O1.
set_target_properties(qrv_windows_host_tests PROPERTIES QRV_TEST_CODE TRUE)
qrv_unity_by_folder(qrv_windows_host_tests)
add_test(NAME windows.qrv_windows_host_tests
    COMMAND ${QRV_WINDOWS_TEST_RUNNER} "${QRV_WINE_RUN}" "${QRV_WINE_ROOT}" host "$<TARGET_FILE:qrv_windows_host_tests>")
set_tests_properties(windows.qrv_windows_host_tests PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 900)

# Against the simulated unit (the Linux build's program) on a far namespace:
# discovery by broadcast, the HTTP probes and the stream, through wine's Winsock.
qrv_add_windows_test_program(qrv_windows_unit_tests
    SOURCES "${QRV_TEST_DIR}/windows/UnitOnTheNetworkTest.cpp"
    RUNNER "${PROJECT_SOURCE_DIR}/scripts/with-unit.sh" "${QRV_SIMULATED_UNIT}" 120)
if(NOT EXISTS "${QRV_SIMULATED_UNIT}")
    set_tests_properties(windows.qrv_windows_unit_tests PROPERTIES DISABLED TRUE)
endif()

# The CLAP test host (free of JUCE) loading the Windows CLAP through
# LoadLibrary, its editor in a Win32 host window; and the adapter's white-box
# tests, linked into a test program.
set(QRV_CLAP_TEST_DIR "${QRV_TEST_DIR}/clap")
add_library(qrv_clap_test_host STATIC ${QRV_CLAP_TEST_HOST_SOURCES})
target_include_directories(qrv_clap_test_host PUBLIC "${QRV_CLAP_TEST_DIR}" "${PROJECT_SOURCE_DIR}/formats/clap")
target_link_libraries(qrv_clap_test_host PUBLIC user32 gdi32)

add_executable(qrv_windows_clap_host_tests "${QRV_CLAP_TEST_DIR}/ClapHostTest.cpp" "${QRV_CLAP_TEST_DIR}/ClapGuiTest.cpp")
target_compile_definitions(qrv_windows_clap_host_tests PRIVATE QRV_CLAP_BINARY="Z:$<TARGET_FILE:Velmorav2_CLAP>")
target_link_libraries(qrv_windows_clap_host_tests PRIVATE qrv_clap_test_host gtest_main)
add_dependencies(qrv_windows_clap_host_tests Velmorav2_CLAP)
add_test(NAME windows.qrv_windows_clap_host_tests
    COMMAND "${QRV_WINE_RUN}" "${QRV_WINE_ROOT}" clap "$<TARGET_FILE:qrv_windows_clap_host_tests>")
set_tests_properties(windows.qrv_windows_clap_host_tests PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)

# Host texts handed to the Windows CLAP and VST2 (tests/hosttext).
include("${PROJECT_SOURCE_DIR}/cmake/HostTextTests.cmake")

if(TARGET qrv_clap_adapter)
    add_executable(qrv_windows_clap_adapter_tests "${QRV_CLAP_TEST_DIR}/ClapAdapterTest.cpp")
    qrv_add_shared_code_user(qrv_windows_clap_adapter_tests)
    target_link_libraries(qrv_windows_clap_adapter_tests PRIVATE qrv_clap_adapter qrv_clap_test_host gtest_main)
    target_include_directories(qrv_windows_clap_adapter_tests PRIVATE "${PROJECT_SOURCE_DIR}/source")
    set_target_properties(qrv_windows_clap_adapter_tests PROPERTIES QRV_TEST_CODE TRUE)
    add_test(NAME windows.qrv_windows_clap_adapter_tests
        COMMAND "${QRV_WINE_RUN}" "${QRV_WINE_ROOT}" clap_adapter "$<TARGET_FILE:qrv_windows_clap_adapter_tests>"
                # On Windows JUCE's messages go through the host's own message
                # loop from the first instance on: there is no JUCE thread of
                # the plug-in's to take over when no editor is open.
                "--gtest_filter=-ClapAdapter.ProcessorTimerRunsWithNoEditorAndNoHostLoop:ClapAdapter.MessageThreadFollowsTheEditor")
    set_tests_properties(windows.qrv_windows_clap_adapter_tests PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
endif()

# The standalone program under wine and the display: its window comes and
# goes cleanly; beside the simulated unit it finds the unit by broadcast and
# connects to it.
set(QRV_WINE_STANDALONE "${QRV_TEST_DIR}/windows/standalone-under-wine.sh")
add_executable(qrv_close_window "${QRV_TEST_DIR}/windows/CloseWindow.cpp")
target_link_options(qrv_close_window PRIVATE -municode)
add_test(NAME windows.standalone_smoke
    COMMAND "${QRV_WINE_STANDALONE}" "${QRV_WINE_ROOT}" "$<TARGET_FILE:Velmorav2_Standalone>"
            "$<TARGET_FILE:qrv_close_window>")
add_test(NAME windows.standalone_finds_the_unit
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/with-unit.sh" "${QRV_SIMULATED_UNIT}" 90
            "${QRV_WINE_STANDALONE}" "${QRV_WINE_ROOT}" "$<TARGET_FILE:Velmorav2_Standalone>"
            "$<TARGET_FILE:qrv_close_window>" FIND_UNIT)
set_tests_properties(windows.standalone_smoke windows.standalone_finds_the_unit
    PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
if(NOT EXISTS "${QRV_SIMULATED_UNIT}")
    set_tests_properties(windows.standalone_finds_the_unit PROPERTIES DISABLED TRUE)
endif()
# The simulated unit's network has one name and one address range in the
# test run's namespace: one test beside it at a time.
set_tests_properties(windows.qrv_windows_unit_tests windows.standalone_finds_the_unit
    PROPERTIES RESOURCE_LOCK qrv_unit_network)
