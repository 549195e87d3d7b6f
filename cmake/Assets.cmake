# Embedded artwork and typefaces. The pictures are the project's own, drawn at
# build time by tools/asset_generator; the UI typeface is Inter from Debian's
# fonts-inter package, in three weights. All are compiled into the shared
# code as named byte arrays (namespace QrvAssets, header QrvAssets.h), the
# way JUCE's binary data is.

set(QRV_INTER_DIR /usr/share/fonts/opentype/inter)
foreach(weight Regular Medium SemiBold)
    string(TOUPPER "${weight}" upper)
    find_file(QRV_UI_TYPEFACE_${upper} Inter-${weight}.otf PATHS "${QRV_INTER_DIR}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endforeach()
# The artwork's lettering: semibold for names and numbers, medium for captions.
set(QRV_ARTWORK_TYPEFACES "${QRV_UI_TYPEFACE_SEMIBOLD}" "${QRV_UI_TYPEFACE_MEDIUM}")

set(QRV_ASSET_GENERATOR "" CACHE FILEPATH "The native build's qrv-asset-generator")
if(CMAKE_CROSSCOMPILING OR QRV_ASSET_GENERATOR)
    # The generator runs on this machine: a cross build takes the one the
    # native build made (scripts/build-windows.sh builds it first), and so
    # may a second native build (the sanitizer build of scripts/asan-host-text.sh).
    if(NOT EXISTS "${QRV_ASSET_GENERATOR}")
        message(FATAL_ERROR "A cross build needs QRV_ASSET_GENERATOR: the native build's qrv-asset-generator")
    endif()
    add_executable(qrv_asset_generator IMPORTED)
    set_target_properties(qrv_asset_generator PROPERTIES IMPORTED_LOCATION "${QRV_ASSET_GENERATOR}")
else()
juce_add_console_app(qrv_asset_generator PRODUCT_NAME "qrv-asset-generator")
set(QRV_ASSET_GENERATOR_DIR "${PROJECT_SOURCE_DIR}/tools/asset_generator")
target_sources(qrv_asset_generator PRIVATE
    "${QRV_ASSET_GENERATOR_DIR}/main.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/FrontPanel.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/KnobStrip.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/Lettering.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/MakerLogo.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/MeterFace.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/MeterFaceStyle.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/MeterScale.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/PanelLayout.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/PanelStyle.cpp"
    "${QRV_ASSET_GENERATOR_DIR}/SwitchLamp.cpp")
target_compile_definitions(qrv_asset_generator PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)
# The panel's rows and the needle's scale: plain headers shared with the code.
target_include_directories(qrv_asset_generator PRIVATE "${PROJECT_SOURCE_DIR}/source")
target_link_libraries(qrv_asset_generator PRIVATE
    juce::juce_graphics
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
# Where a cross build finds it.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/qrv_asset_generator.path" CONTENT "$<TARGET_FILE:qrv_asset_generator>\n")
endif()

set(QRV_ASSET_DIR "${CMAKE_BINARY_DIR}/assets")
# The generator's pictures, by file name; the embedded arrays are named after
# them (knob_strip.png becomes QrvAssets::knob_strip_png).
set(QRV_GENERATED_ASSET_NAMES
    maker_logo.png
    knob_strip.png
    switch_lit.png
    switch_unlit.png
    background_green.png
    background_blue.png
    background_green_lower.png
    background_blue_lower.png)
foreach(index RANGE 0 20)
    string(LENGTH "${index}" digits)
    if(digits EQUAL 1)
        set(index "0${index}")
    endif()
    list(APPEND QRV_GENERATED_ASSET_NAMES "meter_face_${index}.png" "meter_thumb_${index}.png")
endforeach()
list(TRANSFORM QRV_GENERATED_ASSET_NAMES PREPEND "${QRV_ASSET_DIR}/" OUTPUT_VARIABLE QRV_GENERATED_ASSETS)

# The typefaces go in under names of their role, so the code never names the family.
set(QRV_TYPEFACE_ASSETS "")
foreach(role regular medium semibold)
    string(TOUPPER "${role}" upper)
    set(target_file "${QRV_ASSET_DIR}/ui_${role}.otf")
    add_custom_command(OUTPUT "${target_file}"
        COMMAND ${CMAKE_COMMAND} -E copy "${QRV_UI_TYPEFACE_${upper}}" "${target_file}"
        DEPENDS "${QRV_UI_TYPEFACE_${upper}}"
        VERBATIM)
    list(APPEND QRV_TYPEFACE_ASSETS "${target_file}")
endforeach()

add_custom_command(OUTPUT ${QRV_GENERATED_ASSETS}
    COMMAND qrv_asset_generator "${QRV_ASSET_DIR}" ${QRV_ARTWORK_TYPEFACES}
    DEPENDS qrv_asset_generator ${QRV_ARTWORK_TYPEFACES}
    COMMENT "Drawing the embedded artwork"
    VERBATIM)

# juce_add_binary_data's rule depends only on its list of names, not on the
# files: this one reruns JUCE's encoder whenever a picture changes.
set(QRV_ASSET_CODE_DIR "${CMAKE_BINARY_DIR}/qrv_assets_code")
set(QRV_ASSET_LIST "${QRV_ASSET_CODE_DIR}/input_file_list")
set(QRV_ASSET_SOURCES "${QRV_ASSET_CODE_DIR}/QrvAssets.h")
set(QRV_EMBEDDED_ASSETS ${QRV_GENERATED_ASSETS} ${QRV_TYPEFACE_ASSETS})
list(LENGTH QRV_EMBEDDED_ASSETS QRV_ASSET_COUNT)
foreach(index RANGE 1 ${QRV_ASSET_COUNT})
    list(APPEND QRV_ASSET_SOURCES "${QRV_ASSET_CODE_DIR}/BinaryData${index}.cpp")
endforeach()
list(JOIN QRV_EMBEDDED_ASSETS "\n" QRV_ASSET_LIST_TEXT)
file(MAKE_DIRECTORY "${QRV_ASSET_CODE_DIR}")
file(CONFIGURE OUTPUT "${QRV_ASSET_LIST}" CONTENT "${QRV_ASSET_LIST_TEXT}\n")

add_custom_command(OUTPUT ${QRV_ASSET_SOURCES}
    COMMAND juce::juceaide binarydata QrvAssets QrvAssets.h "${QRV_ASSET_CODE_DIR}" "${QRV_ASSET_LIST}"
    DEPENDS "${QRV_ASSET_LIST}" ${QRV_EMBEDDED_ASSETS}
    VERBATIM)

add_library(qrv_assets STATIC ${QRV_ASSET_SOURCES})
target_include_directories(qrv_assets PUBLIC "${QRV_ASSET_CODE_DIR}")
target_compile_features(qrv_assets PRIVATE cxx_std_17)
set_target_properties(qrv_assets PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
