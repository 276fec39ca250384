# Builds the fuzz targets in a tree of their own with clang (libFuzzer with
# address and undefined-behaviour sanitizers), and runs each for a short
# fixed time on the seed files.
find_program(ZV_CLANGXX NAMES clang++ clang++-14)
find_program(ZV_CLANG NAMES clang clang-14)
set(ZV_FUZZ_SECONDS 5 CACHE STRING "Seconds each audio tag fuzz target runs under CTest")
if(ZV_CLANGXX AND ZV_CLANG)
    set(fuzz_bin ${CMAKE_BINARY_DIR}/audiotag-fuzz)
    set(launcher "")
    if(CCACHE_PROGRAM)
        set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
    endif()
    add_custom_target(audiotag_fuzz ALL
        COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${fuzz_bin} -G ${CMAKE_GENERATOR}
                -DCMAKE_CXX_COMPILER=${ZV_CLANGXX} -DCMAKE_C_COMPILER=${ZV_CLANG} ${launcher}
                -DAUDIOTAG_SOURCE_DIR=${CMAKE_SOURCE_DIR}/audiotag
                -DAUDIOTAG_TEST_DIR=${CMAKE_CURRENT_SOURCE_DIR} > ${fuzz_bin}.configure.log
        COMMAND ${CMAKE_COMMAND} --build ${fuzz_bin}
        COMMENT "Building the audio tag fuzz targets with clang"
        VERBATIM)
    foreach(parser id3v2 id3v1 ape mp4 probe flac ogg riff asf facade)
        add_test(NAME audiotag_fuzz_${parser}
            COMMAND ${CMAKE_COMMAND}
                -DFUZZER=${fuzz_bin}/fuzz_${parser}
                -DCORPUS=${fuzz_bin}/corpus-${parser}
                -DSEEDS=${CMAKE_SOURCE_DIR}/tests/fixtures/audiotag/seeds
                -DSECONDS=${ZV_FUZZ_SECONDS}
                -P ${CMAKE_CURRENT_LIST_DIR}/RunFuzz.cmake)
        # A fuzzer works its whole time: a whole core (two of ctest's slots, scripts/test).
        set_tests_properties(audiotag_fuzz_${parser} PROPERTIES TIMEOUT 120 PROCESSORS 2)
    endforeach()
endif()
