# Cross-compiling for 64-bit x86-64 Windows with clang and lld (mingw-w64 target).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quorrel_mingw_target x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake)
