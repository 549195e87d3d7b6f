# The texts a host hands in, handed to the built CLAP and VST2 binaries by a
# host free of JUCE (the CLAP test host, a plain VST2 loader): cheap enough to
# build once more with AddressSanitizer (scripts/asan-host-text.sh). The VST3
# side of the same table runs in the JUCE host tests (tests/hosts).
if(NOT TARGET Velmorav2_CLAP OR NOT TARGET qrv_clap_test_host)
    return()
endif()

set(QRV_HOST_TEXT_TEST_DIR "${PROJECT_SOURCE_DIR}/tests/hosttext")
add_executable(qrv_host_text_tests
    "${QRV_HOST_TEXT_TEST_DIR}/HostTextTest.cpp"
    "${QRV_HOST_TEXT_TEST_DIR}/Vst2Plugin.cpp")
target_include_directories(qrv_host_text_tests PRIVATE
    "${QRV_HOST_TEXT_TEST_DIR}"
    "${PROJECT_SOURCE_DIR}/formats/vst2"
    "${PROJECT_SOURCE_DIR}/formats/vst2/sdk")
add_dependencies(qrv_host_text_tests Velmorav2_CLAP Velmorav2_VST)

if(WIN32)
    # Under wine, which shows this machine's root folder as drive Z:.
    target_compile_definitions(qrv_host_text_tests PRIVATE
        QRV_CLAP_BINARY="Z:$<TARGET_FILE:Velmorav2_CLAP>"
        QRV_VST2_BINARY="Z:$<TARGET_FILE:Velmorav2_VST>")
    target_link_libraries(qrv_host_text_tests PRIVATE qrv_clap_test_host gtest_main)
    add_test(NAME windows.qrv_host_text_tests
        COMMAND "${QRV_WINE_RUN}" "${QRV_WINE_ROOT}" host_text "$<TARGET_FILE:qrv_host_text_tests>")
    set_tests_properties(windows.qrv_host_text_tests PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
    return()
endif()

target_compile_definitions(qrv_host_text_tests PRIVATE
    QRV_CLAP_BINARY="$<TARGET_FILE:Velmorav2_CLAP>"
    QRV_VST2_BINARY="$<TARGET_FILE:Velmorav2_VST>")
target_link_libraries(qrv_host_text_tests PRIVATE qrv_clap_test_host GTest::gtest_main)
# The plug-ins keep settings and logs under HOME and the XDG folders.
set_target_properties(qrv_host_text_tests PROPERTIES
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/with-scratch-home.sh")
gtest_discover_tests(qrv_host_text_tests
    TEST_PREFIX "host_text."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED qrv_machine_folders)
