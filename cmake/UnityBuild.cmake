# Unity builds: a target's own sources compiled as a few files, each of up
# to QRV_UNITY_GROUP_SIZE sources of one folder. Parsing JUCE's headers is
# most of each source's compile time; a unity file parses them once for its
# group. A fresh build without a compiler cache (CI's) is one by default. A
# build with a compiler cache (CMAKE_CXX_COMPILER_LAUNCHER) compiles each
# source on its own, so that a change recompiles only its file; so does any
# build with QRV_UNITY_SOURCES=OFF, which also shows a source that leans on
# an include of another file of its group.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(QRV_UNITY_DEFAULT OFF)
else()
    set(QRV_UNITY_DEFAULT ON)
endif()
option(QRV_UNITY_SOURCES "Compile our sources as unity files, a few per folder" ${QRV_UNITY_DEFAULT})
# Small enough to keep two or more compilers busy on the larger folders.
set(QRV_UNITY_GROUP_SIZE 12 CACHE STRING "Most sources in one unity file")

# Groups the target's sources from this project's folders (none of the
# build's generated ones, none of JUCE's) by folder. The sources after
# ON_THEIR_OWN compile alone: their file-local names clash with another's
# of their folder, or they set a macro before JUCE's headers that a header
# read before them in the same file would miss. A new clash shows as a
# redefinition error in a unity build.
function(qrv_unity_by_folder target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ON_THEIR_OWN")
    if(NOT QRV_UNITY_SOURCES)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" in_project)
        string(FIND "${source}" "${CMAKE_BINARY_DIR}/" in_build)
        if(NOT source MATCHES "\\.cpp$" OR NOT in_project EQUAL 0 OR in_build EQUAL 0
           OR source IN_LIST arg_ON_THEIR_OWN)
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
        string(MAKE_C_IDENTIFIER "${target}_${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR index "${count_${key}} / ${QRV_UNITY_GROUP_SIZE}")
        math(EXPR count_${key} "${count_${key}} + 1")
        # A source in two targets' groups takes the last one's name: in the
        # other target it is then a group of its own.
        set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${key}_${index}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
