# One Wine prefix for every Wine test, the demo and the benchmarks (the native
# preset and tools/wine-env.sh both name build/wineprefix): booting one costs
# about 18 s and 1.3 GB.
set(QUORREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
  "The Wine prefix in which the Wine tests run Windows programs")

# Links the Wine test runner (wine_run.cpp) into a native test program for one
# cross build: cross_dir is that build's tree, pointer_bits and objdump what its
# architecture decides, sandboxes the folder in the build tree under which each
# test makes its own.
function(quorrel_use_wine_run target cross_dir pointer_bits objdump sandboxes)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine_run.cpp)
  # The line's one definition, output/line_shape.h, comes from the core's sources.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
    ${PROJECT_SOURCE_DIR}/quorrel/src)
  target_compile_definitions(${target} PRIVATE
    QUORREL_WINDOWS_BIN="${cross_dir}/bin"
    QUORREL_WINDOWS_OBJDUMP="${objdump}"
    QUORREL_WINDOWS_POINTER_BITS=${pointer_bits}
    QUORREL_SANDBOX_ROOT="${CMAKE_BINARY_DIR}/${sandboxes}"
    QUORREL_WINEPREFIX="${QUORREL_WINEPREFIX}"
    QUORREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE GTest::gtest_main)
endfunction()
