# Cross-compiling for 64-bit x86-64 Windows with mingw-w64, posix thread model:
# std::thread and std::mutex work, as spdlog needs. Used for the side-by-side
# benchmark alone; quorrel.dll itself is built with the win32 thread model.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
