# Helpers shared by every folder's CMakeLists.txt.

set(ZV_WARNINGS -Wall -Wno-unused-parameter -Wno-deprecated-declarations -Wno-format-zero-length)

# One precompiled header of the Qt headers, reused by every Qt target.
function(zv_make_pch_target)
    file(WRITE ${CMAKE_BINARY_DIR}/zv_pch_dummy.cpp "// precompiled header host\n")
    add_library(zv_pch STATIC ${CMAKE_BINARY_DIR}/zv_pch_dummy.cpp)
    target_link_libraries(zv_pch PUBLIC Qt5::Widgets Qt5::Network Qt5::Xml)
    target_compile_options(zv_pch PRIVATE ${ZV_WARNINGS})
    target_precompile_headers(zv_pch PRIVATE
        <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
        <string> <vector> <map> <memory> <functional>)
endfunction()

# zv_add_library(name [NOQT] SOURCES ... [DEPS ...] [GLOB])
#   A static library. With GLOB, every .cpp/.h/.ui/.qrc of the current folder
#   (not its sub-folders) is taken, so adding a file needs no CMake edit.
function(zv_add_library name)
    cmake_parse_arguments(A "NOQT;GLOB" "" "SOURCES;DEPS" ${ARGN})
    set(srcs ${A_SOURCES})
    if(A_GLOB)
        file(GLOB globbed CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
            ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
        list(APPEND srcs ${globbed})
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${ZV_WARNINGS})
    if(NOT A_NOQT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
        target_link_libraries(${name} PUBLIC Qt5::Widgets Qt5::Network Qt5::Xml)
        target_precompile_headers(${name} REUSE_FROM zv_pch)
    endif()
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
endfunction()

# zv_add_test(name SOURCES ... [DEPS ...] [NOQT] [XVFB] [PULSE] [SERIAL] [TIMEOUT s])
#   A GoogleTest executable in bin/. Qt tests link the support library, whose
#   main() gives every test binary a QApplication and a throw-away HOME.
#   XVFB: runs on the test display (QT_QPA_PLATFORM=xcb) and is serialised
#   with the other display tests; PULSE: needs the test sound server.
function(zv_add_test name)
    cmake_parse_arguments(A "NOQT;XVFB;PULSE;SERIAL" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${ZV_WARNINGS})
    if(A_NOQT)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${A_DEPS})
    else()
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
        target_link_libraries(${name} PRIVATE zvtestsupport ${A_DEPS})
        target_precompile_headers(${name} REUSE_FROM zv_pch)
    endif()
    add_dependencies(${name} zv_resources)
    set(env "ZV_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "ZV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
    set(locks "")
    if(A_XVFB)
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        list(APPEND locks display)
    else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(A_PULSE)
        list(APPEND locks pulse)
    endif()
    if(A_SERIAL)
        list(APPEND locks serial)
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" RESOURCE_LOCK "${locks}" TIMEOUT ${A_TIMEOUT})
endfunction()
