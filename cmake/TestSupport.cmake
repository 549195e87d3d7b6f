# What the Linux and the Windows test builds share: the platform side of the
# test helpers, chosen here once, the support library every test program over
# the shared code links, and the sources of each folder of tests/, picked up
# by folder so that a new test runs on both platforms.
if(WIN32)
    set(QRV_TEST_PLATFORM windows)
else()
    set(QRV_TEST_PLATFORM posix)
endif()
set(QRV_TEST_DIR "${PROJECT_SOURCE_DIR}/tests")

# Helpers that sit in one test folder and serve the tests of others too: they
# live in the support library, not in their folder's program.
set(QRV_TEST_HELPERS "${QRV_TEST_DIR}/modules/LinkTestSupport.cpp")

file(GLOB QRV_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS
    "${QRV_TEST_DIR}/support/*.cpp"
    "${QRV_TEST_DIR}/support/${QRV_TEST_PLATFORM}/*.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/${QRV_TEST_PLATFORM}/*.cpp")
# Left to the programs that use them: the host drivers need JUCE's hosting or
# the CLAP test host, the test network the simulated unit's control library.
list(FILTER QRV_TEST_SUPPORT_SOURCES EXCLUDE REGEX "(HostDriver|TestNetwork)\\.cpp$")
add_library(qrv_test_support STATIC ${QRV_TEST_SUPPORT_SOURCES} ${QRV_TEST_HELPERS})
qrv_add_shared_code_user(qrv_test_support)
target_include_directories(qrv_test_support PUBLIC "${QRV_TEST_DIR}" "${PROJECT_SOURCE_DIR}/tools")
if(WIN32)
    target_link_libraries(qrv_test_support PUBLIC gtest advapi32 shell32 user32 ws2_32)
else()
    target_link_libraries(qrv_test_support PUBLIC GTest::gtest X11::X11 X11::Xtst)
endif()

# The CLAP test host (free of JUCE): the sources of tests/clap that are not
# tests, with their platform side.
file(GLOB QRV_CLAP_TEST_HOST_SOURCES CONFIGURE_DEPENDS
    "${QRV_TEST_DIR}/clap/*.cpp"
    "${QRV_TEST_DIR}/clap/${QRV_TEST_PLATFORM}/*.cpp")
list(FILTER QRV_CLAP_TEST_HOST_SOURCES EXCLUDE REGEX "Test\\.cpp$")

# The test sources of the named folders of tests/ in var, without the helpers
# above and without the sources named after EXCEPT.
function(qrv_test_sources var)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCEPT")
    set(sources "")
    foreach(folder IN LISTS arg_UNPARSED_ARGUMENTS)
        file(GLOB found CONFIGURE_DEPENDS "${QRV_TEST_DIR}/${folder}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    foreach(left_out IN LISTS QRV_TEST_HELPERS arg_EXCEPT)
        list(REMOVE_ITEM sources "${left_out}")
    endforeach()
    set(${var} ${sources} PARENT_SCOPE)
endfunction()
