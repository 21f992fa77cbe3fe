# Instruments everything built in this tree for the fuzz targets: libFuzzer's
# coverage, AddressSanitizer and UndefinedBehaviorSanitizer. Included before
# any layer, so the plug-in bundles the targets load are instrumented too.
if(NOT CMAKE_C_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TONVANE_BUILD_FUZZERS needs clang and libFuzzer: configure with "
                      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ (scripts/fuzz.sh does)")
endif()

# Every finding stops the run. Pointer overflow alone stays recoverable, as
# only recoverable reports can be suppressed (tests/sanitizers/ubsan.supp); the
# runs set halt_on_error=1, so any other such report still stops them.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fsanitize-recover=pointer-overflow -fno-omit-frame-pointer -g)
# The bundles are linked with --no-undefined, so the sanitizer runtime is the
# shared one that every module names; the programs find it through their rpath.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                OUTPUT_VARIABLE TONVANE_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${TONVANE_ASAN_RUNTIME}" OR NOT EXISTS "${TONVANE_ASAN_RUNTIME}")
  message(FATAL_ERROR "clang's shared AddressSanitizer runtime is missing (Debian: libclang-rt-14-dev)")
endif()
get_filename_component(TONVANE_SANITIZER_RUNTIME_DIR "${TONVANE_ASAN_RUNTIME}" DIRECTORY)
add_link_options(-fsanitize=fuzzer-no-link,address,undefined -shared-libsan
                 -Wl,-rpath,${TONVANE_SANITIZER_RUNTIME_DIR})
