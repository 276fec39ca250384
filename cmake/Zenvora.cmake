# Helpers shared by every folder's CMakeLists.txt.

set(ZV_WARNINGS -Wall -Wno-unused-parameter -Wno-deprecated-declarations -Wno-format-zero-length)

# Precompiled headers of the headers most files include, one for widget
# libraries and one for test programs (only with ZV_PCH). Batched builds keep
# them lean: a header of whole Qt modules is over 200 MB with gcc 12, and
# mapping it cost every batch more than parsing the few headers it includes
# itself. Builds file by file take the whole modules, as their files were
# written against (they would otherwise miss includes a batch happens to bring).
function(zv_make_pch_target)
    if(NOT ZV_PCH)
        return()
    endif()
    if(ZV_UNITY)
        set(common <memory> <vector> <string> <functional> <algorithm>
            <QObject> <QString> <QList> <QFile> <QDir> <QFileInfo> <QTimer>
            <QWidget> <QImage> <QPainter>)
        set(testonly <gtest/gtest.h> <QTemporaryDir> <QCoreApplication> <QApplication>
            <QLabel> <QMouseEvent> <QSignalSpy> <QTest>)
    else()
        set(common <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
            <string> <vector> <map> <memory> <functional>)
        set(testonly <QtTest/QtTest> <gtest/gtest.h>)
    endif()
    file(WRITE ${CMAKE_BINARY_DIR}/zv_pch_dummy.cpp "// precompiled header host\n")
    add_library(zv_pch STATIC ${CMAKE_BINARY_DIR}/zv_pch_dummy.cpp)
    target_link_libraries(zv_pch PUBLIC Qt5::Widgets Qt5::Network Qt5::Xml)
    target_compile_options(zv_pch PRIVATE ${ZV_WARNINGS})
    target_precompile_headers(zv_pch PRIVATE ${common})
    # Test programs take the test framework too, compiled with the test
    # programs' own debug and optimisation levels.
    if(ZV_TESTS)
        file(WRITE ${CMAKE_BINARY_DIR}/zv_test_pch_dummy.cpp "// precompiled header host\n")
        add_library(zv_test_pch STATIC ${CMAKE_BINARY_DIR}/zv_test_pch_dummy.cpp)
        target_link_libraries(zv_test_pch PUBLIC Qt5::Widgets Qt5::Network Qt5::Xml Qt5::Test GTest::gtest)
        target_compile_options(zv_test_pch PRIVATE ${ZV_WARNINGS} ${ZV_TEST_DEBUG} ${ZV_TEST_OPT})
        target_precompile_headers(zv_test_pch PRIVATE ${common} ${testonly})
    endif()
endfunction()

