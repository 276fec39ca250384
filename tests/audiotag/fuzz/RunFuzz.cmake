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
string(REGEX MATCH "Fuzzing the [a-z0-9]+ parser" parser "${out}")
string(REGEX MATCH "stat::number_of_executed_units:[ ]*[0-9]+" runs "${out}")
message(STATUS "${parser}")
message(STATUS "${runs}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "fuzz target failed (${result}):\n${out}")
endif()
# The fuzzer picks its parser by the name it runs under: it must have fuzzed the one named.
get_filename_component(name ${FUZZER} NAME)
string(REGEX REPLACE "^fuzz_" "" expected "${name}")
if(NOT parser STREQUAL "Fuzzing the ${expected} parser")
    message(FATAL_ERROR "${name} did not fuzz the ${expected} parser:\n${out}")
endif()
if(NOT runs MATCHES "[1-9]")
    message(FATAL_ERROR "${name} ran no inputs:\n${out}")
endif()
