# The CLAP deliverable's tests: our own host loading Velmorav2.clap through
# dlopen, white-box tests of the adapter linked into a test program, and
# qtractor's plug-in scanner as an independent host. Like every test, they
# run inside the namespace and X display scripts/test.sh provides.
if(NOT TARGET Velmorav2_CLAP)
    return()
endif()

set(QRV_CLAP_TEST_DIR "${PROJECT_SOURCE_DIR}/tests/clap")

# The host side, free of JUCE: a CLAP host, its event lists and an X window
# (cmake/TestSupport.cmake).
add_library(qrv_clap_test_host STATIC ${QRV_CLAP_TEST_HOST_SOURCES})
target_include_directories(qrv_clap_test_host PUBLIC "${QRV_CLAP_TEST_DIR}" "${PROJECT_SOURCE_DIR}/formats/clap")
target_link_libraries(qrv_clap_test_host PUBLIC X11::X11 ${CMAKE_DL_LIBS})

add_executable(qrv_clap_host_tests
    "${QRV_CLAP_TEST_DIR}/ClapHostTest.cpp"
    "${QRV_CLAP_TEST_DIR}/ClapGuiTest.cpp")
target_link_libraries(qrv_clap_host_tests PRIVATE qrv_clap_test_host GTest::gtest_main)
target_compile_definitions(qrv_clap_host_tests PRIVATE QRV_CLAP_BINARY="$<TARGET_FILE:Velmorav2_CLAP>")
add_dependencies(qrv_clap_host_tests Velmorav2_CLAP)
# The host scenarios written once for every format (tests/hosts) drive the
# CLAP through this host too.
target_sources(qrv_plugin_host_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/ClapHostDriver.cpp")
target_link_libraries(qrv_plugin_host_tests PRIVATE qrv_clap_test_host)
target_compile_definitions(qrv_plugin_host_tests PRIVATE QRV_CLAP_BINARY="$<TARGET_FILE:Velmorav2_CLAP>")
add_dependencies(qrv_plugin_host_tests Velmorav2_CLAP)
# The plug-in keeps presets and settings under HOME and the XDG folders:
# never the user's or the machine's in tests. Each run of a test program
# starts through a launcher that gives it folders of its own
# (gtest_discover_tests runs a target's emulator for discovery and for
# every test).
set(QRV_CLAP_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/tests/support/with-scratch-home.sh")
set_target_properties(qrv_clap_host_tests PROPERTIES CROSSCOMPILING_EMULATOR "${QRV_CLAP_TEST_LAUNCHER}")
gtest_discover_tests(qrv_clap_host_tests
    TEST_PREFIX "clap."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)

add_executable(qrv_clap_adapter_tests "${QRV_CLAP_TEST_DIR}/ClapAdapterTest.cpp")
qrv_add_shared_code_user(qrv_clap_adapter_tests)
target_link_libraries(qrv_clap_adapter_tests PRIVATE qrv_clap_adapter qrv_clap_test_host GTest::gtest_main)
target_include_directories(qrv_clap_adapter_tests PRIVATE "${PROJECT_SOURCE_DIR}/source")
set_target_properties(qrv_clap_adapter_tests PROPERTIES CROSSCOMPILING_EMULATOR "${QRV_CLAP_TEST_LAUNCHER}")
gtest_discover_tests(qrv_clap_adapter_tests
    TEST_PREFIX "clap.adapter."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)

add_test(NAME qtractor_clap_scanner
    COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/scan-qtractor.sh" CLAP "$<TARGET_FILE:Velmorav2_CLAP>")
set_tests_properties(qtractor_clap_scanner PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED qrv_machine_folders)
