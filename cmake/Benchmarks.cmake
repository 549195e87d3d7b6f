# The benchmarks (benchmarks/): each prints figures, nothing is asserted.
# They construct processors, open windows or start the simulated unit, so
# scripts/bench.sh runs them in a private network namespace, with a private
# Xvfb where they open windows. All land in <build>/tools.
set(QRV_BENCHMARK_DIR "${PROJECT_SOURCE_DIR}/benchmarks")

function(qrv_add_benchmark target)
    add_executable(${target} ${ARGN})
    qrv_add_shared_code_user(${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
endfunction()

# The device link: a stand-in unit on 127.0.0.1; the program refuses to run
# outside a network namespace of its own.
qrv_add_benchmark(qrv_link_latency_bench
    "${QRV_BENCHMARK_DIR}/link/LinkLatencyBench.cpp"
    "${QRV_BENCHMARK_DIR}/link/BenchUnit.cpp")

# What one processor costs next to a bare JUCE processor.
qrv_add_benchmark(qrv_processor_benchmark
    "${QRV_BENCHMARK_DIR}/processor/ProcessorBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp")

# What the editor costs: decoding, construction, memory, painting and the
# style switch. It opens a hidden top-level window.
qrv_add_benchmark(qrv_editor_bench
    "${QRV_BENCHMARK_DIR}/editor/EditorBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_link_libraries(qrv_editor_bench PRIVATE X11::X11)

# What an open editor costs while it sits idle, with a streaming and with a
# silent simulated unit on a far host of its own (veth-joined namespaces),
# next to a bare editor repainting one picture on the needles' timer.
qrv_add_benchmark(qrv_editor_idle_bench
    "${QRV_BENCHMARK_DIR}/editor_idle/EditorIdleBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/posix/TestNetwork.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/MessageLoop.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_include_directories(qrv_editor_idle_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(qrv_editor_idle_bench PRIVATE X11::X11 qrv_simulated_unit_control)

# How long the standalone takes to end once its window is closed, on a test
# network of its own.
qrv_add_benchmark(qrv_standalone_exit_bench
    "${QRV_BENCHMARK_DIR}/standalone_exit/StandaloneExitBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/posix/TestNetwork.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_include_directories(qrv_standalone_exit_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(qrv_standalone_exit_bench PRIVATE X11::X11 qrv_simulated_unit_control)
target_compile_definitions(qrv_standalone_exit_bench
    PRIVATE QRV_STANDALONE_EXECUTABLE="$<TARGET_FILE:Velmorav2_Standalone>")
add_dependencies(qrv_standalone_exit_bench Velmorav2_Standalone)

# How long the host's message thread stands still while the unit goes away
# or the user connects to an address nobody answers at, on a test network of
# its own with the editor open in a window.
qrv_add_benchmark(qrv_host_wait_bench
    "${QRV_BENCHMARK_DIR}/host_wait/HostWaitBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/posix/TestNetwork.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/MessageLoop.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_include_directories(qrv_host_wait_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(qrv_host_wait_bench PRIVATE X11::X11 qrv_simulated_unit_control)
