# Benchmarks of the device link. They talk to a stand-in unit on 127.0.0.1
# and refuse to run outside a network namespace of their own:
#   scripts/in-netns.sh <build>/tools/qrv_link_latency_bench
add_executable(qrv_link_latency_bench
    "${PROJECT_SOURCE_DIR}/tools/bench/LinkLatencyBench.cpp"
    "${PROJECT_SOURCE_DIR}/tools/bench/BenchUnit.cpp")
qrv_add_shared_code_user(qrv_link_latency_bench)
set_target_properties(qrv_link_latency_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
