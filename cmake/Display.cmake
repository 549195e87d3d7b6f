# The X atom preparer that scripts/with-xvfb.sh runs before any JUCE window
# opens on a bare Xvfb. Tests, benchmarks and the main job all need it.
include_guard(GLOBAL)
find_package(X11 REQUIRED)
add_executable(qrv_x11_prepare "${PROJECT_SOURCE_DIR}/tools/x11_prepare/qrv_x11_prepare.c")
target_link_libraries(qrv_x11_prepare PRIVATE X11::X11)
set_target_properties(qrv_x11_prepare PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

# The picture of a window as the X server shows it, for the main job and the README.
find_package(PNG REQUIRED)
add_executable(qrv_x11_screenshot "${PROJECT_SOURCE_DIR}/tools/x11_screenshot/qrv_x11_screenshot.c")
target_link_libraries(qrv_x11_screenshot PRIVATE X11::X11 PNG::PNG)
set_target_properties(qrv_x11_screenshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
