# Cross-compiling for 32-bit x86 Windows with clang and lld (mingw-w64 target).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(quorrel_mingw_target i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64.cmake)
