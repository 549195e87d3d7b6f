# Development tools: the simulated unit (a test fixture and demo peer) and its client library.
# Plain C++17 and POSIX sockets, no JUCE, so they build in seconds.

get_filename_component(QRV_SIMULATED_UNIT_DIR "${CMAKE_CURRENT_LIST_DIR}/../tools/simulated_unit" ABSOLUTE)

find_package(Threads REQUIRED)

add_executable(qrv_simulated_unit
    "${QRV_SIMULATED_UNIT_DIR}/main.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/ControlCommands.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/ControlServer.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/DataStreamer.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/DiscoveryResponder.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/FaultSettings.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/HttpConnection.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/HttpServer.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/Ipv4.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/KnobTurner.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/MeterMotion.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/RequestRecord.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/SendGuard.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/SimulatedUnit.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/SocketHandle.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/StopFlag.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/StreamDatagram.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/TextEscaping.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/UnitOptions.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/UnitPages.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/UnitState.cpp")
set_target_properties(qrv_simulated_unit PROPERTIES OUTPUT_NAME qrv-simulated-unit)
target_compile_features(qrv_simulated_unit PRIVATE cxx_std_17)
target_compile_options(qrv_simulated_unit PRIVATE -Wall -Wextra -Wpedantic)
target_link_libraries(qrv_simulated_unit PRIVATE Threads::Threads)
# Where the Windows build's tests find it (they run it beside the wine programs).
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/qrv_simulated_unit.path" CONTENT "$<TARGET_FILE:qrv_simulated_unit>\n")

add_library(qrv_simulated_unit_control STATIC
    "${QRV_SIMULATED_UNIT_DIR}/SimulatedUnitControl.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/SimulatedUnitControlShared.cpp"
    "${QRV_SIMULATED_UNIT_DIR}/TextEscaping.cpp")
target_include_directories(qrv_simulated_unit_control PUBLIC "${QRV_SIMULATED_UNIT_DIR}")
target_compile_features(qrv_simulated_unit_control PUBLIC cxx_std_17)
target_compile_options(qrv_simulated_unit_control PRIVATE -Wall -Wextra -Wpedantic)
target_link_libraries(qrv_simulated_unit_control PUBLIC Threads::Threads)
# Tests that start the unit need it built first and find it through this definition.
add_dependencies(qrv_simulated_unit_control qrv_simulated_unit)
target_compile_definitions(qrv_simulated_unit_control
    PUBLIC QRV_SIMULATED_UNIT_EXECUTABLE="$<TARGET_FILE:qrv_simulated_unit>")

# The Linux side of the Windows test programs' test network: beside a wine
# program it adds far hosts and starts simulated units for it
# (tests/windows/with-test-network.sh runs it).
add_executable(qrv_test_network_service
    "${PROJECT_SOURCE_DIR}/tests/support/posix/network_service/TestNetworkService.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/posix/TestNetwork.cpp")
set_target_properties(qrv_test_network_service PROPERTIES OUTPUT_NAME qrv-test-network-service)
target_include_directories(qrv_test_network_service PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_options(qrv_test_network_service PRIVATE -Wall -Wextra -Wpedantic)
target_link_libraries(qrv_test_network_service PRIVATE qrv_simulated_unit_control)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/qrv_test_network_service.path" CONTENT "$<TARGET_FILE:qrv_test_network_service>\n")
