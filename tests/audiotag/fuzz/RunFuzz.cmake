# Runs one fuzz target for a fixed time on a fresh corpus seeded from the
# fixture folder; any crash or sanitizer report fails the test.
if(NOT EXISTS ${FUZZER})
    message(FATAL_ERROR "fuzz target not built: ${FUZZER}")
endif()
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
get_filename_component(work ${CORPUS} DIRECTORY)
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=65536 -rss_limit_mb=2048 -timeout=20
            -print_final_stats=1 ${CORPUS} ${SEEDS}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
string(REGEX MATCH "stat::number_of_executed_runs:[ ]*[0-9]+" runs "${out}")
message(STATUS "${runs}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "fuzz target failed (${result}):\n${out}")
endif()