# The shared precompiled header `pch` for a target, when ZV_PCH is on. Files
# that include little (moc's collection file, once every class's moc output is
# compiled with its own source; a test program's environment file) skip it, as
# loading it would cost more than they do.
function(zv_reuse_pch target pch)
    if(ZV_PCH)
        target_precompile_headers(${target} REUSE_FROM ${pch})
        get_target_property(bindir ${target} BINARY_DIR)
        set_source_files_properties(${bindir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Unity batches for a target, unless ZV_UNITY is off or the target opted out.
function(zv_unity target)
    if(ZV_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARGV1})
    endif()
endfunction()

# zv_add_library(name [NOQT] [NOUNITY] [QT component...] SOURCES ... [DEPS ...] [GLOB])
#   A static library. With GLOB, every .cpp/.h/.ui/.qrc of the current folder
#   (not its sub-folders) is taken, so adding a file needs no CMake edit.
#   The library exposes its own folder to whoever links it, and sees only its
#   own folder and those of the libraries in DEPS (and what they link): a
#   header of a library it does not link does not compile.
#   Qt: Widgets, Network and Xml unless QT names the components (e.g. QT Core
#   Xml for a library that must stay off the display); NOQT links none.
function(zv_add_library name)
    cmake_parse_arguments(A "NOQT;GLOB;NOUNITY" "" "SOURCES;DEPS;QT" ${ARGN})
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
    if(NOT A_NOUNITY)
        zv_unity(${name} ${ZV_UNITY_BATCH})
    endif()
    if(NOT A_NOQT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
        set(qt Widgets Network Xml)
        if(A_QT)
            set(qt ${A_QT})
        endif()
        foreach(c IN LISTS qt)
            target_link_libraries(${name} PUBLIC Qt5::${c})
        endforeach()
        # The shared header holds the widget headers: only widget libraries take it,
        # so the others cannot reach a widget by accident.
        if("Widgets" IN_LIST qt)
            zv_reuse_pch(${name} zv_pch)
        endif()
        # When files come or go in a globbed folder, moc must look again: its
        # own up-to-date check only knows the headers it saw before.
        list(SORT srcs)
        string(REPLACE ";" "\n" srclist "${srcs}")
        set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
        set(oldlist "")
        if(EXISTS ${listfile})
            file(READ ${listfile} oldlist)
        endif()
        if(NOT oldlist STREQUAL "${srclist}")
            file(WRITE ${listfile} "${srclist}")
            file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
        endif()
    endif()
    if(A_DEPS)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    endif()
endfunction()

# Qt's own objects that live until exit are not leaks of ours. The leak
# checker reads its suppressions before any constructor runs, so they are
# compiled into every program the tests run rather than set in the environment.
function(zv_lsan_suppressions target)
    if(ZV_SANITIZE)
        file(STRINGS ${CMAKE_SOURCE_DIR}/tests/support/lsan.supp supp REGEX "^leak:")
        string(REPLACE ";" "\\n" supp "${supp}")
        set(lsansrc ${CMAKE_BINARY_DIR}/zv_lsan_suppressions.cpp)
        file(CONFIGURE OUTPUT ${lsansrc} CONTENT
            "extern \"C\" const char* __lsan_default_suppressions() { return \"${supp}\\n\"; }\n")
        target_sources(${target} PRIVATE ${lsansrc})
    endif()
endfunction()

# zv_add_test(name SOURCES ... [DEPS ...] [NOQT] [NOUNITY] [XVFB] [I3] [DESKTOPS] [PULSE] [SERIAL] [SLOW] [TIMEOUT s])
#   A GoogleTest executable in bin/. Qt tests link the support library, whose
#   main() gives every test binary a QApplication and a throw-away HOME.
#   XVFB: runs on the test display (QT_QPA_PLATFORM=xcb) and is serialised
#   with the other display tests; I3: each suite runs a second time on the
#   tiling display that scripts/test starts when i3 is installed (ctest name
#   `<program>/<suite>@i3`, label "i3", ZV_TEST_WM=i3, its own sound server
#   and runtime folder), serialised only with the other suites there;
#   DESKTOPS: for suites that read the screen: as I3, and again on each other
#   desktop scripts/test starts (openbox with xcompmgr running, "xcompmgr";
#   xfwm4 with its compositor off, "xfwm4"; xfwm4 with its compositor on,
#   "xfwm4cm"), named `<program>/<suite>@<desktop>`;
#   PULSE: needs the test sound server;
#   SLOW: left out by `scripts/test --quick` (ctest label "slow"). Test files
#   are compiled in batches like the libraries, so file-local helper names must
#   not clash within a program; NOUNITY compiles a program file by file.
function(zv_add_test name)
    cmake_parse_arguments(A "NOQT;XVFB;I3;DESKTOPS;PULSE;SERIAL;NOUNITY;SLOW" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    if((A_I3 OR A_DESKTOPS) AND NOT A_XVFB)
        message(FATAL_ERROR "zv_add_test(${name}): I3 and DESKTOPS run display tests and need XVFB")
    endif()
    set(desktops "")
    if(A_I3 OR A_DESKTOPS)
        list(APPEND desktops i3)
    endif()
    if(A_DESKTOPS)
        list(APPEND desktops xcompmgr xfwm4 xfwm4cm)
    endif()
    add_executable(${name} ${A_SOURCES})
    # Batched test files put gtest fixtures of anonymous namespaces into a file
    # that is not their own, which gcc warns about for no fault of theirs.
    target_compile_options(${name} PRIVATE ${ZV_WARNINGS} ${ZV_TEST_DEBUG} ${ZV_TEST_OPT} -Wno-subobject-linkage)
    if(NOT A_NOUNITY)
        zv_unity(${name} ${ZV_TEST_UNITY_BATCH})
    endif()
    if(A_NOQT)
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${A_DEPS})
    else()
        # moc only where a file of the program declares a Qt object: each
        # program's moc step costs a scan and one more compile even when empty.
        # Files are read when CMake runs: after adding Q_OBJECT to a test file
        # that had none, run CMake again.
        foreach(src IN LISTS A_SOURCES)
            get_filename_component(abs ${src} ABSOLUTE)
            file(STRINGS ${abs} qtobj REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
            if(qtobj)
                set_target_properties(${name} PROPERTIES AUTOMOC ON)
                break()
            endif()
        endforeach()
        target_link_libraries(${name} PRIVATE zvtestsupport ${A_DEPS})
        zv_reuse_pch(${name} zv_test_pch)
    endif()
    add_dependencies(${name} zv_resources)
    # The test environment is set by the binary itself before main() runs:
    # list-valued ctest properties do not survive test discovery.
    if(A_XVFB)
        set(qpa xcb)
    else()
        set(qpa offscreen)
    endif()
    set(envsrc ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp)
    file(CONFIGURE OUTPUT ${envsrc} CONTENT [=[
#include <cstdlib>
namespace {
struct ZvTestEnv
{
    ZvTestEnv()
    {
        setenv("ZV_TEST_SOURCE_DIR", "@CMAKE_SOURCE_DIR@", 0);
        setenv("ZV_TEST_BINARY_DIR", "@CMAKE_BINARY_DIR@", 0);
        setenv("QT_QPA_PLATFORM", "@qpa@", 1);
    }
} zvTestEnv;
}
]=] @ONLY)
    target_sources(${name} PRIVATE ${envsrc})
    set_source_files_properties(${envsrc} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    zv_lsan_suppressions(${name})
    set(timeout 300)
    if(A_TIMEOUT)
        set(timeout ${A_TIMEOUT})
    endif()
    set(labels "")
    if(A_SLOW)
        set(labels slow)
    endif()
    # Display, sound-server and serial tests take one shared lock.
    set(lock "")
    if(A_XVFB OR A_PULSE OR A_SERIAL)
        set(lock zv_shared_env)
    endif()
    # One ctest test per test suite, declared when ctest starts (cmake/ZvSuites.cmake).
    set(inc ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(GENERATE OUTPUT ${inc} CONTENT "set(zv_name [==[${name}]==])
set(zv_prog [==[$<TARGET_FILE:${name}>]==])
set(zv_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(zv_workdir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(zv_timeout ${timeout})
set(zv_labels [==[${labels}]==])
set(zv_lock [==[${lock}]==])
set(zv_desktops [==[${desktops}]==])
set(zv_include [==[${inc}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/ZvSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${inc})
endfunction()
