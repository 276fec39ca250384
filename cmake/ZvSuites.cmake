# Run by ctest before it runs anything: lists the test suites of one test
# program and declares one ctest test per suite. A program is listed again
# only when it is newer than its list. Each suite runs in one process, so
# the program's start (a few hundred shared libraries) is paid once per suite
# instead of once per test case.
# Input variables: zv_name, zv_prog, zv_list, zv_workdir, zv_timeout,
# zv_labels, zv_lock, zv_desktops (each suite again on each of these other
# desktops whose display the environment names: ZV_<NAME>_DISPLAY and
# ZV_<NAME>_RUNTIME_DIR, e.g. ZV_I3_DISPLAY for i3).
if(NOT EXISTS "${zv_prog}")
    add_test("${zv_name}_NOT_BUILT" "${zv_prog}")
    return()
endif()
# The list is written again when the program, this file or the program's
# registration (its options) changed since.
if(NOT EXISTS "${zv_list}" OR "${zv_prog}" IS_NEWER_THAN "${zv_list}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${zv_list}"
   OR (DEFINED zv_include AND "${zv_include}" IS_NEWER_THAN "${zv_list}"))
    execute_process(COMMAND "${zv_prog}" --gtest_list_tests
        WORKING_DIRECTORY "${zv_workdir}"
        OUTPUT_VARIABLE zv_out ERROR_VARIABLE zv_err RESULT_VARIABLE zv_rc
        TIMEOUT 60)
    if(NOT zv_rc EQUAL 0)
        # A program that cannot list its tests is one failing test, not none.
        add_test("${zv_name}_LIST_FAILED" "${zv_prog}" --gtest_list_tests)
        set_tests_properties("${zv_name}_LIST_FAILED" PROPERTIES WORKING_DIRECTORY "${zv_workdir}")
        return()
    endif()
    string(REPLACE ";" "\\;" zv_out "${zv_out}")
    string(REPLACE "\n" ";" zv_lines "${zv_out}")
    set(zv_suites "")
    set(zv_suite "")
    foreach(zv_line IN LISTS zv_lines)
        if(zv_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(zv_suite "${CMAKE_MATCH_1}")
            list(APPEND zv_suites "${zv_suite}")
            set(zv_count_${zv_suite} 0)
        elseif(zv_suite AND zv_line MATCHES "^  [^ ]")
            math(EXPR zv_count_${zv_suite} "${zv_count_${zv_suite}} + 1")
        endif()
    endforeach()
    # ZV_TIMEOUT_SCALE (read when ctest starts) stretches every timeout: a run that shares
    # its cores with other work gives each test less of them.
    set(zv_text "set(zv_scale 1)\nif(\"\$ENV{ZV_TIMEOUT_SCALE}\" MATCHES \"^[1-9][0-9]*$\")\n  set(zv_scale \$ENV{ZV_TIMEOUT_SCALE})\nendif()\n")
    foreach(zv_suite IN LISTS zv_suites)
        set(zv_n ${zv_count_${zv_suite}})
        if(zv_n EQUAL 0)
            continue()
        endif()
        # A hung test still ends its suite within a few test timeouts.
        set(zv_t ${zv_timeout})
        if(zv_n GREATER 1)
            math(EXPR zv_t "${zv_timeout} * 3")
        endif()
        set(zv_test "${zv_name}/${zv_suite}")
        string(APPEND zv_text "math(EXPR zv_tmo \"${zv_t} * \${zv_scale}\")\n")
        string(APPEND zv_text "add_test([==[${zv_test}]==] [==[${zv_prog}]==] [==[--gtest_filter=${zv_suite}.*]==])\n")
        string(APPEND zv_text "set_tests_properties([==[${zv_test}]==] PROPERTIES WORKING_DIRECTORY [==[${zv_workdir}]==] TIMEOUT \${zv_tmo}")
        # Whatever a test starts carries its name, so a process it leaves running is named with it.
        string(APPEND zv_text " ENVIRONMENT \"ZV_TEST_NAME=${zv_test}\"")
        if(zv_labels)
            string(APPEND zv_text " LABELS [==[${zv_labels}]==]")
        endif()
        if(zv_lock)
            string(APPEND zv_text " RESOURCE_LOCK [==[${zv_lock}]==]")
        endif()
        # ctest runs with two slots a core (scripts/test). A suite that works takes
        # both; one of the first display and sound server, which runs alone of its kind
        # and mostly waits for windows and sound in real time, takes one, so it runs
        # beside the working suites instead of in place of one.
        if(zv_lock STREQUAL "zv_shared_env")
            string(APPEND zv_text " PROCESSORS 1")
        else()
            string(APPEND zv_text " PROCESSORS 2")
        endif()
        # Only a suite of one test can be reported as skipped: in a larger
        # one a skipped case must not hide the others' results.
        if(zv_n EQUAL 1)
            string(APPEND zv_text " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
        endif()
        string(APPEND zv_text ")\n")
        foreach(zv_desk IN LISTS zv_desktops)
            # The variables are read when ctest starts, from scripts/test's environment.
            string(TOUPPER "${zv_desk}" zv_DESK)
            set(zv_desk_labels "${zv_desk}")
            if(zv_labels)
                set(zv_desk_labels "${zv_labels};${zv_desk}")
            endif()
            set(zv_env "ZV_TEST_NAME=${zv_test}@${zv_desk};ZV_TEST_WM=${zv_desk};DISPLAY=\$ENV{ZV_${zv_DESK}_DISPLAY};XDG_RUNTIME_DIR=\$ENV{ZV_${zv_DESK}_RUNTIME_DIR}")
            string(APPEND zv_env ";PULSE_RUNTIME_PATH=\$ENV{ZV_${zv_DESK}_RUNTIME_DIR}/pulse;PULSE_SERVER=unix:\$ENV{ZV_${zv_DESK}_RUNTIME_DIR}/pulse/native")
            string(APPEND zv_text "if(DEFINED ENV{ZV_${zv_DESK}_DISPLAY} AND DEFINED ENV{ZV_${zv_DESK}_RUNTIME_DIR})\n")
            string(APPEND zv_text "  add_test([==[${zv_test}@${zv_desk}]==] [==[${zv_prog}]==] [==[--gtest_filter=${zv_suite}.*]==])\n")
            string(APPEND zv_text "  set_tests_properties([==[${zv_test}@${zv_desk}]==] PROPERTIES WORKING_DIRECTORY [==[${zv_workdir}]==] TIMEOUT \${zv_tmo}")
            string(APPEND zv_text " LABELS \"${zv_desk_labels}\" RESOURCE_LOCK zv_${zv_desk}_env PROCESSORS 2")
            string(APPEND zv_text " ENVIRONMENT \"${zv_env}\"")
            if(zv_n EQUAL 1)
                string(APPEND zv_text " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
            endif()
            string(APPEND zv_text ")\nendif()\n")
        endforeach()
    endforeach()
    file(WRITE "${zv_list}.tmp" "${zv_text}")
    file(RENAME "${zv_list}.tmp" "${zv_list}")
endif()
include("${zv_list}")
