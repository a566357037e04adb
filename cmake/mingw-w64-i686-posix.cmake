# Cross-compiling for 32-bit x86 Windows with mingw-w64, posix thread model:
# std::thread and std::mutex work, as spdlog needs. Used for the side-by-side
# benchmark alone; quorrel.dll itself is built with the win32 thread model.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
