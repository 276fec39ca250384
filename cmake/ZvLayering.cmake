# Layering checks, run by ctest: a probe that links a lower library and
# includes a header of a library above it must fail to compile with "No such
# file", and the same probe with the lower library's own header must build
# (so a failure means the folder was out of reach, not a broken probe).
# Rows: lower library | a header above it (path in the tree) | one of its own headers.
set(zv_layer_rows
    "kxlog|foundation/QProjectConfig.h|KXLogFile.h"
    "foundation|config/QXMLElement.h|QProjectConfig.h"
    "foundation|uikit/QBaseDrawWidget.h|RecordMode.h"
    "nativesound|platform/native/capture/X11Connection.h|PulseSourceList.h"
    "nativesound|foundation/QProjectConfig.h|PulseSourceList.h"
    "config|uikit/QBaseDrawWidget.h|QXMLElement.h"
    "config|platform/native/capture/X11Connection.h|QXMLElement.h"
    "config|platform/native/audio/PulseSourceList.h|QXMLElement.h"
    "formats|uikit/QBaseDrawWidget.h|QMediaFormatList.h"
    "kxcodec|platform/native/capture/X11Connection.h|kxcodec.h"
    "uikit|config/QXMLElement.h|QBaseDrawWidget.h"
    "taskcore|uikit/QBaseDrawWidget.h|QZVTaskList.h"
    "taskcore|capture/QMultiMonitorEnumerator.h|QZVTaskList.h")
set(zv_layer_dir ${CMAKE_BINARY_DIR}/layering)
set(zv_layer_n 0)
set(zv_layer_controlled "")
foreach(row IN LISTS zv_layer_rows)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 lower)
    list(GET row 1 higherpath)
    list(GET row 2 own)
    get_filename_component(higher ${higherpath} NAME)
    # A header that is gone would pass for the wrong reason.
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${higherpath})
        message(FATAL_ERROR "layering check: ${higherpath} is gone; pick another header above ${lower}")
    endif()
    if(NOT TARGET ${lower})
        continue()
    endif()
    math(EXPR zv_layer_n "${zv_layer_n} + 1")
    set(kinds bad)
    if(NOT lower IN_LIST zv_layer_controlled)
        list(APPEND kinds good)
        list(APPEND zv_layer_controlled ${lower})
    endif()
    foreach(kind IN LISTS kinds)
        if(kind STREQUAL "bad")
            set(header ${higher})
        else()
            set(header ${own})
        endif()
        set(probe zv_layer_${zv_layer_n}_${kind})
        file(CONFIGURE OUTPUT ${zv_layer_dir}/${probe}.cpp CONTENT "#include \"${header}\"\n")
        add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${zv_layer_dir}/${probe}.cpp)
        target_link_libraries(${probe} PRIVATE ${lower})
        set(name "layering.${lower}.${kind}.${header}")
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
        # One build of the tree at a time.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK zv_build_tree TIMEOUT 300 PROCESSORS 2)
        if(kind STREQUAL "bad")
            set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${higher}: No such file")
        endif()
    endforeach()
endforeach()

# The settings' own program and the scheduler program (which runs while no one
# is logged in to a display) load no display, sound or media library, directly
# or through Qt.
set(zv_no_display_libs "libX11|libxcb|libpulse|libQt5Gui|libQt5Multimedia|libQt5Widgets|libQt5X11Extras|libGL|libavcodec")
foreach(prog config_probe planrunner)
    if(TARGET ${prog})
        add_test(NAME layering.${prog}.needed
                 COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${prog}> "-DFORBIDDEN=${zv_no_display_libs}"
                         -P ${CMAKE_SOURCE_DIR}/cmake/ZvCheckNeeded.cmake)
    endif()
endforeach()
