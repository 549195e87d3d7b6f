# The fuzz target (tools/fuzz) is built by scripts/fuzz-device-json.sh with
# clang and libFuzzer, apart from this build. It takes its sources from this
# list, the shared code library's own, so it follows the code: the script
# picks from it the sources of the headers the target includes.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/qrv_shared_code_sources.txt"
    CONTENT "$<JOIN:${QRV_SOURCES};${QRV_PLATFORM_SOURCES},\n>\n")
# Building this target brings the list up to date (a source added or removed
# since the last configure makes CMake look again).
add_custom_target(qrv_shared_code_sources)
