# Benchmarks of the device link. They talk to a stand-in unit on 127.0.0.1
# and refuse to run outside a network namespace of their own:
#   scripts/in-netns.sh <build>/tools/qrv_link_latency_bench
add_executable(qrv_link_latency_bench
    "${PROJECT_SOURCE_DIR}/tools/bench/LinkLatencyBench.cpp"
    "${PROJECT_SOURCE_DIR}/tools/bench/BenchUnit.cpp")
qrv_add_shared_code_user(qrv_link_latency_bench)
set_target_properties(qrv_link_latency_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

# What the editor costs: construction, memory, painting and the style switch.
# It opens a hidden top-level window: scripts/bench.sh runs it in a private
# network namespace with a private Xvfb.
add_executable(qrv_editor_bench
    "${PROJECT_SOURCE_DIR}/tools/bench_editor/EditorBenchmark.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/ScratchHome.cpp"
    "${PROJECT_SOURCE_DIR}/tools/common/posix/XErrorReporting.cpp")
target_include_directories(qrv_editor_bench PRIVATE "${PROJECT_SOURCE_DIR}/tools")
qrv_add_shared_code_user(qrv_editor_bench)
target_link_libraries(qrv_editor_bench PRIVATE X11::X11)
set_target_properties(qrv_editor_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
